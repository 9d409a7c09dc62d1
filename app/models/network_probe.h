#pragma once
// Route and probe messages between the application and the core ("route.watch",
// "route.check", "probe.outboundIp", "probe.services"), and what the probes produce.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "base/json.h"
#include "base/text_form.h"
#include "enum/ip_quality_source.h"
#include "enum/ip_type.h"

namespace veldra {

struct RouteHit {
  QString host;
  QString proxy;
  QString exit;
  bool operator==(const RouteHit&) const = default;
  static RouteHit fromJson(const Json& j);
  Json toJson() const;
  QString toString() const {
    return TextForm("RouteHit").field("host", host).field("proxy", proxy).field("exit", exit).str();
  }
};

struct RouteSnapshot {
  qint64 coreEpoch = 0;
  qint64 routeVersion = 0;
  bool operator==(const RouteSnapshot&) const = default;
  static RouteSnapshot fromJson(const Json& j);
  Json toJson() const;
  QString toString() const {
    return TextForm("RouteSnapshot").field("coreEpoch", coreEpoch).field("routeVersion", routeVersion).str();
  }
};

struct CheckRoutesParams {
  std::vector<std::vector<RouteHit>> routes;
  bool operator==(const CheckRoutesParams&) const = default;
  Json toJson() const;
  QString toString() const { return TextForm("CheckRoutesParams").field("routes", routes).str(); }
};

struct RouteCheck {
  qint64 coreEpoch = 0;
  qint64 routeVersion = 0;
  std::vector<bool> held;
  bool operator==(const RouteCheck&) const = default;
  static RouteCheck fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

struct OutboundIpParams {
  QString proxyName;
  QStringList urls;
  qint64 timeout = 6000;
  bool operator==(const OutboundIpParams&) const = default;
  Json toJson() const;
  QString toString() const {
    return TextForm("OutboundIpParams").field("proxyName", proxyName).field("urls", urls).field("timeout", timeout).str();
  }
};

struct OutboundIpResult {
  QString url;
  QString body;
  qint64 delay = 0;
  QStringList chains;
  std::optional<QString> error;
  qint64 coreEpoch = 0;
  qint64 routeVersion = 0;
  std::vector<RouteHit> hits;
  std::vector<RouteHit> nodeHits;
  bool operator==(const OutboundIpResult&) const = default;
  static OutboundIpResult fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

struct ServiceCheckParams {
  QString proxyName;
  QStringList names;
  qint64 timeout = 10000;
  bool operator==(const ServiceCheckParams&) const = default;
  Json toJson() const;
  QString toString() const {
    return TextForm("ServiceCheckParams").field("proxyName", proxyName).field("names", names).field("timeout", timeout).str();
  }
};

struct ServiceCheckItem {
  QString name;
  QString status;
  QString region;
  qint64 delay = 0;
  QStringList chains;
  qint64 checkedAt = 0;
  qint64 coreEpoch = 0;
  qint64 routeVersion = 0;
  std::vector<RouteHit> hits;
  bool operator==(const ServiceCheckItem&) const = default;
  static ServiceCheckItem fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

struct IpInfo {
  QString ip;
  QString countryCode;
  bool operator==(const IpInfo&) const = default;
  QString toString() const { return TextForm("IpInfo").field("ip", ip).field("countryCode", countryCode).str(); }
};

// What the IP-quality lookup found about an address; the JSON text is also its stored form.
struct IpQuality {
  QString ip;
  IpQualitySource source = IpQualitySource::identMe;
  IpType type = IpType::residential;
  std::optional<QString> organization;
  std::optional<qint64> asn;
  bool isProxy = false;
  bool isVpn = false;
  bool isTor = false;
  bool isAbuser = false;
  bool operator==(const IpQuality&) const = default;
  static IpQuality fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

}  // namespace veldra
