#include "models/patch_clash_config.h"

#include <QRandomGenerator>

#include <stdexcept>

#include "base/text_form.h"
#include "models/section_overrides.h"

namespace veldra {

QString defaultTestUrl() { return QStringLiteral("https://www.gstatic.com/generate_204"); }

StringMap defaultGeoXUrl() {
  const QString base = QStringLiteral("https://github.com/MetaCubeX/meta-rules-dat/releases/download/latest/");
  return {{QStringLiteral("mmdb"), base + "geoip.metadb"},
          {QStringLiteral("asn"), base + "GeoLite2-ASN.mmdb"},
          {QStringLiteral("geoip"), base + "geoip.dat"},
          {QStringLiteral("geosite"), base + "geosite.dat"}};
}

// ---- legacy upgrades -------------------------------------------------------------------

Json withLegacyDnsOverrideKeys(const Json& json) {
  if (!json.is_object() || json.contains("dns-override-keys") || !json.contains("dns")) return json;
  Json copy = json;
  copy["dns-override-keys"] = Json::array({"enable", "listen", "use-hosts", "use-system-hosts", "ipv6",
                                           "respect-rules", "prefer-h3", "enhanced-mode", "fake-ip-range",
                                           "fake-ip-filter", "default-nameserver", "nameserver-policy",
                                           "nameserver", "fallback", "proxy-server-nameserver",
                                           "fallback-filter.geoip", "fallback-filter.geoip-code",
                                           "fallback-filter.geosite", "fallback-filter.ipcidr",
                                           "fallback-filter.domain"});
  return copy;
}

Json withLegacyTunOverride(const Json& json) {
  if (!json.is_object() || json.contains("tun-override-keys")) return json;
  auto tunIt = json.find("tun");
  if (tunIt == json.end() || !tunIt->is_object()) return json;
  const Tun legacy = Tun::safeFormJson(*tunIt);
  const auto strict = tunIt->find("strict-route");
  const bool strictRoute = strict != tunIt->end() && strict->is_boolean() && strict->get<bool>();

  ProfileTun over;
  over.mtu = legacy.mtu;
  over.congestionController = legacy.congestionController;
  over.routeAddress = legacy.routeAddress;
  over.routeExcludeAddress = legacy.routeExcludeAddress;
  over.strictRoute = strictRoute;

  Json keys = Json::array();
  if (legacy.mtu != 9000) keys.push_back("mtu");
  if (legacy.congestionController != QLatin1String("cubic")) keys.push_back("congestion-controller");
  if (strictRoute) keys.push_back("strict-route");
  if (!legacy.routeAddress.isEmpty()) keys.push_back("route-address");
  if (!legacy.routeExcludeAddress.isEmpty()) keys.push_back("route-exclude-address");

  Json copy = json;
  copy["tun-override"] = over.toJson();
  copy["tun-override-keys"] = std::move(keys);
  return copy;
}

Json withLegacyGeneralOverrideKeys(const Json& json) {
  if (!json.is_object() || json.contains("general-override-keys")) return json;
  Json keys = Json::array({"unified-delay", "tcp-concurrent", "ipv6", "geodata-loader"});
  if (auto it = json.find("test-url"); it != json.end() && !it->is_null()) {
    const bool isDefault = it->is_string() && QString::fromStdString(it->get<std::string>()) == defaultTestUrl();
    if (!isDefault) keys.push_back("test-url");
  }
  Json copy = json;
  copy["general-override-keys"] = std::move(keys);
  return copy;
}

// ---- reading and writing -----------------------------------------------------------------

namespace {

template <WireEnum E>
E lenientEnum(const JsonIn& in, const char* key, E fallback) {
  const Json* v = in.find(key);
  if (v == nullptr || !v->is_string()) return fallback;
  return enumFromWire<E>(std::string_view(v->get_ref<const std::string&>())).value_or(fallback);
}

template <typename T, typename F>
T objectMember(const JsonIn& in, const char* key, F reader) {
  const Json* v = in.find(key);
  if (v == nullptr || v->is_null()) return T{};
  return readMember(key, *v, [&](const Json& map) {
    if (!map.is_object()) throw JsonError({}, "expected an object, found " + jsonTypeName(map));
    return reader(map);
  });
}

StringMap geoXUrlFromJson(const Json& value) {
  if (!value.is_object()) throw JsonError({}, "expected an object, found " + jsonTypeName(value));
  StringMap out;
  for (const auto& [key, url] : value.items()) {
    GeoResource resource;
    try {
      resource = geoResourceFromJson(QString::fromStdString(key));
    } catch (const std::invalid_argument& e) {
      throw JsonError(QString::fromStdString(key), QString::fromUtf8(e.what()));
    }
    if (!url.is_string()) {
      throw JsonError(QString::fromStdString(key), "expected a string, found " + jsonTypeName(url));
    }
    out.insert(wireNameQ(resource), QString::fromStdString(url.get<std::string>()));
  }
  return out;
}

}  // namespace

PatchClashConfig PatchClashConfig::fromJson(const Json& raw) {
  const Json json = withLegacyGeneralOverrideKeys(withLegacyTunOverride(withLegacyDnsOverrideKeys(raw)));
  JsonIn in(json);
  const PatchClashConfig def;
  PatchClashConfig p;
  p.mixedPort = optNumberInt(in, "mixed-port", def.mixedPort);
  p.socksPort = optNumberInt(in, "socks-port", def.socksPort);
  p.port = optNumberInt(in, "port", def.port);
  p.redirPort = optNumberInt(in, "redir-port", def.redirPort);
  p.tproxyPort = optNumberInt(in, "tproxy-port", def.tproxyPort);
  p.mode = in.opt<Mode>("mode", def.mode);
  p.allowLan = in.opt<bool>("allow-lan", def.allowLan);
  p.logLevel = in.opt<LogLevel>("log-level", def.logLevel);
  p.ipv6 = in.opt<bool>("ipv6", def.ipv6);
  p.findProcessMode = lenientEnum(in, "find-process-mode", FindProcessMode::off);
  p.interfaceNameMode = lenientEnum(in, "interface-name-mode", InterfaceNameMode::clear);
  p.interfaceName = in.opt<QString>("interface-name");
  p.keepAliveInterval = optNumberInt(in, "keep-alive-interval", def.keepAliveInterval);
  p.keepAliveIdle = optNumberInt(in, "keep-alive-idle", def.keepAliveIdle);
  p.disableKeepAlive = in.opt<bool>("disable-keep-alive", def.disableKeepAlive);
  p.routingMark = optNumberInt(in, "routing-mark", def.routingMark);
  p.unifiedDelay = in.opt<bool>("unified-delay", def.unifiedDelay);
  p.tcpConcurrent = in.opt<bool>("tcp-concurrent", def.tcpConcurrent);
  p.tun = objectMember<Tun>(in, "tun", &Tun::safeFormJson);
  p.dns = objectMember<Dns>(in, "dns", &Dns::safeDnsFromJson);
  p.dnsOverrideKeys = optKeySet<DnsOverrideKey>(in, "dns-override-keys");
  p.tunOverride = objectMember<ProfileTun>(in, "tun-override", &ProfileTun::safeFromJson);
  p.tunOverrideKeys = optKeySet<TunOverrideKey>(in, "tun-override-keys");
  if (const Json* v = in.find("geox-url"); v != nullptr && !v->is_null()) {
    p.geoXUrl = readMember("geox-url", *v, geoXUrlFromJson);
  }
  p.geodataLoader = in.opt<GeodataLoader>("geodata-loader", def.geodataLoader);
  p.globalUa = in.maybe<QString>("global-ua");
  p.externalController = in.opt<ExternalControllerStatus>("external-controller", def.externalController);
  p.secret = in.opt<QString>("secret");
  if (const Json* v = in.find("hosts"); v != nullptr && !v->is_null()) {
    p.hosts = readMember("hosts", *v, stringMapFromJson);
  }
  p.geoAutoUpdate = in.opt<bool>("geo-auto-update", def.geoAutoUpdate);
  p.geoUpdateInterval = optNumberInt(in, "geo-update-interval", def.geoUpdateInterval);
  p.testUrl = in.opt<QString>("test-url", def.testUrl);
  p.generalOverrideKeys = optKeySet<GeneralOverrideKey>(in, "general-override-keys");
  p.mitm = in.opt<Mitm>("mitm", def.mitm);
  return p;
}

Json PatchClashConfig::toJson() const {
  Json j = Json::object();
  j["mixed-port"] = mixedPort;
  j["socks-port"] = socksPort;
  j["port"] = port;
  j["redir-port"] = redirPort;
  j["tproxy-port"] = tproxyPort;
  j["mode"] = toJsonValue(mode);
  j["allow-lan"] = allowLan;
  j["log-level"] = toJsonValue(logLevel);
  j["ipv6"] = ipv6;
  j["find-process-mode"] = toJsonValue(findProcessMode);
  j["interface-name-mode"] = toJsonValue(interfaceNameMode);
  j["interface-name"] = interfaceName;
  j["keep-alive-interval"] = keepAliveInterval;
  j["keep-alive-idle"] = keepAliveIdle;
  j["disable-keep-alive"] = disableKeepAlive;
  j["routing-mark"] = routingMark;
  j["unified-delay"] = unifiedDelay;
  j["tcp-concurrent"] = tcpConcurrent;
  j["tun"] = tun.toJson();
  j["dns"] = dns.toJson();
  j["dns-override-keys"] = keySetJson(dnsOverrideKeys);
  j["tun-override"] = tunOverride.toJson();
  j["tun-override-keys"] = keySetJson(tunOverrideKeys);
  j["geox-url"] = stringMapJson(geoXUrl);
  j["geodata-loader"] = toJsonValue(geodataLoader);
  j["global-ua"] = toJsonValue(globalUa);
  j["external-controller"] = toJsonValue(externalController);
  j["secret"] = secret;
  j["hosts"] = stringMapJson(hosts);
  j["geo-auto-update"] = geoAutoUpdate;
  j["geo-update-interval"] = geoUpdateInterval;
  j["test-url"] = testUrl;
  j["general-override-keys"] = keySetJson(generalOverrideKeys);
  j["mitm"] = mitm.toJson();
  return j;
}

QString PatchClashConfig::toString() const {
  return TextForm("PatchClashConfig")
      .field("mixedPort", mixedPort)
      .field("socksPort", socksPort)
      .field("port", port)
      .field("redirPort", redirPort)
      .field("tproxyPort", tproxyPort)
      .field("mode", mode)
      .field("allowLan", allowLan)
      .field("logLevel", logLevel)
      .field("ipv6", ipv6)
      .field("findProcessMode", findProcessMode)
      .field("interfaceNameMode", interfaceNameMode)
      .field("interfaceName", interfaceName)
      .field("keepAliveInterval", keepAliveInterval)
      .field("keepAliveIdle", keepAliveIdle)
      .field("disableKeepAlive", disableKeepAlive)
      .field("routingMark", routingMark)
      .field("unifiedDelay", unifiedDelay)
      .field("tcpConcurrent", tcpConcurrent)
      .field("tun", tun)
      .field("dns", dns)
      .field("dnsOverrideKeys", dnsOverrideKeys)
      .field("tunOverride", tunOverride)
      .field("tunOverrideKeys", tunOverrideKeys)
      .field("geoXUrl", geoXUrl)
      .field("geodataLoader", geodataLoader)
      .field("globalUa", globalUa)
      .field("externalController", externalController)
      .secret("secret", secret)
      .field("hosts", hosts)
      .field("geoAutoUpdate", geoAutoUpdate)
      .field("geoUpdateInterval", geoUpdateInterval)
      .field("testUrl", testUrl)
      .field("generalOverrideKeys", generalOverrideKeys)
      .field("mitm", mitm)
      .str();
}

// ---- views ---------------------------------------------------------------------------

UpdateParams PatchClashConfig::toUpdateParams(const QStringList& authentication, const CoreOptions& options) const {
  auto picked = [this](GeneralOverrideKey key, bool value) -> std::optional<bool> {
    return generalOverrideKeys.contains(key) ? std::optional<bool>(value) : std::nullopt;
  };
  UpdateParams u;
  u.tun = tun;
  u.mixedPort = mixedPort;
  u.allowLan = allowLan;
  u.findProcessMode = findProcessMode;
  u.mode = mode;
  u.logLevel = logLevel;
  u.ipv6 = picked(GeneralOverrideKey::ipv6, ipv6);
  u.tcpConcurrent = picked(GeneralOverrideKey::tcpConcurrent, tcpConcurrent);
  u.externalController = externalController;
  u.secret = secret;
  u.unifiedDelay = picked(GeneralOverrideKey::unifiedDelay, unifiedDelay);
  u.authentication = authentication;
  u.geoAutoUpdate = geoAutoUpdate;
  u.geoUpdateInterval = geoUpdateInterval;
  u.geoXUrl = geoXUrl;
  u.options = options;
  return u;
}

PatchClashConfig PatchClashConfig::setupOnly() const {
  const PatchClashConfig def;
  PatchClashConfig p = *this;
  p.mixedPort = def.mixedPort;
  p.mode = def.mode;
  p.allowLan = def.allowLan;
  p.logLevel = def.logLevel;
  p.ipv6 = def.ipv6;
  p.findProcessMode = def.findProcessMode;
  p.unifiedDelay = def.unifiedDelay;
  p.tcpConcurrent = def.tcpConcurrent;
  p.tun = def.tun;
  p.externalController = def.externalController;
  p.secret = def.secret;
  p.geoAutoUpdate = def.geoAutoUpdate;
  p.geoUpdateInterval = def.geoUpdateInterval;
  p.testUrl = def.testUrl;
  p.geoXUrl = def.geoXUrl;
  p.mitm.capture = false;
  return p;
}

Json PatchClashConfig::generalOverrideJson() const {
  KeySet<GeneralOverrideKey> keys = generalOverrideKeys;
  keys.remove(GeneralOverrideKey::testUrl);
  return overrideJson(toJson(), keys);
}

namespace {
QString randomSecret(int length) {
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString out;
  out.reserve(length);
  auto* rng = QRandomGenerator::system();
  for (int i = 0; i < length; ++i) out.push_back(QLatin1Char(alphabet[rng->bounded(62)]));
  return out;
}
}  // namespace

PatchClashConfig PatchClashConfig::ensureControllerSecret() const {
  if (externalController == ExternalControllerStatus::close && !secret.isEmpty()) {
    PatchClashConfig p = *this;
    p.secret.clear();
    return p;
  }
  if (externalController == ExternalControllerStatus::open && secret.isEmpty()) {
    PatchClashConfig p = *this;
    p.secret = randomSecret(32);
    return p;
  }
  return *this;
}

// ---- update message and VPN options ------------------------------------------------------

Json UpdateParams::toJson() const {
  Json j = Json::object();
  j["tun"] = tun.coreJson();
  j["mixed-port"] = mixedPort;
  j["allow-lan"] = allowLan;
  j["find-process-mode"] = toJsonValue(findProcessMode);
  j["mode"] = toJsonValue(mode);
  j["log-level"] = toJsonValue(logLevel);
  j["ipv6"] = toJsonValue(ipv6);
  j["tcp-concurrent"] = toJsonValue(tcpConcurrent);
  j["external-controller"] = toJsonValue(externalController);
  j["secret"] = secret;
  j["unified-delay"] = toJsonValue(unifiedDelay);
  j["authentication"] = toJsonValue(authentication);
  j["geo-auto-update"] = geoAutoUpdate;
  j["geo-update-interval"] = geoUpdateInterval;
  // Keyed by the resource's position: mmdb, asn, geoip, then geosite.
  j["geox-url"] = stringMapJson(geoXUrl);
  j["options"] = options.toJson();
  return j;
}

QString UpdateParams::toString() const {
  QStringList maskedAuth;
  for (const auto& entry : authentication) maskedAuth.push_back(entry.section(':', 0, 0) + ":***");
  return TextForm("UpdateParams")
      .field("tun", tun)
      .field("mixedPort", mixedPort)
      .field("allowLan", allowLan)
      .field("findProcessMode", findProcessMode)
      .field("mode", mode)
      .field("logLevel", logLevel)
      .field("ipv6", ipv6)
      .field("tcpConcurrent", tcpConcurrent)
      .field("externalController", externalController)
      .secret("secret", secret)
      .field("unifiedDelay", unifiedDelay)
      .field("authentication", maskedAuth)
      .field("geoAutoUpdate", geoAutoUpdate)
      .field("geoUpdateInterval", geoUpdateInterval)
      .field("geoXUrl", geoXUrl)
      .field("options", options)
      .str();
}

Json VpnOptions::toJson() const {
  Json j = Json::object();
  j["enable"] = enable;
  j["port"] = port;
  j["ipv6"] = ipv6;
  j["dnsHijacking"] = dnsHijacking;
  j["accessControlProps"] = accessControlProps.toJson();
  j["allowBypass"] = allowBypass;
  j["systemProxy"] = systemProxy;
  j["bypassDomain"] = toJsonValue(bypassDomain);
  j["stack"] = stack;
  j["routeAddress"] = toJsonValue(routeAddress);
  j["mtu"] = mtu;
  j["congestionController"] = toJsonValue(congestionController);
  return j;
}

PatchClashConfig::PatchClashConfig() = default;
PatchClashConfig::PatchClashConfig(const PatchClashConfig&) = default;
PatchClashConfig::PatchClashConfig(PatchClashConfig&&) noexcept = default;
PatchClashConfig& PatchClashConfig::operator=(const PatchClashConfig&) = default;
PatchClashConfig& PatchClashConfig::operator=(PatchClashConfig&&) noexcept = default;
PatchClashConfig::~PatchClashConfig() = default;
bool PatchClashConfig::operator==(const PatchClashConfig&) const = default;

}  // namespace veldra
