// The program's panel controller and its background services (declared in
// zavedo_app_update.h).
#include "panel/zavedo_app_update.h"

#include "base/common_print.h"
#include "base/completion.h"
#include "panel/zavedo_config.h"
#include "panel/zavedo_notice_feed.h"
#include "panel/zavedo_remote.h"
#include "panel/zavedo_services.h"
#include "panel/zavedo_store.h"
#include "settings/preferences_layer.h"
#include "state/global_state.h"
#include "state/providers/runtime_providers.h"

namespace veldra {

namespace {

constexpr char kServerPreference[] = "zavedo.server";

// One start of the panel: what the provider's disposal ends.
struct PanelStart {
  // Shared because the provider hands it out too. The update check refers to this object, which is
  // why dispose() drops the check first.
  std::shared_ptr<ZAvedoController> controller;
  std::unique_ptr<ZAvedoSessionUpdateCheck> updates;
  std::unique_ptr<ZAvedoRemoteRefresher> refresher;
  state::Container* container = nullptr;
  Subscription started;
  // Set by the first prepare() and not cleared, so a repeated start signal does not load the
  // remote configuration twice.
  bool prepared = false;
  bool disposed = false;
  Lifetime lifetime;  // last: ends first

  void dispose() {
    // Set before anything is released. `lifetime` ends only with the struct itself, so a coroutine
    // resuming between disposal and destruction relies on this flag.
    disposed = true;
    started.reset();
    updates.reset();
    if (refresher) refresher->dispose();
    if (controller) controller->dispose();
  }

  // The start-up refresh; then, for the same session, the notice feed the services keep.
  QCoro::Task<void> refreshThenCheckNotices() {
    // The watch is a local because the struct may be gone after the await; it must be tested
    // before any member is read.
    const LifeWatch alive = lifetime.watch();
    // A local copy keeps the controller alive across the refresh even if the start is released
    // meanwhile.
    const std::shared_ptr<ZAvedoController> panel = controller;
    const ZAvedoController::SessionPtr session = panel->session();
    co_await panel->refresh();
    if (!alive || disposed || !container || panel->session() != session) co_return;
    const std::shared_ptr<ZAvedoNoticeFeed> feed = container->read(zavedoControllerNoticeFeed(panel.get()));
    if (feed) co_await feed->check();
  }

