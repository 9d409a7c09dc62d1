/*
 * Connects the panel to the application's updater. `installZAvedoAppUpdates` sets the update
 * hooks: the release check awaits the panel controller and turns its offer into a release, and an
 * offer is shown as a banner. Separately, `ZAvedoSessionUpdateCheck` watches the controller and
 * queues one check for each new session, and `processDefaults` supplies the functions a controller
 * is built from.
 */
#include "panel/zavedo_app_update.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "actions/update_action.h"
#include "actions/provider_wait.h"
#include "base/app_path.h"
#include "base/async.h"
#include "base/common_print.h"
#include "base/completion.h"
#include "base/file_utils.h"
#include "base/local_config_encryption.h"
#include "panel/zavedo_config.h"
#include "panel/zavedo_managed_profile.h"
#include "panel/zavedo_profile_host.h"
#include "panel/zavedo_store.h"
#include "settings/preferences_layer.h"
#include "state/global_state.h"

// The program's controller and services providers are in zavedo_panel_providers.cpp: apart,
// neither unit parses the other's headers nor compiles the other's coroutines.

namespace veldra {

using actions::AppUpdateRelease;
using actions::UpdateFeedException;

std::function<QCoro::Task<std::optional<AppUpdateRelease>>(QString)> zavedoReleaseFeed(ZAvedoControllerSource controller,
                                                                                      QString platform) {
  // The lambda is a coroutine whose captures live in the function object, so that object must stay
  // alive until the returned task has ended.
  return [controller = std::move(controller), platform](QString installed) -> QCoro::Task<std::optional<AppUpdateRelease>> {
    ZAvedoController* panel = co_await controller();
    // No panel gives the same answer as no offer: nothing to update.
    if (!panel) co_return std::nullopt;
    std::optional<ZAvedoAppUpdate> offer;
    try {
      offer = co_await checkZAvedoAppUpdate(*panel, installed, platform);
    } catch (const ZAvedoException& e) {
      throw UpdateFeedException(e.message(), e.failure() == ZAvedoFailure::network);
    }
    if (!offer) co_return std::nullopt;
    // The offer's version gets a "v" in front, so "1.2.0" becomes "v1.2.0".
    co_return AppUpdateRelease{QStringLiteral("v") + offer->version, offer->releaseNotes,
                               offer->downloadUri.toString(QUrl::FullyEncoded)};
  };
}

// ---- once per session

ZAvedoSessionUpdateCheck::ZAvedoSessionUpdateCheck(ZAvedoController& controller, std::function<bool()> appStarted,
                                                   std::function<void()> check)
    : controller_(controller), appStarted_(std::move(appStarted)), check_(std::move(check)) {
  listening_ = controller_.listen([this] { sessionChanged(); });
}

void ZAvedoSessionUpdateCheck::sessionChanged() {
  const ZAvedoController::SessionPtr session = controller_.session();
  if (!session) {
    // Forgetting the session on sign-out lets the next sign-in be checked again.
    checked_.reset();
    return;
  }
  // The session is marked only once every condition holds. A change that comes while the
  // controller is busy leaves it unmarked, and a later call tries again.
  if (session == checked_ || controller_.initializing() || controller_.busy() || !appStarted_()) return;
  // Marked before the check is queued, so further changes in the meantime do not queue a second
  // one.
  checked_ = session;
  // After the change that told us: the check never runs inside the controller's notification.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, alive = lifetime_.watch(), session] {
        // `alive` must be tested first, as the other tests read members of this object. If session
        // A was replaced by B meanwhile, the run queued for A ends here and B gets its own.
        if (!alive || controller_.disposed() || controller_.session() != session) return;
        if (check_) check_();
      },
      Qt::QueuedConnection);
}

// ---- the program's parts

ZAvedoPanelParts ZAvedoPanelParts::processDefaults() {
  // Only stores functions; no file is read and no store is made until one of them is called.
  ZAvedoPanelParts p;
  p.readAsset = readBuiltInZAvedoConfiguration;
  p.preferences = [] { return PreferencesLayer::getInstance(); };
  p.secrets = []() -> QCoro::Task<std::shared_ptr<ZAvedoSecretStore>> {
    const QString home = co_await appPath().homeDirPath();
    co_return std::make_shared<ZAvedoSealedFileSecretStore>(home + QLatin1Char('/') +
                                                             QString::fromLatin1(ZAvedoSealedFileSecretStore::kFileName));
  };
  // The configuration is passed on as a function, not as a value fixed when the profiles are made.
  p.profiles = [](state::Container& c, std::function<ZAvedoConfig()> config) -> std::shared_ptr<ZAvedoManagedProfiles> {
    return std::make_shared<CorvaneZAvedoProfiles>(std::make_shared<ZAvedoContainerProfileHost>(c), std::move(config),
                                                   LocalConfigEncryption::instance());
  };
  // The check is started without anyone waiting for it, and its result is dropped.
  p.autoCheckUpdate = [](state::Container& c) {
    (void)Completion<bool>::from(c.notifier(actions::appUpdateActionProvider).autoCheckUpdate());
  };
  return p;
}

Subscription installZAvedoAppUpdates(state::Container& container) {
  // The release hook keeps this pointer, so the container must outlive any use of the hook.
  state::Container* c = &container;
  actions::UpdateHooks& hooks = *container.read(actions::updateHooksProvider);
  hooks.fetchRelease = zavedoReleaseFeed([c]() -> QCoro::Task<ZAvedoController*> {
    // The local shared pointer ends with this coroutine; the raw pointer returned is good only
    // while the provider keeps the controller.
    const std::shared_ptr<ZAvedoController> panel = co_await actions::settledValueOf(*c, zavedoControllerProvider);
    co_return panel.get();
  });
  // Answers `closed` straight after showing the banner, without waiting for the user.
  hooks.showOffer = [](actions::UpdateOfferDialog offer) -> QCoro::Task<actions::UpdateOfferAnswer> {
    logInfo(QStringLiteral("update offered: ") + offer.version);
    state::GlobalState::instance().showBanner(offer.title + QStringLiteral(": ") + offer.version, false);
    co_return actions::UpdateOfferAnswer::closed;  // offered again at the next start
  };
  // The returned subscription covers only this listener; the hooks set above are not tied to it.
  return container.listen(
      zavedoControllerProvider,
      [](const auto&, const state::AsyncValue<std::shared_ptr<ZAvedoController>>& value) {
        if (value.kind() == state::AsyncValue<std::shared_ptr<ZAvedoController>>::Kind::error) {
          logWarning(QStringLiteral("panel unavailable: ") + compactError(value.errorPtr()));
        }
      },
      true);
}

}  // namespace veldra
