// The setup pipeline's steps after the build: the profile file's digest, the sealed write, the
// core's setup with its rejection, and clearing the configuration when no profile is current.
// Apart from the queue and its triggers (setup_action_pipeline.cpp): together their coroutines were
// over a unit's worth of compile time.

#include <QCryptographicHash>
#include <QFile>

#include "actions/applied_counts.h"
#include "actions/setup_action.h"
#include "base/async.h"
#include "base/app_path.h"
#include "base/common_print.h"
#include "base/file_utils.h"
#include "base/local_config_encryption.h"
#include "core/core_controller.h"
#include "core/core_handler.h"
#include "core/core_method.h"
#include "state/guarded_run.h"
#include "state/providers/runtime_providers.h"

namespace veldra::actions {

using state::GlobalState;
// The state and the digest go into readState before getProfile runs, so setupConfig can later name
// what the build really read rather than what the providers hold by then. getProfile takes the
// state by move, so the copy must be made first.
QCoro::Task<SetupBuildResult> SetupAction::buildProfile(std::optional<qint64> profileId, PatchClashConfig effective,
                                                        std::shared_ptr<std::optional<ReadInputs>> readState) {
  SetupState setupState = co_await readSetupState(profileId);
  // Taken before the build reads the file: a save during the build then counts as a change.
  std::optional<QByteArray> file = co_await profileFileDigest(setupState);
  *readState = ReadInputs{setupState, std::move(file)};
  SetupBuildResult result = co_await getProfile(std::move(effective), std::move(setupState));
  co_return result;
}

// Gives nullopt without a profile, for a custom profile, and for a file that cannot be opened or
// read to its end. The state comes by reference, so the caller must keep it alive until the task
// ends, as both callers do by awaiting it with a local.
QCoro::Task<std::optional<QByteArray>> SetupAction::profileFileDigest(const SetupState& state) {
  if (!state.profileId || state.profileType == ProfileType::custom) co_return std::nullopt;
  const QString path = co_await env().paths->getProfilePath(QString::number(*state.profileId));
  co_return co_await runInWorker([path]() -> std::optional<QByteArray> {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file)) return std::nullopt;
    return hash.result();
  });
}

// Runs as the loading job of setupConfig, which has already cleared the applied md5, counts and
// inputs. They are set again only after applyStep returns, so a failed setup leaves nothing for a
// later request to match and skip on.
QCoro::Task<bool> SetupAction::applyAndRecord(SetupParams params, std::optional<qint64> profileId, QByteArray yaml,
                                              Preload preloadInvoke, int generation,
                                              std::shared_ptr<std::exception_ptr> held, QString md5,
                                              ConfigCounts counts, std::optional<AppliedInputs> candidate,
                                              std::optional<QByteArray> reused) {
  try {
    co_await applyStep(params, profileId, yaml, preloadInvoke, reused.has_value());
  } catch (...) {
    const auto failure = std::current_exception();
    hooks().recoverTunStartFailure(failure, generation);
    // Only a caller with a preload step gets the exception itself, which setupConfig rethrows from
    // held; without one the caller sees a failed result.
    if (preloadInvoke) *held = failure;
    throw;
  }
  GlobalState& global = GlobalState::instance();
  global.appliedConfigMd5 = md5;
  global.appliedCounts = appliedCountsOf(counts);
  // At most one of the two is set: a reuse never fills the read state and so has no candidate, and
  // a build has no reused digest.
  appliedInputs_ = candidate;
  reusedInputs_ = reused;
  co_return true;
}

QCoro::Task<void> SetupAction::applyStep(SetupParams params, std::optional<qint64> profileId, QByteArray yaml,
                                         Preload preloadInvoke, bool written) {
  // With written set, yaml is empty and the sealed file already holds the configuration, so a
  // write here would replace it with nothing.
  if (!params.base && !written) co_await writeSealedConfig(yaml);
  if (profileId) {
    try {
      co_await env().paths->ensureProviderDirs(*profileId);
    } catch (const FileSystemException& e) {
      logWarning("provider directories unavailable: " + compactError(e));
    }
  }
  // With a preload step a rejection gets no handling here: it goes straight to applyAndRecord,
  // which keeps it for the caller.
  if (preloadInvoke) {
    co_await env().controller->setupConfig(params, preloadInvoke);
    co_return;
  }
  // C++ allows no co_await inside a catch handler, so the rejection's text is kept and the reload
  // follows after the block.
  std::optional<QString> rejected;
  try {
    co_await env().controller->setupConfig(params);
  } catch (const CoreMethodException& e) {
    if (e.code() != QLatin1String("config_rejected")) throw;
    rejected = e.coreMessage();
  }
  if (!rejected) co_return;
  GlobalState& global = GlobalState::instance();
  global.appliedCounts = state::AppliedCounts{};
  std::function<QCoro::Task<bool>()> reload = [this]() -> QCoro::Task<bool> { return reloadGroupsAndProviders(); };
  co_await global.safeRun<bool>(std::move(reload));
  // The core's own words reach the user unchanged.
  throw MessageException(*rejected);
}

QCoro::Task<void> SetupAction::writeSealedConfig(QByteArray yaml) {
  // Sealed or not at all: a configuration may carry credentials.
  QByteArray sealed;
  // Sealing comes before the write, so a failed seal leaves the existing file as it was. Whatever
  // seal throws becomes the key exception, while errors of the write pass through unchanged.
  try {
    sealed = co_await env().encryption->seal(yaml);
  } catch (...) {
    throw ConfigKeyUnavailableException("The configuration was not written: the local configuration key is unavailable (" +
                                        compactError(std::current_exception()) + ")");
  }
  const QString file = co_await env().paths->configFilePath();
  co_await writeAsBytesAtomically(file, sealed);
}

QCoro::Task<bool> SetupAction::reloadGroupsAndProviders() {
  co_await hooks().updateGroups();
  CoreHandlerInterface* core = env().core;
  std::function<QCoro::Task<state::ExternalProviders>()> fetch = [core] { return core->getExternalProviders(); };
  co_await container().notifier(state::providersProvider).syncProviders(std::move(fetch));
  co_return true;
}

// Goes through the setups' queue, so the configuration is not removed while one of them is writing
// it or handing it to the core.
QCoro::Task<void> SetupAction::clearInactiveRuntimeConfig() {
  std::function<QCoro::Task<bool>()> job = [this]() -> QCoro::Task<bool> { return clearRuntimeConfigTask(); };
  co_await setupQueue_.run<bool>(std::move(job));
}

QCoro::Task<bool> SetupAction::clearRuntimeConfigTask() {
  Container& c = container();
  // Checked when the job's turn comes: a profile may have become current while it waited, and its
  // configuration must stay.
  if (c.read(state::currentProfileIdProvider)) co_return false;
  std::exception_ptr failure;
  try {
    // A connected core is asked to clear the configuration; otherwise the file is deleted here,
    // and one that is already gone counts as success.
    if (c.read(state::coreStatusProvider) == CoreStatus::connected) {
      co_await env().core->clearRuntimeConfig();
    } else {
      const QString file = co_await env().paths->configFilePath();
      auto remove = [file] {
        if (QFile::exists(file) && !QFile::remove(file)) throw FileSystemException("cannot delete " + file, file);
      };
      co_await runInWorker(std::move(remove));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Done even after a failure: what was removed is then unknown, so no later setup may be skipped
  // as already applied.
  forgetAppliedInputs();
  GlobalState::instance().appliedConfigMd5.reset();
  GlobalState::instance().appliedCounts.reset();
  if (failure) std::rethrow_exception(failure);
  co_return true;
}

}  // namespace veldra::actions
