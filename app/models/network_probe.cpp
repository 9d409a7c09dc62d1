#include "models/network_probe.h"

#include "models/record_json.h"

namespace veldra {

namespace {
std::vector<bool> readBools(const JsonIn& in, const char* key) {
  const Json* v = in.find(key);
  if (v == nullptr || v->is_null()) return {};
  try {
    if (!v->is_array()) throw JsonError({}, "expected a list, found " + jsonTypeName(*v));
    std::vector<bool> out;
    for (std::size_t i = 0; i < v->size(); ++i) {
      try {
        out.push_back(JsonValue<bool>::read((*v)[i]));
      } catch (const JsonError& e) {
        throw e.within(QStringLiteral("[%1]").arg(i));
      }
    }
    return out;
  } catch (const JsonError& e) {
    throw e.within(QString::fromUtf8(key));
  }
}
}  // namespace

RouteHit RouteHit::fromJson(const Json& j) {
  JsonIn in(j);
  return {in.opt<QString>("host"), in.opt<QString>("proxy"), in.opt<QString>("exit")};
}

Json RouteHit::toJson() const {
  Json j = Json::object();
  j["host"] = host;
  j["proxy"] = proxy;
  j["exit"] = exit;
  return j;
}

RouteSnapshot RouteSnapshot::fromJson(const Json& j) {
  JsonIn in(j);
  return {optInt(in, "core-epoch"), optInt(in, "route-version")};
}

Json RouteSnapshot::toJson() const {
  Json j = Json::object();
  j["core-epoch"] = coreEpoch;
  j["route-version"] = routeVersion;
  return j;
}

Json CheckRoutesParams::toJson() const {
  Json j = Json::object();
  j["routes"] = toJsonValue(routes);
  return j;
}

RouteCheck RouteCheck::fromJson(const Json& j) {
  JsonIn in(j);
  return {optInt(in, "core-epoch"), optInt(in, "route-version"), readBools(in, "held")};
}

Json RouteCheck::toJson() const {
  Json j = Json::object();
  j["core-epoch"] = coreEpoch;
  j["route-version"] = routeVersion;
  Json held_ = Json::array();
  for (bool b : held) held_.push_back(b);
  j["held"] = held_;
  return j;
}

QString RouteCheck::toString() const {
  QStringList h;
  for (bool b : held) h.push_back(toText(b));
  return TextForm("RouteCheck").field("coreEpoch", coreEpoch).field("routeVersion", routeVersion).field("held", h).str();
}

Json OutboundIpParams::toJson() const {
  Json j = Json::object();
  j["proxy-name"] = proxyName;
  j["urls"] = toJsonValue(urls);
  j["timeout"] = timeout;
  return j;
}

OutboundIpResult OutboundIpResult::fromJson(const Json& j) {
  JsonIn in(j);
  OutboundIpResult r;
  r.url = in.opt<QString>("url");
  r.body = in.opt<QString>("body");
  r.delay = optInt(in, "delay");
  r.chains = in.opt<QStringList>("chains");
  r.error = in.maybe<QString>("error");
  r.coreEpoch = optInt(in, "core-epoch");
  r.routeVersion = optInt(in, "route-version");
  r.hits = in.opt<std::vector<RouteHit>>("hits");
  r.nodeHits = in.opt<std::vector<RouteHit>>("node-hits");
  return r;
}

Json OutboundIpResult::toJson() const {
  Json j = Json::object();
  j["url"] = url;
  j["body"] = body;
  j["delay"] = delay;
  j["chains"] = toJsonValue(chains);
  j["error"] = toJsonValue(error);
  j["core-epoch"] = coreEpoch;
  j["route-version"] = routeVersion;
  j["hits"] = toJsonValue(hits);
  j["node-hits"] = toJsonValue(nodeHits);
  return j;
}

QString OutboundIpResult::toString() const {
  return TextForm("OutboundIpResult")
      .field("url", url)
      .field("body", body)
      .field("delay", delay)
      .field("chains", chains)
      .field("error", error)
      .field("coreEpoch", coreEpoch)
      .field("routeVersion", routeVersion)
      .field("hits", hits)
      .field("nodeHits", nodeHits)
      .str();
}

Json ServiceCheckParams::toJson() const {
  Json j = Json::object();
  j["proxy-name"] = proxyName;
  j["names"] = toJsonValue(names);
  j["timeout"] = timeout;
  return j;
}

ServiceCheckItem ServiceCheckItem::fromJson(const Json& j) {
  JsonIn in(j);
  ServiceCheckItem s;
  s.name = in.opt<QString>("name");
  s.status = in.opt<QString>("status");
  s.region = in.opt<QString>("region");
  s.delay = optInt(in, "delay");
  s.chains = in.opt<QStringList>("chains");
  s.checkedAt = optInt(in, "checked-at");
  s.coreEpoch = optInt(in, "core-epoch");
  s.routeVersion = optInt(in, "route-version");
  s.hits = in.opt<std::vector<RouteHit>>("hits");
  return s;
}

Json ServiceCheckItem::toJson() const {
  Json j = Json::object();
  j["name"] = name;
  j["status"] = status;
  j["region"] = region;
  j["delay"] = delay;
  j["chains"] = toJsonValue(chains);
  j["checked-at"] = checkedAt;
  j["core-epoch"] = coreEpoch;
  j["route-version"] = routeVersion;
  j["hits"] = toJsonValue(hits);
  return j;
}

QString ServiceCheckItem::toString() const {
  return TextForm("ServiceCheckItem")
      .field("name", name)
      .field("status", status)
      .field("region", region)
      .field("delay", delay)
      .field("chains", chains)
      .field("checkedAt", checkedAt)
      .field("coreEpoch", coreEpoch)
      .field("routeVersion", routeVersion)
      .field("hits", hits)
      .str();
}

IpQuality IpQuality::fromJson(const Json& j) {
  JsonIn in(j);
  IpQuality q;
  q.ip = in.req<QString>("ip");
  q.source = in.req<IpQualitySource>("source");
  q.type = in.req<IpType>("type");
  q.organization = in.maybe<QString>("organization");
  q.asn = maybeInt(in, "asn");
  q.isProxy = in.opt<bool>("isProxy", false);
  q.isVpn = in.opt<bool>("isVpn", false);
  q.isTor = in.opt<bool>("isTor", false);
  q.isAbuser = in.opt<bool>("isAbuser", false);
  return q;
}

Json IpQuality::toJson() const {
  Json j = Json::object();
  j["ip"] = ip;
  j["source"] = toJsonValue(source);
  j["type"] = toJsonValue(type);
  j["organization"] = toJsonValue(organization);
  j["asn"] = asn ? Json(*asn) : Json();
  j["isProxy"] = isProxy;
  j["isVpn"] = isVpn;
  j["isTor"] = isTor;
  j["isAbuser"] = isAbuser;
  return j;
}

QString IpQuality::toString() const {
  return TextForm("IpQuality")
      .field("ip", ip)
      .field("source", "IpQualitySource." + enumNameQ(source))
      .field("type", "IpType." + enumNameQ(type))
      .field("organization", organization)
      .field("asn", asn)
      .field("isProxy", isProxy)
      .field("isVpn", isVpn)
      .field("isTor", isTor)
      .field("isAbuser", isAbuser)
      .str();
}

}  // namespace veldra
