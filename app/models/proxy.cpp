/*
 * Reads and writes a group member as JSON: name and type are required, while now and provider-name
 * may be absent yet are written as keys regardless.
 */
#include "models/proxy.h"

namespace veldra {

Proxy Proxy::fromJson(const Json& j) {
  JsonIn in(j);
  Proxy p;
  p.name = in.req<QString>("name");
  p.type = in.req<QString>("type");
  p.now = in.maybe<QString>("now");
  p.providerName = in.maybe<QString>("provider-name");
  return p;
}

Json Proxy::toJson() const {
  Json j = Json::object();
  j["name"] = name;
  j["type"] = type;
  j["now"] = toJsonValue(now);
  j["provider-name"] = toJsonValue(providerName);
  return j;
}

}  // namespace veldra
