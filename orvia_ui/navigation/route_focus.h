#pragma once
// Keyboard focus for a page that swaps its content in place inside a route.

#include <QWidget>

namespace orvia {

// Puts the keyboard on the entry of the nearest pushed route that carries `widget` and holds the
// keyboard (its first control once shown), as the route's push did.
void focusRouteEntry(const QWidget* widget);

}  // namespace orvia
