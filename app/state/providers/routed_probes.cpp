#include "state/providers/routed_probes.h"

namespace veldra::state {

template class RoutedProbe<QString, IpInfo>;

QCoro::Task<OutboundIpResult> HandlerProbeApi::outboundIp(OutboundIpParams params, qint64 guardMs) {
  const Json answer = co_await core_.invokeMethod(CoreMethod::probeOutboundIp, params.toJson(), Millis(guardMs));
  co_return CoreHandlerInterface::record<OutboundIpResult>(answer);
}

QCoro::Task<std::vector<ServiceCheckItem>> HandlerProbeApi::serviceCheck(ServiceCheckParams params, qint64 guardMs) {
  const Json answer = co_await core_.invokeMethod(CoreMethod::probeServices, params.toJson(), Millis(guardMs));
  const QList<ServiceCheckItem> items = CoreHandlerInterface::recordList<ServiceCheckItem>(answer);
  co_return std::vector<ServiceCheckItem>(items.begin(), items.end());
}

QCoro::Task<OutboundIpProbe::Answers> OutboundIpProbe::probe(QString key, RouteState route) {
  const QString proxyName = key.isEmpty() && !route.proxied ? QStringLiteral("DIRECT") : key;
  HandlerProbeApi api(controller().core());
  const OutboundIpResult result = co_await lookupOutboundIp(api, proxyName);
  const std::optional<IpInfo> info = parseOutboundIp(result);
  Answers answers;
  answers[key] = ProbeAnswer<IpInfo>{info, result.coreEpoch, result.routeVersion, result.hits};
  if (info && !result.chains.isEmpty() && result.chains.first() != key) {
    answers[result.chains.first()] = ProbeAnswer<IpInfo>{info, result.coreEpoch, result.routeVersion, result.nodeHits};
  }
  co_return answers;
}

const NotifierProvider<OutboundIpProbe> outboundIpProbeProvider("outboundIpProbeProvider", Lifespan::keepAlive);

}  // namespace veldra::state
