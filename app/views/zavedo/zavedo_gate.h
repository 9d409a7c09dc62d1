#pragma once
// "zavedo" (the ZAvedo… classes, the zavedo_ files) is the subscription panel; this folder holds
// its screens, panel/ its clients.
// The root of the panel build's interface under the frame: the start-up page while the panel
// controller is made or starts, the sign-in page without a session, and the application's
// home page once signed in. A session the panel rejects closes the pages above the gate.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "lifetime/lifetime.h"
#include "views/zavedo/zavedo_auth_page.h"

namespace veldra {

namespace state {
class Container;
}
class ZAvedoController;

struct ZAvedoGateHooks {
  // The application's home page, made each time the signed-in branch is shown anew.
  std::function<QWidget*(QWidget* parent)> child;
  // Places the home page in the signed-in branch; the program puts it inside the live-support
  // background host here. Empty: the home page itself.
  std::function<QWidget*(std::shared_ptr<ZAvedoController> controller, QWidget* home, QWidget* parent)> placeSignedIn;
  ZAvedoAuthHooks auth;
};

class ZAvedoGate : public QWidget {
 public:
  enum class Shown { none, starting, failed, signIn, home };

  ZAvedoGate(state::Container& container, ZAvedoGateHooks hooks, QWidget* parent = nullptr);
  ~ZAvedoGate() override;

  Shown shown() const { return shown_; }
  QWidget* page() const { return page_; }
  ZAvedoAuthPage* authPage() const;
  // The home page while the signed-in branch shows.
  QWidget* home() const { return home_; }
  std::shared_ptr<ZAvedoController> controller() const { return controller_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void show(Shown shown, QWidget* page);
  void dismissExpiredRoutes();
  void follow(std::shared_ptr<ZAvedoController> controller);

  state::Container& container_;
  ZAvedoGateHooks hooks_;
  Shown shown_ = Shown::none;
  QPointer<QWidget> page_;
  QPointer<QWidget> home_;
  std::shared_ptr<ZAvedoController> controller_;
  std::shared_ptr<ZAvedoController> pageController_;  // the controller the shown page is for
  const ZAvedoController* dismissedFor_ = nullptr;
  // Keeps the panel's background services (refresh, socket) for as long as the gate.
  Subscription services_;
  Subscription provider_;
  Subscription controllerChanges_;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra
