#include "state/providers/runtime_providers.h"

namespace veldra::state {

QCoro::Task<void> Providers::syncProviders(std::function<QCoro::Task<ExternalProviders>()> fetch) {
  auto task = fetch();
  ExternalProviders answer = co_await task;
  setState(std::move(answer));  // does nothing once unmounted
}

void Providers::setProvider(const std::optional<ExternalProvider>& provider) {
  if (!provider) return;
  const auto& current = state();
  for (qsizetype i = 0; i < current.size(); ++i) {
    if (current[i].name == provider->name) {
      ExternalProviders next = current;
      next[i] = *provider;
      setState(std::move(next));
      return;
    }
  }
}

std::vector<Override> buildAppStateOverrides(const AppState& s) {
  return {
      initProvider.overrideWithValue(s.isInit),
      currentPageLabelProvider.overrideWithValue(s.pageLabel),
      sortNumProvider.overrideWithValue(s.sortNum),
      viewSizeProvider.overrideWithValue(s.viewSize),
      sideWidthProvider.overrideWithValue(s.sideWidth),
      delayDataSourceProvider.overrideWithValue(s.delayMap),
      groupsProvider.overrideWithValue(s.groups),
      systemBrightnessProvider.overrideWithValue(s.brightness),
      runTimeProvider.overrideWithValue(std::nullopt),
      providersProvider.overrideWithValue(s.providers),
      localIpProvider.overrideWithValue(std::nullopt),
      requestsProvider.overrideWithValue(s.requests),  // the record's own buffers
      versionProvider.overrideWithValue(s.version),
      logsProvider.overrideWithValue(s.logs),
      trafficsProvider.overrideWithValue(s.traffics),
      totalTrafficProvider.overrideWithValue(Traffic{}),
      authorizedTunEnableProvider.overrideWithValue(TunAuthorizationState::none),
      coreStatusProvider.overrideWithValue(CoreStatus::connecting),
  };
}

const NotifierProvider<Init> initProvider("initProvider", Lifespan::keepAlive);
const NotifierProvider<Version> versionProvider("versionProvider", Lifespan::keepAlive);
const NotifierProvider<CoreStatusNotifier> coreStatusProvider("coreStatusProvider", Lifespan::keepAlive);
const NotifierProvider<GroupsNotifier> groupsProvider("groupsProvider", Lifespan::keepAlive);
const NotifierProvider<Providers> providersProvider("providersProvider", Lifespan::keepAlive);
const NotifierProvider<SystemBrightness> systemBrightnessProvider("systemBrightnessProvider", Lifespan::keepAlive);
const NotifierProvider<AppVisible> appVisibleProvider("appVisibleProvider", Lifespan::keepAlive);
const NotifierProvider<AuthorizedTunEnable> authorizedTunEnableProvider("authorizedTunEnableProvider",
                                                                        Lifespan::keepAlive);
const NotifierProvider<RunTime> runTimeProvider("runTimeProvider", Lifespan::keepAlive);
const NotifierProvider<LocalIp> localIpProvider("localIpProvider", Lifespan::keepAlive);
const NotifierProvider<RunningVpnOptions> runningVpnOptionsProvider("runningVpnOptionsProvider", Lifespan::keepAlive);
const NotifierProvider<CurrentSSID> currentSSIDProvider("currentSSIDProvider", Lifespan::keepAlive);
const NotifierProvider<LoadedLocale> loadedLocaleProvider("loadedLocaleProvider", Lifespan::keepAlive);
const NotifierProvider<WindowBlur> windowBlurProvider("windowBlurProvider", Lifespan::keepAlive);
const Provider<bool> safeModeProvider("safeModeProvider", Lifespan::keepAlive, [](Ref&) { return false; });
const Provider<bool> unifiedProxyControlProvider("unifiedProxyControlProvider", Lifespan::keepAlive,
                                                 [](Ref&) { return true; });
const Provider<bool> unifiedVpnControlProvider("unifiedVpnControlProvider", Lifespan::keepAlive,
                                               [](Ref&) { return false; });
const Family<QueryTag, NotifierProvider<Query>> queryProvider("queryProvider", [](QString name, const QueryTag&) {
  return std::make_unique<NotifierProvider<Query>>(std::move(name), Lifespan::autoDispose);
});
const Family<QString, NotifierProvider<Items>> itemsProvider("itemsProvider", [](QString name, const QString&) {
  return std::make_unique<NotifierProvider<Items>>(std::move(name), Lifespan::autoDispose);
});

}  // namespace veldra::state
