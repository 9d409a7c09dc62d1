#pragma once
// Hands every change of the proxy state to the system-proxy queue; never waits for it.

#include <functional>
#include <optional>

#include "lifetime/lifetime.h"
#include "models/selector_state.h"
#include "state/container/provider.h"

namespace veldra {

class SystemProxyQueue;

class ProxyManager {
 public:
  // Calls the listener now and on every later change.
  using Source = std::function<Subscription(std::function<void(const ProxyState&)>)>;

  ProxyManager(Source source, SystemProxyQueue* queue);
  // The application's state into the process's queue.
  explicit ProxyManager(state::Container& container);
  // The application's proxy state.
  static Source sourceOf(state::Container& container);

 private:
  void onState(const ProxyState& state);

  SystemProxyQueue* queue_;
  std::optional<ProxyState> last_;
  Subscription subscription_;
};

}  // namespace veldra
