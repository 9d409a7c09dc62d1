/*
 * Delays two kinds of work, saving the settings and taking window facts into the state, until a
 * quiet moment or the next frame. Saves share one debounce tag, and the settings are read when the
 * job runs. Both kinds watch the notifier's lifetime before they touch the container, and platform
 * access goes through hooks that may be absent.
 */
#include "actions/store_action.h"

#include "actions/action_env.h"
#include "actions/system_action.h"
#include "base/common_print.h"
#include "base/timing.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra::actions {

void StoreAction::savePreferencesDebounce() {
  Container& c = ref().container();
  ActionEnv& env = *c.read(actionEnvProvider);
  auto job = [&c, alive = lifetime_.watch()]() -> QCoro::Task<void> {
    // The container is held by reference, so this test must come before its first use.
    if (!alive) co_return;
    SystemHooks& hooks = *c.read(systemHooksProvider);
    if (!hooks.saveConfig) co_return;
    const Config config = c.read(configProvider);  // the document when the window ends
    if (!co_await hooks.saveConfig(config)) logError(QStringLiteral("Preferences save failed"));
  };
  env.debouncerRef().call(FunctionTag::savePreferences, std::move(job));
}

void ThemeAction::afterNextFrame(std::function<void()> fn) {
  ActionEnv& env = *ref().container().read(actionEnvProvider);
  // The environment's scheduler has precedence, and runAfterFrame() serves when none is set.
  if (env.afterFrame) {
    env.afterFrame(std::move(fn));
  } else {
    runAfterFrame(std::move(fn));
  }
}

void ThemeAction::updateBrightness() {
  Container& c = ref().container();
  afterNextFrame([&c, alive = lifetime_.watch()] {
    if (!alive) return;
    SystemHooks& hooks = *c.read(systemHooksProvider);
    if (hooks.platformBrightness) c.notifier(systemBrightnessProvider).setState(hooks.platformBrightness());
  });
}

void ThemeAction::updateViewSize(QSizeF size) {
  Container& c = ref().container();
  afterNextFrame([&c, size, alive = lifetime_.watch()] {
    if (!alive) return;
    c.notifier(viewSizeProvider).setState(size);
  });
}

const NotifierProvider<StoreAction> storeActionProvider("storeActionProvider", Lifespan::keepAlive);
const NotifierProvider<ThemeAction> themeActionProvider("themeActionProvider", Lifespan::keepAlive);

}  // namespace veldra::actions
