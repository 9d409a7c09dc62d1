/*
 * Builds a live support client for each controller, keeps it informed of app and window
 * visibility, and shuts the clients down at exit. The provider registers each new client in a
 * process-wide list of weak references, which shutdownZAvedoLiveSupport filters by container.
 */
#include "panel/zavedo_live_support.h"

#include <vector>

#include "base/completion.h"
#include "state/providers/location_permissions.h"
#include "state/providers/runtime_providers.h"

namespace veldra {

namespace {

// Clients made per container, so the exit can shut them down whether a screen holds them or not.
std::vector<std::pair<state::Container*, std::weak_ptr<ZAvedoLiveSupport>>>& liveClients() {
  static std::vector<std::pair<state::Container*, std::weak_ptr<ZAvedoLiveSupport>>> clients;
  return clients;
}

}  // namespace

const state::Provider<std::shared_ptr<const ZAvedoSupportPlatform>> zavedoSupportPlatformProvider(
    "zavedoSupportPlatformProvider", state::Lifespan::keepAlive,
    [](state::Ref&) { return std::shared_ptr<const ZAvedoSupportPlatform>(); });

const state::Family<ZAvedoController*, state::Provider<std::shared_ptr<ZAvedoLiveSupport>>> zavedoLiveSupportProvider(
    "zavedoLiveSupportProvider", [](QString name, ZAvedoController* const& controller) {
      return std::make_unique<state::Provider<std::shared_ptr<ZAvedoLiveSupport>>>(
          std::move(name), state::Lifespan::keepAlive, [controller](state::Ref& ref) {
            const auto source = ref.watch(zavedoSupportPlatformProvider);
            // Without a supplied platform the client gets a default-constructed one.
            ZAvedoSupportPlatform platform = source ? *source : ZAvedoSupportPlatform();
            auto client = std::make_shared<ZAvedoLiveSupport>(*controller, std::move(platform),
                                                              ref.read(state::appVisibleProvider));
            client->setWindowVisible(ref.read(state::desktopWindowVisibleProvider));
            // The listeners and the list hold only weak references; the provider's value and its
            // dispose callback are what keep the client alive.
            std::weak_ptr<ZAvedoLiveSupport> weak = client;
            ref.listen(state::appVisibleProvider, [weak](const auto&, const bool& visible) {
              if (auto c = weak.lock()) c->setAppVisible(visible);
            });
            ref.listen(state::desktopWindowVisibleProvider, [weak](const auto&, const bool& visible) {
              if (auto c = weak.lock()) c->setWindowVisible(visible);
            });
            state::Container* host = &ref.container();
            auto& clients = liveClients();
            // Expired entries go before the new one is added, so rebuilt providers do not make the
            // list grow.
            std::erase_if(clients, [](const auto& entry) { return entry.second.expired(); });
            clients.emplace_back(host, weak);
            ref.onDispose([client] { client->dispose(); });
            return client;
          });
    });

QCoro::Task<void> shutdownZAvedoLiveSupport(state::Container& container) {
  // Strong references are gathered first: while a shutdown is suspended, the provider may change
  // the list, which would invalidate a running iteration, and a client could otherwise be
  // destroyed before its turn.
  std::vector<std::shared_ptr<ZAvedoLiveSupport>> mine;
  for (const auto& [host, weak] : liveClients()) {
    if (host != &container) continue;
    if (auto c = weak.lock()) mine.push_back(std::move(c));
  }
  // Clients are shut down one after another, each awaited before the next begins.
  for (const auto& client : mine) co_await client->shutdown();
}

}  // namespace veldra
