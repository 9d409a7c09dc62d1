#include "models/ip_quality.h"

namespace veldra {

IpQuality IpQuality::fromJson(const Json& j) {
  JsonIn in(j);
  IpQuality q;
  q.ip = in.req<QString>("ip");
  q.source = in.req<IpQualitySource>("source");
  q.type = in.req<IpType>("type");
  q.organization = in.maybe<QString>("organization");
  q.asn = in.maybe<qint64>("asn");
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
  j["asn"] = toJsonValue(asn);
  j["isProxy"] = isProxy;
  j["isVpn"] = isVpn;
  j["isTor"] = isTor;
  j["isAbuser"] = isAbuser;
  return j;
}

}  // namespace veldra
