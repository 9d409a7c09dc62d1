/*
 * Turns queued requests into the start and stop of one core process, with a single coroutine
 * worker that works towards the newest intent. submit() queues a command and wakes waiting
 * coroutines; runWorker() lets reconcile() stop or start a session, then answers the queued
 * commands by revision. Transport events arrive beside the worker and can end a running session;
 * the worker waits for that cleanup before its next round. A lease whose exit stays unconfirmed
 * outside a close is remembered and stopped first next time. Because the newest intent can change
 * at any suspension, the start path checks it again after its waits.
 */
#include "core/core_lifecycle.h"

#include <QTimer>

#include "base/common_print.h"
#include "base/ids.h"

namespace veldra {

namespace {

QString orNull(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }

// Done as soon as any of the given ones is done.
template <typename... Cs>
Completion<> anyOf(const Cs&... cs) {
  // The callbacks hold copies of `any`, and the code depends on copies sharing one state with the
  // returned object. A source that fails also counts as done; its error does not travel through
  // here, so the caller must ask the source itself with get().
  Completion<> any;
  (cs.onDone([any]() mutable { any.complete(); }), ...);
  return any;
}

// One turn of the event loop.
Completion<> nextTurn() {
  Completion<> turn;
  // A zero timeout fires only when control is back in the event loop, so stopSession() can use it
  // to give a disconnect event that is already queued the chance to arrive.
  QTimer::singleShot(0, [turn]() mutable { turn.complete(); });
  return turn;
}

// Learns the type of a stored exception by rethrowing it. The match is copied into `holder`, and
// the returned pointer points there, so it lives only as long as `holder`. Other types give null.
// `error` must not be null, because std::rethrow_exception does not allow it.
const DesktopCoreFailure* asFailure(const std::exception_ptr& error, DesktopCoreFailure& holder) {
  try {
    std::rethrow_exception(error);
  } catch (const DesktopCoreFailure& f) {
    holder = f;
    return &holder;
  } catch (...) {
  }
  return nullptr;
}

}  // namespace

// ---- DesktopCoreFailure ------------------------------------------------------------

DesktopCoreFailure::DesktopCoreFailure(QString code, DesktopCorePhase phase, qint64 revision)
    : AppException(code), code_(std::move(code)), phase_(phase), revision_(revision) {}

// A generation set through withGeneration() wins whichever call comes first: withGeneration(3)
// followed by a session of generation 2 still reports 3.
DesktopCoreFailure& DesktopCoreFailure::withSession(const DesktopCoreSession& session) {
  sessionId_ = session.sessionId;
  owner_ = session.owner();
  pid_ = session.pid();
  if (!generationGiven_) generation_ = session.connectionGeneration;
  return *this;
}

// Leaves the generation alone, since a lease describes a process and knows nothing of its
// connection.
DesktopCoreFailure& DesktopCoreFailure::withLease(const CoreProcessLease& lease) {
  sessionId_ = lease.sessionId();
  owner_ = lease.owner();
  pid_ = lease.pid();
  return *this;
}

DesktopCoreFailure& DesktopCoreFailure::withGeneration(int generation) {
  generation_ = generation;
  generationGiven_ = true;
  return *this;
}

DesktopCoreFailure& DesktopCoreFailure::withCause(std::exception_ptr cause, QString stackTrace) {
  cause_ = std::move(cause);
  stackTrace_ = std::move(stackTrace);
  return *this;
}

// Context that was never set prints as null, so a failure without a process ends in "pid: null,
// generation: null, cause: null)". The stack trace is not part of the text and has to be read
// through its accessor.
QString DesktopCoreFailure::toString() const {
  return "DesktopCoreFailure(" + code_ + ", DesktopCorePhase." + wireNameQ(phase_) +
         ", revision: " + QString::number(revision_) + ", session: " + orNull(sessionId_) +
         ", owner: " + (owner_ ? "CoreProcessOwner." + wireNameQ(*owner_) : QStringLiteral("null")) +
         ", pid: " + (pid_ ? QString::number(*pid_) : QStringLiteral("null")) +
         ", generation: " + (generation_ ? QString::number(*generation_) : QStringLiteral("null")) +
         ", cause: " + (cause_ ? compactError(cause_) : QStringLiteral("null")) + ")";
}

QString createCoreSessionId() { return randomPipeId(); }

// ---- construction and submission -----------------------------------------------------

DesktopCoreLifecycle::DesktopCoreLifecycle(std::shared_ptr<CoreLauncherResolver> resolver, TransportFactory factory)
    : DesktopCoreLifecycle(std::move(resolver), std::move(factory), Options{}) {}

DesktopCoreLifecycle::DesktopCoreLifecycle(std::shared_ptr<CoreLauncherResolver> resolver, TransportFactory factory,
                                           Options options)
    : resolver_(std::move(resolver)), factory_(std::move(factory)), options_(std::move(options)) {
  // The binding exists and is subscribed before any command can be submitted. The transport is not
  // opened here; the first start does that in makeTransportReady().
  binding_ = std::make_unique<DesktopCoreTransportBinding>(factory_());
  bindingEvents_ = binding_->events().subscribe([this](const DesktopTransportEvent& e) { onTransportEvent(e); });
}

DesktopCoreLifecycle::~DesktopCoreLifecycle() {
  // Ended first, so that a coroutine resumed later finds its watch false and can return without
  // touching members. Nothing here waits for the worker or asks a lease to stop; that is what
  // close() is for.
  lifetime_.end();
  bindingEvents_.reset();
}

Completion<CoreLifecycleResult> DesktopCoreLifecycle::start() { return submit(Target::running); }
Completion<CoreLifecycleResult> DesktopCoreLifecycle::restart() { return submit(Target::restarted); }

Completion<CoreLifecycleResult> DesktopCoreLifecycle::close() {
  // The result is kept because the first submit sets closing_; without it a second close() would
  // be refused with lifecycle_closed instead of sharing the first answer.
  if (!closeResult_) closeResult_ = submit(Target::closed);
  return *closeResult_;
}

Completion<CoreLifecycleResult> DesktopCoreLifecycle::submit(Target target) {
  // Once a close is accepted, later commands fail at once. They take no revision, so the close
  // stays the newest intent.
  if (closing_) {
    Completion<CoreLifecycleResult> refused;
    refused.fail(std::make_exception_ptr(
        DesktopCoreFailure("lifecycle_closed", DesktopCorePhase::closed, revisionCounter_)));
    return refused;
  }
  if (target == Target::closed) closing_ = true;
  const Intent intent{++revisionCounter_, target};
  Completion<CoreLifecycleResult> result;
  pending_.push_back({intent, result});
  latest_ = intent;
  // The fresh completion is put in place before the old one is completed. A waiter that resumes
  // inside complete() and waits again then picks up the new one, not one that is already done.
  Completion<> changed = intentChanged_;
  intentChanged_ = Completion<>();
  changed.complete();
  // Called after the command is queued, since the worker ends when pending_ is empty. A QCoro task
  // runs at once up to its first suspension, so states may already be published before submit()
  // returns.
  ensureWorker();
  return result;
}

// Decides whether a finished round answers the newest target. A core that was already running
// satisfies a start but not a restart: if a restart arrives in that round, the commands stay
// queued and the worker goes round again.
bool DesktopCoreLifecycle::satisfies(Achievement a, Target t) {
  switch (t) {
    case Target::running: return a == Achievement::runningExisting || a == Achievement::runningFresh;
    case Target::restarted: return a == Achievement::runningFresh;
    case Target::stopped: return a == Achievement::idle;
    case Target::closed: return a == Achievement::closed;
  }
  return false;
}

// ---- the worker ----------------------------------------------------------------------

void DesktopCoreLifecycle::ensureWorker() {
  if (workerRunning_) return;
  workerRunning_ = true;
  const quint64 serial = ++workerSerial_;
  // A command submitted after the worker's last look at pending_ but before this handler finds
  // workerRunning_ still true and starts nothing, so the queue is checked again here. The serial
  // keeps the end of an older worker from resetting the flag of a newer one.
  Completion<>::from(runWorker()).onDone([this, serial, alive = lifetime_.watch()] {
    if (!alive || workerSerial_ != serial) return;
    workerRunning_ = false;
    if (!pending_.empty()) ensureWorker();
  });
}

QCoro::Task<void> DesktopCoreLifecycle::runWorker() {
  const LifeWatch alive = lifetime_.watch();
  while (alive && !pending_.empty()) {
    // A lost core may still be stopping. Waiting here keeps a new launch from overlapping with it,
    // and lets the cleanup store an unconfirmed lease before reconcile() looks for one.
    if (disconnectCleanup_) {
      const Completion<> cleanup = *disconnectCleanup_;
      co_await cleanup.wait();
      if (!alive) co_return;
    }
    // Copied, because latest_ can move on while reconcile() is suspended; a failure must be
    // charged to the intent that was worked on.
    const Intent intent = latest_;
    std::exception_ptr error;
    Achievement achieved = Achievement::idle;
    try {
      achieved = co_await reconcile(intent);
    } catch (...) {
      error = std::current_exception();
    }
    if (!alive) co_return;
    if (error) {
      // Compared with the newest target, not the one this round began with. If start 1 is
      // launching when restart 2 arrives, the single fresh launch satisfies both: 1 is answered
      // coalesced and 2 applied.
      handleFailure(intent, error);
    } else if (satisfies(achieved, latest_.target)) {
      completeUpTo(latest_);
    }
  }
}

void DesktopCoreLifecycle::handleFailure(const Intent& intent, std::exception_ptr error) {
  DesktopCoreFailure holder("", DesktopCorePhase::idle, 0);
  DesktopCoreFailure failure = asFailure(error, holder) != nullptr
                                   ? holder
                                   : DesktopCoreFailure("lifecycle_error", state_.phase, intent.revision)
                                         .withCause(error);
  // The failed phase is published only if nothing newer waits. If revision 3 fails while restart 5
  // is the newest, commands up to 3 fail, 4 and 5 stay queued, and the worker continues with 5.
  if (latest_.revision == intent.revision) {
    publish(DesktopCorePhase::failed);
    failUpTo(intent.revision, failure);
  } else if (latest_.target != Target::closed) {
    failUpTo(intent.revision, failure);
  }
  // A newer close answers these commands when it completes.
}

void DesktopCoreLifecycle::completeUpTo(const Intent& latest) {
  std::vector<PendingCommand> done;
  // Commands leave the queue before they are answered, because a handler of a result may submit
  // again and change pending_ during the loop.
  std::erase_if(pending_, [&](const PendingCommand& c) {
    if (c.intent.revision > latest.revision) return false;
    done.push_back(c);
    return true;
  });
  for (auto& c : done) {
    // With start 1, restart 2 and close 3 completed together, 3 is applied while 1 and 2 are
    // superseded, as a start and a close do not coalesce.
    CoreLifecycleOutcome outcome = CoreLifecycleOutcome::superseded;
    if (c.intent.revision == latest.revision) {
      outcome = CoreLifecycleOutcome::applied;
    } else if (coalesce(c.intent.target, latest.target)) {
      outcome = CoreLifecycleOutcome::coalesced;
    }
    c.result.complete(CoreLifecycleResult{outcome});
  }
}

// Newer commands stay queued. As in completeUpTo(), the queue is emptied before handlers can run.
void DesktopCoreLifecycle::failUpTo(qint64 revision, const DesktopCoreFailure& failure) {
  std::vector<PendingCommand> done;
  std::erase_if(pending_, [&](const PendingCommand& c) {
    if (c.intent.revision > revision) return false;
    done.push_back(c);
    return true;
  });
  for (auto& c : done) c.result.fail(std::make_exception_ptr(failure));
}

void DesktopCoreLifecycle::publish(DesktopCorePhase phase, std::optional<DesktopCoreSession> session) {
  // Stored before it is broadcast, so a subscriber that calls state() sees the phase it is being
  // told about. Without a session argument the published state loses its session, even while
  // session_ is still held for stopping.
  state_ = DesktopCoreState{phase, std::move(session)};
  states_.publish(state_);
}

// ---- reconciliation ------------------------------------------------------------------

QCoro::Task<DesktopCoreLifecycle::Achievement> DesktopCoreLifecycle::reconcile(Intent intent) {
  const LifeWatch alive = lifetime_.watch();
  // A process that may still be alive is dealt with before anything else. If its stop fails again
  // outside a close, the exception ends this round and no second core is launched beside it.
  if (unconfirmedLease_) co_await stopUnconfirmedLease(intent.target == Target::closed);
  switch (intent.target) {
    case Target::closed: {
      if (session_) co_await stopSession(*session_, intent.revision, true);
      if (!alive) co_return Achievement::closed;
      // Unsubscribed before the transport closes, so its closing events no longer reach
      // onTransportEvent().
      bindingEvents_.reset();
      try {
        co_await binding_->close();
      } catch (...) {
        // Only logged: a transport that fails to close must not keep the lifecycle from reaching
        // its closed phase.
        logWarning("Core transport close failed: " + compactError(std::current_exception()));
      }
      if (!alive) co_return Achievement::closed;
      // The last state goes out before the broadcasts are closed, so subscribers still receive it.
      publish(DesktopCorePhase::closed);
      states_.close();
      failures_.close();
      co_return Achievement::closed;
    }
    case Target::stopped: {
      if (session_) co_await stopSession(*session_, intent.revision, false);
      if (alive && latest_.target == Target::stopped) publish(DesktopCorePhase::idle);
      co_return Achievement::idle;
    }
    case Target::restarted: {
      if (session_) co_await stopSession(*session_, intent.revision, closing_);
      // A close may have arrived while the old core was stopping; launching now would create a
      // process only to stop it again.
      if (!startLike(latest_.target)) co_return abandonStart();
      co_return co_await startFor(intent);
    }
    case Target::running: {
      if (session_ && state_.phase == DesktopCorePhase::running) co_return Achievement::runningExisting;
      // Reached when a session is held but the phase is not running, for example after a failed
      // stop. That process is stopped again before a new one is launched.
      if (session_) {
        co_await stopSession(*session_, intent.revision, closing_);
        if (!startLike(latest_.target)) co_return abandonStart();
      }
      co_return co_await startFor(intent);
    }
  }
  co_return Achievement::idle;
}

// Reports idle, which satisfies neither a start nor a close, so the worker makes another round for
// the newest intent.
DesktopCoreLifecycle::Achievement DesktopCoreLifecycle::abandonStart() {
  if (latest_.target == Target::stopped) publish(DesktopCorePhase::idle);
  return Achievement::idle;
}

QCoro::Task<DesktopCoreLifecycle::Achievement> DesktopCoreLifecycle::startFor(Intent intent) {
  const bool running = co_await sessionStart(intent.revision);
  co_return running ? Achievement::runningFresh : abandonStart();
}

// Opens the transport, picks a launcher, launches and waits for the launched process to connect.
// Returns true only once the session is stored and published as running, and false when the start
// is no longer wanted. A lease that did not become the session is stopped before the method
// reports its result.
QCoro::Task<bool> DesktopCoreLifecycle::sessionStart(qint64 revision) {
  const LifeWatch alive = lifetime_.watch();
  const QString sessionId = options_.sessionIds();
  publish(DesktopCorePhase::starting);
  std::shared_ptr<CoreProcessLease> lease;
  bool kept = false;
  bool running = false;
  std::exception_ptr error;
  std::optional<Completion<TransportConnected>> waiter;
  Subscription waiterEvents;
  TimerHandle waiterTimer;
  try {
    // The await binds tighter than &&, so `alive` is read after the resumption and not before it.
    if (co_await makeTransportReady() && alive) {
      const std::shared_ptr<CoreProcessLauncher> launcher = co_await resolver_->resolve();
      if (alive && startLike(latest_.target)) {
        // Armed before the launch so that a connection made during it is not missed.
        Completion<TransportConnected> connected;
        waiter = connected;
        // These callbacks hold the completion and not `this`. A transport that fails or closes
        // ends the wait at once instead of letting it run into the timeout.
        waiterEvents = binding_->events().subscribe(
            [connected](const DesktopTransportEvent& e) mutable {
              if (auto* c = std::get_if<TransportConnected>(&e)) connected.complete(*c);
              if (auto* f = std::get_if<TransportFailed>(&e)) connected.fail(f->error);
            },
            nullptr,
            [connected]() mutable {
              connected.fail(std::make_exception_ptr(StateError("Core transport closed before connection")));
            });
        const Millis limit = options_.timeouts.connection;
        // The limit starts before the launch, so both share it: with 10000 ms and a launch that
        // takes 4000, 6000 remain for the connection. It does not interrupt the launcher; an
        // expired limit shows when the wait begins.
        waiterTimer = clock().schedule(limit, [connected, limit]() mutable {
          connected.fail(std::make_exception_ptr(TimeoutException("Core transport connection timed out", limit.count())));
        });
        // The pid of the new process is known only after the launch, so the previous expectation
        // is cleared. A connection made in between is checked against the lease further down.
        binding_->setExpectedPeerPid(std::nullopt);
        lease = co_await launcher->start(binding_->transport().address(), sessionId);
        if (!alive) co_return false;
        // The lease must carry the id that was handed to the launcher. On a mismatch its process
        // is stopped below, like that of any failed start.
        if (lease->sessionId() != sessionId) {
          throw DesktopCoreFailure("session_mismatch", DesktopCorePhase::starting, revision).withLease(*lease);
        }
        // From now on any other process that dials the pipe is dropped by the transport.
        binding_->setExpectedPeerPid(lease->pid());
        if (startLike(latest_.target)) {
          const std::optional<TransportConnected> connection = co_await waitForConnectionWhileWanted(connected);
          if (!alive) co_return false;
          if (connection && startLike(latest_.target)) {
            // A peer without a pid is refused as well as a different one: for a lease with pid
            // 4100, both pid 4200 and an unknown pid end in peer_pid_mismatch.
            if (connection->pid && *connection->pid == lease->pid()) {
              DesktopCoreSession session{sessionId, lease, connection->generation};
              session_ = session;
              // Session and disconnect record are both in place before running is published,
              // because onTransportEvent() needs them to recognise a loss of this connection.
              disconnect_ = SessionDisconnect{sessionId, connection->generation, Completion<>()};
              kept = true;
              running = true;
              publish(DesktopCorePhase::running, session);
            } else {
              const QString peer = connection->pid ? QString::number(*connection->pid) : QStringLiteral("null");
              // The stranger must not stay on the pipe where calls could reach it.
              co_await replaceTransport();
              throw DesktopCoreFailure("peer_pid_mismatch", DesktopCorePhase::starting, revision)
                  .withLease(*lease)
                  .withGeneration(connection->generation)
                  .withCause(std::make_exception_ptr(
                      StateError(QStringLiteral("Expected Core PID %1, connected %2").arg(lease->pid()).arg(peer))));
            }
          }
        }
      }
    }
  } catch (...) {
    // Kept for later, because C++ does not allow co_await inside a catch handler and the lease
    // must still be stopped asynchronously.
    error = std::current_exception();
  }
  // Runs after success and failure alike. It touches only locals, so it may come before the check
  // of `alive`.
  waiterTimer.cancel();
  waiterEvents.reset();
  if (!alive) co_return false;
  if (lease && !kept) {
    std::exception_ptr releaseError;
    try {
      co_await cleanUpObsoleteLease(lease, revision);
    } catch (...) {
      releaseError = std::current_exception();
    }
    DesktopCoreFailure holder("", DesktopCorePhase::idle, 0);
    // A failed cleanup outranks the error that caused it. If the connection times out and the stop
    // is then unconfirmed, the caller gets process_exit_unconfirmed rather than start_failed.
    if (releaseError && asFailure(releaseError, holder) != nullptr) std::rethrow_exception(releaseError);
  }
  if (error) {
    DesktopCoreFailure holder("", DesktopCorePhase::idle, 0);
    if (asFailure(error, holder) != nullptr) std::rethrow_exception(error);
    DesktopCoreFailure failed("start_failed", DesktopCorePhase::starting, revision);
    failed.withCause(error);
    if (lease) failed.withLease(*lease);
    throw failed;
  }
  co_return running;
}

QCoro::Task<void> DesktopCoreLifecycle::replaceTransport() {
  co_await binding_->replace(factory_());
}

QCoro::Task<bool> DesktopCoreLifecycle::makeTransportReady() {
  const LifeWatch alive = lifetime_.watch();
  DesktopTransportState state = binding_->state();
  // A connected transport without a session still holds a peer from earlier. It is replaced so
  // that the next core meets a fresh pipe.
  if (state == DesktopTransportState::failed || state == DesktopTransportState::closed ||
      (state == DesktopTransportState::connected && !session_)) {
    co_await replaceTransport();
    if (!alive) co_return false;
  }
  state = binding_->state();
  if (state == DesktopTransportState::ready || state == DesktopTransportState::connected) co_return true;
  // Held as a completion because the loop waits for it again after each new intent; the open is
  // started only once.
  const Completion<> open = Completion<>::from(binding_->open());
  Completion<> limit;
  const Millis openLimit = options_.timeouts.transportOpen;
  TimerHandle timer = clock().schedule(openLimit, [limit, openLimit]() mutable {
    limit.fail(std::make_exception_ptr(TimeoutException("Core transport open timed out", openLimit.count())));
  });
  for (;;) {
    const Completion<> changed = intentChanged_;
    co_await anyOf(open, limit, changed).wait();
    if (!alive) co_return false;
    // Checked before the limit, so an open that finishes together with the timeout still counts.
    // get() throws if the open failed.
    if (open.isDone()) {
      timer.cancel();
      open.get();
      co_return true;
    }
    if (limit.isDone()) limit.get();
    // Only the wait is given up, not the open itself; the next start reads the binding's state
    // afresh.
    if (!startLike(latest_.target)) {
      timer.cancel();
      co_return false;
    }
  }
}

QCoro::Task<std::optional<TransportConnected>> DesktopCoreLifecycle::waitForConnectionWhileWanted(
    Completion<TransportConnected> waiter) {
  const LifeWatch alive = lifetime_.watch();
  for (;;) {
    if (!alive || !startLike(latest_.target)) co_return std::nullopt;
    // Taken right after the target check with no suspension between, so an intent cannot slip in
    // unnoticed. It must be read anew each time, since submit() replaces the member.
    const Completion<> changed = intentChanged_;
    co_await anyOf(waiter, changed).wait();
    // A finished connection wins over a new intent, so the caller checks the target once more.
    // get() throws if the wait ended by timeout or transport failure.
    if (waiter.isDone()) co_return waiter.get();
  }
}

// ---- stopping --------------------------------------------------------------------------

void DesktopCoreLifecycle::clearSession(const DesktopCoreSession& session) {
  // Compared by id, so that a late cleanup cannot erase the session of a newer core.
  if (session_ && session_->sessionId == session.sessionId) session_.reset();
  if (disconnect_ && disconnect_->sessionId == session.sessionId) disconnect_.reset();
}

// Takes the session by value, because clearSession() resets the member it was copied from. Outside
// a close, a failed or unconfirmed stop leaves session_ set, and the next intent tries the same
// lease again.
QCoro::Task<void> DesktopCoreLifecycle::stopSession(DesktopCoreSession session, qint64 revision, bool closing) {
  const LifeWatch alive = lifetime_.watch();
  publish(DesktopCorePhase::stopping);
  if (!disconnect_ || disconnect_->sessionId != session.sessionId) {
    disconnect_ = SessionDisconnect{session.sessionId, session.connectionGeneration, Completion<>()};
  }
  // A copy, since clearSession() drops disconnect_ while this wait still needs its completion.
  const Completion<> seen = disconnect_->seen;
  std::exception_ptr error;
  bool unconfirmed = false;
  try {
    const CoreProcessStopResult result = co_await session.lease->stop(options_.timeouts.processStop);
    if (!alive) co_return;
    if (!result.exitConfirmed) {
      unconfirmed = true;
    } else {
      if (!seen.isDone()) co_await anyOf(seen, nextTurn()).wait();
      if (!alive) co_return;
      clearSession(session);
      // A connection of the stopped core must not linger on the pipe server.
      if (!seen.isDone() && !closing) co_await replaceTransport();
      co_return;
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (!alive) co_return;
  // During a close the session is dropped even though its exit is unconfirmed, as no later round
  // would retry it.
  if (unconfirmed) {
    if (closing) {
      clearSession(session);
      co_return;
    }
    throw DesktopCoreFailure("process_exit_unconfirmed", DesktopCorePhase::stopping, revision).withSession(session);
  }
  DesktopCoreFailure holder("", DesktopCorePhase::idle, 0);
  if (asFailure(error, holder) != nullptr) std::rethrow_exception(error);
  if (closing) {
    clearSession(session);
    co_return;
  }
  // Also covers a transport replacement that failed after the process was confirmed gone; the
  // session is already cleared then.
  throw DesktopCoreFailure("stop_failed", DesktopCorePhase::stopping, revision).withSession(session).withCause(error);
}

QCoro::Task<void> DesktopCoreLifecycle::cleanUpObsoleteLease(std::shared_ptr<CoreProcessLease> lease, qint64 revision) {
  const LifeWatch alive = lifetime_.watch();
  CoreProcessStopResult result;
  std::exception_ptr error;
  try {
    result = co_await lease->stop(options_.timeouts.processStop);
  } catch (...) {
    error = std::current_exception();
  }
  if (!alive) co_return;
  if (error) {
    // Holding the lease keeps the means to stop the process; the next reconcile() tries again
    // before it does anything else.
    unconfirmedLease_ = lease;
    throw DesktopCoreFailure("process_cleanup_failed", DesktopCorePhase::stopping, revision)
        .withLease(*lease)
        .withCause(error);
  }
  if (result.exitConfirmed) {
    if (unconfirmedLease_ == lease) unconfirmedLease_.reset();
    co_return;
  }
  unconfirmedLease_ = lease;
  throw DesktopCoreFailure("process_exit_unconfirmed", DesktopCorePhase::stopping, revision).withLease(*lease);
}

QCoro::Task<void> DesktopCoreLifecycle::stopUnconfirmedLease(bool closing) {
  const LifeWatch alive = lifetime_.watch();
  // The local copy keeps the lease alive over the suspension. The caller has checked that it is
  // not null.
  const std::shared_ptr<CoreProcessLease> lease = unconfirmedLease_;
  CoreProcessStopResult result;
  std::exception_ptr error;
  try {
    result = co_await lease->stop(options_.timeouts.processStop);
  } catch (...) {
    error = std::current_exception();
  }
  if (!alive) co_return;
  if (!error && result.exitConfirmed) {
    unconfirmedLease_.reset();
    co_return;
  }
  if (closing) {
    unconfirmedLease_.reset();
    co_return;
  }
  // The lease stays remembered here. An error of another type is wrapped by handleFailure() as
  // lifecycle_error.
  if (error) std::rethrow_exception(error);
  throw DesktopCoreFailure("process_exit_unconfirmed", DesktopCorePhase::stopping, latest_.revision).withLease(*lease);
}

// ---- transport events --------------------------------------------------------------------

void DesktopCoreLifecycle::onTransportEvent(const DesktopTransportEvent& event) {
  const auto* disconnected = std::get_if<TransportDisconnected>(&event);
  // Recorded in every phase, because stopSession() looks for this disconnect while the phase is
  // stopping. Only a running session treats it as unexpected.
  if (disconnected && disconnect_) disconnect_->record(disconnected->generation);
  if (state_.phase != DesktopCorePhase::running || !session_) return;
  const DesktopCoreSession session = *session_;
  // The end of an older connection is ignored: with a session of generation 3, a disconnect of
  // generation 2 changes nothing.
  if (disconnected && disconnected->generation == session.connectionGeneration) {
    unexpectedDisconnect(session, QStringLiteral("unexpected_disconnect"), disconnected->error, {});
  } else if (const auto* failed = std::get_if<TransportFailed>(&event)) {
    unexpectedDisconnect(session, QStringLiteral("transport_failed"), failed->error, failed->stackTrace);
  }
}

void DesktopCoreLifecycle::unexpectedDisconnect(const DesktopCoreSession& session, const QString& code,
                                                std::exception_ptr cause, const QString& stack) {
  if (disconnectCleanup_) return;
  if (!session_ || session_->sessionId != session.sessionId) return;
  // Cleared before publishing, so subscribers no longer find the lost session. Queued commands are
  // not failed here; the loss is reported through failures_.
  clearSession(session);
  DesktopCoreFailure failure(code, DesktopCorePhase::running, revisionCounter_);
  failure.withSession(session).withCause(cause, stack);
  publish(DesktopCorePhase::failed);
  failures_.publish(failure);
  const Completion<> cleanup = Completion<>::from(cleanUpDisconnected(session.lease));
  // A stop that finished without suspending needs no marker. Otherwise the marker makes the worker
  // wait, and sameAs() lets a cleanup remove only its own.
  if (!cleanup.isDone()) {
    disconnectCleanup_ = cleanup;
    cleanup.onDone([this, cleanup, alive = lifetime_.watch()] {
      if (alive && disconnectCleanup_ && disconnectCleanup_->sameAs(cleanup)) disconnectCleanup_.reset();
    });
  }
}

QCoro::Task<void> DesktopCoreLifecycle::cleanUpDisconnected(std::shared_ptr<CoreProcessLease> lease) {
  const LifeWatch alive = lifetime_.watch();
  bool confirmed = false;
  try {
    confirmed = (co_await lease->stop(options_.timeouts.processStop)).exitConfirmed;
  } catch (...) {
    // Nobody receives this error, so it counts as an unconfirmed exit and the lease is handed to
    // the next reconcile().
    confirmed = false;
  }
  if (alive && !confirmed) unconfirmedLease_ = lease;
}

}  // namespace veldra