  // Once, after the application has started: the remote configuration, the end of the
  // initializing state and the first subscription refresh; then the update check.
  QCoro::Task<void> prepare(ZAvedoConfig base, PreferencesLayer* preferences, bool cachedChanged) {
    if (prepared) co_return;
    prepared = true;
    const LifeWatch alive = lifetime.watch();
    ZAvedoController& panel = *controller;
    // A signed-in user does not wait for the network.
    if (panel.session() || cachedChanged) panel.finishInitialization();
    try {
      std::unique_ptr<ZAvedoRemoteRefresher> started = co_await startZAvedoRemoteConfig(panel, base, *preferences);
      // The new refresher is not yet a member at this point, so dispose() could not have reached
      // it; it has to be ended here.
      if (!alive || disposed) {
        if (started) started->dispose();
        co_return;
      }
      refresher = std::move(started);
      panel.finishInitialization();
      // Started without being awaited, so the update check below does not wait for the refresh and
      // the notices. A refresh already under way is not doubled.
      if (panel.session() && !panel.busy()) (void)Completion<>::from(refreshThenCheckNotices());
    } catch (...) {
      logWarning(QStringLiteral("panel remote configuration failed: ") + compactError(std::current_exception()));
      // Logging above uses no member, but `panel` refers to an object this struct may have
      // released, so the check comes before its next use.
      if (!alive || disposed) co_return;
      // Initialization ends on failure too, with the network failure recorded, so the panel does
      // not stay in its initializing state.
      panel.finishInitialization(ZAvedoFailure::network);
    }
    // Reached after success and after failure alike, but not after disposal, which returns
    // earlier.
    if (updates) updates->sessionChanged();
  }
};

}  // namespace

const state::Provider<ZAvedoPanelParts*> zavedoPanelPartsProvider("zavedoPanelPartsProvider", state::Lifespan::keepAlive,
                                                                  [](state::Ref&) {
                                                                    // The static makes this one object for the whole
                                                                    // process: every container that builds the provider
                                                                    // gets the same pointer.
                                                                    static ZAvedoPanelParts parts =
                                                                        ZAvedoPanelParts::processDefaults();
                                                                    return &parts;
                                                                  });

const state::AsyncProvider<std::shared_ptr<ZAvedoController>> zavedoControllerProvider(
    "zavedoControllerProvider", state::Lifespan::keepAlive,
    [](state::Ref& ref) -> QCoro::Task<std::shared_ptr<ZAvedoController>> {
      state::Container& c = ref.container();
      // Copied, since the parts are used again after several awaits.
      const ZAvedoPanelParts parts = *ref.read(zavedoPanelPartsProvider);
      auto start = std::make_shared<PanelStart>();
      start->container = &c;
      // Registered before the first await, so a disposal during loading is recorded in `start`
      // even though there is no controller yet.
      ref.onDispose([start] { start->dispose(); });
      const QString asset = co_await parts.readAsset();
      PreferencesLayer* preferences = co_await parts.preferences();
      // `base` is the bundled configuration with the stored server preference applied. It is kept
      // apart from `restored` because the later remote load starts from it.
      const ZAvedoConfig base =
          applyZAvedoServerOverride(decodeZAvedoAssetConfig(asset), preferences->getString(QLatin1String(kServerPreference)));
      const ZAvedoConfig restored = restoreZAvedoRemoteConfig(base, *preferences);
      auto store = std::make_shared<SecureZAvedoStore>(co_await parts.secrets(), preferences);
      // The controller owns the profiles and `start` owns the controller, so a strong pointer in
      // this callback would be a cycle that is never freed. Until the controller exists, the
      // callback answers with the restored configuration.
      std::weak_ptr<PanelStart> weak = start;
      auto profiles = parts.profiles(c, [weak, restored] {
        const auto s = weak.lock();
        return s && s->controller ? s->controller->config() : restored;
      });
      start->controller = std::make_shared<ZAvedoController>(restored, std::move(profiles), std::move(store));
      // If disposal came during the awaits above, dispose() found no controller to end, so the new
      // one is ended here.
      if (start->disposed) start->controller->dispose();
      // Returned as copies: QCoro's co_return moves from a member.
      std::shared_ptr<ZAvedoController> controller = start->controller;
      co_await controller->initialize();
      // Disposal during initialization leaves the update check and the start listener unmade, as
      // nothing would release them any more.
      if (start->disposed) co_return controller;
      auto check = parts.autoCheckUpdate;
      start->updates = std::make_unique<ZAvedoSessionUpdateCheck>(
          *start->controller, [&c] { return c.read(state::initProvider); },
          [&c, check] {
            if (check) check(c);
          });
      const bool cachedChanged = !(restored == base);
      start->started = c.listen(
          state::initProvider,
          [weak, base, preferences, cachedChanged](const std::optional<bool>&, bool initialised) {
            // Weak because the subscription is stored in `start` itself. The lock lasts only for
            // this call; prepare() guards its own later steps with the lifetime watch.
            const auto s = weak.lock();
            if (!s || !initialised || s->disposed) return;
            (void)Completion<>::from(s->prepare(base, preferences, cachedChanged));
            if (s->updates) s->updates->sessionChanged();
          },
          true);
      co_return controller;
    },
    state::RetryPolicy::off());

namespace {
struct ServicesHolder {
  // Empty until the services are built; the visibility listener and the disposal both check for
  // that.
  std::shared_ptr<ZAvedoServices> services;
  bool disposed = false;
  Lifetime alive;  // ends when the provider is released
};
}  // namespace

const state::AsyncProvider<std::shared_ptr<ZAvedoServices>> zavedoServicesProvider(
    "zavedoServicesProvider", state::Lifespan::autoDispose,
    [](state::Ref& ref) -> QCoro::Task<std::shared_ptr<ZAvedoServices>> {
      const ZAvedoPanelParts parts = *ref.read(zavedoPanelPartsProvider);
      // Made again once the controller is there (or made anew after a retry).
      const auto value = ref.watch(zavedoControllerProvider);
      const std::shared_ptr<ZAvedoController> controller = value.valueOrNull().value_or(nullptr);
      // Loading and failure both give null services instead of an error; the watch above builds
      // this provider again when the controller changes.
      if (value.kind() != state::AsyncValue<std::shared_ptr<ZAvedoController>>::Kind::data || !controller) {
        co_return std::shared_ptr<ZAvedoServices>();
      }
      // Keeps the controller's notice feed alive while the services run; each automatic
      // refresh checks it afterwards.
      const std::shared_ptr<ZAvedoNoticeFeed> feed = ref.watch(zavedoControllerNoticeFeed(controller.get()));
      // Made before the await below, so a release during it has somewhere to be recorded.
      auto holder = std::make_shared<ServicesHolder>();
      ref.onDispose([holder] {
        holder->disposed = true;
        // Ended before the services are disposed, so an automatic refresh still waiting stops at
        // its next check and does not go on to the notices.
        holder->alive.end();
        if (holder->services) holder->services->dispose();
      });
      ref.listen(state::appVisibleProvider, [holder](const std::optional<bool>& before, const bool& now) {
        // Only a change from hidden to visible counts: false then true refreshes if due, while a
        // first value, with no earlier one, does not.
        if (before && !*before && now && holder->services && !holder->disposed) holder->services->refreshSubscriptionIfDue();
      });
      PreferencesLayer* preferences = co_await parts.preferences();
      if (holder->disposed) co_return std::shared_ptr<ZAvedoServices>();
      auto& global = state::GlobalState::instance();
      ZAvedoServices::Parts services{.controller = controller.get(),
                                     .preferences = preferences,
                                     .version = global.packageInfo.isSet() ? global.packageInfo.get().version : QString()};
      // The services store the refresh callback and the holder owns the services; a strong holder
      // in the callback would keep both alive for good.
      std::weak_ptr<ServicesHolder> weakHolder = holder;
      std::weak_ptr<ZAvedoNoticeFeed> weakFeed = feed;
      ZAvedoController* panel = controller.get();
      services.refresh = [weakHolder, weakFeed, panel]() -> QCoro::Task<void> {
        // The lock stays in the coroutine through the refresh, so the holder outlives it, while
        // its ended `alive` still reports the release.
        const auto h = weakHolder.lock();
        if (!h || h->disposed) co_return;
        co_await zavedoRefreshSubscriptionAutomatically(*panel, weakFeed, h->alive.watch());
      };
      // The services hold the controller by pointer: the lambda keeps it alive as long.
      holder->services = std::shared_ptr<ZAvedoServices>(new ZAvedoServices(std::move(services)),
                                                         [controller](ZAvedoServices* s) { delete s; });
      // A separate copy for the return, so the holder keeps its own pointer for the disposal.
      std::shared_ptr<ZAvedoServices> made = holder->services;
      co_return made;
    });

}  // namespace veldra
