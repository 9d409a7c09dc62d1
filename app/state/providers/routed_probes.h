#pragma once
// The two routed probes (outbound address per proxy, reachability per service) and the
// service target lists the dashboard and the service sheet show.

#include <QString>

#include <vector>

#include "enum/service_target.h"
#include "net/network_probes.h"
#include "state/providers/routed_probe.h"

namespace veldra::state {

// The core's probe methods through the core handler.
class HandlerProbeApi : public CoreProbeApi {
 public:
  explicit HandlerProbeApi(CoreHandlerInterface& core) : core_(core) {}
  QCoro::Task<OutboundIpResult> outboundIp(OutboundIpParams params, qint64 guardMs) override;
  QCoro::Task<std::vector<ServiceCheckItem>> serviceCheck(ServiceCheckParams params, qint64 guardMs) override;

 private:
  CoreHandlerInterface& core_;
};

// Both probes are instantiated once, in their own units (routed_probes.cpp,
// service_status_probe.cpp).
extern template class RoutedProbe<QString, IpInfo>;
extern template class RoutedProbe<ServiceTarget, ServiceCheck>;

// Key: a proxy name; the empty name is the current route.
class OutboundIpProbe : public RoutedProbe<QString, IpInfo> {
 protected:
  QCoro::Task<Answers> probe(QString key, RouteState route) override;
};

class ServiceStatus : public RoutedProbe<ServiceTarget, ServiceCheck> {
 protected:
  QCoro::Task<Answers> probe(ServiceTarget target, RouteState route) override;
  bool countsFailed(const std::optional<ServiceCheck>& value) const override;
};

extern const NotifierProvider<OutboundIpProbe> outboundIpProbeProvider;
extern const NotifierProvider<ServiceStatus> serviceStatusProvider;

extern const Provider<std::vector<ServiceTarget>> serviceTargetsProvider;
// The targets not switched off; all of them when that would leave none.
extern const Provider<std::vector<ServiceTarget>> enabledServiceTargetsProvider;

struct ShownServiceCount : Notifier<int> {
  int build() override { return 2; }
};
extern const NotifierProvider<ShownServiceCount> shownServiceCountProvider;

}  // namespace veldra::state
