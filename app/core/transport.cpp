/*
 * Turns pipe server callbacks into published events and frames, and moves a transport through its
 * states from idle to closed. Native events enter at onNative, which updates state and connection
 * before publishing, so a subscriber that asks for the state sees the new one. Opening and closing
 * each run as one shared sequence that further callers merely await. A failed transport can still
 * be closed, but neither a failed nor a closed one can be opened again. The binding forwards
 * whichever transport is current, and the waiter reduces its events to a single result.
 */
#include "core/transport.h"

#include <QRandomGenerator>

#include "base/common_print.h"

namespace veldra {

namespace {
std::exception_ptr stateError(const QString& message) { return std::make_exception_ptr(StateError(message)); }

QString errorText(std::exception_ptr e) { return compactError(e); }

// Detached work: the coroutine runs on its own, its failures are caught inside. The job
// lives in this frame until its task ends.
template <typename F>
void spawn(F fn) {
  [](F f) -> QCoro::Task<void> { co_await f(); }(std::move(fn));
}
}  // namespace

// ---- IpcCoreTransport ----------------------------------------------------------------

IpcCoreTransport::IpcCoreTransport(QString address, PipeBind bind, Clock* clock)
    : address_(std::move(address)), bind_(std::move(bind)), clock_(clock) {}

// Ending the lifetime first tells suspended sequences that this object is gone; dropping the
// subscription stops callbacks that hold `this`. The detached close keeps its own shared pointer
// to the server, since it may outlast the transport, and swallows errors because nobody is left to
// receive them.
IpcCoreTransport::~IpcCoreTransport() {
  lifetime_.end();
  serverEvents_.reset();
  if (server_) {
    spawn([server = server_]() -> QCoro::Task<void> {
      try {
        co_await server->close();
      } catch (...) {
      }
    });
  }
}

QCoro::Task<void> IpcCoreTransport::open() {
  if (state_ == DesktopTransportState::closed) throw StateError("IPC transport is closed");
  if (failure_) std::rethrow_exception(failure_->error);
  if (!opening_) opening_ = Completion<>::from(openSequence());
  // Copies share one outcome. This one lives in the coroutine frame because the member may vanish
  // with the transport during the wait.
  const Completion<> opening = *opening_;
  co_await opening.wait();
}

QCoro::Task<void> IpcCoreTransport::openSequence() {
  const LifeWatch alive = lifetime_.watch();
  try {
    state_ = DesktopTransportState::starting;
    auto server = co_await bind_(address_);
    // close() or destruction can happen while the bind is pending. The new server was not stored
    // yet, so it has to be closed here. `alive` is tested first, which keeps state_ from being
    // read on a destroyed object.
    if (!alive || state_ == DesktopTransportState::closed) {
      co_await server->close();
      throw StateError("IPC transport is closed");
    }
    server_ = server;
    state_ = DesktopTransportState::ready;
    logInfo("IPC Ready");
    // Published before listening starts, so no connection event can precede it.
    events_.publish(TransportReady{});
    serverEvents_ = server_->listen([this](const PipeEvent& e) { onNative(e); },
                                    [this](const QString& error) { fail(stateError(error)); },
                                    [this]() { fail(stateError("IPC server stopped unexpectedly")); });
  } catch (...) {
    auto error = std::current_exception();
    if (alive && state_ != DesktopTransportState::closed) fail(error);
    throw;
  }
}

void IpcCoreTransport::onNative(const PipeEvent& e) {
  if (state_ == DesktopTransportState::failed || state_ == DesktopTransportState::closed) return;
  switch (e.kind) {
    case PipeEventKind::connected: {
      // With an expected id set, a peer that reports no id is refused too. Expecting 4120, both
      // 4121 and an unknown id end here, without a new generation or a published event.
      if (expectedPid_ && (!e.pid || qint64(*e.pid) != *expectedPid_)) {
        logWarning(QStringLiteral("IPC peer refused: process %1 is not the launched core")
                       .arg(e.pid ? QString::number(*e.pid) : QStringLiteral("unknown")));
        refusedPeer_ = true;
        try {
          server_->dropClient();
        } catch (...) {
        }
        return;
      }
      refusedPeer_ = false;
      logInfo(e.pid ? QStringLiteral("IPC Connected: %1").arg(*e.pid) : QStringLiteral("IPC Connected"));
      // Generations start at 1 and grow with each accepted peer. The disconnect event repeats the
      // number, so a listener can tell the end of connection 1 from that of connection 2.
      ++counter_;
      TransportConnected c;
      if (e.pid) c.pid = *e.pid;
      c.generation = counter_;
      connection_ = c;
      state_ = DesktopTransportState::connected;
      events_.publish(c);
      break;
    }
    case PipeEventKind::message:
      if (refusedPeer_) return;  // a refused peer is never heard
      frames_.publish(e.data);
      break;
    case PipeEventKind::disconnected: {
      refusedPeer_ = false;
      if (!connection_) return;
      const bool hasReason = e.error.has_value();
      if (hasReason) {
        logWarning("IPC Disconnected: " + *e.error);
      } else {
        logInfo("IPC Disconnected");
      }
      TransportDisconnected d;
      d.generation = connection_->generation;
      if (hasReason) d.error = stateError("IPC error: " + *e.error);
      connection_.reset();
      // Back to ready, not failed: the server is kept and another peer can connect.
      state_ = DesktopTransportState::ready;
      events_.publish(d);
      break;
    }
    case PipeEventKind::failed:
      fail(stateError("IPC error: " + e.error.value_or(QString())));
      break;
  }
}

void IpcCoreTransport::fail(std::exception_ptr error, const QString& stack) {
  // The first failure wins, and nothing is reported after a close. The stored failure is not
  // cleared, so later calls to waitUntilConnected() rethrow it.
  if (state_ == DesktopTransportState::failed || state_ == DesktopTransportState::closed) return;
  logDebug("IPC error: " + errorText(error));
  failure_ = TransportFailed{error, stack};
  connection_.reset();
  state_ = DesktopTransportState::failed;
  events_.publish(*failure_);
}

void IpcCoreTransport::send(const QByteArray& bytes) {
  if (state_ == DesktopTransportState::closed) throw StateError("IPC transport is closed");
  if (!server_) throw StateError("IPC transport is not open");
  server_->send(bytes);
}

QCoro::Task<TransportConnected> IpcCoreTransport::waitUntilConnected(Millis timeout) {
  if (connection_ && state_ == DesktopTransportState::connected) co_return *connection_;
  if (failure_) std::rethrow_exception(failure_->error);
  if (state_ == DesktopTransportState::closed) throw StateError("IPC transport is closed");
  Completion<TransportConnected> done;
  // Nothing suspends between the checks above and this subscription, so a connection made later on
  // this thread is not missed. Ready and disconnected events are ignored and the wait goes on. The
  // subscription belongs to this frame and ends with it, on timeout as well.
  const Subscription listening = events_.subscribe(
      [done](const DesktopTransportEvent& e) mutable {
        if (auto* c = std::get_if<TransportConnected>(&e)) done.complete(*c);
        if (auto* f = std::get_if<TransportFailed>(&e)) done.fail(f->error);
      },
      nullptr, [done]() mutable { done.fail(std::make_exception_ptr(StateError("IPC transport is closed"))); });
  if (!co_await done.waitFor(clock(), timeout)) {
    throw TimeoutException(QStringLiteral("Core transport connection timed out"), timeout.count());
  }
  co_return done.get();
}

QCoro::Task<void> IpcCoreTransport::close() {
  if (!closing_) closing_ = Completion<>::from(closeSequence());
  const Completion<> closing = *closing_;
  co_await closing.wait();
}

QCoro::Task<void> IpcCoreTransport::closeSequence() {
  const LifeWatch alive = lifetime_.watch();
  // Set before the first suspension: from here onNative() and fail() ignore whatever the server
  // still reports, and a pending open closes the server it receives.
  state_ = DesktopTransportState::closed;
  connection_.reset();
  std::exception_ptr failure;
  // Taken out so that the destructor does not start a second close of the same server.
  auto server = std::move(server_);
  server_.reset();
  if (server) {
    try {
      co_await server->close();
    } catch (...) {
      failure = std::current_exception();
    }
    if (alive) serverEvents_.reset();
  }
  // Reached even when the server's close threw; that error is rethrown last, so subscribers still
  // see the channels end.
  if (alive) {
    events_.close();
    frames_.close();
  }
  if (failure) std::rethrow_exception(failure);
}

// ---- DesktopCoreTransportBinding ------------------------------------------------------

DesktopCoreTransportBinding::DesktopCoreTransportBinding(std::unique_ptr<IpcCoreTransport> transport)
    : transport_(std::move(transport)) {
  bindCurrent();
}

DesktopCoreTransportBinding::~DesktopCoreTransportBinding() { unbindCurrent(); }

void DesktopCoreTransportBinding::bindCurrent() {
  // Values and errors are forwarded, but not the end of the transport's channels. That lets the
  // binding's own channels outlive a replaced transport.
  currentEvents_ = transport_->events().subscribe([this](const DesktopTransportEvent& e) { events_.publish(e); },
                                                  [this](std::exception_ptr e) { events_.publishError(e); });
  currentFrames_ = transport_->frames().subscribe([this](const QByteArray& f) { frames_.publish(f); },
                                                  [this](std::exception_ptr e) { frames_.publishError(e); });
}

void DesktopCoreTransportBinding::unbindCurrent() {
  currentEvents_.reset();
  currentFrames_.reset();
}

QCoro::Task<void> DesktopCoreTransportBinding::replace(std::unique_ptr<IpcCoreTransport> next) {
  if (closing_) throw StateError("IPC transport binding is closed");
  if (transport_->state() == DesktopTransportState::connected) {
    // The old transport is unbound before it closes, so without this event listeners would not
    // learn that their connection is gone.
    events_.publish(TransportFailed{stateError("Connected IPC transport was replaced"), {}});
  }
  unbindCurrent();
  std::unique_ptr<IpcCoreTransport> old = std::move(transport_);
  // The new transport is neither opened here nor given the old one's expected process id; both are
  // up to the caller.
  transport_ = std::move(next);
  bindCurrent();
  co_await old->close();  // the old one is closed while the new one is already bound
}

QCoro::Task<void> DesktopCoreTransportBinding::close() {
  if (!closing_) {
    // The binding is a parameter because parameters are copied into the coroutine frame, while a
    // capture would die with the lambda at the end of this block. The binding must stay alive
    // until the sequence ends, as it has no lifetime watch.
    auto sequence = [](DesktopCoreTransportBinding* self) -> QCoro::Task<void> {
      std::exception_ptr failure;
      self->unbindCurrent();
      try {
        co_await self->transport_->close();
      } catch (...) {
        failure = std::current_exception();
      }
      self->events_.close();
      self->frames_.close();
      if (failure) std::rethrow_exception(failure);
    };
    closing_ = Completion<>::from(sequence(this));
  }
  const Completion<> closing = *closing_;
  co_await closing.wait();
}

// ---- TransportConnectionWaiter --------------------------------------------------------

TransportConnectionWaiter::TransportConnectionWaiter(Broadcast<DesktopTransportEvent>& events, Clock* clock,
                                                     Millis limit) {
  // Subscribing in the constructor keeps a result that arrives before future() is awaited.
  // Whichever ending comes first completes done_; the isDone() tests turn later ones into no-ops.
  events_ = events.subscribe(
      [this](const DesktopTransportEvent& e) {
        if (done_.isDone()) return;
        if (auto* c = std::get_if<TransportConnected>(&e)) {
          connected_ = *c;
          finish();
        } else if (auto* f = std::get_if<TransportFailed>(&e)) {
          error_ = f->error;
          finish();
        }
      },
      nullptr,
      [this]() {
        if (done_.isDone()) return;
        error_ = std::make_exception_ptr(StateError("Core transport closed before connection"));
        finish();
      });
  Clock& c = clock != nullptr ? *clock : appClock();
  // The limit runs from construction, not from the call to future().
  timer_ = c.schedule(limit, [this, limit]() {
    if (done_.isDone()) return;
    error_ = std::make_exception_ptr(TimeoutException("Core transport connection timed out", limit.count()));
    finish();
  });
}

TransportConnectionWaiter::~TransportConnectionWaiter() { cancel(); }

void TransportConnectionWaiter::finish() {
  timer_.cancel();
  done_.complete();
}

// Leaves done_ as it is: a future() still waiting is not resumed by this, while a result already
// recorded can still be fetched.
void TransportConnectionWaiter::cancel() {
  timer_.cancel();
  events_.reset();
}

QCoro::Task<TransportConnected> TransportConnectionWaiter::future() {
  co_await done_.wait();
  if (error_) std::rethrow_exception(error_);
  const TransportConnected connected = *connected_;  // co_return moves from a member
  co_return connected;
}

}  // namespace veldra
