// The run switch: the local running state moves at once, the latest request wins, the
// core's listeners follow on a queue of their own, a busy mixed port moves to a free one.

#include <QHostAddress>
#include <QTcpServer>
#include <QUdpSocket>

#include "actions/action_env.h"
#include "actions/common_action.h"
#include "actions/provider_wait.h"
#include "actions/setup_action.h"
#include "base/common_print.h"
#include "core/core_handler.h"
#include "core/core_method.h"
#include "state/guarded_run.h"
#include "state/providers/core_params.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra::actions {

using state::GlobalState;

namespace {

// Yields the core's error code, or nullopt for an exception of another type, so callers can
// compare codes without a catch block of their own. The pointer must not be null, as
// std::rethrow_exception requires.
std::optional<QString> coreCodeOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const CoreMethodException& e) {
    return e.code();
  } catch (...) {
    return std::nullopt;
  }
}

// The watch is tested when the job is due, before the job itself runs, because the job holds a raw
// pointer to the action.
QCoro::Task<void> runIfAlive(LifeWatch alive, std::function<QCoro::Task<void>()> job) {
  if (!alive) co_return;
  co_await job();
}

}  // namespace

// A refusal by the service counts as no answer too, so stop() then leaves the local state off
// instead of rolling it back.
bool SetupAction::isUnanswered(std::exception_ptr error) {
  return isUnansweredCoreError(error) || coreCodeOf(error) == QStringLiteral("service_refused");
}

// True only with unified control on and tun off. An initial start then waits for the profile, and
// a busy mixed port may be moved.
bool SetupAction::usesDesktopSystemProxy() {
  Container& c = container();
  return c.read(state::unifiedProxyControlProvider) && !c.read(state::patchClashConfigProvider).tun.enable;
}

QCoro::Task<bool> SetupAction::setRunning(bool running, bool initialize) {
  // Until initialization is done, a plain start reports success and changes nothing; a stop or an
  // initializing start still goes through.
  if (running && !initialize && !container().read(state::initProvider)) co_return true;
  const bool answer = co_await run(running, running && initialize);
  co_return answer;
}

QCoro::Task<bool> SetupAction::run(bool running, bool initialize) {
  // The request copies runStart_ before setLocalRunning() changes it. A stop at runStart_ 1000
  // stores 1000 and clears the member; rollbackRunning() can then put 1000 back, and the run time
  // continues from the old start.
  auto request = std::make_shared<RunRequest>(RunRequest{running, initialize, runStart_});
  latest_ = request;
  setLocalRunning(running);
  if (initialize) GlobalState::instance().startPending = false;
  const bool answer = running ? co_await start(request) : co_await stop(request);
  co_return answer;
}

QCoro::Task<void> SetupAction::setCoreRunning(bool running) {
  if (running) {
    co_await env().core->startListener();
  } else {
    co_await env().core->stopListener();
  }
}

void SetupAction::setLocalRunning(bool running) {
  stopRuntimeTicker();
  if (running) {
    // A start time already set is kept, so a repeated start or a rollback does not begin the count
    // again.
    if (!runStart_) runStart_ = env().clockRef().now().toMSecsSinceEpoch();
    updateRunTime();
    syncRuntimeTicker();
    return;
  }
  runStart_.reset();
  // A profile application still waiting in the debouncer is dropped together with its force mark,
  // or it would run after the stop.
  env().debouncerRef().cancel(TimingKey(FunctionTag::applyProfile));
  pendingForce_ = false;
  updateRunTime();
}

void SetupAction::coreGone() {
  if (!runStart_) return;
  // With no current request left, updateConfigTask() finds none to restart when the mixed port
  // fails.
  latest_.reset();
  setLocalRunning(false);
}

void SetupAction::rollbackRunning(const RequestPtr& r) {
  // Only the latest request may undo itself; an older one would overwrite what a newer one has
  // set.
  if (!isLatest(r)) return;
  // The old start time goes back first, because setLocalRunning(true) would otherwise take the
  // present moment.
  runStart_ = r->savedStart;
  setLocalRunning(!r->running);
}

// An initializing start turns its failures into false and a switch-off, while a plain start rolls
// the local state back and throws to the caller.
QCoro::Task<bool> SetupAction::start(RequestPtr r) {
  if (r->initialize) {
    bool answer = false;
    try {
      if (!usesDesktopSystemProxy()) {
        // Here the listener start is handed to applyProfile() as its preload; in the other branch
        // it waits until the profile has been applied with success.
        Preload preload = [this, r] { return startCoreRunning(r); };
        answer = co_await applyProfile(false, true, std::move(preload));
      } else {
        answer = co_await applyProfile(false, true);
        if (answer) co_await startCoreRunning(r);
      }
    } catch (...) {
      logWarning("start ===> " + compactError(std::current_exception()));
      answer = false;
    }
    // The switch-off is itself a new request, so it is made only while this one is still the
    // latest; otherwise it would cancel the user's newer choice.
    if (!answer && isLatest(r)) {
      std::function<QCoro::Task<bool>()> off = [this] { return setRunning(false); };
      co_await GlobalState::instance().safeRun<bool>(std::move(off));
    }
    co_return answer;
  }
  std::exception_ptr failure;
  try {
    co_await startCoreRunning(r);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    rollbackRunning(r);
    std::rethrow_exception(failure);
  }
  // A plain start moves only the listeners. If the inputs are no longer the applied ones, the
  // profile follows through the debounce, after the start has succeeded.
  if (isLatest(r) && !co_await inputsApplied()) applyProfileDebounce(true);
  co_return true;
}

