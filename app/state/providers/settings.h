#pragma once
// The settings document as eleven observable sections, recombined by "configProvider", and
// the write-back of changes to the preferences (600 ms after the last change, or at once).

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/timing.h"
#include "models/config.h"
#include "state/container/provider.h"
#include "state/providers/runtime_providers.h"

namespace veldra::state {

struct AppSetting : SimpleNotifier<AppSettingProps> {};
struct WindowSetting : SimpleNotifier<WindowProps> {};
struct VpnSetting : SimpleNotifier<VpnProps> {};
struct NetworkSetting : SimpleNotifier<NetworkProps> {};
struct ThemeSetting : SimpleNotifier<ThemeProps> {};
struct CurrentProfileId : SimpleNotifier<std::optional<qint64>> {};
struct DavSetting : SimpleNotifier<std::optional<DAVProps>> {};
struct HotKeyActions : SimpleNotifier<std::vector<HotKeyAction>> {};
struct ProxiesStyleSetting : SimpleNotifier<ProxiesStyleProps> {};
// The patch section's notifier (the record has the plain name).
struct PatchClashConfigNotifier : SimpleNotifier<PatchClashConfig> {};
struct ExcludeSSIDs : SimpleNotifier<QStringList> {};

// All twelve are kept alive: a section that were disposed would come back with its start-up
// value and lose every change since.
extern const NotifierProvider<AppSetting> appSettingProvider;
extern const NotifierProvider<WindowSetting> windowSettingProvider;
extern const NotifierProvider<VpnSetting> vpnSettingProvider;
extern const NotifierProvider<NetworkSetting> networkSettingProvider;
extern const NotifierProvider<ThemeSetting> themeSettingProvider;
extern const NotifierProvider<CurrentProfileId> currentProfileIdProvider;
extern const NotifierProvider<DavSetting> davSettingProvider;
extern const NotifierProvider<HotKeyActions> hotKeyActionsProvider;
extern const NotifierProvider<ProxiesStyleSetting> proxiesStyleSettingProvider;
extern const NotifierProvider<PatchClashConfigNotifier> patchClashConfigProvider;
extern const NotifierProvider<ExcludeSSIDs> excludeSSIDsProvider;

// The eleven sections as one document; notifies only when the document differs by value.
extern const Provider<Config> configProvider;

// The start-up seeds of the eleven sections, in their fixed order.
std::vector<Override> buildConfigOverrides(const Config& config);

// Writes the composed document back to the preferences: a change schedules one save 600 ms
// after the last change (reading the document when the timer fires); `saveNow` saves at
// once (closing). Saves go through the preferences' own serial chain.
class SettingsWriteBack {
 public:
  using Save = std::function<QCoro::Task<bool>(Config)>;
  // `save` defaults to the preferences' saveConfig; `debouncer` to the shared one.
  explicit SettingsWriteBack(Container& container, Save save = {}, Debouncer* debouncer = nullptr);
  ~SettingsWriteBack();
  SettingsWriteBack(const SettingsWriteBack&) = delete;
  SettingsWriteBack& operator=(const SettingsWriteBack&) = delete;

  // The debounced save, also asked for when the window is minimised.
  void saveDebounced();
  // `capture` (optional) gives the window geometry at this moment; its failure is logged.
  QCoro::Task<bool> saveNow(std::function<std::optional<WindowProps>(const WindowProps&)> capture = {});

 private:
  Container& container_;
  Save save_;
  Debouncer* debouncer_;
  Subscription subscription_;
  Lifetime life_;
};

}  // namespace veldra::state
