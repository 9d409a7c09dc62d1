/*
 * Follows the network from Qt's signals to the state container and the core. The monitor maps
 * reachability and medium to a list of connection kinds and drops repeats; the manager derives the
 * Wi-Fi flag from each report, updates the network name, then passes the report to its sink, for
 * which the change handler is meant. Name reads are asynchronous and may overlap, so each is
 * numbered and only the newest may publish. The handler compares each report's VPN flag with the
 * previous one to decide whether the host's own network changed.
 */
#include "manager/connectivity_manager.h"

#include <QNetworkInformation>
#include <QStringList>

#include <algorithm>

#include "actions/core_action.h"
#include "actions/system_action.h"
#include "base/common_print.h"
#include "base/completion.h"
#include "state/providers/location_permissions.h"
#include "state/providers/route_tracker.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/wifi_ssid.h"

namespace veldra::manager {

// An empty list gives "[]".
QString connectivityResultsText(const ConnectivityResults& results) {
  QStringList parts;
  for (ConnectivityResult r : results) parts << QStringLiteral("ConnectivityResult.") + wireNameQ(r);
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

ConnectivityResults connectivityFromQt(int reachability, int transportMedium) {
  using R = QNetworkInformation::Reachability;
  using T = QNetworkInformation::TransportMedium;
  // Checked before the medium, so a disconnected network on Wi-Fi gives none, not wifi. Any other
  // reachability, even unknown or local only, is reported by its medium.
  if (reachability == int(R::Disconnected)) return {ConnectivityResult::none};
  switch (T(transportMedium)) {
    case T::Ethernet: return {ConnectivityResult::ethernet};
    case T::WiFi: return {ConnectivityResult::wifi};
    case T::Cellular: return {ConnectivityResult::mobile};
    case T::Bluetooth: return {ConnectivityResult::bluetooth};
    case T::Unknown: break;
  }
  // Reached for an unknown medium, which is also what a backend without medium support leads to.
  return {ConnectivityResult::other};
}

// ---- Qt's network information

QtConnectivityMonitor::QtConnectivityMonitor(QObject* parent) : QObject(parent) {
  using F = QNetworkInformation::Feature;
  // The connection kind needs NetworkManager; without it reachability alone still gives
  // reports (of an unknown kind, "other").
  available_ = QNetworkInformation::instance() != nullptr ||
               QNetworkInformation::loadBackendByFeatures(F::Reachability | F::TransportMedium) ||
               QNetworkInformation::loadBackendByFeatures(F::Reachability);
  // One backend serves the whole process, so one already loaded is used as it is; otherwise the
  // fuller feature set is tried before reachability alone.
  if (!available_) {
    logWarning(QStringLiteral("No network information backend: network changes are not reported"));
    return;
  }
  QNetworkInformation* info = QNetworkInformation::instance();
  // One switch of networks can raise both signals. Each makes report() read both values again, and
  // the second is dropped if the kinds came out the same.
  connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { report(); });
  connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { report(); });
}

Subscription QtConnectivityMonitor::subscribe(std::function<void(ConnectivityResults)> onReport) {
  // Functions cannot be compared, so the id is what finds this listener again for its first report
  // and for its removal.
  const quint64 id = nextListener_++;
  listeners_.emplace_back(id, std::move(onReport));
  // The current state is the first report, as the platform's stream gives it on listening.
  if (available_) {
    // Queued, so the caller holds its Subscription before the first report arrives. A listener
    // removed in the meantime is no longer found by its id and gets nothing.
    QMetaObject::invokeMethod(
        this,
        [this, id, alive = lifetime_.watch()] {
          if (!alive || !QNetworkInformation::instance()) return;
          const auto now = connectivityFromQt(int(QNetworkInformation::instance()->reachability()),
                                              int(QNetworkInformation::instance()->transportMedium()));
          // Remembered here too, so that a signal that brings the same kinds afterwards is not
          // reported again.
          last_ = now;
          for (const auto& [lid, fn] : listeners_) {
            if (lid == id) fn(now);
          }
        },
        Qt::QueuedConnection);
  }
  return Subscription([this, id, alive = lifetime_.watch()] {
    if (alive) std::erase_if(listeners_, [id](const auto& e) { return e.first == id; });
  });
}

void QtConnectivityMonitor::report() {
  QNetworkInformation* info = QNetworkInformation::instance();
  if (!info) return;
  const auto now = connectivityFromQt(int(info->reachability()), int(info->transportMedium()));
  if (last_ == now) return;
  last_ = now;
  // The copy lets a callback subscribe or unsubscribe without disturbing this loop.
  const auto listeners = listeners_;
  for (const auto& entry : listeners) entry.second(now);
}

// ---- the manager