QCoro::Task<bool> SetupAction::stop(RequestPtr r) {
  std::exception_ptr held;
  try {
    co_await switchListeners(r);
  } catch (...) {
    held = std::current_exception();
  }
  // After an answered failure the local state returns to running. After an unanswered one it stays
  // off, the traffic is cleared and the failure is thrown at the end.
  if (held && !isUnanswered(held)) {
    rollbackRunning(r);
    std::rethrow_exception(held);
  }
  // A stop overtaken by a newer request leaves the traffic figures alone and answers true, even if
  // it holds an unanswered failure.
  if (isLatest(r)) {
    co_await resetCoreTraffic();
    Container& c = container();
    c.notifier(state::trafficsProvider).clear();
    c.notifier(state::totalTrafficProvider).setState(Traffic{});
    if (held) std::rethrow_exception(held);
  }
  co_return true;
}

QCoro::Task<void> SetupAction::startCoreRunning(RequestPtr r) {
  std::exception_ptr failure;
  try {
    co_await switchListeners(r);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // An overtaken request need not report a silent core, since the newer one finds that out for
  // itself; failures with an answer are still thrown.
  if (!isLatest(r) && isUnanswered(failure)) co_return;
  std::rethrow_exception(failure);
}

QCoro::Task<void> SetupAction::switchListeners(RequestPtr r) {
  std::function<QCoro::Task<bool>()> job = [this, r] { return switchListenersTask(r); };
  co_await runQueue_.run<bool>(std::move(job));
}

QCoro::Task<bool> SetupAction::switchListenersTask(RequestPtr r) {
  Container& c = container();
  // Tested when the job's turn comes, not when it was queued: of several requests still waiting,
  // only the last reaches the core.
  if (!isLatest(r)) co_return false;
  // Suspension blocks a start but not a stop, and safe mode blocks both. switchListeners() drops
  // the false, so a skipped switch looks like a success to its caller.
  if ((r->running && c.read(state::suspendProvider)) || c.read(state::safeModeProvider)) co_return false;
  // The failure is kept in a variable because C++ does not allow co_await inside a catch block,
  // and the port retry below has to wait.
  std::exception_ptr failure;
  try {
    co_await setListening(r->running);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return true;
  if (coreCodeOf(failure) == QStringLiteral("mixed_start_failed") && r->running && isLatest(r) &&
      usesDesktopSystemProxy()) {
    co_await retryMixedProxyPort(r, failure);
    co_return true;
  }
  std::rethrow_exception(failure);
}

QCoro::Task<void> SetupAction::setListening(bool listen) {
  Container& c = container();
  // Generation and options are both taken before the core is called, so recovery and the published
  // options refer to this attempt and not to changes made during the wait.
  const int generation = hooks().tunGeneration();
  const VpnOptions options = co_await settledValueOf<VpnOptions>(c, state::vpnOptionsProvider);
  std::exception_ptr failure;
  try {
    co_await setCoreRunning(listen);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    hooks().recoverTunStartFailure(failure, generation);
    // Without an answer the options last published can no longer be relied on and are cleared;
    // after an answered failure they stay as they were.
    if (isUnanswered(failure)) c.notifier(state::runningVpnOptionsProvider).setState(std::nullopt);
    std::rethrow_exception(failure);
  }
  c.notifier(state::runningVpnOptionsProvider).setState(listen ? std::optional<VpnOptions>(options) : std::nullopt);
}

QCoro::Task<void> SetupAction::retryMixedProxyPort(RequestPtr r, std::exception_ptr failure) {
  Container& c = container();
  const qint64 port = c.read(state::patchClashConfigProvider).mixedPort;
  const quint16 fresh = co_await allocateMixedProxyPort();
  if (!isLatest(r) || c.read(state::suspendProvider)) co_return;
  // Compares with the port read at the start. If that was 7890 and the settings now say 7891, or
  // tun has been turned on, the newer setting wins and the original failure is thrown.
  auto movedMeanwhile = [&c, port] {
    const PatchClashConfig& p = c.read(state::patchClashConfigProvider);
    return p.tun.enable || p.mixedPort != port;
  };
  if (movedMeanwhile()) std::rethrow_exception(failure);
  PatchClashConfig next = c.read(state::patchClashConfigProvider);
  next.mixedPort = fresh;
  // The core takes the new port before the settings do, so a rejected update leaves the stored
  // port unchanged.
  co_await updateCoreConfig(next);
  if (movedMeanwhile()) std::rethrow_exception(failure);
  logInfo(QStringLiteral("mixed port %1 is busy, moved to %2").arg(port).arg(fresh));
  c.notifier(state::patchClashConfigProvider).update([fresh](PatchClashConfig p) {
    p.mixedPort = fresh;
    return p;
  });
  if (isLatest(r) && !c.read(state::suspendProvider)) {
    co_await setListening(true);
    if (r->initialize && isLatest(r)) applyProfileDebounce(true);
  }
}

QCoro::Task<quint16> SetupAction::allocateMixedProxyPort() {
  QTcpServer tcp;
  // Port 0 lets the system choose. The TCP socket stays open during the UDP attempt, so the number
  // cannot be taken in between.
  if (!tcp.listen(QHostAddress::LocalHost, 0)) {
    throw AppException("no free local port: " + tcp.errorString());
  }
  const quint16 port = tcp.serverPort();
  QUdpSocket udp;
  // The port must be free for UDP as well; no sharing, so a bound port fails here.
  if (!udp.bind(QHostAddress::LocalHost, port, QAbstractSocket::DontShareAddress)) {
    const QString error = udp.errorString();
    tcp.close();
    throw AppException(QStringLiteral("local port %1 is not free for UDP: %2").arg(port).arg(error));
  }
  udp.close();
  tcp.close();
  co_return port;
}

// A failed reset is only logged, so that stop() can go on to clear the figures shown.
QCoro::Task<void> SetupAction::resetCoreTraffic() {
  try {
    co_await env().core->resetTraffic();
  } catch (...) {
    const auto failure = std::current_exception();
    commonPrint().log("resetTraffic error: " + compactError(failure), coreFailureLogLevel(failure));
  }
}

void SetupAction::syncSuspend() {
  auto job = [this, alive = lifetime_.watch()] {
    std::function<QCoro::Task<void>()> sync = [this] { return suspendSync(); };
    return runIfAlive(alive, std::move(sync));
  };
  env().debouncerRef().call(TimingKey(FunctionTag::suspend), std::move(job));
}

QCoro::Task<void> SetupAction::suspendSync() {
  // Shares runQueue_ with the run switch, and the task reads the suspend state when it runs, so it
  // acts on the value of that moment.
  std::function<QCoro::Task<bool>()> job = [this] { return suspendSyncTask(); };
  co_await runQueue_.run<bool>(std::move(job));
}

QCoro::Task<bool> SetupAction::suspendSyncTask() {
  Container& c = container();
  if (!c.read(state::isStartProvider) || c.read(state::safeModeProvider)) co_return false;
  const RequestPtr noted = latest_;
  std::exception_ptr failure;
  try {
    co_await setListening(!c.read(state::suspendProvider));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return true;
  // The local state goes off only if no other request has arrived during the wait; comparing with
  // the noted pointer detects one.
  if (coreCodeOf(failure) == QStringLiteral("tun_start_failed") && latest_ == noted) setLocalRunning(false);
  if (!isUnanswered(failure)) std::rethrow_exception(failure);
  co_return false;
}

// ---- runtime ticker

void SetupAction::syncRuntimeTicker() {
  // The ticker needs both a running state and a visible application. When one already exists it is
  // left alone, so repeated calls do not start a second chain.
  if (!runStart_ || !container().read(state::appVisibleProvider)) {
    stopRuntimeTicker();
    return;
  }
  if (ticker_) return;
  refreshRunningState();
  scheduleTick();
}

void SetupAction::scheduleTick() {
  ticker_ = env().clockRef().schedule(Millis(1000), [this, alive = lifetime_.watch()] {
    // Each tick books the next one. An empty ticker_ means stopRuntimeTicker() was called, and
    // returning here ends the chain.
    if (!alive || !ticker_) return;
    refreshRunningState();
    scheduleTick();
  });
}

void SetupAction::stopRuntimeTicker() {
  if (ticker_) ticker_->cancel();
  ticker_.reset();
}

void SetupAction::refreshRunningState() {
  updateRunTime();
  auto job = [c = &container()] { return c->notifier(commonActionProvider).updateTraffic(); };
  detail::runAndReport(std::move(job), QStringLiteral("updateTraffic"));
}

void SetupAction::updateRunTime() {
  std::optional<qint64> runTime;
  // Milliseconds since the start: a start at 10000 and a clock at 13500 publish 3500. When
  // stopped, nullopt is published instead of 0.
  if (runStart_) runTime = env().clockRef().now().toMSecsSinceEpoch() - *runStart_;
  container().notifier(state::runTimeProvider).setState(runTime);
}

void SetupAction::changeMode(Mode mode) {
  container().notifier(state::patchClashConfigProvider).update([mode](PatchClashConfig p) {
    p.mode = mode;
    return p;
  });
  if (mode == Mode::global) hooks().updateCurrentGroupName(QStringLiteral("GLOBAL"));
}

}  // namespace veldra::actions
