// The setup pipeline: one queued task per request builds the final configuration off the UI
// thread, skips the core when nothing changed, and otherwise writes it sealed and has the
// core set it up (the steps after the build are setup_action_apply.cpp).

#include <algorithm>

#include "actions/applied_counts.h"
#include "actions/provider_wait.h"
#include "actions/setup_action.h"
#include "base/async.h"
#include "base/app_path.h"
#include "base/common_print.h"
#include "base/file_utils.h"
#include "base/local_config_encryption.h"
#include "core/core_controller.h"
#include "core/core_handler.h"
#include "core/core_method.h"
#include "database/database.h"
#include "state/guarded_run.h"
#include "state/providers/core_params.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "state/providers/setup_inputs.h"

namespace veldra::actions {

using state::GlobalState;

namespace {

// A free coroutine rather than a capturing lambda: its parameters are copied into its own frame,
// so the watch and the pointer outlive the debouncer's callback. The force flag is taken when the
// run begins, so it covers the requests merged until then.
QCoro::Task<void> runDebouncedApply(LifeWatch alive, SetupAction* self) {
  if (!alive) co_return;
  co_await self->applyProfile(true, self->takePendingForce());
}

}  // namespace

bool SetupAction::build() {
  Ref r = ref();
  Container& c = r.container();
  lifetime_ += c.listen(appVisibleProvider, [this](const std::optional<bool>&, const bool&) { syncRuntimeTicker(); });
  lifetime_ += c.listen(select(state::appSettingProvider, [](const AppSettingProps& s) { return s.showTrayTitle; }),
                        [this](const std::optional<bool>&, const bool&) { syncRuntimeTicker(); });
  lifetime_ += c.listen(select(state::patchClashConfigProvider, [](const PatchClashConfig& p) { return p.tun; }),
                        [this](const std::optional<Tun>&, const Tun&) { hooks().onTunSettingChanged(); });
  r.onDispose([this] { stopRuntimeTicker(); });
  return false;
}

Container& SetupAction::container() { return ref().container(); }

ActionEnv& SetupAction::env() { return *container().read(actionEnvProvider); }

QCoro::Task<SetupState> SetupAction::readSetupState(std::optional<qint64> profileId) {
  return settledValueOf<SetupState>(container(), state::setupStateProvider(profileId));
}

// In milliseconds: before any setup the stored duration is 0 and gives 2000, a setup of 3500 gives
// 3500, and one of 15000 gives 10000.
Millis SetupAction::debounceWindow() const { return Millis(std::clamp<qint64>(lastSetupDurationMs_, 2000, 10000)); }

QCoro::Task<bool> SetupAction::applyProfile(bool silence, bool force, Preload preloadInvoke) {
  std::function<QCoro::Task<SetupTaskResult>()> job = [this, silence, force, preloadInvoke] {
    return setupConfig(silence, force, preloadInvoke);
  };
  const SetupTaskResult result = co_await setupQueue_.run<SetupTaskResult>(std::move(job));
  // Awaited after the queue's job has ended, so a setup that the restart might queue does not wait
  // behind this one. The restart's own success is then the answer.
  if (result == SetupTaskResult::handoffToCoreRestart) {
    const bool restarted = co_await hooks().restartCoreAfterAuthorization();
    co_return restarted;
  }
  co_return result != SetupTaskResult::failed;
}

// The flag is only raised here: a forced call followed by an unforced one within the window still
// ends in a forced run, where takePendingForce lowers it.
void SetupAction::applyProfileDebounce(bool force) {
  if (force) pendingForce_ = true;
  auto job = [this, alive = lifetime_.watch()] { return runDebouncedApply(alive, this); };
  env().debouncerRef().call(TimingKey(FunctionTag::applyProfile), std::move(job), debounceWindow());
}

// The object may be gone once the frame is over, so the watch is tested before the task is made
// and again when it starts. The profile is applied only when the inputs differ from those applied.
void SetupAction::autoApplyProfile() {
  auto run = [this, alive = lifetime_.watch()] {
    if (!alive) return;
    auto job = [this, alive]() -> QCoro::Task<void> {
      // Captures are copied into the frame of runAndReport, which outlives this task.
      if (!alive) co_return;
      if (!co_await inputsApplied()) co_await applyProfile();
    };
    detail::runAndReport(std::move(job), QStringLiteral("autoApplyProfile"));
  };
  if (env().afterFrame) {
    env().afterFrame(std::move(run));
  } else {
    runAfterFrame(std::move(run));
  }
}

void SetupAction::applyIfGlobalRulesUsed() {
  const auto profile = container().read(state::currentProfileProvider);
  if (!profile || profile->type == ProfileType::custom || profile->extendType != ExtendType::standard) return;
  applyProfileDebounce(false);
}

// Compares what a setup would read now with what the last one applied, without building. After a
// reuse only a digest is known, so the digests are compared; with neither at hand the answer is
// false.
QCoro::Task<bool> SetupAction::inputsApplied() {
  Container& c = container();
  if (!appliedInputs_ && reusedInputs_) {
    const std::optional<Profile> profile = c.read(state::currentProfileProvider);
    if (!profile) co_return false;
    co_return co_await reusedInputsStillHold(*profile, effectivePatchConfig(c.read(state::patchClashConfigProvider)),
                                             c.read(state::networkSettingProvider));
  }
  if (!appliedInputs_) co_return false;
  // Copied because a queued setup may reset the member while this coroutine is suspended.
  const std::optional<AppliedInputs> remembered = appliedInputs_;
  SetupState setupState;
  try {
    setupState = co_await readSetupState(c.read(state::currentProfileIdProvider));
  } catch (...) {
    // A state that cannot be read counts as not applied, which costs at most one more setup.
    co_return false;
  }
  const std::optional<QByteArray> file = co_await profileFileDigest(setupState);
  const AppliedInputs now{setupState, effectivePatchConfig(c.read(state::patchClashConfigProvider)),
                          c.read(state::networkSettingProvider), appliedParams(), file};
  co_return *remembered == now;
}

// Runs as a job of setupQueue_, so no other setup changes the applied md5, counts and inputs under
// it. Two shortcuts can end it early: equal inputs of a custom profile, and an equal md5 after the
// build. Force turns off both.
QCoro::Task<SetupTaskResult> SetupAction::setupConfig(bool silence, bool force, Preload preloadInvoke) {
  Container& c = container();
  GlobalState& global = GlobalState::instance();
  std::optional<Profile> profile = c.read(state::currentProfileProvider);
  if (!profile) profile = recoverMissingProfile();
  commonPrint().log("setup ===> " + (profile ? profile->realLabel() : QStringLiteral("null")), LogLevel::info);

  const PatchClashConfig patch = c.read(state::patchClashConfigProvider);
  // Read before the first suspension, so recoverTunStartFailure gets the generation this setup
  // began with even if the TUN setting changes meanwhile.
  const int generation = hooks().tunGeneration();
  if (!co_await hooks().requestAdmin(patch.tun.enable)) co_return SetupTaskResult::handoffToCoreRestart;

  Clock& clock = env().clockRef();
  // Taken after the authorisation, so time spent waiting for it does not lengthen the debounce
  // window.
  const qint64 started = clock.monotonicMs();
  const PatchClashConfig effective = effectivePatchConfig(patch);
  const NetworkProps network = c.read(state::networkSettingProvider);
  const std::optional<qint64> profileId = profile ? std::optional<qint64>(profile->id) : std::nullopt;

  // A custom profile is built from the database and these inputs alone: when they equal the
  // inputs of the applied setup and its sealed file is in place, a build would give the
  // same bytes, so the compile is skipped as the md5 comparison would skip the apply.
  if (!force && profile && profile->type == ProfileType::custom && (appliedInputs_ || reusedInputs_) &&
      global.appliedConfigMd5) {
    bool same = false;
    if (appliedInputs_) {
      // The profile file's digest is left out, which matches: profileFileDigest gives nullopt for
      // a custom profile too.
      const AppliedInputs now{co_await readSetupState(profileId), effective, network, appliedParams()};
      same = now == *appliedInputs_;
    } else {
      same = co_await reusedInputsStillHold(*profile, effective, network);
    }
    if (same) {
      const QString file = co_await env().paths->configFilePath();
      if (co_await env().encryption->hasEncryptedFile(file)) {
        if (preloadInvoke) co_await preloadInvoke();
        co_return SetupTaskResult::completed;
      }
    }
  }

  // A start's first setup of an unchanged custom profile hands the core the sealed file that
  // the last build left instead of building it again.
  const bool custom = profile && profile->type == ProfileType::custom;
  std::optional<ReusedConfig> reused;
  // Without an applied md5 no setup is known to be in force: there was none yet, or the last one
  // failed or was cleared. Force is not asked about, since a reuse has the core set up anyway.
  if (custom && !global.appliedConfigMd5) reused = co_await reusableConfig(*profile, effective, network);
  // Taken before the build reads anything: what it read is then named by these or is newer.
  Database* db = c.read(state::databaseProvider);
  const quint64 writesSeen = db ? db->writesCommitted() : 0;
  QByteArray outside;
  if (custom && !reused) outside = co_await outsideInputs(*profile, effective, network);

  auto readState = std::make_shared<std::optional<ReadInputs>>();
  std::optional<SetupBuildResult> result;
  if (reused) {
    result = SetupBuildResult{std::nullopt, reused->counts, reused->md5, QByteArray()};
  } else {
    std::function<QCoro::Task<SetupBuildResult>()> build = [this, profileId, effective, readState] {
      return buildProfile(profileId, effective, readState);
    };
    result = co_await global.safeRun<SetupBuildResult>(std::move(build), QStringLiteral("build profile"));
  }
  // Returns before anything is cleared, so a failed build keeps the applied md5 and inputs.
  // Without a profile the setup goes on with empty values, yet ends as failed.
  if (!result && profile) co_return SetupTaskResult::failed;

  SetupParams params = setupParams();
  params.base = result ? result->base : std::nullopt;
  std::optional<AppliedInputs> candidate;
  if (*readState && result) {
    // Made of the state the build read, not of a fresh one, so a later change to it shows at the
    // next comparison.
    candidate = AppliedInputs{(*readState)->state, effective, network, appliedParams(), (*readState)->profileFile};
  }
  const QByteArray yaml = result ? result->yaml : QByteArray();
  const QString md5 = result ? result->md5 : QString();

  if (result && !force && global.appliedConfigMd5 == md5) {
    // An equal md5 is not enough: when the sealed file is missing, the setup goes on and writes it
    // again.
    const QString file = co_await env().paths->configFilePath();
    if (co_await env().encryption->hasEncryptedFile(file)) {
      // Different inputs can give the same bytes. The new ones replace the old, or the next
      // comparison would find a difference again.
      forgetAppliedInputs();
      appliedInputs_ = candidate;
      global.appliedCounts = appliedCountsOf(result->counts);
      if (preloadInvoke) co_await preloadInvoke();
      co_return SetupTaskResult::completed;
    }
  }

  // Cleared before the core is called: if the apply fails midway, the next request finds no md5 to
  // match and is not skipped.
  forgetAppliedInputs();
  global.appliedConfigMd5.reset();
  global.appliedCounts.reset();
  auto held = std::make_shared<std::exception_ptr>();
  const ConfigCounts counts = result ? result->counts : ConfigCounts{};
  const std::optional<QByteArray> reusedInputs = reused ? std::optional<QByteArray>(reused->inputs) : std::nullopt;
  std::function<QCoro::Task<bool>()> apply = [this, params, profileId, yaml, preloadInvoke, generation, held, md5,
                                              counts, candidate, reusedInputs]() -> QCoro::Task<bool> {
    return applyAndRecord(params, profileId, yaml, preloadInvoke, generation, held, md5, counts, candidate,
                          reusedInputs);
  };
  const std::optional<LoadingTag> tag = silence ? std::nullopt : std::optional<LoadingTag>(LoadingTag::proxies);
  const std::optional<bool> applied = co_await global.loadingRun<bool>(std::move(apply), tag, true);
  // Recorded only after the apply succeeded. A build with a base wrote no sealed file, one that
  // used provider files depends on more than the digest names, and a reuse has its record already.
  if (applied && custom && !reused && result && !result->base && !result->usedProviders) {
    co_await recordBuiltInputs(outside, writesSeen, md5, counts);
  }
  if (applied) {
    std::function<QCoro::Task<bool>()> reload = [this]() -> QCoro::Task<bool> { return reloadGroupsAndProviders(); };
    co_await global.safeRun<bool>(std::move(reload));
  }
  // Includes the group reload and is stored after a failed apply too, before a held exception
  // leaves; the early returns above keep the old value.
  lastSetupDurationMs_ = clock.monotonicMs() - started;
  if (*held) std::rethrow_exception(*held);
  co_return applied && result ? SetupTaskResult::completed : SetupTaskResult::failed;
}

}  // namespace veldra::actions
