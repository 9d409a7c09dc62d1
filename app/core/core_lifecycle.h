/*
 * Declares the state, session and failure types that callers see and the class that owns the core.
 * Callers submit through start(), restart() or close() and await the returned completion, while
 * states() reports progress and failures() the loss of a running core. Inside, a queue of numbered
 * commands feeds the worker, and separate members hold the live session and what earlier stops
 * left behind. The members have no locks, so calls, coroutines and transport events must share one
 * thread.
 */
#pragma once
// The owner of the core process for the whole run: start, restart and close requests
// become intents with rising revisions; one worker at a time reconciles the real situation
// to the newest intent, accepts only the launched process on the pipe, and reports a
// broken connection of the running core.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "base/completion.h"
#include "base/enum_table.h"
#include "base/exceptions.h"
#include "core/core_launchers.h"
#include "core/transport.h"

namespace veldra {

// The newest command of a completed round is applied. Older ones are coalesced if they wanted the
// same kind of result, otherwise superseded.
enum class CoreLifecycleOutcome { applied, coalesced, superseded };
// After failed a new start is still accepted; closed is final, since commands are refused once a
// close was submitted.
enum class DesktopCorePhase { idle, starting, running, stopping, failed, closed };

template <>
struct EnumNames<CoreLifecycleOutcome> {
  static constexpr std::array<std::pair<CoreLifecycleOutcome, std::string_view>, 3> table{{
      {CoreLifecycleOutcome::applied, "applied"},
      {CoreLifecycleOutcome::coalesced, "coalesced"},
      {CoreLifecycleOutcome::superseded, "superseded"},
  }};
};

template <>
struct EnumNames<DesktopCorePhase> {
  // A new phase needs a row and a larger count. Too many rows do not compile, but a count that is
  // too large leaves rows reading as idle with an empty name.
  static constexpr std::array<std::pair<DesktopCorePhase, std::string_view>, 6> table{{
      {DesktopCorePhase::idle, "idle"},
      {DesktopCorePhase::starting, "starting"},
      {DesktopCorePhase::running, "running"},
      {DesktopCorePhase::stopping, "stopping"},
      {DesktopCorePhase::failed, "failed"},
      {DesktopCorePhase::closed, "closed"},
  }};
};

struct CoreLifecycleResult {
  CoreLifecycleOutcome outcome = CoreLifecycleOutcome::applied;
  bool operator==(const CoreLifecycleResult&) const = default;
};

// Copies share one lease, which must not be null when pid() or owner() is called. The generation
// ties the session to one pipe connection.
struct DesktopCoreSession {
  QString sessionId;
  std::shared_ptr<CoreProcessLease> lease;
  int connectionGeneration = 0;
  qint64 pid() const { return lease->pid(); }
  CoreProcessOwner owner() const { return lease->owner(); }
};

// The published state; only the running state carries its session.
struct DesktopCoreState {
  DesktopCorePhase phase = DesktopCorePhase::idle;
  std::optional<DesktopCoreSession> session;
};

// The with... methods return DesktopCoreFailure&, so a throw at the end of a chain still throws
// this type. Context that is not known stays unset instead of zero.
class DesktopCoreFailure : public AppException {
 public:
  DesktopCoreFailure(QString code, DesktopCorePhase phase, qint64 revision);
  DesktopCoreFailure& withSession(const DesktopCoreSession& session);
  DesktopCoreFailure& withLease(const CoreProcessLease& lease);
  DesktopCoreFailure& withGeneration(int generation);
  DesktopCoreFailure& withCause(std::exception_ptr cause, QString stackTrace = {});

  const QString& code() const { return code_; }
  DesktopCorePhase phase() const { return phase_; }
  qint64 revision() const { return revision_; }
  const std::optional<QString>& sessionId() const { return sessionId_; }
  std::optional<CoreProcessOwner> owner() const { return owner_; }
  std::optional<qint64> pid() const { return pid_; }
  std::optional<int> connectionGeneration() const { return generation_; }
  std::exception_ptr cause() const { return cause_; }
  const QString& stackTrace() const { return stackTrace_; }
  QString toString() const;
  QString compactText() const override { return toString(); }

 private:
  void refresh();
  QString code_;
  DesktopCorePhase phase_;
  qint64 revision_;
  std::optional<QString> sessionId_;
  std::optional<CoreProcessOwner> owner_;
  std::optional<qint64> pid_;
  std::optional<int> generation_;
  // Tells a generation set on purpose from one taken over from a session, which must not replace
  // it.
  bool generationGiven_ = false;
  std::exception_ptr cause_;
  QString stackTrace_;
};

// The open and connection limits run one after the other, so a start may use up to 10000 ms of
// each, plus the time to pick a launcher. The connection limit includes the launch; the stop limit
// is passed to the lease, which may not use it.
struct DesktopCoreTimeouts {
  Millis transportOpen{10000};
  Millis connection{10000};
  Millis processStop{10000};
};

// 16 bytes of the secure random generator as 32 lowercase hexadecimal digits.
QString createCoreSessionId();

class DesktopCoreLifecycle {
 public:
  using TransportFactory = std::function<std::unique_ptr<IpcCoreTransport>()>;
  struct Options {
    DesktopCoreTimeouts timeouts;
    // Null selects the application clock.
    Clock* clock = nullptr;
    // Called once for each launch attempt that reaches sessionStart(); the launcher must return a
    // lease with the same id.
    std::function<QString()> sessionIds = createCoreSessionId;
  };

