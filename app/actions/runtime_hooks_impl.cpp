#include "actions/provider_action.h"
#include "actions/runtime_hooks_impl.h"

#include <limits>

#include "actions/core_action.h"
#include "actions/proxies_action.h"
#include "state/global_state.h"

namespace veldra::actions {

RuntimeHooksImpl::RuntimeHooksImpl(Container& container, std::shared_ptr<TunAuthorization> tun)
    : container_(container), tun_(std::move(tun)) {}

QCoro::Task<bool> RuntimeHooksImpl::requestAdmin(bool tunEnable) {
  if (!tun_) co_return co_await RuntimeHooks::requestAdmin(tunEnable);
  co_return co_await tun_->requestAdmin(tunEnable);
}

QCoro::Task<bool> RuntimeHooksImpl::restartCoreAfterAuthorization() {
  if (!tun_) co_return co_await RuntimeHooks::restartCoreAfterAuthorization();
  co_return co_await tun_->restartCoreAfterAuthorization();
}

int RuntimeHooksImpl::tunGeneration() const {
  // The counter only has to tell changes apart; wrapping keeps it so.
  return tun_ ? static_cast<int>(tun_->tunGeneration() % std::numeric_limits<int>::max()) : 0;
}

void RuntimeHooksImpl::recoverTunStartFailure(std::exception_ptr error, int generation) {
  if (tun_) tun_->recoverTunStartFailure(std::move(error), generation);
}

QCoro::Task<void> RuntimeHooksImpl::updateGroups() { co_await container_.notifier(proxiesActionProvider).updateGroups(); }

void RuntimeHooksImpl::cancelDelayTests() { container_.notifier(proxiesActionProvider).cancelDelayTests(); }

QCoro::Task<ClashProvider> RuntimeHooksImpl::prepareRuleProvider(ClashProvider provider) {
  co_return co_await container_.notifier(clashProvidersActionProvider).prepare(std::move(provider));
}

void RuntimeHooksImpl::updateCurrentGroupName(const QString& name) {
  container_.notifier(proxiesActionProvider).updateCurrentGroupName(name);
}

std::shared_ptr<RuntimeHooksImpl> makeRuntimeHooks(Container& container, TunAuthorization::Hooks hooks) {
  if (!hooks.restartCore) {
    Container* c = &container;
    hooks.restartCore = [c]() -> QCoro::Task<bool> { co_return co_await c->notifier(coreActionProvider).restartCore(); };
  }
  if (!hooks.showError) hooks.showError = [](const QString& text) { GlobalState::instance().showBanner(text, true); };
  return std::make_shared<RuntimeHooksImpl>(container, std::make_shared<TunAuthorization>(container, std::move(hooks)));
}

std::shared_ptr<RuntimeHooksImpl> makeProgramRuntimeHooks(Container& container,
                                                          std::function<QCoro::Task<bool>()> confirmExplanation) {
  installPlatformHelperAuthorization();
  TunAuthorization::Hooks hooks;
  hooks.confirmExplanation = std::move(confirmExplanation);
  return makeRuntimeHooks(container, std::move(hooks));
}

}  // namespace veldra::actions
