/*
 * Carries the operations on traffic, connections, logging, listeners, routes and network probes.
 * Most are one core call and one decoder, and the differences lie in failure and time: resetting
 * traffic and switching the log swallow errors, while the other commands let them through. Route
 * checks and probes also pass a guard time from coreGuardFor.
 */
#include "core/core_handler.h"

#include "core/core_handler_args.h"

namespace veldra {

using namespace corehandler;

// ---- traffic, connections, routes and probes -----------------------------------------

QCoro::Task<Traffic> CoreHandlerInterface::getTraffic(bool onlyProxy) {
  co_return record<Traffic>(co_await query(CoreMethod::trafficCurrent, args({{"only-proxy", onlyProxy}})));
}

QCoro::Task<Traffic> CoreHandlerInterface::getTotalTraffic(bool onlyProxy) {
  co_return record<Traffic>(co_await query(CoreMethod::trafficTotal, args({{"only-proxy", onlyProxy}})));
}

QCoro::Task<void> CoreHandlerInterface::resetTraffic() { co_await commandUnobserved(CoreMethod::trafficReset); }

// Goes through the virtual hook, so a subclass that receives the list in another form can replace
// just the reading and keep this entry point.
QCoro::Task<QList<TrackerInfo>> CoreHandlerInterface::getConnections() { co_return co_await invokeConnections(); }

QCoro::Task<qint64> CoreHandlerInterface::getConnectionCount() {
  const Json result = co_await query(CoreMethod::connectionCount);
  if (!result.is_number()) throw CoreResultTypeError("expected a number, found " + typeText(result));
  // A count stored as a float is accepted and truncated, so 12.0 gives 12; a text such as "12" has
  // already been rejected.
  co_return result.is_number_float() ? qint64(result.get<double>()) : result.get<qint64>();
}

QCoro::Task<void> CoreHandlerInterface::closeConnection(QString id) {
  co_await command(CoreMethod::connectionClose, args({{"id", id}}));
}
// Unlike resetTraffic, a failure here reaches the caller, who must handle it.
QCoro::Task<void> CoreHandlerInterface::closeConnections() { co_await command(CoreMethod::connectionCloseAll); }
QCoro::Task<void> CoreHandlerInterface::resetConnections() { co_await command(CoreMethod::connectionReset); }
QCoro::Task<void> CoreHandlerInterface::clearDnsCache() { co_await command(CoreMethod::dnsClearCache); }
QCoro::Task<void> CoreHandlerInterface::reportNetworkChange() { co_await command(CoreMethod::networkChanged); }
QCoro::Task<void> CoreHandlerInterface::startLog() { co_await commandUnobserved(CoreMethod::logStart); }
QCoro::Task<void> CoreHandlerInterface::stopLog() { co_await commandUnobserved(CoreMethod::logStop); }
QCoro::Task<void> CoreHandlerInterface::startListener() { co_await command(CoreMethod::listenerStart); }
QCoro::Task<void> CoreHandlerInterface::stopListener() { co_await command(CoreMethod::listenerStop); }

QCoro::Task<RouteSnapshot> CoreHandlerInterface::watchRoute(bool watch) {
  co_return record<RouteSnapshot>(co_await query(CoreMethod::routeWatch, args({{"watch", watch}})));
}

QCoro::Task<RouteCheck> CoreHandlerInterface::checkRoutes(CheckRoutesParams routes) {
  // The guard starts from a fixed 10000, whereas the two probes below start from the timeout in
  // their own params.
  co_return record<RouteCheck>(co_await query(CoreMethod::routeCheck, routes.toJson(), coreGuardFor(10000)));
}

QCoro::Task<OutboundIpResult> CoreHandlerInterface::outboundIp(OutboundIpParams params) {
  // Derived from the same timeout that is sent to the core, so the limit on this call follows what
  // the caller asked for.
  const Millis guard = coreGuardFor(params.timeout, 2);
  co_return record<OutboundIpResult>(co_await query(CoreMethod::probeOutboundIp, params.toJson(), guard));
}

QCoro::Task<QList<ServiceCheckItem>> CoreHandlerInterface::serviceCheck(ServiceCheckParams params) {
  const Millis guard = coreGuardFor(params.timeout, 6);
  // Same scheme as outboundIp with a factor argument of 6 instead of 2; the answer must be a list
  // made up of objects, or recordList throws.
  co_return recordList<ServiceCheckItem>(co_await query(CoreMethod::probeServices, params.toJson(), guard));
}

}  // namespace veldra
