#pragma once
// The two small action notifiers the shell calls on every settings change and layout:
// the debounced preferences save, and the platform brightness and view size taken into the
// state after the frame that saw them.

#include <QSizeF>

#include "actions/action_env.h"
#include "lifetime/lifetime.h"
#include "state/container/provider.h"

namespace veldra::actions {

class StoreAction : public Notifier<bool> {
 public:
  bool build() override { return false; }
  // Saves the settings document 600 ms after the last call (the shared save tag, so the
  // settings write-back's own saves coalesce with these).
  void savePreferencesDebounce();

 private:
  Lifetime lifetime_;
};

class ThemeAction : public Notifier<bool> {
 public:
  bool build() override { return false; }
  // After the next frame: the platform's brightness into "systemBrightnessProvider".
  void updateBrightness();
  // After the next frame: the root's available size into "viewSizeProvider".
  void updateViewSize(QSizeF size);

 private:
  void afterNextFrame(std::function<void()> fn);
  Lifetime lifetime_;
};

extern const NotifierProvider<StoreAction> storeActionProvider;
extern const NotifierProvider<ThemeAction> themeActionProvider;

}  // namespace veldra::actions
