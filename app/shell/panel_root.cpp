#include "shell/panel_root.h"

#include <QPointer>

#include "base/completion.h"
#include "components/support_background.h"
#include "pages/zavedo_live_support_page.h"
#include "views/zavedo/zavedo_gate.h"

namespace veldra::shell {

QWidget* placeHomeInSupportBackground(state::Container& container, std::shared_ptr<ZAvedoController> controller,
                                      QWidget* home, QWidget* parent) {
  if (!controller) return home;
  return new ZAvedoSupportBackground(container, *controller, home, parent);
}

QWidget* makePanelGate(state::Container& container, QWidget* host, std::function<QWidget*(QWidget* parent)> home) {
  ZAvedoGateHooks hooks;
  hooks.child = std::move(home);
  state::Container* c = &container;
  hooks.placeSignedIn = [c](std::shared_ptr<ZAvedoController> controller, QWidget* page, QWidget* parent) {
    return placeHomeInSupportBackground(*c, std::move(controller), page, parent);
  };
  hooks.auth.container = &container;
  // The sign-in page's support button opens the same live support as the sidebar's entry.
  hooks.auth.openSupport = [c](std::shared_ptr<ZAvedoController> controller, QWidget* context) {
    if (!controller || !context) return;
    (void)Completion<>::from([](QPointer<QWidget> page, state::Container* container,
                                std::shared_ptr<ZAvedoController> controller) -> QCoro::Task<void> {
      if (page) co_await showZAvedoLiveSupport(page, *container, *controller);
    }(context, c, std::move(controller)));
  };
  return new ZAvedoGate(container, std::move(hooks), host);
}

}  // namespace veldra::shell
