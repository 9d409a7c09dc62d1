#include "shell/live_support_setup.h"

#include <QCoreApplication>

#include "base/completion.h"
#include "manager/picker.h"
#include "panel/zavedo_live_support.h"
#include "state/providers/color_inputs.h"
#include "system/url_launch.h"
#include "webview/support_assets.h"
#include "webview/support_engine_library.h"

namespace veldra::shell {

std::shared_ptr<LibrarySupportEngine> programSupportEngine() {
  static std::shared_ptr<LibrarySupportEngine> engine =
      std::make_shared<LibrarySupportEngine>(QCoreApplication::applicationDirPath() + QStringLiteral("/veldra_webview"));
  return engine;
}

state::Override liveSupportPlatformOverride() {
  ZAvedoSupportPlatform platform = webEngineSupportPlatform(programSupportEngine());
  platform.launchUrl = [](QUrl url) { return openUrlOutside(url); };
  platform.saveFile = [](QByteArray bytes, QString name) -> QCoro::Task<void> {
    // Written only where the user chose to save it.
    co_await manager::Picker::instance().saveFile(std::move(name), std::move(bytes));
  };
  return zavedoSupportPlatformProvider.overrideWithValue(std::make_shared<const ZAvedoSupportPlatform>(std::move(platform)));
}

void followThemeInSupportEngine(state::Container& container) {
  programSupportEngine()->setDarkScheme([&container] { return container.read(state::currentBrightnessProvider) == Brightness::dark; });
}

QCoro::Task<void> shutdownLiveSupport(state::Container& container) {
  co_await shutdownZAvedoLiveSupport(container);
  programSupportEngine()->shutdown();
}

}  // namespace veldra::shell
