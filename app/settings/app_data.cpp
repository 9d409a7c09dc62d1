#include "settings/app_data.h"

#include "settings/preferences_layer.h"

namespace veldra {

QCoro::Task<void> clearAppData(AppPath& paths, DatabaseCloser& database) {
  co_await paths.clearAppData(database, []() -> QCoro::Task<void> {
    PreferencesLayer* layer = nullptr;
    try {
      layer = co_await PreferencesLayer::getInstance();
    } catch (...) {
      layer = nullptr;  // unavailable preferences: nothing to clear
    }
    if (layer) co_await layer->clear();
  });
}

}  // namespace veldra
