/*
 * Starts the core process either directly through QProcess or through the helper, and returns a
 * lease that can stop it. The resolver asks for the helper's readiness and picks a launcher; with
 * a ready helper it is one that tries the helper first and the direct way second. A lease shares
 * one stop attempt among overlapping callers and forgets it when it did not succeed, so that a
 * later stop can try again. Since a lease may be destroyed while a stop is suspended, its members
 * are touched afterwards only if the lifetime watch still holds.
 */
#include "core/core_launchers.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>

#include "base/common_print.h"
#include "childenv/childenv_qt.h"
#include "core/core_process_platform.h"

namespace veldra {

bool isProcessAlive(qint64 pid) { return platform::isProcessAlive(pid); }

// ---- direct ------------------------------------------------------------------------

DirectCoreLauncher::DirectCoreLauncher(QString corePath, Clock* clock) : corePath_(std::move(corePath)), clock_(clock) {}

namespace {
// QProcess does not hand out the system's code; the two refusals we can tell apart here.
qint64 startErrorCode(const QString& path) {
  // Runs after the refusal and looks at the file as it is then: 2 for a missing file, 13 for one
  // that is not executable. 0 means unknown, which launchOsError reports as no code.
  const QFileInfo info(path);
  if (!info.exists()) return 2;
  if (!info.isExecutable()) return 13;
  return 0;
}
}  // namespace

QCoro::Task<std::shared_ptr<CoreProcessLease>> DirectCoreLauncher::start(QString address, QString sessionId) {
  auto process = std::make_unique<QProcess>();
  // Stays valid when the unique_ptr is moved into the lease, since the QProcess itself does not
  // move; the handlers below rely on that.
  QProcess* p = process.get();
  p->setProcessEnvironment(childenv::processEnvironment());
#ifdef Q_OS_UNIX
  // Runs in the child between fork and exec, so what it calls must be limited to async-signal-safe
  // work.
  p->setChildProcessModifier([] { platform::prepareCoreChild(); });
#endif
  Completion<> started;
  Completion<> exited;
  // Settled from the event loop, never inside QProcess's own signal: a refused start unwinds
  // this frame, which owns the process, while QProcess still goes on using itself.
  QObject::connect(p, &QProcess::started, [started] {
    QTimer::singleShot(0, [started]() mutable { started.complete(); });
  });
  QObject::connect(p, &QProcess::errorOccurred, [started, p, path = corePath_](QProcess::ProcessError error) {
    // Other errors, such as a crash, can come after a successful start and must not settle it a
    // second time; an exit is reported through finished.
    if (error != QProcess::FailedToStart) return;
    // Built now, while the process still exists to give its error text; the deferred lambda
    // carries just the finished exception.
    auto failure = std::make_exception_ptr(
        ProcessStartError("Core could not be started: " + p->errorString(), startErrorCode(path)));
    QTimer::singleShot(0, [started, failure]() mutable { started.fail(failure); });
  });
  QObject::connect(p, &QProcess::finished, [exited]() mutable { exited.complete(); });
  // Output is drained and dropped; the error stream is the core's own log.
  QObject::connect(p, &QProcess::readyReadStandardOutput, [p] { p->readAllStandardOutput(); });
  // Keeps state between reads, because a chunk may end inside a character. If the two bytes of "é"
  // arrive separately, the first read yields nothing for it and the second yields the letter.
  auto decoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
  QObject::connect(p, &QProcess::readyReadStandardError, [p, decoder] {
    const QByteArray chunk = p->readAllStandardError();
    const QString text = decoder->decode(chunk);
    if (decoder->hasError()) {
      // The whole chunk is dropped and the decoder replaced, so that the recorded error does not
      // condemn the chunks that follow.
      logWarning(QStringLiteral("Core stderr is not UTF-8"));
      *decoder = QStringDecoder(QStringDecoder::Utf8);
      return;
    }
    if (!text.trimmed().isEmpty()) logWarning(text.trimmed());
  });
  // Comes after the connections, so a quick refusal or exit is not missed.
  p->start(corePath_, {address});
  // A refused start throws here, while this frame still owns the process and destroys it.
  co_await started.wait();
  co_return std::make_shared<DirectCoreLease>(std::move(sessionId), std::move(process), exited, clock_);
}

// The pid is kept as a copy because QProcess no longer reports it after the exit. It is read from
// process_, so process_ has to be declared before pid_ in the class.
DirectCoreLease::DirectCoreLease(QString sessionId, std::unique_ptr<QProcess> process, Completion<> exited, Clock* clock)
    : sessionId_(std::move(sessionId)), process_(std::move(process)), pid_(process_->processId()),
      exited_(std::move(exited)), clock_(clock) {}

DirectCoreLease::~DirectCoreLease() {
  // Ends the lifetime first, so a stop that resumes later leaves the members alone. Signals are
  // then cut before the kill, which keeps the handlers from running during destruction; the wait
  // blocks for up to two seconds.
  lifetime_.end();
  if (process_ && process_->state() != QProcess::NotRunning) {
    process_->disconnect();
    process_->kill();
    process_->waitForFinished(2000);
  }
}

QCoro::Task<CoreProcessStopResult> DirectCoreLease::stop(Millis timeout) {
  // A second caller joins the running attempt and its own timeout is ignored: after stop(5000), a
  // stop(1000) waits on the first one's limit.
  if (!pendingStop_) pendingStop_ = Completion<CoreProcessStopResult>::from(stopOnce(timeout));
  const Completion<CoreProcessStopResult> mine = *pendingStop_;
  const LifeWatch alive = lifetime_.watch();
  const CoreProcessStopResult result = co_await mine.wait();
  // An unconfirmed exit is tried again by the next stop (kill and wait once more).
  if (alive && !result.exitConfirmed && pendingStop_ && pendingStop_->sameAs(mine)) pendingStop_.reset();
  co_return result;
}

QCoro::Task<CoreProcessStopResult> DirectCoreLease::stopOnce(Millis timeout) {
  CoreProcessStopResult result;
  if (!exited_.isDone()) {
    // Read before the kill, so stopped tells whether there was still a process to end. If the exit
    // was already seen, no kill is sent and stopped keeps its default.
    result.stopped = process_->state() != QProcess::NotRunning;
    process_->kill();
  }
  Clock& clock = clock_ != nullptr ? *clock_ : appClock();
  result.exitConfirmed = co_await exited_.waitFor(clock, timeout);
  co_return result;
}

// ---- helper ------------------------------------------------------------------------

HelperCoreLease::HelperCoreLease(QString sessionId, qint64 pid, HelperClient& client, ProcessProbe probe)
    : sessionId_(std::move(sessionId)), pid_(pid), client_(client), probe_(std::move(probe)) {}

// The timeout is not used; the duration depends on the helper client. A successful result stays
// stored, so later stops return it without another request.
QCoro::Task<CoreProcessStopResult> HelperCoreLease::stop(Millis /*timeout*/) {
  if (!pendingStop_) pendingStop_ = Completion<CoreProcessStopResult>::from(stopOnce());
  const Completion<CoreProcessStopResult> mine = *pendingStop_;
  const LifeWatch alive = lifetime_.watch();
  std::exception_ptr failure;
  try {
    const CoreProcessStopResult result = co_await mine.wait();
    co_return result;
  } catch (...) {
    failure = std::current_exception();
  }
  // A failed stop is forgotten: the next stop sends a new request.
  if (alive && pendingStop_ && pendingStop_->sameAs(mine)) pendingStop_.reset();
  std::rethrow_exception(failure);
}

QCoro::Task<CoreProcessStopResult> HelperCoreLease::stopOnce() {
  std::exception_ptr failure;
  bool unreachable = false;
  try {
    const HelperStopResponse reply = co_await client_.stop(sessionId_);
    // Any reply counts as a confirmed exit, whatever its stopped flag says.
    co_return CoreProcessStopResult{reply.stopped, true};
  } catch (const HelperException& e) {
    failure = std::current_exception();
    unreachable = e.code() == QStringLiteral("transportError");
  } catch (...) {
    failure = std::current_exception();
  }
  // Only a transport error leads to the probe. If the process is gone, the lease counts as ended
  // with stopped false; if it still lives, the error is passed on and a later stop can retry.
  if (unreachable && !probe_(pid_)) {
    logWarning(QStringLiteral("Helper is unreachable and Core %1 has already exited; session %2 is released")
                   .arg(pid_)
                   .arg(sessionId_));
    co_return CoreProcessStopResult{false, true};
  }
  std::rethrow_exception(failure);
}

HelperLauncher::HelperLauncher(HelperClient& client, ProcessProbe probe) : client_(client), probe_(std::move(probe)) {}

QCoro::Task<std::shared_ptr<CoreProcessLease>> HelperLauncher::start(QString address, QString sessionId) {
  std::exception_ptr failure;
  try {
    const HelperStartResponse reply = co_await client_.start(address, sessionId);
    co_return std::make_shared<HelperCoreLease>(reply.sessionId, reply.pid, client_, probe_);
  } catch (...) {
    // The error is only stored here, because co_await is not allowed inside a catch handler and
    // the release below needs it.
    failure = std::current_exception();
  }
  // The helper may hold the session half-started: release it, then report the start's error.
  try {
    // Uses the requested session id, as a failed start gave no reply to take one from. If the
    // release fails too, it is logged and the first error still wins.
    co_await client_.stop(sessionId);
  } catch (...) {
    logWarning("Failed to release Helper session " + sessionId +
               " after a start failure: " + compactError(std::current_exception()));
  }
  std::rethrow_exception(failure);
}

FallbackCoreLauncher::FallbackCoreLauncher(std::shared_ptr<CoreProcessLauncher> helper,
                                           std::shared_ptr<CoreProcessLauncher> direct)
    : helper_(std::move(helper)), direct_(std::move(direct)) {}

QCoro::Task<std::shared_ptr<CoreProcessLease>> FallbackCoreLauncher::start(QString address, QString sessionId) {
  QString fallbackReason;
  try {
    co_return co_await helper_->start(address, sessionId);
  } catch (const HelperException& e) {
    // Only a failed verification or launch leads to the direct way. Another code, such as
    // "transportError", is rethrown unchanged, and so are exceptions of other types.
    if (e.code() != QStringLiteral("coreVerificationFailed") && e.code() != QStringLiteral("processLaunchFailed")) throw;
    fallbackReason = e.toString();
  }
  logWarning("Helper could not start the Core (" + fallbackReason + "); falling back to direct Core");
  // Reuses the same address and session id; an error from this second attempt is the one the
  // caller sees.
  co_return co_await direct_->start(address, sessionId);
}

HelperLauncherResolver::HelperLauncherResolver(std::shared_ptr<CoreProcessLauncher> direct,
                                               std::shared_ptr<CoreProcessLauncher> helper, Readiness readiness)
    : direct_(std::move(direct)), helper_(std::move(helper)), readiness_(std::move(readiness)) {}

// Readiness is asked on each call and not remembered, so a helper that becomes ready later is
// picked up by the next resolve.
QCoro::Task<std::shared_ptr<CoreProcessLauncher>> HelperLauncherResolver::resolve() {
  const HelperReadiness readiness = co_await readiness_();
  if (readiness == HelperReadiness::ready) {
    co_return std::static_pointer_cast<CoreProcessLauncher>(std::make_shared<FallbackCoreLauncher>(helper_, direct_));
  }
  std::shared_ptr<CoreProcessLauncher> direct = direct_;
  co_return direct;
}

}  // namespace veldra
