#include "state/providers/settings.h"

#include "base/common_print.h"
#include "settings/preferences.h"

namespace veldra::state {

const Provider<Config> configProvider("configProvider", Lifespan::keepAlive, [](Ref& ref) {
  Config c;
  c.currentProfileId = ref.watch(currentProfileIdProvider);
  c.hotKeyActions = ref.watch(hotKeyActionsProvider);
  c.appSettingProps = ref.watch(appSettingProvider);
  c.davProps = ref.watch(davSettingProvider);
  c.networkProps = ref.watch(networkSettingProvider);
  c.vpnProps = ref.watch(vpnSettingProvider);
  c.themeProps = ref.watch(themeSettingProvider);
  c.proxiesStyleProps = ref.watch(proxiesStyleSettingProvider);
  c.windowProps = ref.watch(windowSettingProvider);
  c.patchClashConfig = ref.watch(patchClashConfigProvider);
  c.excludeSSIDs = ref.watch(excludeSSIDsProvider);
  return c;
});

std::vector<Override> buildConfigOverrides(const Config& config) {
  return {
      appSettingProvider.overrideWithValue(config.appSettingProps),
      windowSettingProvider.overrideWithValue(config.windowProps),
      vpnSettingProvider.overrideWithValue(config.vpnProps),
      networkSettingProvider.overrideWithValue(config.networkProps),
      themeSettingProvider.overrideWithValue(config.themeProps),
      currentProfileIdProvider.overrideWithValue(config.currentProfileId),
      davSettingProvider.overrideWithValue(config.davProps),
      hotKeyActionsProvider.overrideWithValue(config.hotKeyActions),
      proxiesStyleSettingProvider.overrideWithValue(config.proxiesStyleProps),
      patchClashConfigProvider.overrideWithValue(config.patchClashConfig),
      excludeSSIDsProvider.overrideWithValue(config.excludeSSIDs),
  };
}

SettingsWriteBack::SettingsWriteBack(Container& container, Save save, Debouncer* debouncer)
    : container_(container), save_(std::move(save)), debouncer_(debouncer ? debouncer : &veldra::debouncer()) {
  if (!save_) save_ = [](Config config) { return Preferences::instance().saveConfig(std::move(config)); };
  // No initial call: the start-up seeding saves nothing.
  subscription_ = container_.listen(configProvider, [this](const std::optional<Config>& previous, const Config& next) {
    if (previous && *previous == next) return;
    saveDebounced();
  });
}

SettingsWriteBack::~SettingsWriteBack() { debouncer_->cancel(FunctionTag::savePreferences); }

void SettingsWriteBack::saveDebounced() {
  auto job = [this, watch = life_.watch()]() -> QCoro::Task<void> {
    if (!watch) co_return;
    Config current = container_.read(configProvider);  // the document at firing time
    auto task = save_(std::move(current));
    co_await task;
  };
  debouncer_->call(FunctionTag::savePreferences, std::move(job));
}

QCoro::Task<bool> SettingsWriteBack::saveNow(std::function<std::optional<WindowProps>(const WindowProps&)> capture) {
  if (capture) {
    try {
      auto captured = capture(container_.read(windowSettingProvider));
      if (captured) container_.notifier(windowSettingProvider).setState(*captured);
    } catch (const std::exception& e) {
      logWarning("Window geometry capture failed: " + compactError(e));
    }
  }
  Config current = container_.read(configProvider);
  auto task = save_(std::move(current));
  const bool saved = co_await task;
  co_return saved;
}

const NotifierProvider<AppSetting> appSettingProvider("appSettingProvider", Lifespan::keepAlive);
const NotifierProvider<WindowSetting> windowSettingProvider("windowSettingProvider", Lifespan::keepAlive);
const NotifierProvider<VpnSetting> vpnSettingProvider("vpnSettingProvider", Lifespan::keepAlive);
const NotifierProvider<NetworkSetting> networkSettingProvider("networkSettingProvider", Lifespan::keepAlive);
const NotifierProvider<ThemeSetting> themeSettingProvider("themeSettingProvider", Lifespan::keepAlive);
const NotifierProvider<CurrentProfileId> currentProfileIdProvider("currentProfileIdProvider", Lifespan::keepAlive);
const NotifierProvider<DavSetting> davSettingProvider("davSettingProvider", Lifespan::keepAlive);
const NotifierProvider<HotKeyActions> hotKeyActionsProvider("hotKeyActionsProvider", Lifespan::keepAlive);
const NotifierProvider<ProxiesStyleSetting> proxiesStyleSettingProvider("proxiesStyleSettingProvider",
                                                                        Lifespan::keepAlive);
const NotifierProvider<PatchClashConfigNotifier> patchClashConfigProvider("patchClashConfigProvider",
                                                                          Lifespan::keepAlive);
const NotifierProvider<ExcludeSSIDs> excludeSSIDsProvider("excludeSSIDsProvider", Lifespan::keepAlive);

}  // namespace veldra::state
