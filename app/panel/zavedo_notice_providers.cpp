// The notice feed's providers and the automatic refresh (declared in zavedo_notice_feed.h).
#include "panel/zavedo_notice_feed.h"

#include "actions/provider_wait.h"
#include "base/exceptions.h"
#include "panel/zavedo_app_update.h"

namespace veldra {

// The family is keyed by the controller's address and does not own it, so whoever watches an entry
// must keep that controller alive.
const state::Family<ZAvedoController*, state::Provider<std::shared_ptr<ZAvedoNoticeFeed>>> zavedoControllerNoticeFeed(
    "zavedoControllerNoticeFeed", [](QString name, ZAvedoController* const& controller) {
      return std::make_unique<state::Provider<std::shared_ptr<ZAvedoNoticeFeed>>>(
          std::move(name), state::Lifespan::autoDispose, [controller](state::Ref& ref) {
            auto feed = std::make_shared<ZAvedoNoticeFeed>(controller, controller ? controller->store().preferences() : nullptr);
            // Disposal closes the feed even when others still hold the shared pointer; they are
            // left with a closed feed, not a dangling one.
            ref.onDispose([feed] { feed->dispose(); });
            return feed;
          });
    });

const state::AsyncProvider<std::shared_ptr<ZAvedoNoticeFeed>> zavedoNoticeFeedProvider(
    "zavedoNoticeFeedProvider", state::Lifespan::autoDispose,
    [](state::Ref& ref) -> QCoro::Task<std::shared_ptr<ZAvedoNoticeFeed>> {
      // Registered before anything is awaited, so a release during the wait is seen through `open`
      // once the coroutine resumes.
      auto build = std::make_shared<Lifetime>();
      ref.onDispose([build] { build->end(); });
      const LifeWatch open = build->watch();
      using Value = state::AsyncValue<std::shared_ptr<ZAvedoController>>;
      const Value value = ref.watch(zavedoControllerProvider);
      if (value.kind() == Value::Kind::error) std::rethrow_exception(value.errorPtr());
      if (value.kind() == Value::Kind::loading) {
        // The controller's arrival builds this provider again (and that build watches the
        // feed); this one answers with the same feed meanwhile.
        const std::shared_ptr<ZAvedoController> settled = co_await actions::settledValueOf(ref.container(), zavedoControllerProvider);
        if (!open || !settled) throw StateError(QStringLiteral("Notice feed was closed"));
        co_return ref.container().read(zavedoControllerNoticeFeed(settled.get()));
      }
      const std::shared_ptr<ZAvedoController> controller = value.valueOrNull().value_or(nullptr);
      if (!controller || !open) throw StateError(QStringLiteral("Notice feed was closed"));
      // Watching, rather than reading, keeps the controller's feed from being disposed while this
      // provider is in use.
      co_return ref.watch(zavedoControllerNoticeFeed(controller.get()));
    });

QCoro::Task<void> zavedoRefreshSubscriptionAutomatically(ZAvedoController& controller, std::weak_ptr<ZAvedoNoticeFeed> feed,
                                                         LifeWatch alive) {
  // The session is kept as a pointer and compared by identity after the refresh: signing out, or
  // in again, meanwhile means the notices are not checked here.
  const ZAvedoController::SessionPtr session = controller.session();
  if (!session || controller.busy() || !alive) co_return;
  co_await controller.refresh();
  // `alive` is tested first, so the controller reference is not touched once the caller's life has
  // ended.
  if (!alive || controller.disposed() || controller.session() != session) co_return;
  // The feed is locked only after the refresh, so waiting does not prolong its life; the lock then
  // holds it through the check.
  if (const auto f = feed.lock()) co_await f->check();
}

}  // namespace veldra
