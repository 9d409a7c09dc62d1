#include "models/tun.h"

#include <cmath>

#include "base/text_form.h"
#include "models/salvage.h"
#include "models/section_overrides.h"

namespace veldra {

qint64 clampTunMtu(qint64 value) {
  if (value <= 0) return 9000;
  if (value < 1280) return 1280;
  if (value > 65535) return 65535;
  return value;
}

namespace {

// Any JSON number: one beyond every integer range is clamped like any other, not refused.
qint64 mtuFromJson(const Json& value) {
  if (value.is_number_float()) {
    const double d = std::trunc(value.get<double>());
    if (d > 65535) return 65535;
    if (!(d > 0)) return clampTunMtu(0);
    return clampTunMtu(static_cast<qint64>(d));
  }
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > 65535) return 65535;
  return clampTunMtu(numberAsInt(value));
}

}  // namespace

Tun Tun::fromJson(const Json& json) {
  JsonIn in(json);
  Tun t;
  t.enable = in.opt<bool>("enable", false);
  t.device = in.opt<QString>("device", QStringLiteral("VELDRA"));
  t.stack = in.opt<TunStack>("stack", TunStack::mips);
  t.routeAddress = in.opt<QStringList>("route-address");
  if (const Json* v = in.find("mtu"); v != nullptr && !v->is_null()) {
    t.mtu = readMember("mtu", *v, mtuFromJson);
  }
  const QString cc = in.opt<QString>("congestion-controller");
  t.congestionController = cc.isEmpty() ? QStringLiteral("cubic") : cc;
  t.routeExcludeAddress = in.opt<QStringList>("route-exclude-address");
  return t;
}

Tun Tun::safeFormJson(const Json& json) {
  if (json.is_null()) return {};
  return salvageRead<Tun>(QStringLiteral("tun config"), json, &Tun::fromJson);
}

Json Tun::toJson() const {
  Json j = Json::object();
  j["enable"] = enable;
  j["device"] = device;
  j["stack"] = toJsonValue(stack);
  j["route-address"] = toJsonValue(routeAddress);
  j["mtu"] = mtu;
  j["congestion-controller"] = congestionController;
  j["route-exclude-address"] = toJsonValue(routeExcludeAddress);
  return j;
}

Json Tun::coreJson() const {
  const Json own = toJson();
  Json j = Json::object();
  for (const char* key : {"enable", "device", "stack"}) j[key] = own.contains(key) ? own[key] : Json();
  j["auto-route"] = true;
  return j;
}

QString Tun::toString() const {
  return TextForm("Tun")
      .field("enable", enable)
      .field("device", device)
      .field("stack", stack)
      .field("routeAddress", routeAddress)
      .field("mtu", mtu)
      .field("congestionController", congestionController)
      .field("routeExcludeAddress", routeExcludeAddress)
      .str();
}

ProfileTun ProfileTun::fromJson(const Json& json) {
  JsonIn in(json);
  ProfileTun t;
  t.mtu = optNumberInt(in, "mtu", 9000);
  t.congestionController = in.opt<QString>("congestion-controller", QStringLiteral("cubic"));
  t.strictRoute = in.opt<bool>("strict-route", false);
  t.routeAddress = in.opt<QStringList>("route-address");
  t.routeExcludeAddress = in.opt<QStringList>("route-exclude-address");
  t.dnsHijack = in.opt<QStringList>("dns-hijack", {QStringLiteral("any:53")});
  t.udpTimeout = optNumberInt(in, "udp-timeout", 300);
  t.disableIcmpForwarding = in.opt<bool>("disable-icmp-forwarding", false);
  t.gso = in.opt<bool>("gso", false);
  t.includeInterface = in.opt<QStringList>("include-interface");
  t.excludeInterface = in.opt<QStringList>("exclude-interface");
  t.includeUid = optNumberIntList(in, "include-uid");
  t.excludeUid = optNumberIntList(in, "exclude-uid");
  t.excludeSrcPort = optNumberIntList(in, "exclude-src-port");
  t.excludeDstPort = optNumberIntList(in, "exclude-dst-port");
  return t;
}

ProfileTun ProfileTun::safeFromJson(const Json& json) {
  return salvageRead<ProfileTun>(QStringLiteral("tun override"), json, &ProfileTun::fromJson);
}

Json ProfileTun::toJson() const {
  Json j = Json::object();
  j["mtu"] = mtu;
  j["congestion-controller"] = congestionController;
  j["strict-route"] = strictRoute;
  j["route-address"] = toJsonValue(routeAddress);
  j["route-exclude-address"] = toJsonValue(routeExcludeAddress);
  j["dns-hijack"] = toJsonValue(dnsHijack);
  j["udp-timeout"] = udpTimeout;
  j["disable-icmp-forwarding"] = disableIcmpForwarding;
  j["gso"] = gso;
  j["include-interface"] = toJsonValue(includeInterface);
  j["exclude-interface"] = toJsonValue(excludeInterface);
  j["include-uid"] = intListJson(includeUid);
  j["exclude-uid"] = intListJson(excludeUid);
  j["exclude-src-port"] = intListJson(excludeSrcPort);
  j["exclude-dst-port"] = intListJson(excludeDstPort);
  return j;
}

Json ProfileTun::overrideJson(const KeySet<TunOverrideKey>& keys) const {
  return veldra::overrideJson(toJson(), keys);
}

QString ProfileTun::toString() const {
  return TextForm("ProfileTun")
      .field("mtu", mtu)
      .field("congestionController", congestionController)
      .field("strictRoute", strictRoute)
      .field("routeAddress", routeAddress)
      .field("routeExcludeAddress", routeExcludeAddress)
      .field("dnsHijack", dnsHijack)
      .field("udpTimeout", udpTimeout)
      .field("disableIcmpForwarding", disableIcmpForwarding)
      .field("gso", gso)
      .field("includeInterface", includeInterface)
      .field("excludeInterface", excludeInterface)
      .field("includeUid", includeUid)
      .field("excludeUid", excludeUid)
      .field("excludeSrcPort", excludeSrcPort)
      .field("excludeDstPort", excludeDstPort)
      .str();
}

}  // namespace veldra
