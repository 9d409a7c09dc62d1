// The fixed moments of the shell: start-up (auto-run or load only), a switch to another
// profile (full setup) and a change of the general settings (hot update of the core).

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

// Any exception that is not a CoreMethodException answers false. The pointer must not be null.
bool isCoreCode(std::exception_ptr error, const char* code) {
  try {
    std::rethrow_exception(error);
  } catch (const CoreMethodException& e) {
    return e.code() == QLatin1String(code);
  } catch (...) {
    return false;
  }
}

QCoro::Task<void> runUpdateIfAlive(LifeWatch alive, SetupAction* self) {
  // self may dangle once the watch has ended, so it is not touched before this test.
  if (!alive) co_return;
  co_await self->updateConfig();
}

}  // namespace

QCoro::Task<std::optional<qint64>> SetupAction::serviceStartTime() {
  // The core never outlives the application here.
  co_return std::nullopt;
}

QCoro::Task<void> SetupAction::initStatus() {
  GlobalState& global = GlobalState::instance();
  // run() clears startPending on an initializing start, so calling this again after an automatic
  // run does nothing.
  if (!global.startPending) co_return;
  // Set before run(), which keeps an existing start time. With nullopt the count begins at the
  // moment of the run.
  runStart_ = co_await serviceStartTime();
  if (container().read(state::appSettingProvider).autoRun) {
    co_await run(true, true);
    co_return;
  }
  std::function<QCoro::Task<bool>()> apply = [this] { return applyProfile(false, true); };
  co_await global.safeRun<bool>(std::move(apply));
}

QCoro::Task<bool> SetupAction::fullSetup() {
  Container& c = container();
  // Before initialization there is nothing to set up yet, and the answer is still true.
  if (!c.read(state::initProvider)) co_return true;
  hooks().cancelDelayTests();
  c.notifier(state::delayDataSourceProvider).setState(DelayMap{});
  // The setup is started first and awaited last, so the old logs, requests and counters are
  // cleared while it is under way and not after it.
  Completion<bool> apply = Completion<bool>::from(applyProfile(false, true));
  c.batch([&c] {
    c.notifier(state::logsProvider).setState(FixedList<Log>(kLogsCap));
    c.notifier(state::requestsProvider).setState(FixedList<TrackerInfo>(kRequestsCap));
    c.notifier(state::dnsQueriesProvider).setState(FixedList<DnsQuery>(state::kDnsQueriesCap));
    c.notifier(state::dnsQueryCountProvider).setState(0);
    c.notifier(state::requestCountProvider).setState(0);
  });
  std::exception_ptr failure;
  bool answer = false;
  try {
    answer = co_await apply.wait();
  } catch (...) {
    failure = std::current_exception();
  }
  // Failures of the setup become a log line and false; the caller does not see them as exceptions.
  if (failure) {
    logInfo("fullSetup ===> " + compactError(failure));
    co_return false;
  }
  co_return answer;
}

void SetupAction::updateConfigDebounce() {
  auto job = [this, alive = lifetime_.watch()] { return runUpdateIfAlive(alive, this); };
  env().debouncerRef().call(TimingKey(FunctionTag::updateConfig), std::move(job));
}

QCoro::Task<void> SetupAction::updateConfig() {
  // The settings are read inside the task, so a debounced run sends the values of that moment and
  // not those of the first change.
  std::function<QCoro::Task<bool>()> job = [this] { return updateConfigTask(); };
  co_await GlobalState::instance().safeRun<bool>(std::move(job));
}

QCoro::Task<bool> SetupAction::updateConfigTask() {
  const PatchClashConfig patch = container().read(state::patchClashConfigProvider);
  const int generation = hooks().tunGeneration();
  if (!co_await hooks().requestAdmin(patch.tun.enable)) {
    // Without the rights asked for, the hot update is skipped and the result of the restart is the
    // answer.
    const bool restarted = co_await hooks().restartCoreAfterAuthorization();
    co_return restarted;
  }
  std::exception_ptr failure;
  try {
    co_await updateCoreConfig(patch);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return true;
  hooks().recoverTunStartFailure(failure, generation);
  const RequestPtr r = latest_;
  // The latest request is sent again through startCoreRunning(), whose path can move the mixed
  // port if it is still busy. It needs a request that is running, so after a stop or coreGone()
  // the failure is simply thrown.
  if (isCoreCode(failure, "mixed_start_failed") && r && r->running && usesDesktopSystemProxy()) {
    std::exception_ptr again;
    try {
      co_await startCoreRunning(r);
    } catch (...) {
      again = std::current_exception();
    }
    if (again) {
      // The run is switched off only if no newer request has come in, and the second failure is
      // thrown in place of the first.
      if (isLatest(r)) co_await setRunning(false);
      std::rethrow_exception(again);
    }
    co_return true;
  }
  std::rethrow_exception(failure);
}

QCoro::Task<void> SetupAction::updateCoreConfig(PatchClashConfig patch) {
  Container& c = container();
  const QStringList credentials = c.read(state::networkSettingProvider).authentication.credentials();
  // Only the effective patch goes to the core, so tun without authorization, for example, is sent
  // as off.
  const UpdateParams params = effectivePatchConfig(patch).toUpdateParams(credentials, c.read(state::coreOptionsProvider));
  co_await env().core->updateConfig(params);
}

const NotifierProvider<SetupAction> setupActionProvider("setupActionProvider", Lifespan::keepAlive);

}  // namespace veldra::actions
