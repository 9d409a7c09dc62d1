// The reachability probe per service and the service lists shown, apart from the outbound
// address probe: each probe's instantiation is a unit's worth of compile time.
#include "state/providers/routed_probes.h"

#include "state/providers/settings.h"

namespace veldra::state {

template class RoutedProbe<ServiceTarget, ServiceCheck>;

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
