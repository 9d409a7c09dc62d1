/*
 * Sends a call as one JSON frame under a fresh numeric id and keeps its completion in pending_
 * until a frame with that id settles it. invoke and getConnections both run through invokeFor,
 * which waits for the connection, sends, then waits for the answer. onFrame is the other half: it
 * passes answers to onResponse and the core's own calls to onCallback. Transport loss, close and
 * destruction end in failPending. Code resuming after a wait must check its lifetime watch before
 * it touches members.
 */
#include "core/core_rpc_client.h"

#include <algorithm>

#include "base/common_print.h"

namespace veldra {

CoreRpcClient::CoreRpcClient(DesktopCoreTransportBinding& binding, std::shared_ptr<const SpilledResults> spill,
                             CoreEventManager* events, Clock* clock)
    : binding_(binding), spill_(std::move(spill)), events_(events), clock_(clock) {
  // `this->` is needed because the parameter `clock` hides the method of the same name.
  idleSince_ = this->clock().monotonicMs();
  frames_ = binding_.frames().subscribe([this](const QByteArray& f) { onFrame(f); },
                                       [](std::exception_ptr e) {
                                         logDebug("Transport data stream error: " + compactError(e));
                                       });
  transportEvents_ = binding_.events().subscribe([this](const DesktopTransportEvent& e) { onTransportEvent(e); });
}

CoreRpcClient::~CoreRpcClient() {
  // Must come before failPending: callers woken by it test their watch and then leave pending_
  // alone.
  lifetime_.end();
  frames_.reset();
  transportEvents_.reset();
  // Callers still waiting learn at once that no answer will come (their calls no longer
  // touch this client once its lifetime has ended).
  if (!closed_) failPending(CoreMethodException("transport_disconnected", "Core RPC client is closed"));
}

QCoro::Task<Json> CoreRpcClient::invoke(Json arguments, CoreMethod method, Millis timeout) {
  return invokeFor(std::move(arguments), method, timeout, nullptr);
}

QCoro::Task<QList<TrackerInfo>> CoreRpcClient::getConnections(Millis timeout) {
  // onResponse fills the slot when the answer arrives as ready records; the JSON result is then
  // null. An empty slot means the list came as plain JSON and is converted here.
  auto slot = std::make_shared<std::shared_ptr<const QList<TrackerInfo>>>();
  const Json raw = co_await invokeFor(nullptr, CoreMethod::connectionList, timeout, slot);
  if (*slot) co_return **slot;
  co_return trackerInfosOf(raw);
}

QCoro::Task<Json> CoreRpcClient::invokeFor(Json arguments, CoreMethod method, Millis timeout, RecordsSlot records) {
  if (closed_) throw CoreMethodException("transport_disconnected", "Core RPC client is closed");
  const QString id = QString::number(++counter_);
  const QString wire = wireNameQ(method);
  Completion<Json> call;
  // Registered before the connection is awaited, so that close() or a transport failure can settle
  // a call not yet sent.
  pending_.insert(id, Pending{call, method, std::move(records)});
  Clock& clk = clock();
  const qint64 started = clk.monotonicMs();
  const qint64 t = timeout.count();
  const LifeWatch alive = lifetime_.watch();
  auto timedOut = [&wire]() { return TimeoutException("Core method " + wire + " timed out"); };
  try {
    if (binding_.state() != DesktopTransportState::connected) {
      // Whichever comes first: the connection, or the call settled without it (closed).
      enum class First { connected, settled };
      Completion<First> gate;
      // The connection gets 10 seconds at most, or the whole time-out if that is shorter: a 3000
      // ms call waits 3000 ms.
      const auto connected = Completion<TransportConnected>::from(
          binding_.waitUntilConnected(Millis(std::min<qint64>(10000, t))));
      connected.onDone([gate, connected]() mutable {
        try {
          connected.get();
          gate.complete(First::connected);
        } catch (...) {
          gate.fail(std::current_exception());
        }
      });
      call.onDone([gate]() mutable { gate.complete(First::settled); });
      if (co_await gate.wait() == First::settled) co_return call.get();
    }
    // Time spent connecting counts against the call, so one that has used it all up is not sent.
    if (clk.monotonicMs() - started >= t) throw timedOut();
    Json frame = Json::object();
    frame["id"] = id.toStdString();
    frame["method"] = std::string(wireName(method));
    frame["arguments"] = std::move(arguments);
    binding_.send(QByteArray::fromStdString(frame.dump()));
    // The absolute limit, however busy the core is. For t = 5000 it is min(15000, 35000) = 15000
    // ms; for t = 180000 it is 210000 ms.
    const qint64 hard = std::min(3 * t, t + 30000);
    for (;;) {
      const qint64 now = clk.monotonicMs();
      const qint64 w = now - started;
      const qint64 i = now - idleSince_;
      // The wait restarts from the last answer to any call, but idle time from before this call
      // does not count against it. With t = 5000, 5000 ms elapsed and the last answer 2000 ms ago:
      // min(5000 - 2000, 15000 - 5000) = 3000 ms more. With no answer since the start the result
      // is 0 and the call times out.
      const qint64 wait = std::min(t - std::min(i, w), hard - w);
      if (wait < 1) throw timedOut();
      if (co_await call.waitFor(clk, Millis(wait))) co_return call.take();
      // Checked before the next lap reads idleSince_, which is gone if the client was destroyed
      // during the wait.
      if (!alive) throw timedOut();
    }
  } catch (const TimeoutException& e) {
    logWarning(QStringLiteral("Core method %1 timed out after %2ms").arg(wire).arg(clk.monotonicMs() - started));
    if (alive) pending_.remove(id);
    // Marks the call as done, so a spilled answer still being read for it is dropped when the
    // reading ends.
    call.complete(Json());
    throw;
  } catch (const CoreMethodException&) {
    if (alive) pending_.remove(id);
    throw;
  } catch (const std::exception& e) {
    if (alive) pending_.remove(id);
    // Other failures while connecting or sending are wrapped, so callers have to handle just
    // CoreMethodException and TimeoutException.
    throw CoreMethodException("transport_error", "Unable to send " + wire + " to Core",
                              Json(compactError(e).toStdString()));
  }
}

void CoreRpcClient::onFrame(const QByteArray& frame) {
  try {
    // The records path is tried only while some getConnections call waits; a frame it does not
    // take falls through to ordinary parsing.
    if (waitsForRecords()) {
      auto takesRecords = [this](const QString& id) {
        const auto it = pending_.constFind(id);
        return it != pending_.cend() && it->records && it->method == CoreMethod::connectionList;
      };
      if (std::optional<RecordsFrame> read = readRecordsFrame(frame, takesRecords)) {
        CoreMethodResponse response;
        response.id = std::move(read->id);
        response.trackerInfos = std::move(read->records);
        onResponse(std::move(response));
        return;
      }
    }
    Json value = parseJson(frame);
    if (!value.is_object()) throw AppException("Core transport data is not an object");
    // A "method" member marks a call from the core; anything else is taken as an answer.
    if (value.contains("method")) {
      onCallback(CoreMethodCall::fromJson(std::move(value)));
    } else {
      onResponse(CoreMethodResponse::fromJson(std::move(value)));
    }
  } catch (const std::exception& e) {
    logError("Failed to parse transport data: " + compactError(e));
  }
}

bool CoreRpcClient::waitsForRecords() const {
  return std::any_of(pending_.cbegin(), pending_.cend(), [](const Pending& p) { return bool(p.records); });
}

void CoreRpcClient::onResponse(CoreMethodResponse response) {
  // Set for every answer, even one with an unknown id, since it shows the core is working; this is
  // what stretches the other calls' time-outs. Event callbacks do not count.
  idleSince_ = clock().monotonicMs();
  std::optional<Pending> entry;
  if (response.id) {
    auto it = pending_.find(*response.id);
    if (it != pending_.end()) {
      // The entry leaves the map before it is settled, so a second answer with the same id is
      // treated as unknown.
      entry = it.value();
      pending_.erase(it);
    }
  }
  if (!entry || entry->completion.isDone()) {
    // Nobody waits for this answer any more, so its spill file, if it has one, is given up here.
    if (spill_) spill_->discardSpilledResponse(response);
    return;
  }
  auto settle = [](const Pending& p, CoreMethodResponse& r) {
    Completion<Json> c = p.completion;
    if (r.error) {
      c.fail(std::make_exception_ptr(CoreMethodException(r.error->code, r.error->message, r.error->details)));
      return;
    }
    if (r.trackerInfos) {
      if (p.records) {
        *p.records = r.trackerInfos;
      } else {
        Json list = Json::array();
        for (const auto& t : *r.trackerInfos) list.push_back(t.toJson());
        r.result = std::move(list);
      }
    }
    c.complete(std::move(r.result));
  };
  if (!response.file) {
    settle(*entry, response);
    return;
  }
  if (!spill_) {
    CoreMethodResponse r;
    r.error = CoreMethodError{"spill_error", "Core answered with a file but no spill folder is known", std::nullopt};
    settle(*entry, r);
    return;
  }
  struct Job {
    std::shared_ptr<const SpilledResults> spill;
    CoreMethodResponse response;
    Pending pending;
  };
  // The job shares ownership of the spill reader and holds its own copy of the pending entry, so
  // the reading does not depend on this client staying alive.
  auto job = std::make_shared<Job>(Job{spill_, std::move(response), *entry});
  // Job and settle function are passed as parameters, which the coroutine keeps; captures would
  // die with the temporary lambda at the first suspension.
  [](std::shared_ptr<Job> job, decltype(settle) settleFn) -> QCoro::Task<void> {
    CoreMethodResponse resolved = co_await job->spill->resolveSpilledResponse(job->response, job->pending.method);
    // Asked again because the call may have timed out while the file was being read.
    if (!job->pending.completion.isDone()) settleFn(job->pending, resolved);
  }(std::move(job), settle);
}

void CoreRpcClient::onCallback(const CoreMethodCall& call) {
  if (call.method != CoreMethod::message) {
    logWarning("Unknown core callback method: " + wireNameQ(call.method));
    return;
  }
  auto& manager = events_ != nullptr ? *events_ : coreEventManager();
  // One callback may carry several events; they are sent on in the order received.
  for (const auto& event : coreEventsFromData(call.arguments)) manager.sendEvent(event);
}

void CoreRpcClient::onTransportEvent(const DesktopTransportEvent& event) {
  if (std::holds_alternative<TransportDisconnected>(event)) {
    failPending(CoreMethodException("transport_disconnected", "Core transport disconnected"));
  } else if (auto* f = std::get_if<TransportFailed>(&event)) {
    failPending(CoreMethodException("transport_error", "Core transport failed", Json(compactError(f->error).toStdString())));
  }
}

void CoreRpcClient::failPending(const CoreMethodException& error) {
  auto entries = pending_.values();
  // The map is emptied before any call fails, so code woken by a failure can change pending_
  // without disturbing this loop.
  pending_.clear();
  for (auto& entry : entries) {
    if (!entry.completion.isDone()) entry.completion.fail(std::make_exception_ptr(error));
  }
}

QCoro::Task<void> CoreRpcClient::close() {
  if (closed_) co_return;
  // Set before the calls fail, so a caller that retries at once is refused. A second close() does
  // nothing.
  closed_ = true;
  failPending(CoreMethodException("transport_disconnected", "Core RPC client is closed"));
  frames_.reset();
  transportEvents_.reset();
  co_return;
}

}  // namespace veldra
