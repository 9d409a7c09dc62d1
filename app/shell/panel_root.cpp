#include "shell/panel_root.h"

#include "views/zavedo/zavedo_gate.h"

namespace veldra::shell {

QWidget* placeHomeInSupportBackground(std::shared_ptr<ZAvedoController>, QWidget* home, QWidget*) { return home; }

QWidget* makePanelGate(state::Container& container, QWidget* host, std::function<QWidget*(QWidget* parent)> home) {
  ZAvedoGateHooks hooks;
  hooks.child = std::move(home);
  hooks.placeSignedIn = placeHomeInSupportBackground;
  hooks.auth.container = &container;
  return new ZAvedoGate(container, std::move(hooks), host);
}

}  // namespace veldra::shell
