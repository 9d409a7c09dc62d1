#include "actions/common_action.h"

#include "actions/action_env.h"
#include "actions/setup_action.h"
#include "base/common_print.h"
#include "base/timing.h"
#include "core/core_handler.h"
#include "core/core_method.h"
#include "state/guarded_run.h"
#include "state/providers/core_params.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra::actions {

using state::GlobalState;

namespace {

QCoro::Task<std::optional<Traffic>> trafficOrNone(Completion<Traffic> reading) {
  try {
    const Traffic t = co_await reading.wait();
    co_return t;
  } catch (...) {
    const auto failure = std::current_exception();
    commonPrint().log("updateTraffic error: " + compactError(failure), coreFailureLogLevel(failure));
  }
  co_return std::nullopt;
}

}  // namespace

QCoro::Task<void> CommonAction::toggleRunning() {
  Container& c = ref().container();
  const bool target = !c.read(state::isStartProvider);
  const bool initialize = target && !c.read(state::initProvider);
  SetupAction* setup = &c.notifier(setupActionProvider);
  std::function<QCoro::Task<bool>()> job = [setup, target, initialize] { return setup->setRunning(target, initialize); };
  co_await GlobalState::instance().safeRun<bool>(std::move(job));
}

std::function<void()> CommonAction::toggleRunningCallback() {
  return [this] {
    auto job = [this] { return toggleRunning(); };
    detail::runAndReport(std::move(job), QStringLiteral("toggleRunning"));
  };
}

void CommonAction::updateMode() {
  ref().container().notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    switch (p.mode) {
      case Mode::rule: p.mode = Mode::global; break;
      case Mode::global: p.mode = Mode::direct; break;
      case Mode::direct: p.mode = Mode::rule; break;
    }
    return p;
  });
}

QCoro::Task<void> CommonAction::updateTraffic() {
  if (readingTraffic_) co_return;
  readingTraffic_ = true;
  Container& c = ref().container();
  CoreHandlerInterface* core = c.read(actionEnvProvider)->core;
  const bool onlyProxy = c.read(state::appSettingProvider).onlyStatisticsProxy;
  Completion<Traffic> current = Completion<Traffic>::from(core->getTraffic(onlyProxy));
  Completion<Traffic> total = Completion<Traffic>::from(core->getTotalTraffic(onlyProxy));
  // Both calls are in flight together; each failure only costs its own value.
  const std::optional<Traffic> now = co_await trafficOrNone(current);
  const std::optional<Traffic> sum = co_await trafficOrNone(total);
  if (mounted()) {
    if (now) c.notifier(state::trafficsProvider).addTraffic(*now);
    if (sum) c.notifier(state::totalTrafficProvider).setState(*sum);
  }
  readingTraffic_ = false;
}

const NotifierProvider<CommonAction> commonActionProvider("commonActionProvider", Lifespan::keepAlive);

}  // namespace veldra::actions
