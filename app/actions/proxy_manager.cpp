#include "actions/proxy_manager.h"

#include "actions/system_proxy_channel.h"
#include "state/providers/core_params.h"
#include "system/system_proxy_queue.h"

namespace veldra {

ProxyManager::ProxyManager(Source source, SystemProxyQueue* queue) : queue_(queue) {
  subscription_ = source([this](const ProxyState& s) { onState(s); });
}

ProxyManager::ProxyManager(state::Container& container) : ProxyManager(sourceOf(container), &systemProxyQueue()) {}

ProxyManager::Source ProxyManager::sourceOf(state::Container& container) {
  return [&container](std::function<void(const ProxyState&)> listener) {
    return container.listen(
        state::proxyStateProvider,
        [listener](const std::optional<ProxyState>&, const ProxyState& next) { listener(next); }, true);
  };
}

void ProxyManager::onState(const ProxyState& state) {
  if (last_ == state) return;
  last_ = state;
  if (queue_) queue_->apply(state);  // runs on in the queue's chain
}

}  // namespace veldra
