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

void Requests::updateTraffic(const QHash<QString, std::pair<qint64, qint64>>& updates) {
  if (!mounted() || updates.isEmpty()) return;
  auto working = updates;
  const FixedList<TrackerInfo>& buffer = state();
  std::map<qsizetype, TrackerInfo> replacements;
  for (qsizetype i = buffer.size() - 1; i >= 0 && !working.isEmpty(); --i) {
    const TrackerInfo& item = buffer[i];
    auto it = working.find(item.id);
    if (it == working.end()) continue;
    TrackerInfo changed = item;
    changed.download = it->first;
    changed.upload = it->second;
    working.erase(it);
    replacements.emplace(i, std::move(changed));
  }
  if (replacements.empty()) return;
  setState(FixedList<TrackerInfo>(buffer).replace(replacements));
}

void DelayDataSource::setDelays(const QList<Delay>& delays) {
  DelayMap next = state();  // shared until the first write
  bool changed = false;
  for (const Delay& d : delays) {
    auto outer = next.constFind(d.url);
    if (outer != next.constEnd()) {
      auto inner = outer->constFind(d.name);
      if (inner != outer->constEnd() && *inner == d.value) continue;
    }
    next[d.url][d.name] = d.value;
    changed = true;
  }
  if (changed) setState(std::move(next));
}

void PendingDelayTests::apply(const QStringList& acquired, const QStringList& started, const QStringList& finished,
                              const QStringList& released) {
  QSet<QString> touched;
  auto decrement = [](QHash<QString, int>& counts, const QString& key) {
    auto it = counts.find(key);
    if (it == counts.end()) return;
    if (*it <= 1) {
      counts.erase(it);
    } else {
      --*it;
    }
  };
  for (const auto& key : acquired) {
    ++acquiredCount_[key];
    touched.insert(key);
  }
  for (const auto& key : started) {
    if (!acquiredCount_.contains(key)) continue;
    ++startedCount_[key];
    touched.insert(key);
  }
  for (const auto& key : finished) {
    decrement(startedCount_, key);
    decrement(acquiredCount_, key);
    touched.insert(key);
  }
  for (const auto& key : released) {
    decrement(acquiredCount_, key);
    touched.insert(key);
  }
  bool changed = false;
  for (const auto& key : touched) {
    std::optional<DelayTestPhase> phase;
    if (acquiredCount_.contains(key)) {
      phase = startedCount_.contains(key) ? DelayTestPhase::running : DelayTestPhase::queued;
    }
    auto it = phases_.find(key);
    const std::optional<DelayTestPhase> before = it == phases_.end() ? std::nullopt : std::optional(*it);
    if (before == phase) continue;
    if (phase) {
      phases_[key] = *phase;
    } else {
      phases_.erase(it);
    }
    changed = true;
  }
  if (changed) setState(phases_);
}

void PendingDelayTests::clear() {
  if (acquiredCount_.isEmpty()) return;
  acquiredCount_.clear();
  startedCount_.clear();
  phases_.clear();
  setState(phases_);
}

bool DelayTestingGroups::start(const QString& groupName) {
  if (state().contains(groupName)) return false;
  QSet<QString> next = state();
  next.insert(groupName);
  setState(std::move(next));
  return true;
}

void DelayTestingGroups::stop(const QString& groupName) {
  if (!state().contains(groupName)) return;
  QSet<QString> next = state();
  next.remove(groupName);
  setState(std::move(next));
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
const NotifierProvider<Logs> logsProvider("logsProvider", Lifespan::keepAlive);
const NotifierProvider<Requests> requestsProvider("requestsProvider", Lifespan::keepAlive);
const NotifierProvider<DnsQueries> dnsQueriesProvider("dnsQueriesProvider", Lifespan::keepAlive);
const NotifierProvider<Traffics> trafficsProvider("trafficsProvider", Lifespan::keepAlive);
const NotifierProvider<TotalTraffic> totalTrafficProvider("totalTrafficProvider", Lifespan::keepAlive);
const NotifierProvider<RequestCount> requestCountProvider("requestCountProvider", Lifespan::keepAlive);
const NotifierProvider<DnsQueryCount> dnsQueryCountProvider("dnsQueryCountProvider", Lifespan::keepAlive);
const NotifierProvider<DelayDataSource> delayDataSourceProvider("delayDataSourceProvider", Lifespan::keepAlive);
const NotifierProvider<PendingDelayTests> pendingDelayTestsProvider("pendingDelayTestsProvider", Lifespan::keepAlive);
const NotifierProvider<DelayTestingGroups> delayTestingGroupsProvider("delayTestingGroupsProvider",
                                                                      Lifespan::keepAlive);
const NotifierProvider<SortNum> sortNumProvider("sortNumProvider", Lifespan::keepAlive);
const NotifierProvider<CurrentPageLabel> currentPageLabelProvider("currentPageLabelProvider", Lifespan::keepAlive);
const NotifierProvider<ViewSize> viewSizeProvider("viewSizeProvider", Lifespan::keepAlive);
const NotifierProvider<SideWidth> sideWidthProvider("sideWidthProvider", Lifespan::keepAlive);

}  // namespace veldra::state
