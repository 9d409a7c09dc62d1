#include "models/tun_routes.h"

#include "base/cidr.h"

namespace veldra {

QStringList tunExcludedRoutes(const Tun& tun, bool bypassPrivateRoute) {
  QStringList out = tun.routeExcludeAddress;
  if (bypassPrivateRoute) out += privateRouteRanges();
  return out;
}

QCoro::Task<QStringList> tunVpnRouteAddress(Tun tun, bool bypassPrivateRoute) {
  QStringList include = tun.routeAddress;
  QStringList exclude = tunExcludedRoutes(tun, bypassPrivateRoute);
  if (include.isEmpty() && exclude.isEmpty()) co_return QStringList{};
  co_return co_await subtractCidrsTask(std::move(include), std::move(exclude));
}

}  // namespace veldra
