#pragma once
// The routes a VPN-style TUN carries, from the TUN settings and the private-route bypass.

#include <QStringList>

#include <qcoro/qcorotask.h>

#include "models/tun.h"

namespace veldra {

// The TUN's exclusions, then the private ranges when bypassing them.
QStringList tunExcludedRoutes(const Tun& tun, bool bypassPrivateRoute);
// The included routes minus the exclusions, in a worker; empty at once when both are empty.
QCoro::Task<QStringList> tunVpnRouteAddress(Tun tun, bool bypassPrivateRoute);

}  // namespace veldra
