/*
 * Reads, writes and merges the sniffer and NTP sections. The fromJson readers fill a record member
 * by member with defaults for what is missing, and the safe variants hand those same readers to
 * salvageRead. For overrides, a record is first turned into section JSON, then passed with the
 * chosen keys to the shared veldra::overrideJson. The two free functions at the end work on raw
 * JSON instead: rawSniff brings the per-protocol entries into one shape, and mergeSnifferOverride
 * relies on it to lay an override over a profile's section.
 */
#include "models/sniffer.h"

#include "base/text_form.h"
#include "models/salvage.h"
#include "models/section_overrides.h"

namespace veldra {

SnifferConfig SnifferConfig::fromJson(const Json& json) {
  JsonIn in(json);
  SnifferConfig c;
  // A missing "ports" is passed on as a null Json, which portListFromJson turns into an empty
  // list. The temporary lives until the end of the statement, which is enough because the returned
  // list owns its strings.
  c.ports = readMember("ports", in.find("ports") ? *in.find("ports") : Json(),
                       [](const Json& v) { return portListFromJson(&v); });
  c.overrideDest = in.maybe<bool>("override-destination");
  return c;
}

Json SnifferConfig::toJson() const {
  Json j = Json::object();
  j["ports"] = toJsonValue(ports);
  // Written only when set, so an unset value is still unset after a round trip and does not turn
  // into false.
  if (overrideDest) j["override-destination"] = *overrideDest;
  return j;
}

QString SnifferConfig::toString() const {
  return TextForm("SnifferConfig").field("ports", ports).field("overrideDest", overrideDest).str();
}

Sniffer Sniffer::fromJson(const Json& json) {
  JsonIn in(json);
  Sniffer s;
  s.enable = in.opt<bool>("enable", false);
  s.overrideDest = in.opt<bool>("override-destination", true);
  s.forceDnsMapping = in.opt<bool>("force-dns-mapping", true);
  s.parsePureIp = in.opt<bool>("parse-pure-ip", true);
  s.forceDomain = in.opt<QStringList>("force-domain");
  s.skipDomain = in.opt<QStringList>("skip-domain");
  s.skipSrcAddress = in.opt<QStringList>("skip-src-address");
  s.skipDstAddress = in.opt<QStringList>("skip-dst-address");
  if (const Json* v = in.find("sniff"); v != nullptr && !v->is_null()) {
    // Failures collect their path on the way out: a bad port list under TLS is reported beneath
    // "sniff", then "TLS", then "ports".
    s.sniff = readMember("sniff", *v, [](const Json& map) {
      if (!map.is_object()) throw JsonError({}, "expected an object, found " + jsonTypeName(map));
      OrderedMap<SnifferConfig> out;
      for (const auto& [name, entry] : map.items()) {
        out.insert(QString::fromStdString(name), readMember(name.c_str(), entry, &SnifferConfig::fromJson));
      }
      return out;
    });
  }
  return s;
}

Sniffer Sniffer::safeSnifferFromJson(const Json& json) {
  // Returning here keeps a merely absent section out of the salvage path, which is meant for
  // content that needs reading.
  if (json.is_null()) return {};
  return salvageRead<Sniffer>(QStringLiteral("sniffer config"), json, &Sniffer::fromJson);
}

Json Sniffer::toJson() const {
  Json j = Json::object();
  j["enable"] = enable;
  j["override-destination"] = overrideDest;
  j["force-dns-mapping"] = forceDnsMapping;
  j["parse-pure-ip"] = parsePureIp;
  j["force-domain"] = toJsonValue(forceDomain);
  j["skip-domain"] = toJsonValue(skipDomain);
  j["skip-src-address"] = toJsonValue(skipSrcAddress);
  j["skip-dst-address"] = toJsonValue(skipDstAddress);
  Json map = Json::object();
  for (const auto& [name, config] : sniff) map[name.toStdString()] = config.toJson();
  j["sniff"] = std::move(map);
  return j;
}

Json Sniffer::overrideSource() const {
  Json j = toJson();
  Json map = Json::object();
  // The stored map is replaced by a fixed set: a protocol without an entry gets that of a default
  // SnifferConfig, and other names are left out. With only TLS stored, TLS keeps its ports while
  // HTTP and QUIC come out unset.
  for (const char* protocol : {"HTTP", "TLS", "QUIC"}) {
    const SnifferConfig* c = sniff.find(QString::fromLatin1(protocol));
    map[protocol] = c ? c->toJson() : SnifferConfig{}.toJson();
  }
  j["sniff"] = std::move(map);
  return j;
}

Json Sniffer::overrideJson(const KeySet<SnifferOverrideKey>& keys) const {
  // The namespace qualifier is needed: inside the class a plain overrideJson finds this member and
  // hides the free function.
  return veldra::overrideJson(overrideSource(), keys);
}

SnifferConfig Sniffer::sniffOf(SnifferOverrideKey key) const {
  const auto field = overrideKeyField(key);
  // Data and size are passed together, so the field name need not be zero-terminated.
  const SnifferConfig* c = sniff.find(QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size())));
  return c ? *c : SnifferConfig{};
}

