#pragma once
// The application-wide runtime state that is never persisted: core status, flags, lists the
// core reports, the bounded buffers of its feeds and the delay-test state; and the start-up
// seeding of it from the bootstrap's AppState record.

#include <QHash>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "base/fixed_list.h"
#include "enum/core_status.h"
#include "enum/delay_test_phase.h"
#include "enum/page_label.h"
#include "enum/query_tag.h"
#include "enum/tun_authorization_state.h"
#include "models/app_state.h"
#include "models/core_messages.h"
#include "models/dns_query.h"
#include "models/group.h"
#include "models/log.h"
#include "models/tracker_info.h"
#include "models/traffic.h"
#include "models/update_params.h"
#include "state/container/provider.h"

namespace veldra::state {

// A notifier whose initial state is the type's default (or the given value).
template <typename T>
struct SimpleNotifier : Notifier<T> {
  T build() override { return T{}; }
};

struct Init : SimpleNotifier<bool> {};
struct Version : SimpleNotifier<qint64> {};
// The core-status notifier (its enumeration already has the plain name).
struct CoreStatusNotifier : Notifier<CoreStatus> {
  CoreStatus build() override { return CoreStatus::disconnected; }
};
struct GroupsNotifier : SimpleNotifier<Groups> {};
using ExternalProviders = QList<ExternalProvider>;
struct Providers : SimpleNotifier<ExternalProviders> {
  // Asks the core for its provider list and takes the answer; a failure goes to the caller.
  QCoro::Task<void> syncProviders(std::function<QCoro::Task<ExternalProviders>()> fetch);
  // Replaces the entry of the same name (never adds one); none does nothing.
  void setProvider(const std::optional<ExternalProvider>& provider);
};
struct SystemBrightness : Notifier<Brightness> {
  Brightness build() override { return Brightness::dark; }
};
struct AppVisible : Notifier<bool> {
  bool build() override { return true; }
};
struct AuthorizedTunEnable : SimpleNotifier<TunAuthorizationState> {};
struct RunTime : SimpleNotifier<std::optional<qint64>> {};
struct LocalIp : SimpleNotifier<std::optional<QString>> {};
struct RunningVpnOptions : SimpleNotifier<std::optional<VpnOptions>> {};
struct CurrentSSID : SimpleNotifier<std::optional<QString>> {};
struct LoadedLocale : SimpleNotifier<std::optional<QString>> {};
struct WindowBlur : SimpleNotifier<std::optional<double>> {};
struct Query : SimpleNotifier<QString> {};
struct Items : SimpleNotifier<QSet<QString>> {};

extern const NotifierProvider<Init> initProvider;
extern const NotifierProvider<Version> versionProvider;
extern const NotifierProvider<CoreStatusNotifier> coreStatusProvider;
extern const NotifierProvider<GroupsNotifier> groupsProvider;
extern const NotifierProvider<Providers> providersProvider;
extern const NotifierProvider<SystemBrightness> systemBrightnessProvider;
extern const NotifierProvider<AppVisible> appVisibleProvider;
extern const NotifierProvider<AuthorizedTunEnable> authorizedTunEnableProvider;
extern const NotifierProvider<RunTime> runTimeProvider;
extern const NotifierProvider<LocalIp> localIpProvider;
extern const NotifierProvider<RunningVpnOptions> runningVpnOptionsProvider;
extern const NotifierProvider<CurrentSSID> currentSSIDProvider;
extern const NotifierProvider<LoadedLocale> loadedLocaleProvider;
extern const NotifierProvider<WindowBlur> windowBlurProvider;
// No source for the flag exists on this platform: always false.
extern const Provider<bool> safeModeProvider;
extern const Provider<bool> unifiedProxyControlProvider;
extern const Provider<bool> unifiedVpnControlProvider;
extern const Family<QueryTag, NotifierProvider<Query>> queryProvider;
extern const Family<QString, NotifierProvider<Items>> itemsProvider;

// ---------------------------------------------------------------------------------------
// Runtime buffers

// A buffer notifier: each append is a new FixedList value over the same entries.
template <typename T, int Cap>
struct BufferNotifier : Notifier<FixedList<T>> {
  FixedList<T> build() override { return FixedList<T>(Cap); }
  void add(T item) {
    if (!this->mounted()) return;
    this->setState(FixedList<T>(this->state()).append(std::move(item)));
  }
};

struct Logs : BufferNotifier<Log, kLogsCap> {};
struct Requests : BufferNotifier<TrackerInfo, kRequestsCap> {
  // id -> (download, upload); newest entries first, one new version for the whole batch.
  void updateTraffic(const QHash<QString, std::pair<qint64, qint64>>& updates);
};
inline constexpr int kDnsQueriesCap = 3000;
struct DnsQueries : BufferNotifier<DnsQuery, kDnsQueriesCap> {};
struct Traffics : BufferNotifier<Traffic, kTrafficsCap> {
  void addTraffic(Traffic traffic) { add(std::move(traffic)); }
  // A fresh empty buffer; earlier values keep their entries.
  void clear() { this->setState(FixedList<Traffic>(kTrafficsCap)); }
};
struct TotalTraffic : SimpleNotifier<Traffic> {};
struct RequestCount : SimpleNotifier<qint64> {};
struct DnsQueryCount : SimpleNotifier<qint64> {};

extern const NotifierProvider<Logs> logsProvider;
extern const NotifierProvider<Requests> requestsProvider;
extern const NotifierProvider<DnsQueries> dnsQueriesProvider;
extern const NotifierProvider<Traffics> trafficsProvider;
extern const NotifierProvider<TotalTraffic> totalTrafficProvider;
extern const NotifierProvider<RequestCount> requestCountProvider;
extern const NotifierProvider<DnsQueryCount> dnsQueryCountProvider;

// ---------------------------------------------------------------------------------------
// Delay-test state

// Test URL -> proxy name -> delay (none: the test gave none). Values are copy-on-write
// maps, so a value a reader holds never changes under it.
struct DelayDataSource : SimpleNotifier<DelayMap> {
  void setDelays(const QList<Delay>& delays);
};
using PendingPhases = QMap<QString, DelayTestPhase>;
struct PendingDelayTests : SimpleNotifier<PendingPhases> {
  void apply(const QStringList& acquired = {}, const QStringList& started = {}, const QStringList& finished = {},
             const QStringList& released = {});
  void clear();

