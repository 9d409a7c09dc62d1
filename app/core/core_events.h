#pragma once
// Core events: payloads of "message" callbacks turned into CoreEvent records, and the
// process-wide manager that delivers them to listeners one at a time, in arrival order.
// Every payload reaches listeners as a record (or text); one that does not read is logged as
// a dispatch failure.

#include <QHash>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

#include "lifetime/lifetime.h"
#include "models/core_messages.h"
#include "models/dns_query.h"
#include "models/log.h"
#include "models/network_probe.h"
#include "models/tracker_info.h"

namespace veldra {

struct RequestTrafficEntry {
  qint64 download = 0;
  qint64 upload = 0;
  bool operator==(const RequestTrafficEntry&) const = default;
};

struct GeoUpdateEvent {
  QString type;
  bool updating = false;
  bool skipped = false;
  std::optional<QString> error;
  bool operator==(const GeoUpdateEvent&) const = default;
};

class CoreEventListener {
 public:
  virtual ~CoreEventListener() = default;
  virtual void onLog(const Log& /*log*/) {}
  virtual void onDelay(const Delay& /*delay*/) {}
  virtual void onRequest(const TrackerInfo& /*trackerInfo*/) {}
  virtual void onRequestTraffic(const QHash<QString, RequestTrafficEntry>& /*traffic*/) {}
  virtual void onDns(const DnsQuery& /*dnsQuery*/) {}
  virtual void onLoaded(const QString& /*providerName*/) {}
  virtual void onCrash(const QString& /*message*/) {}
  virtual void onGeoUpdate(const GeoUpdateEvent& /*update*/) {}
  virtual void onRouteChanged(const RouteSnapshot& /*routeSnapshot*/) {}
  virtual void onDialerLoop(const QString& /*proxyName*/) {}
};

// One event or a list of them; non-objects skipped silently, unreadable objects logged.
std::vector<CoreEvent> coreEventsFromData(const Json& data);

// Reads the data for the event's type and calls the listener; throws when the data has the wrong form.
void dispatchCoreEvent(const CoreEvent& event, CoreEventListener& listener);

class CoreEventManager {
 public:
  CoreEventManager() = default;
  CoreEventManager(const CoreEventManager&) = delete;
  CoreEventManager& operator=(const CoreEventManager&) = delete;
  // Appends to the stream; delivery happens from the event loop, in order.
  void sendEvent(const CoreEvent& event);
  // Delivers to `listener` until the returned handle goes (also in the middle of a drain).
  Subscription listen(CoreEventListener& listener);
  // Delivers every queued event now (the event loop does this on its own).
  void drain();
  std::size_t queued() const { return queue_.size(); }

 private:
  void scheduleDrain();
  std::deque<CoreEvent> queue_;
  std::vector<std::pair<quint64, CoreEventListener*>> listeners_;
  quint64 nextListener_ = 0;
  bool scheduled_ = false;
  bool draining_ = false;
  // A drain already queued on the event loop must not reach a manager that is gone.
  Lifetime lifetime_;
};

CoreEventManager& coreEventManager();

}  // namespace veldra
