#include "actions/core_action.h"

#include "actions/action_env.h"
#include "actions/setup_action.h"
#include "base/common_print.h"
#include "core/core_controller.h"
#include "core/core_handler.h"
#include "core/core_method.h"
#include "state/global_state.h"
#include "state/providers/core_params.h"
#include "state/providers/runtime_providers.h"

namespace veldra::actions {

using state::GlobalState;

void CoreAction::setStatus(CoreStatus status) {
  if (mounted()) ref().container().notifier(state::coreStatusProvider).setState(status);
}

QCoro::Task<CoreLifecycleResult> CoreAction::startLifecycle() {
  CoreHandlerInterface* core = ref().container().read(actionEnvProvider)->core;
  co_return co_await core->start();
}

QCoro::Task<CoreLifecycleResult> CoreAction::restartLifecycle() {
  CoreHandlerInterface* core = ref().container().read(actionEnvProvider)->core;
  co_return co_await core->restart();
}

QCoro::Task<void> CoreAction::startCore() {
  setStatus(CoreStatus::connecting);
  std::exception_ptr failure;
  try {
    const CoreLifecycleResult result = co_await startLifecycle();
    co_await applyLifecycleResult(result, false);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  setStatus(CoreStatus::disconnected);
  GlobalState::instance().report(failure, std::nullopt, true);
}

QCoro::Task<bool> CoreAction::applyLifecycleResult(CoreLifecycleResult result, bool statusFirst) {
  if (result.outcome == CoreLifecycleOutcome::superseded) co_return false;
  if (statusFirst) {
    setStatus(CoreStatus::connected);
    co_await initCore();
  } else {
    co_await initCore();
    setStatus(CoreStatus::connected);
  }
  co_return true;
}

QCoro::Task<void> CoreAction::initCore() {
  Container& c = ref().container();
  ActionEnv* env = c.read(actionEnvProvider);
  const bool initialised = co_await env->core->isInit();
  const qint64 version = c.read(state::versionProvider);
  if (!initialised) {
    co_await env->controller->init(version);
    co_return;
  }
  co_await env->hooks->updateGroups();
  CoreHandlerInterface* core = env->core;
  std::function<QCoro::Task<state::ExternalProviders>()> fetch = [core] { return core->getExternalProviders(); };
  co_await c.notifier(state::providersProvider).syncProviders(std::move(fetch));
}

QCoro::Task<bool> CoreAction::restartCore() {
  ++restartRequests_;
  if (!restarting_) restarting_ = Completion<bool>::from(restartWorker());
  const Completion<bool> worker = *restarting_;
  std::exception_ptr failure;
  bool answer = false;
  try {
    answer = co_await worker.wait();
  } catch (...) {
    failure = std::current_exception();
  }
  // A worker that ended before it was remembered is forgotten here.
  if (restarting_ && restarting_->sameAs(worker)) restarting_.reset();
  if (failure) std::rethrow_exception(failure);
  co_return answer;
}

QCoro::Task<bool> CoreAction::restartWorker() {
  std::exception_ptr failure;
  bool answer = false;
  try {
    setStatus(CoreStatus::connecting);
    const CoreLifecycleResult result = co_await restartLifecycle();
    if (co_await applyLifecycleResult(result, true)) {
      answer = true;
      int handled = 0;
      while (handled < restartRequests_) {
        handled = restartRequests_;
        Container& c = ref().container();
        SetupAction& setup = c.notifier(setupActionProvider);
        answer = c.read(state::isStartProvider) ? co_await setup.run(true, true) : co_await setup.applyProfile(false, true);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  restarting_.reset();
  if (failure) {
    setStatus(CoreStatus::disconnected);
    std::rethrow_exception(failure);
  }
  co_return answer;
}

QCoro::Task<void> CoreAction::reportNetworkChange() {
  Container& c = ref().container();
  if (c.read(state::coreStatusProvider) != CoreStatus::connected) co_return;
  try {
    co_await c.read(actionEnvProvider)->core->reportNetworkChange();
  } catch (...) {
    const auto failure = std::current_exception();
    commonPrint().log("reportNetworkChange error: " + compactError(failure), coreFailureLogLevel(failure));
  }
}

const NotifierProvider<CoreAction> coreActionProvider("coreActionProvider", Lifespan::keepAlive);

}  // namespace veldra::actions