 private:
  QHash<QString, int> acquiredCount_;
  QHash<QString, int> startedCount_;
  PendingPhases phases_;
};
struct DelayTestingGroups : SimpleNotifier<QSet<QString>> {
  bool start(const QString& groupName);
  void stop(const QString& groupName);
};
struct SortNum : SimpleNotifier<qint64> {
  qint64 add() {
    const qint64 previous = state();
    setState(previous + 1);
    return previous;
  }
};

extern const NotifierProvider<DelayDataSource> delayDataSourceProvider;
extern const NotifierProvider<PendingDelayTests> pendingDelayTestsProvider;
extern const NotifierProvider<DelayTestingGroups> delayTestingGroupsProvider;
extern const NotifierProvider<SortNum> sortNumProvider;

// The test URL, a NUL character and the proxy name.
inline QString delayTestKey(const QString& testUrl, const QString& proxyName) {
  return testUrl + QChar(u'\0') + proxyName;
}

// ---------------------------------------------------------------------------------------
// View state seeded at start-up

struct CurrentPageLabel : Notifier<PageLabel> {
  PageLabel build() override { return PageLabel::dashboard; }
  void toProfiles() { setState(PageLabel::profiles); }
};
struct ViewSize : SimpleNotifier<QSizeF> {};
struct SideWidth : SimpleNotifier<double> {};
extern const NotifierProvider<CurrentPageLabel> currentPageLabelProvider;
extern const NotifierProvider<ViewSize> viewSizeProvider;
extern const NotifierProvider<SideWidth> sideWidthProvider;

// The eighteen start-up seeds of the runtime providers, in their fixed order.
std::vector<Override> buildAppStateOverrides(const AppState& appState);

}  // namespace veldra::state
