/*
 * Turns the core's JSON messages into typed listener calls. coreEventsFromData reads the
 * envelopes, sendEvent queues one and posts a drain to the application's event loop, and the drain
 * gives each event to the listeners in the order they subscribed. The queue, the listener list and
 * the flags are used without a lock, so sendEvent and listen belong on the application's thread.
 */
#include "core/core_events.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

#include "base/common_print.h"
#include "models/record_json.h"

namespace veldra {

// Takes one envelope or a list. An object that fails to parse is logged and skipped, other values
// are dropped silently: a good event, 5 and an object without "type" give one event and one log
// line.
std::vector<CoreEvent> coreEventsFromData(const Json& data) {
  std::vector<CoreEvent> out;
  auto take = [&out](const Json& item) {
    if (!item.is_object()) return;
    try {
      out.push_back(CoreEvent::fromJson(item));
    } catch (const std::exception& e) {
      logError("Unable to parse Core event: " + QString::fromUtf8(e.what()));
    }
  };
  if (data.is_array()) {
    for (const auto& item : data) take(item);
  } else {
    take(data);
  }
  return out;
}

namespace {

QString requireText(const Json& data) {
  if (!data.is_string()) throw JsonError({}, "expected a string, found " + jsonTypeName(data));
  return QString::fromStdString(data.get<std::string>());
}

const Json& requireObject(const Json& data) {
  if (!data.is_object()) throw JsonError({}, "expected an object, found " + jsonTypeName(data));
  return data;
}

// A number beyond 64 bits is refused (the dispatch failure), never cast.
qint64 wholeNumber(const Json& v, const char* key) {
  try {
    return truncatedInt(v);
  } catch (const JsonError& e) {
    throw e.within(QString::fromLatin1(key));
  }
}

QHash<QString, RequestTrafficEntry> readRequestTraffic(const Json& data) {
  if (!data.is_array()) throw JsonError({}, "expected a list, found " + jsonTypeName(data));
  QHash<QString, RequestTrafficEntry> out;
  for (const auto& item : data) {
    JsonIn in(item);
    const QString id = in.req<QString>("id");
    // A repeated id keeps the last entry. One bad item throws and fails the whole list, so the
    // listener gets all of it or nothing.
    out.insert(id, RequestTrafficEntry{wholeNumber(in.json().at("download"), "download"),
                                       wholeNumber(in.json().at("upload"), "upload")});
  }
  return out;
}

GeoUpdateEvent readGeoUpdate(const Json& data) {
  JsonIn in(data);
  GeoUpdateEvent g;
  g.type = in.req<QString>("type");
  g.updating = in.req<bool>("updating");
  g.skipped = in.opt<bool>("skipped", false);
  g.error = in.maybe<QString>("error");
  return g;
}

}  // namespace

// The payload is converted before the listener is called, so a malformed one throws without
// reaching it.
void dispatchCoreEvent(const CoreEvent& event, CoreEventListener& l) {
  const Json& d = event.data;
  switch (event.type) {
    case CoreEventType::log: l.onLog(Log::fromJson(requireObject(d))); break;
    case CoreEventType::delay: l.onDelay(Delay::fromJson(requireObject(d))); break;
    case CoreEventType::request: l.onRequest(TrackerInfo::fromJson(requireObject(d))); break;
    case CoreEventType::requestTraffic: l.onRequestTraffic(readRequestTraffic(d)); break;
    case CoreEventType::dns: l.onDns(DnsQuery::fromJson(requireObject(d))); break;
    case CoreEventType::loaded: l.onLoaded(requireText(d)); break;
    case CoreEventType::crash: l.onCrash(requireText(d)); break;
    case CoreEventType::geoUpdate: l.onGeoUpdate(readGeoUpdate(d)); break;
    case CoreEventType::routeChanged: l.onRouteChanged(RouteSnapshot::fromJson(requireObject(d))); break;
    case CoreEventType::dialerLoop: l.onDialerLoop(requireText(d)); break;
  }
}

void CoreEventManager::sendEvent(const CoreEvent& event) {
  queue_.push_back(event);
  scheduleDrain();
}

Subscription CoreEventManager::listen(CoreEventListener& listener) {
  const quint64 id = nextListener_++;
  listeners_.emplace_back(id, &listener);
  // Removal goes by id, so a listener added twice has two independent subscriptions. The watch
  // lets a subscription outlive the manager. Only a raw pointer is stored, so the listener must
  // live until its subscription ends.
  return Subscription([this, id, manager = lifetime_.watch()] {
    if (manager) std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
  });
}

void CoreEventManager::scheduleDrain() {
  // One posted call serves every event queued before it runs. Without an application object events
  // just wait until a later sendEvent can post.
  if (scheduled_ || QCoreApplication::instance() == nullptr) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, alive = lifetime_.watch()] {
        if (!alive) return;
        // Cleared before draining, so events sent by listeners can post again.
        scheduled_ = false;
        drain();
      },
      Qt::QueuedConnection);
}

void CoreEventManager::drain() {
  if (draining_) return;  // a listener that spins the loop does not reorder events
  draining_ = true;
  while (!queue_.empty()) {
    const CoreEvent event = std::move(queue_.front());
    queue_.pop_front();
    // Listeners may subscribe or leave during dispatch, so the loop walks a copy; a newcomer
    // starts with the next event.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) {
      const bool listening = std::any_of(listeners_.begin(), listeners_.end(),
                                         [id = id](const auto& entry) { return entry.first == id; });
      if (!listening) continue;  // left while an earlier listener ran
      try {
        dispatchCoreEvent(event, *listener);
      } catch (const std::exception& e) {
        // Caught per listener, so the others still get the event and draining_ is reset below;
        // left true, it would block every later drain.
        logError("Unable to dispatch Core event " + wireNameQ(event.type) + ": " + compactError(e));
      } catch (...) {
        logError("Unable to dispatch Core event " + wireNameQ(event.type) + ": unknown failure");
      }
    }
  }
  draining_ = false;
}

CoreEventManager& coreEventManager() {
  static CoreEventManager manager;
  return manager;
}

}  // namespace veldra
