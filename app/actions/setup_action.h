#pragma once
// The run control's engine: the setup of the current profile into the running core (one
// serial queue, debounced by the last setup's duration, skipped when nothing changed), the
// effective patch and profile sources, the running state with its listeners (the latest
// request wins), the runtime ticker, and the start-up, full and hot setups.

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "actions/action_env.h"
#include "base/async.h"
#include "base/exceptions.h"
#include "lifetime/lifetime.h"
#include "compile/profile_compile.h"
#include "models/core_messages.h"
#include "models/network_props.h"
#include "models/patch_clash_config.h"
#include "models/profile.h"
#include "models/setup_state.h"
#include "state/container/provider.h"

namespace veldra::actions {

enum class SetupTaskResult { completed, failed, handoffToCoreRestart };

struct SetupBuildResult {
  std::optional<SetupBase> base;
  ConfigCounts counts;
  QString md5;
  QByteArray yaml;  // UTF-8
  // Provider files were looked at (and may have been fetched or moved) during the build.
  bool usedProviders = false;
};

// A custom profile's configuration as the last build left it, when nothing it came from
// has changed since.
struct ReusedConfig {
  QByteArray inputs;  // the digest of what the build read
  QString md5;
  ConfigCounts counts;
};

// What the last successful setup was made of; a change of the selections alone keeps it equal.
struct AppliedInputs {
  SetupState state;
  PatchClashConfig patch;
  NetworkProps network;
  SetupParams params;
  // The MD5 of a file or subscription profile's file: its stored update time has whole
  // seconds only, so two saves within one second differ here alone.
  std::optional<QByteArray> profileFile;
  bool operator==(const AppliedInputs&) const = default;
};

struct InjectedProviders {
  Json proxies = Json::object();
  Json rules = Json::object();
};

// The key of the sealed configuration could not be had: nothing is written in the clear.
class ConfigKeyUnavailableException : public MessageException {
 public:
  using MessageException::MessageException;
};

using Preload = std::function<QCoro::Task<void>()>;

class SetupAction : public Notifier<bool> {
 public:
  bool build() override;

  // ---- setup pipeline
  QCoro::Task<bool> applyProfile(bool silence = false, bool force = false, Preload preloadInvoke = {});
  void applyProfileDebounce(bool force = false);
  void autoApplyProfile();
  void applyIfGlobalRulesUsed();
  QCoro::Task<bool> inputsApplied();
  QCoro::Task<void> clearInactiveRuntimeConfig();
  // The debounce window of the next debounced apply.
  Millis debounceWindow() const;
  bool pendingForce() const { return pendingForce_; }
  // Reads and resets the force flag of the debounced apply.
  bool takePendingForce() {
    const bool force = pendingForce_;
    pendingForce_ = false;
    return force;
  }

  // ---- effective patch and profile sources
  PatchClashConfig effectivePatchConfig(const PatchClashConfig& patch);
  QCoro::Task<SetupBuildResult> getProfile(PatchClashConfig patch, SetupState state);
  QCoro::Task<InjectedProviders> resolveInjectedProviders(SetupState state, QList<ProxyGroup> groups,
                                                          QList<Rule> rules);
  std::optional<Profile> recoverMissingProfile();
  SetupParams setupParams();
  SetupParams appliedParams();
  QCoro::Task<QString> getProfileWithId(std::optional<qint64> profileId);

  // ---- running state and listeners
  QCoro::Task<bool> setRunning(bool running, bool initialize = false);
  QCoro::Task<bool> run(bool running, bool initialize);
  QCoro::Task<void> setCoreRunning(bool running);
  static QCoro::Task<quint16> allocateMixedProxyPort();
  QCoro::Task<void> resetCoreTraffic();
  void syncSuspend();
  bool usesDesktopSystemProxy();
  static bool isUnanswered(std::exception_ptr error);
  bool tickerRunning() const { return ticker_.has_value(); }
  // The core process is gone: a running proxy's local state stops (run time cleared, ticker
  // stopped) without a core call, and requests still on their way change it no more.
  void coreGone();

  // ---- mode
  void changeMode(Mode mode);

  // ---- start-up, full setup, hot update
  QCoro::Task<void> initStatus();
  QCoro::Task<std::optional<qint64>> serviceStartTime();
  QCoro::Task<bool> fullSetup();
  void updateConfigDebounce();
  QCoro::Task<void> updateConfig();
  QCoro::Task<void> updateCoreConfig(PatchClashConfig patch);