Sniffer Sniffer::withSniff(SnifferOverrideKey key, const SnifferConfig& config) const {
  const auto field = overrideKeyField(key);
  // The change goes into a copy and this record stays as it was, so a caller must keep the
  // returned value.
  Sniffer copy = *this;
  copy.sniff.insert(QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size())), config);
  return copy;
}

QString Sniffer::toString() const {
  return TextForm("Sniffer")
      .field("enable", enable)
      .field("overrideDest", overrideDest)
      .field("forceDnsMapping", forceDnsMapping)
      .field("parsePureIp", parsePureIp)
      .field("forceDomain", forceDomain)
      .field("skipDomain", skipDomain)
      .field("skipSrcAddress", skipSrcAddress)
      .field("skipDstAddress", skipDstAddress)
      .field("sniff", sniff)
      .str();
}

Ntp Ntp::fromJson(const Json& json) {
  JsonIn in(json);
  // A default-built record supplies the fallbacks, so the server, port, interval and dialer
  // defaults are stated once, in the struct.
  const Ntp def;
  Ntp n;
  n.enable = in.opt<bool>("enable", false);
  n.server = in.opt<QString>("server", def.server);
  // A fraction is dropped, so 123.9 reads as 123, while the text "123" fails at "port".
  n.port = optNumberInt(in, "port", def.port);
  n.interval = optNumberInt(in, "interval", def.interval);
  n.dialerProxy = in.opt<QString>("dialer-proxy", def.dialerProxy);
  n.writeToSystem = in.opt<bool>("write-to-system", false);
  return n;
}

Ntp Ntp::safeNtpFromJson(const Json& json) {
  if (json.is_null()) return {};
  return salvageRead<Ntp>(QStringLiteral("ntp config"), json, &Ntp::fromJson);
}

Json Ntp::toJson() const {
  Json j = Json::object();
  j["enable"] = enable;
  j["server"] = server;
  j["port"] = port;
  j["interval"] = interval;
  j["dialer-proxy"] = dialerProxy;
  j["write-to-system"] = writeToSystem;
  return j;
}

Json Ntp::overrideJson(const KeySet<NtpOverrideKey>& keys) const { return veldra::overrideJson(toJson(), keys); }

QString Ntp::toString() const {
  return TextForm("Ntp")
      .field("enable", enable)
      .field("server", server)
      .field("port", port)
      .field("interval", interval)
      .field("dialerProxy", dialerProxy)
      .field("writeToSystem", writeToSystem)
      .str();
}

namespace {
QString textForm(const Json& v) {
  // dump() on a string would add quotes, so strings are taken by content: "tls" gives tls, and the
  // number 5 gives 5.
  return v.is_string() ? QString::fromStdString(v.get_ref<const std::string&>()) : QString::fromStdString(v.dump());
}
}  // namespace

Json rawSniff(const Json& section) {
  if (!section.is_object()) return Json::object();
  // A non-empty "sniff" object wins outright; an empty one still lets the legacy lists below be
  // used.
  if (auto it = section.find("sniff"); it != section.end() && it->is_object() && !it->empty()) return *it;
  auto sniffing = section.find("sniffing");
  if (sniffing == section.end() || !sniffing->is_array()) return Json::object();
  Json entry = Json::object();
  // The legacy form has one port list for all protocols, so one entry is built and copied to each
  // name. "sniffing" [tls, http] with "port-whitelist" [443] gives TLS and HTTP, each with ports
  // [443]; without the whitelist each entry is an empty object.
  if (auto ports = section.find("port-whitelist"); ports != section.end() && ports->is_array()) {
    entry["ports"] = *ports;
  }
  Json out = Json::object();
  for (const auto& name : *sniffing) out[textForm(name).toUpper().toStdString()] = entry;
  return out;
}

Json mergeSnifferOverride(const Json& base, const Json& override) {
  Json merged = base.is_object() ? base : Json::object();
  if (!override.is_object()) return merged;
  for (const auto& [key, value] : override.items()) {
    if (key == "sniff" && value.is_object()) {
      QStringList overridden;
      // Names are compared in upper case, so an override for TLS replaces a base entry spelled
      // "tls" instead of standing beside it.
      for (const auto& [name, entry] : value.items()) overridden.push_back(QString::fromStdString(name).toUpper());
      Json sniff = Json::object();
      // Legacy protocols must be carried over here: once the result has a non-empty "sniff",
      // rawSniff no longer looks at "sniffing", and protocols listed only there would be lost.
      const Json existing = rawSniff(base);
      for (const auto& [name, entry] : existing.items()) {
        if (!overridden.contains(QString::fromStdString(name).toUpper())) sniff[name] = entry;
      }
      // Each protocol entry is replaced whole. If the base has ports for TLS and the override's
      // TLS entry has none, the base ports are not kept; an HTTP entry that the override does not
      // name survives unchanged.
      for (const auto& [name, entry] : value.items()) sniff[name] = entry;
      merged[key] = std::move(sniff);
    } else {
      // Any other key takes the override's value as it is: lists are not joined, and a null
      // replaces the base value too.
      merged[key] = value;
    }
  }
  return merged;
}

}  // namespace veldra
