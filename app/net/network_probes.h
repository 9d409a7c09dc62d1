#pragma once
// The outbound-IP and service probes. Both are made by the core, through the current route
// or directly, so they see what the user's traffic sees; the application names what to
// fetch and reads the answers.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "enum/service_probe_status.h"
#include "enum/service_target.h"
#include "models/network_probe.h"

namespace veldra {

// The core's probe methods ("probe.outboundIp", "probe.services") with their time guards.
class CoreProbeApi {
 public:
  virtual ~CoreProbeApi() = default;
  virtual QCoro::Task<OutboundIpResult> outboundIp(OutboundIpParams params, qint64 guardMs) = 0;
  virtual QCoro::Task<std::vector<ServiceCheckItem>> serviceCheck(ServiceCheckParams params, qint64 guardMs) = 0;
};

// A reader of one IP-echo answer; throws FormatError on an unreadable body.
using IpInfoReader = std::function<IpInfo(const QString& body)>;
struct IpInfoSource {
  QString url;
  IpInfoReader reader;
};
// The eight sources, in the order they are sent to the core.
const std::vector<IpInfoSource>& ipInfoSources();

struct ServiceCheck {
  ServiceProbeStatus status = ServiceProbeStatus::failed;
  std::optional<qint64> delay;
  QStringList chains;
  std::optional<QString> region;
  std::optional<QDateTime> checkedAt;
  qint64 coreEpoch = 0;
  qint64 routeVersion = 0;
  std::vector<RouteHit> hits;
  bool operator==(const ServiceCheck&) const = default;

  std::optional<QString> node() const {
    return chains.isEmpty() ? std::nullopt : std::optional<QString>(chains.first());
  }
  static ServiceCheck of(const ServiceCheckItem& item);
  QString toString() const;
};

inline constexpr qint64 kOutboundIpTimeoutMs = 6000;
inline constexpr qint64 kServiceCheckTimeoutMs = 10000;
// The guard of a core call that itself waits `timeoutMs`: timeout x factor + 5 s.
constexpr qint64 coreGuardFor(qint64 timeoutMs, qint64 factor = 2) { return timeoutMs * factor + 5000; }

QCoro::Task<OutboundIpResult> lookupOutboundIp(CoreProbeApi& core, QString proxyName);
std::optional<IpInfo> parseOutboundIp(const OutboundIpResult& result);
QCoro::Task<std::map<ServiceTarget, ServiceCheck>> checkServices(CoreProbeApi& core, QString proxyName,
                                                                  std::vector<ServiceTarget> targets);
ServiceProbeStatus serviceProbeStatusById(const QString& id);
std::vector<ServiceTarget> orderServiceTargets(const QStringList& order);

}  // namespace veldra