ConnectivityManager::ConnectivityManager(state::Container& container,
                                         std::function<void(ConnectivityResults)> onConnectivityChanged,
                                         QObject* parent, ConnectivityMonitor* monitor, Hooks hooks)
    : QObject(parent), container_(container), onConnectivityChanged_(std::move(onConnectivityChanged)), hooks_(std::move(hooks)) {
  using namespace veldra::state;
  if (!hooks_.readSsid) {
    hooks_.readSsid = [&container] { return container.read(wifiSsidManagerProvider)->getSsid(); };
  }
  if (!monitor) {
    ownMonitor_ = std::make_unique<QtConnectivityMonitor>();
    monitor = ownMonitor_.get();
  }
  lifetime_ += monitor->subscribe([this](ConnectivityResults results) { handleResults(results); });
  // Watches whether the list is empty, not its content: going from one excluded name to two leaves
  // the value true, and the current network's name does not depend on it.
  lifetime_ += container_.listen(select(excludeSSIDsProvider, [](const QStringList& l) { return !l.isEmpty(); }),
                                 [this](const std::optional<bool>&, const bool&) { (void)Completion<>::from(updateSsid()); });
  lifetime_ += container_.listen(
      select(locationPermissionsProvider, [](WifiSsidPermission p) { return p == WifiSsidPermission::granted; }),
      [this](const std::optional<bool>&, const bool&) { (void)Completion<>::from(updateSsid()); });
}

ConnectivityManager::~ConnectivityManager() = default;

// The flag has to be set before updateSsid(), which decides by it whether to read a name at all.
void ConnectivityManager::handleResults(const ConnectivityResults& results) {
  onWifi_ = results.contains(ConnectivityResult::wifi);
  (void)Completion<>::from(updateSsid());
  // When Wi-Fi is gone the name is already cleared at this point, because a QCoro task runs at
  // once up to its first suspension.
  if (onConnectivityChanged_) onConnectivityChanged_(results);
}

// Each call takes a new number, which outdates the reads still running. If read 1 is waiting when
// Wi-Fi drops, call 2 clears the name, and the late result of read 1 is refused since 1 is no
// longer the current number.
QCoro::Task<void> ConnectivityManager::updateSsid() {
  const quint64 generation = ++ssidGeneration_;
  if (!onWifi_ || container_.read(state::safeModeProvider) || container_.read(state::excludeSSIDsProvider).isEmpty()) {
    publishSsid(generation, std::nullopt);
    co_return;
  }
  // Taken before the wait, because afterwards the manager may be gone and its members must not be
  // touched until this has been checked.
  const LifeWatch alive = lifetime_.watch();
  std::optional<QString> name;
  try {
    name = co_await hooks_.readSsid();
  } catch (...) {
    const auto error = std::current_exception();
    if (!alive) co_return;
    logWarning("Unable to read the Wi-Fi SSID: " + compactError(error));
    // A failed read clears the name rather than leaving that of an earlier network in place.
    publishSsid(generation, std::nullopt);
    co_return;
  }
  if (!alive) co_return;
  if (publishSsid(generation, name)) logInfo("Wi-fi SSID: " + name.value_or(QStringLiteral("null")));
}

bool ConnectivityManager::publishSsid(quint64 generation, const std::optional<QString>& ssid) {
  if (generation != ssidGeneration_) return false;
  container_.notifier(state::currentSSIDProvider).setState(ssid);
  return true;
}

// ---- the root's handler

ConnectivityChangeHandler::ConnectivityChangeHandler(state::Container& container, QObject* parent, Hooks hooks,
                                                     Debouncer* debouncer)
    : QObject(parent), hooks_(std::move(hooks)), debouncer_(debouncer ? *debouncer : veldra::debouncer()) {
  using namespace veldra::actions;
  state::Container* c = &container;
  if (!hooks_.updateLocalIp) {
    hooks_.updateLocalIp = [c] { (void)Completion<>::from(c->notifier(systemActionProvider).updateLocalIp()); };
  }
  if (!hooks_.bumpHostEpoch) hooks_.bumpHostEpoch = [c] { c->notifier(state::routeTrackerProvider).bumpHostEpoch(); };
  if (!hooks_.reportNetworkChange) {
    hooks_.reportNetworkChange = [c] { return c->notifier(coreActionProvider).reportNetworkChange(); };
  }
}

// Drops a notice still waiting out its delay, so it does not fire after the handler is gone.
ConnectivityChangeHandler::~ConnectivityChangeHandler() { debouncer_.cancel(FunctionTag::networkChange); }

void ConnectivityChangeHandler::handle(const ConnectivityResults& results) {
  logInfo("connectivityChanged " + connectivityResultsText(results));
  hooks_.updateLocalIp();
  // From [wifi] to [wifi, vpn] the flag changes and only the local address is refreshed; a
  // following [ethernet, vpn] keeps the flag and counts as a host change. The flag starts false,
  // so a first report without a VPN counts too.
  const bool hasVpn = results.contains(ConnectivityResult::vpn);
  // A report that only adds or drops a VPN link (our own TUN adapter) is no host change.
  if (hasVpn == lastVpn_) {
    hooks_.bumpHostEpoch();
    // The epoch moves with each such report, the core hears once: reports at 0, 100 and 250 ms
    // give three epochs and one notice at about 450 ms.
    debouncer_.call(
        FunctionTag::networkChange,
        [this, alive = lifetime_.watch()]() -> QCoro::Task<void> {
          if (!alive) co_return;
          // The copy lives in the coroutine's frame, so the function outlasts a handler destroyed
          // during the wait; nothing of the handler is used after it.
          auto report = hooks_.reportNetworkChange;
          co_await report();
        },
        kNetworkChangeDebounce);
  }
  // Stored last, as the comparison above needs the previous report's flag.
  lastVpn_ = hasVpn;
}

}  // namespace veldra::manager
