#pragma once
// Network changes: the operating system's reports as lists of connection kinds, the name of
// the current Wi-Fi network for the on-demand suspension (only while exclusions exist), and
// the root's handler that refreshes the local address and tells the route state and the core.
//
// The root creates a ConnectivityChangeHandler (it keeps the last VPN flag) and, innermost of
// the state-holding managers, the ConnectivityManager with the handler as its report sink:
//   auto* handler = new ConnectivityChangeHandler(container, rootObject);
//   new ConnectivityManager(container, [handler](auto r) { handler->handle(r); }, rootObject);

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/enum_table.h"
#include "lifetime/lifetime.h"
#include "base/timing.h"
#include "state/container/provider.h"

namespace veldra::manager {

enum class ConnectivityResult { bluetooth, wifi, ethernet, mobile, none, vpn, other };
using ConnectivityResults = QList<ConnectivityResult>;

// "[ConnectivityResult.wifi, ConnectivityResult.vpn]"
QString connectivityResultsText(const ConnectivityResults& results);

// Where reports come from. A report equal to the previous one is not repeated.
class ConnectivityMonitor {
 public:
  virtual ~ConnectivityMonitor() = default;
  virtual Subscription subscribe(std::function<void(ConnectivityResults)> onReport) = 0;
};

// Qt's network information. Qt reports one transport medium and whether the network is
// reachable; it never reports a VPN link. Where only reachability is known (no
// NetworkManager), a reachable network is of an unknown kind, "other"; without any backend
// nothing is reported (logged once). The current state is the first report.
class QtConnectivityMonitor : public QObject, public ConnectivityMonitor {
 public:
  explicit QtConnectivityMonitor(QObject* parent = nullptr);
  Subscription subscribe(std::function<void(ConnectivityResults)> onReport) override;
  bool available() const { return available_; }

 private:
  void report();

  bool available_ = false;
  std::optional<ConnectivityResults> last_;
  std::vector<std::pair<quint64, std::function<void(ConnectivityResults)>>> listeners_;
  quint64 nextListener_ = 0;
  Lifetime lifetime_;  // last: ends first
};

// Reports from Qt's reachability (disconnected, unknown, connected) and transport medium.
ConnectivityResults connectivityFromQt(int reachability, int transportMedium);

class ConnectivityManager : public QObject {
 public:
  struct Hooks {
    // The current Wi-Fi name; defaults to the Wi-Fi name channel's manager.
    std::function<QCoro::Task<std::optional<QString>>()> readSsid;
  };
  // `monitor` null: Qt's network information, owned by the manager.
  ConnectivityManager(state::Container& container, std::function<void(ConnectivityResults)> onConnectivityChanged,
                      QObject* parent = nullptr, ConnectivityMonitor* monitor = nullptr, Hooks hooks = {});
  ~ConnectivityManager() override;

  bool onWifi() const { return onWifi_; }

 private:
  void handleResults(const ConnectivityResults& results);
  QCoro::Task<void> updateSsid();
  bool publishSsid(quint64 generation, const std::optional<QString>& ssid);

  state::Container& container_;
  std::function<void(ConnectivityResults)> onConnectivityChanged_;
  std::unique_ptr<QtConnectivityMonitor> ownMonitor_;
  Hooks hooks_;
  quint64 ssidGeneration_ = 0;
  bool onWifi_ = false;
  Lifetime lifetime_;  // last: ends first
};

// The root's handler of each report: the local address is read again; a report that did
// not merely add or drop a VPN link moves the host epoch and, 200 ms after the reports
// settle, tells the core that the network changed.
class ConnectivityChangeHandler : public QObject {
 public:
  struct Hooks {
    std::function<void()> updateLocalIp;
    std::function<void()> bumpHostEpoch;
    std::function<QCoro::Task<void>()> reportNetworkChange;
  };
  static constexpr Millis kNetworkChangeDebounce{200};

  ConnectivityChangeHandler(state::Container& container, QObject* parent = nullptr, Hooks hooks = {},
                            Debouncer* debouncer = nullptr);
  ~ConnectivityChangeHandler() override;

  void handle(const ConnectivityResults& results);
  bool lastVpn() const { return lastVpn_; }

 private:
  Hooks hooks_;
  Debouncer& debouncer_;
  bool lastVpn_ = false;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra::manager

namespace veldra {
template <>
struct EnumNames<manager::ConnectivityResult> {
  using E = manager::ConnectivityResult;
  static constexpr std::array<std::pair<E, std::string_view>, 7> table{{
      {E::bluetooth, "bluetooth"},
      {E::wifi, "wifi"},
      {E::ethernet, "ethernet"},
      {E::mobile, "mobile"},
      {E::none, "none"},
      {E::vpn, "vpn"},
      {E::other, "other"},
  }};
};
}  // namespace veldra
