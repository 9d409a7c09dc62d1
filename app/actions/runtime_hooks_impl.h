#pragma once
// The process's runtime hooks: TUN authorisation through TunAuthorization (its restart is
// the core action's), group reloads, delay-test cancellation and the current group name
// through the proxy actions. The entry installs one instance in its ActionEnv.

#include <memory>

#include "actions/action_env.h"
#include "actions/tun_authorization.h"

namespace veldra::actions {

class RuntimeHooksImpl : public RuntimeHooks {
 public:
  // `tun` may be null (no TUN authorisation on this run: the safe defaults apply).
  RuntimeHooksImpl(Container& container, std::shared_ptr<TunAuthorization> tun);

  QCoro::Task<bool> requestAdmin(bool tunEnable) override;
  QCoro::Task<bool> restartCoreAfterAuthorization() override;
  int tunGeneration() const override;
  // TunAuthorization watches the setting itself and steps its generation there.
  void onTunSettingChanged() override {}
  void recoverTunStartFailure(std::exception_ptr error, int generation) override;
  QCoro::Task<void> updateGroups() override;
  void cancelDelayTests() override;
  void updateCurrentGroupName(const QString& name) override;
  // The provider actions make a rule provider's file ready (they never fail).
  QCoro::Task<ClashProvider> prepareRuleProvider(ClashProvider provider) override;

  TunAuthorization* tunAuthorization() const { return tun_.get(); }

 private:
  Container& container_;
  std::shared_ptr<TunAuthorization> tun_;
};

// TunAuthorization whose restart is the core action's and whose failures are error banners
// (unless `hooks` brings its own), wrapped in the runtime hooks.
std::shared_ptr<RuntimeHooksImpl> makeRuntimeHooks(Container& container, TunAuthorization::Hooks hooks);

// The program's runtime hooks, as the entry installs them at start: System's helper
// authorisation over the real helper client (its failures error banners too) and the
// runtime hooks above; `confirmExplanation` is the program's explanation dialog.
std::shared_ptr<RuntimeHooksImpl> makeProgramRuntimeHooks(Container& container,
                                                          std::function<QCoro::Task<bool>()> confirmExplanation);

}  // namespace veldra::actions
