#include "state/providers/routed_probes.h"

#include "state/providers/settings.h"

namespace veldra::state {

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

QCoro::Task<ServiceStatus::Answers> ServiceStatus::probe(ServiceTarget target, RouteState route) {
  const QString proxyName = route.proxied ? QString() : QStringLiteral("DIRECT");
  HandlerProbeApi api(controller().core());
  const std::map<ServiceTarget, ServiceCheck> checks = co_await checkServices(api, proxyName, {target});
  Answers answers;
  if (auto it = checks.find(target); it != checks.end()) {
    answers[target] = ProbeAnswer<ServiceCheck>{it->second, it->second.coreEpoch, it->second.routeVersion, it->second.hits};
  }
  co_return answers;
}

bool ServiceStatus::countsFailed(const std::optional<ServiceCheck>& value) const {
  return !value || value->status == ServiceProbeStatus::timeout || value->status == ServiceProbeStatus::failed;
}

const NotifierProvider<OutboundIpProbe> outboundIpProbeProvider("outboundIpProbeProvider", Lifespan::keepAlive);
const NotifierProvider<ServiceStatus> serviceStatusProvider("serviceStatusProvider", Lifespan::keepAlive);

const Provider<std::vector<ServiceTarget>> serviceTargetsProvider(
    "serviceTargetsProvider", Lifespan::autoDispose,
    [](Ref& ref) {
      return orderServiceTargets(ref.watch(select(appSettingProvider, [](const AppSettingProps& p) { return p.serviceOrder; })));
    },
    Equality::value);

const Provider<std::vector<ServiceTarget>> enabledServiceTargetsProvider(
    "enabledServiceTargetsProvider", Lifespan::autoDispose,
    [](Ref& ref) {
      const std::vector<ServiceTarget> all = ref.watch(serviceTargetsProvider);
      const QStringList disabled =
          ref.watch(select(appSettingProvider, [](const AppSettingProps& p) { return p.disabledServices; }));
      std::vector<ServiceTarget> enabled;
      for (ServiceTarget t : all) {
        if (!disabled.contains(wireNameQ(t))) enabled.push_back(t);
      }
      return enabled.empty() ? all : enabled;
    },
    Equality::value);

const NotifierProvider<ShownServiceCount> shownServiceCountProvider("shownServiceCountProvider", Lifespan::keepAlive);

}  // namespace veldra::state
