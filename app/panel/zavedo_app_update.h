#pragma once
// The application's self-update fed by the panel, and the program's panel controller: the
// update action's release check reads the panel's offer, and the automatic update check runs
// once per signed-in session once the application has started.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_update.h"
#include "state/container/provider.h"

namespace veldra {

namespace actions {
struct AppUpdateRelease;
}
class PreferencesLayer;
class ZAvedoSecretStore;
class ZAvedoServices;

// The controller to ask, once it exists; none without a panel.
using ZAvedoControllerSource = std::function<QCoro::Task<ZAvedoController*>()>;

// The panel's background duties (automatic refresh, services socket) for the program's
// controller, made when first listened to and disposed once nobody listens: the panel gate
// listens for its whole life. Coming back to the foreground refreshes if a refresh is due.
extern const state::AsyncProvider<std::shared_ptr<ZAvedoServices>> zavedoServicesProvider;

// The update action's release check over the panel's app update check. A network failure of
// the panel is the feed's network failure; any other failure, that updates are unavailable.
std::function<QCoro::Task<std::optional<actions::AppUpdateRelease>>(QString installedVersion)> zavedoReleaseFeed(
    ZAvedoControllerSource controller, QString platform = zavedoPlatform());

// Runs `check` once per signed-in session object: when the controller holds a session it has
// not run for, is neither initializing nor busy, and the application has started; `check`
// runs after the current task, and only if that session is still the controller's.
class ZAvedoSessionUpdateCheck {
 public:
  ZAvedoSessionUpdateCheck(ZAvedoController& controller, std::function<bool()> appStarted, std::function<void()> check);
  // Called on every controller change by itself; the panel start calls it once more after
  // preparing.
  void sessionChanged();

 private:
  ZAvedoController& controller_;
  std::function<bool()> appStarted_;
  std::function<void()> check_;
  ZAvedoController::SessionPtr checked_;
  Subscription listening_;
  Lifetime lifetime_;  // last: ends first
};

// What the program's panel controller is made from; tests give their own.
struct ZAvedoPanelParts {
  // The built-in client configuration's text (the asset "assets/data/client.json").
  std::function<QCoro::Task<QString>()> readAsset;
  std::function<QCoro::Task<PreferencesLayer*>()> preferences;
  std::function<QCoro::Task<std::shared_ptr<ZAvedoSecretStore>>()> secrets;
  std::function<std::shared_ptr<ZAvedoManagedProfiles>(state::Container&, std::function<ZAvedoConfig()> config)> profiles;
  // The automatic update check (the update action's).
  std::function<void(state::Container&)> autoCheckUpdate;

  static ZAvedoPanelParts processDefaults();
};
extern const state::Provider<ZAvedoPanelParts*> zavedoPanelPartsProvider;

// The program's one panel controller: made from the built-in configuration, the saved server
// and the cached remote configuration, with the stored session restored. Once the application
// has started (its initialised flag), the remote configuration is loaded and refreshed, the
// subscription refreshed and the update checked once per session. No automatic retry: the
// panel's own screens offer it.
extern const state::AsyncProvider<std::shared_ptr<ZAvedoController>> zavedoControllerProvider;

// The update action's release check over the program's panel controller, with each offer
// shown as a log line and an info banner (the update dialog and progress screens come later);
// starts the controller. The subscription keeps a listener that logs a panel start failure.
Subscription installZAvedoAppUpdates(state::Container& container);

}  // namespace veldra
