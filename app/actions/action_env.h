#pragma once
// What the runtime actions reach outside the state container: the core, the paths, the
// sealing of files, timers, and the hooks that other parts of the runtime fill in (TUN
// authorisation, proxy-group reloads, rule-provider preparation). The entry installs the
// process's own by overriding `actionEnvProvider`; tests install theirs.

#include <QString>

#include <exception>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "base/timing.h"
#include "models/clash_provider.h"
#include "models/setup_state.h"
#include "state/container/provider.h"

namespace veldra {
class AppPath;
class CoreController;
class CoreHandlerInterface;
class LocalConfigEncryption;
}  // namespace veldra

namespace veldra::actions {

// The actions live on the state container: its vocabulary is theirs.
using namespace veldra::state;

// Seams to parts of the runtime that live beside the setup. Every default is the safe one
// for a run without them: TUN needs no authorisation (the core then refuses TUN itself),
// nothing is restarted, nothing is reloaded.
class RuntimeHooks {
 public:
  virtual ~RuntimeHooks() = default;
  // Before a setup or a hot update with the user's TUN flag: false when the core must first
  // be restarted under the privileged helper (the caller hands over to the restart).
  virtual QCoro::Task<bool> requestAdmin(bool tunEnable);
  // The restart after an authorisation that installed the helper; true when it set up.
  virtual QCoro::Task<bool> restartCoreAfterAuthorization();
  // A counter the TUN side increases whenever the user's TUN setting changes.
  virtual int tunGeneration() const { return 0; }
  // The user's TUN setting changed (the TUN side steps its generation).
  virtual void onTunSettingChanged() {}
  // Every failure of a setup's apply or of a listener switch, with the generation seen at
  // its start (the TUN side turns TUN off on "tun_start_failed").
  virtual void recoverTunStartFailure(std::exception_ptr, int) {}
  // Reload the proxy groups from the core after a setup or a core restart.
  virtual QCoro::Task<void> updateGroups();
  virtual void cancelDelayTests() {}
  virtual void updateCurrentGroupName(const QString&) {}
  // Makes a rule provider's file ready before a custom profile uses it.
  virtual QCoro::Task<ClashProvider> prepareRuleProvider(ClashProvider provider);
};

struct ActionEnv {
  CoreHandlerInterface* core = nullptr;
  CoreController* controller = nullptr;
  AppPath* paths = nullptr;
  LocalConfigEncryption* encryption = nullptr;
  std::shared_ptr<RuntimeHooks> hooks = std::make_shared<RuntimeHooks>();
  std::shared_ptr<const MitmModuleMerger> mitmMerger = hostnamesOnlyMitmMerger();
  // Null: the process-wide clock and debouncer.
  Clock* clock = nullptr;
  Debouncer* debouncer = nullptr;
  // Runs a job after the next rendered frame (immediately queued without a window).
  std::function<void(std::function<void()>)> afterFrame;

  Clock& clockRef() const { return clock ? *clock : appClock(); }
  Debouncer& debouncerRef() const { return debouncer ? *debouncer : veldra::debouncer(); }
};

// The process-wide environment (core service, controller, paths, sealing) unless overridden.
extern const Provider<ActionEnv*> actionEnvProvider;

}  // namespace veldra::actions