  DesktopCoreLifecycle(std::shared_ptr<CoreLauncherResolver> resolver, TransportFactory factory);
  DesktopCoreLifecycle(std::shared_ptr<CoreLauncherResolver> resolver, TransportFactory factory, Options options);
  ~DesktopCoreLifecycle();
  DesktopCoreLifecycle(const DesktopCoreLifecycle&) = delete;
  DesktopCoreLifecycle& operator=(const DesktopCoreLifecycle&) = delete;

  // Each answers applied, coalesced or superseded, or fails with a DesktopCoreFailure.
  Completion<CoreLifecycleResult> start();
  Completion<CoreLifecycleResult> restart();
  // The first call submits the close; every later call gets the same pending result.
  Completion<CoreLifecycleResult> close();

  Broadcast<DesktopCoreState>& states() { return states_; }
  Broadcast<DesktopCoreFailure>& failures() { return failures_; }
  const DesktopCoreState& state() const { return state_; }
  const std::optional<DesktopCoreSession>& session() const { return session_; }
  DesktopCoreTransportBinding& binding() { return *binding_; }

 private:
  enum class Target { running, restarted, stopped, closed };
  // Tells a core that was already there from one launched in this round, because only the latter
  // satisfies a restart.
  enum class Achievement { runningExisting, runningFresh, idle, closed };
  struct Intent {
    qint64 revision = 0;
    Target target = Target::stopped;
  };
  struct PendingCommand {
    Intent intent;
    Completion<CoreLifecycleResult> result;
  };
  // Remembers whether the connection of one session has ended, so that a stop knows if the pipe
  // still needs replacing. Other generations are ignored.
  struct SessionDisconnect {
    QString sessionId;
    int generation = 0;
    Completion<> seen;
    void record(int g) {
      if (g == generation) seen.complete();
    }
  };

  static bool startLike(Target t) { return t == Target::running || t == Target::restarted; }
  static bool satisfies(Achievement a, Target t);
  // A start and a restart count as the same wish, so an older start is not reported as superseded
  // by a newer restart.
  static bool coalesce(Target a, Target b) { return a == b || (startLike(a) && startLike(b)); }

  Completion<CoreLifecycleResult> submit(Target target);
  void ensureWorker();
  QCoro::Task<void> runWorker();
  QCoro::Task<Achievement> reconcile(Intent intent);
  QCoro::Task<Achievement> startFor(Intent intent);
  Achievement abandonStart();
  QCoro::Task<bool> sessionStart(qint64 revision);
  QCoro::Task<bool> makeTransportReady();
  QCoro::Task<std::optional<TransportConnected>> waitForConnectionWhileWanted(Completion<TransportConnected> waiter);
  QCoro::Task<void> stopSession(DesktopCoreSession session, qint64 revision, bool closing);
  QCoro::Task<void> cleanUpObsoleteLease(std::shared_ptr<CoreProcessLease> lease, qint64 revision);
  QCoro::Task<void> stopUnconfirmedLease(bool closing);
  QCoro::Task<void> cleanUpDisconnected(std::shared_ptr<CoreProcessLease> lease);
  void clearSession(const DesktopCoreSession& session);
  void completeUpTo(const Intent& latest);
  void failUpTo(qint64 revision, const DesktopCoreFailure& failure);
  void handleFailure(const Intent& intent, std::exception_ptr error);
  void publish(DesktopCorePhase phase, std::optional<DesktopCoreSession> session = std::nullopt);
  void onTransportEvent(const DesktopTransportEvent& event);
  void unexpectedDisconnect(const DesktopCoreSession& session, const QString& code, std::exception_ptr cause,
                            const QString& stack);
  QCoro::Task<void> replaceTransport();
  Clock& clock() const { return options_.clock != nullptr ? *options_.clock : appClock(); }

  std::shared_ptr<CoreLauncherResolver> resolver_;
  TransportFactory factory_;
  Options options_;
  std::unique_ptr<DesktopCoreTransportBinding> binding_;
  Subscription bindingEvents_;
  Broadcast<DesktopCoreState> states_;
  Broadcast<DesktopCoreFailure> failures_;
  // Ordered by rising revision. Commands leave only through completeUpTo() or failUpTo().
  std::vector<PendingCommand> pending_;
  DesktopCoreState state_;
  // Stays set while stopping and after a failed stop, when the published state no longer shows a
  // session.
  std::optional<DesktopCoreSession> session_;
  std::optional<SessionDisconnect> disconnect_;
  bool workerRunning_ = false;
  quint64 workerSerial_ = 0;
  // Set while the process of a lost connection is being stopped; the worker waits for it.
  std::optional<Completion<>> disconnectCleanup_;
  // A process that may still run although its stop was tried. It is stopped before any new launch.
  std::shared_ptr<CoreProcessLease> unconfirmedLease_;
  std::optional<Completion<CoreLifecycleResult>> closeResult_;
  // The first accepted command gets 1; 0 means that none was submitted.
  qint64 revisionCounter_ = 0;
  Intent latest_;
  // Completed and replaced on each accepted command, so a waiter must copy it before it suspends.
  Completion<> intentChanged_;
  bool closing_ = false;
  Lifetime lifetime_;
};

}  // namespace veldra