 private:
  struct RunRequest {
    bool running = false;
    bool initialize = false;
    std::optional<qint64> savedStart;  // ms since the epoch
  };
  using RequestPtr = std::shared_ptr<RunRequest>;

  Container& container();
  ActionEnv& env();
  RuntimeHooks& hooks() { return *env().hooks; }

  QCoro::Task<SetupTaskResult> setupConfig(bool silence, bool force, Preload preloadInvoke);
  // The setup state the build read, with the digest of the profile file taken before the build.
  struct ReadInputs {
    SetupState state;
    std::optional<QByteArray> profileFile;
  };
  QCoro::Task<SetupBuildResult> buildProfile(std::optional<qint64> profileId, PatchClashConfig effective,
                                             std::shared_ptr<std::optional<ReadInputs>> readState);
  QCoro::Task<std::optional<QByteArray>> profileFileDigest(const SetupState& state);
  // `yaml` empty with `reused` set: the sealed file already holds the configuration.
  QCoro::Task<bool> applyAndRecord(SetupParams params, std::optional<qint64> profileId, QByteArray yaml,
                                   Preload preloadInvoke, int generation, std::shared_ptr<std::exception_ptr> held,
                                   QString md5, ConfigCounts counts, std::optional<AppliedInputs> candidate,
                                   std::optional<QByteArray> reused);
  QCoro::Task<void> applyStep(SetupParams params, std::optional<qint64> profileId, QByteArray yaml,
                              Preload preloadInvoke, bool written);
  QCoro::Task<bool> clearRuntimeConfigTask();
  QCoro::Task<void> writeSealedConfig(QByteArray yaml);
  QCoro::Task<bool> reloadGroupsAndProviders();
  QCoro::Task<SetupState> readSetupState(std::optional<qint64> profileId);

  // Reuse of the sealed configuration by a start's first setup (setup_action_reuse.cpp).
  QCoro::Task<QByteArray> outsideInputs(Profile profile, PatchClashConfig effective, NetworkProps network);
  QCoro::Task<std::optional<QByteArray>> inputsDigest(QByteArray outside, std::optional<quint64> writesSeen);
  QCoro::Task<std::optional<ReusedConfig>> reusableConfig(Profile profile, PatchClashConfig effective,
                                                         NetworkProps network);
  QCoro::Task<bool> reusedInputsStillHold(Profile profile, PatchClashConfig effective, NetworkProps network);
  QCoro::Task<void> recordBuiltInputs(QByteArray outside, quint64 writesSeen, QString md5, ConfigCounts counts);
  QCoro::Task<bool> writeInputsRecord(QByteArray outside, quint64 writesSeen, QString md5, ConfigCounts counts);
  void forgetAppliedInputs() {
    appliedInputs_.reset();
    reusedInputs_.reset();
  }

  bool isLatest(const RequestPtr& r) const { return latest_ == r; }
  void setLocalRunning(bool running);
  void rollbackRunning(const RequestPtr& r);
  QCoro::Task<bool> start(RequestPtr r);
  QCoro::Task<bool> stop(RequestPtr r);
  QCoro::Task<void> startCoreRunning(RequestPtr r);
  QCoro::Task<void> switchListeners(RequestPtr r);
  QCoro::Task<bool> switchListenersTask(RequestPtr r);
  QCoro::Task<bool> suspendSyncTask();
  QCoro::Task<bool> updateConfigTask();
  void scheduleTick();
  QCoro::Task<void> setListening(bool listen);
  QCoro::Task<void> retryMixedProxyPort(RequestPtr r, std::exception_ptr failure);
  QCoro::Task<void> suspendSync();

  void syncRuntimeTicker();
  void stopRuntimeTicker();
  void refreshRunningState();
  void updateRunTime();

  SerialQueue setupQueue_;
  SerialQueue runQueue_;
  qint64 lastSetupDurationMs_ = 0;
  bool pendingForce_ = false;
  std::optional<AppliedInputs> appliedInputs_;
  // Set instead of appliedInputs_ after a reuse: the inputs are known by their digest alone.
  std::optional<QByteArray> reusedInputs_;
  struct RecordedBuild {
    QByteArray outside;
    quint64 writesSeen = 0;
    QString md5;
    bool operator==(const RecordedBuild&) const = default;
  };
  std::optional<RecordedBuild> lastRecorded_;
  RequestPtr latest_;
  std::optional<qint64> runStart_;
  std::optional<TimerHandle> ticker_;
  Lifetime lifetime_;  // last: its watches end first
};

extern const NotifierProvider<SetupAction> setupActionProvider;

}  // namespace veldra::actions
