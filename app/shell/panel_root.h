#pragma once
// The program's panel frame: the gate over the home page, the start-up page's application.
#include <QWidget>

#include <functional>
#include <memory>

namespace veldra {
class ZAvedoController;
namespace state {
class Container;
}
}  // namespace veldra

namespace veldra::shell {

// Where the signed-in home page goes: inside the live-support background host of the panel
// controller, which preloads the chat while the user is on the home page.
QWidget* placeHomeInSupportBackground(state::Container& container, std::shared_ptr<ZAvedoController> controller,
                                      QWidget* home, QWidget* parent);

// The panel gate with the home page (made by `home`) as its child.
QWidget* makePanelGate(state::Container& container, QWidget* host, std::function<QWidget*(QWidget* parent)> home);

}  // namespace veldra::shell
