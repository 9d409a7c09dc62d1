/*
 * Reads, writes and merges the DNS section of a configuration. Reading fills gaps from a
 * default-constructed record, and writing emits every field under its kebab-case key. Server
 * policies are kept in memory as one string per pattern; they are split into lists when an
 * override is built and can be joined back from lists into strings. Overrides are built from
 * selected keys, and the merge lays one over a base section, then makes sure that proxy server
 * names can be resolved when the result calls for it.
 */
#include "models/dns.h"

#include <QRegularExpression>

#include "base/text_form.h"
#include "models/salvage.h"
#include "models/section_overrides.h"

namespace veldra {

// The last resort of mergeDnsOverride. Being bare IP addresses, they can be reached without a name
// lookup of their own.
QStringList builtInPlainResolvers() {
  return {QStringLiteral("223.5.5.5"), QStringLiteral("119.29.29.29"), QStringLiteral("1.1.1.1"),
          QStringLiteral("8.8.8.8")};
}

FallbackFilter FallbackFilter::fromJson(const Json& json) {
  JsonIn in(json);
  FallbackFilter f;
  // An absent key means true here, so a filter read from an empty object has the geoip check on.
  f.geoip = in.opt<bool>("geoip", true);
  f.geoipCode = in.opt<QString>("geoip-code");
  f.geosite = in.opt<QStringList>("geosite");
  f.ipcidr = in.opt<QStringList>("ipcidr");
  f.domain = in.opt<QStringList>("domain");
  return f;
}

Json FallbackFilter::toJson() const {
  Json j = Json::object();
  j["geoip"] = geoip;
  j["geoip-code"] = geoipCode;
  j["geosite"] = toJsonValue(geosite);
  j["ipcidr"] = toJsonValue(ipcidr);
  j["domain"] = toJsonValue(domain);
  return j;
}

QString FallbackFilter::toString() const {
  return TextForm("FallbackFilter")
      .field("geoip", geoip)
      .field("geoipCode", geoipCode)
      .field("geosite", geosite)
      .field("ipcidr", ipcidr)
      .field("domain", domain)
      .str();
}

// A preset that differs from a default-constructed Dns in the three fields set here; fromJson does
// not use it for its fallbacks.
Dns Dns::compilationDefaults() {
  Dns d;
  d.enable = true;
  d.enhancedMode = DnsMode::fakeIp;
  d.nameserver = {QStringLiteral("https://doh.pub/dns-query"), QStringLiteral("https://dns.alidns.com/dns-query")};
  return d;
}

namespace {
StringMap optPolicy(const JsonIn& in, const char* key) {
  const Json* v = in.find(key);
  // Absent and null both mean an empty policy, while a value of another kind goes to
  // stringMapFromJson under its key.
  if (v == nullptr || v->is_null()) return {};
  return readMember(key, *v, stringMapFromJson);
}
}  // namespace

Dns Dns::fromJson(const Json& json) {
  JsonIn in(json);
  // A default-constructed record supplies the fallbacks, so a default changed in the struct takes
  // effect here too. An empty object therefore reads as all defaults, apart from the two policies,
  // which fall back to empty maps.
  const Dns def;
  Dns d;
  d.enable = in.opt<bool>("enable", def.enable);
  d.listen = in.opt<QString>("listen", def.listen);
  d.listenRoutingMark = optNumberInt(in, "listen-routing-mark", def.listenRoutingMark);
  d.preferH3 = in.opt<bool>("prefer-h3", def.preferH3);
  d.useHosts = in.opt<bool>("use-hosts", def.useHosts);
  d.useSystemHosts = in.opt<bool>("use-system-hosts", def.useSystemHosts);
  d.respectRules = in.opt<bool>("respect-rules", def.respectRules);
  d.ipv6 = in.opt<bool>("ipv6", def.ipv6);
  d.ipv6Timeout = optNumberInt(in, "ipv6-timeout", def.ipv6Timeout);
  d.cacheAlgorithm = in.opt<DnsCacheAlgorithm>("cache-algorithm", def.cacheAlgorithm);
  d.cacheMaxSize = optNumberInt(in, "cache-max-size", def.cacheMaxSize);
  d.defaultNameserver = in.opt<QStringList>("default-nameserver", def.defaultNameserver);
  d.enhancedMode = in.opt<DnsMode>("enhanced-mode", def.enhancedMode);
  d.fakeIpRange = in.opt<QString>("fake-ip-range", def.fakeIpRange);
  d.fakeIpRange6 = in.opt<QString>("fake-ip-range6", def.fakeIpRange6);
  d.fakeIpFilter = in.opt<QStringList>("fake-ip-filter", def.fakeIpFilter);
  d.fakeIpFilterMode = in.opt<FakeIpFilterMode>("fake-ip-filter-mode", def.fakeIpFilterMode);
  d.fakeIpTtl = optNumberInt(in, "fake-ip-ttl", def.fakeIpTtl);
  d.nameserverPolicy = optPolicy(in, "nameserver-policy");
  d.nameserver = in.opt<QStringList>("nameserver", def.nameserver);
  d.fallback = in.opt<QStringList>("fallback", def.fallback);
  d.fallbackLazyQuery = in.opt<bool>("fallback-lazy-query", def.fallbackLazyQuery);
  d.proxyServerNameserver = in.opt<QStringList>("proxy-server-nameserver", def.proxyServerNameserver);
  d.proxyServerNameserverPolicy = optPolicy(in, "proxy-server-nameserver-policy");
  d.directNameserver = in.opt<QStringList>("direct-nameserver", def.directNameserver);
  d.directNameserverFollowPolicy = in.opt<bool>("direct-nameserver-follow-policy", def.directNameserverFollowPolicy);
  d.fallbackFilter = in.opt<FallbackFilter>("fallback-filter", def.fallbackFilter);
  return d;
}

Dns Dns::safeDnsFromJson(const Json& json) {
  // Null stands for a section that was never set and yields defaults directly, without going
  // through the salvage path.
  if (json.is_null()) return {};
  return salvageRead<Dns>(QStringLiteral("dns config"), json, &Dns::fromJson);
}

Json Dns::toJson() const {
  Json j = Json::object();
  j["enable"] = enable;
  j["listen"] = listen;
  j["listen-routing-mark"] = listenRoutingMark;
  j["prefer-h3"] = preferH3;
  j["use-hosts"] = useHosts;
  j["use-system-hosts"] = useSystemHosts;
  j["respect-rules"] = respectRules;
  j["ipv6"] = ipv6;
  j["ipv6-timeout"] = ipv6Timeout;
  j["cache-algorithm"] = toJsonValue(cacheAlgorithm);
  j["cache-max-size"] = cacheMaxSize;
  j["default-nameserver"] = toJsonValue(defaultNameserver);
  j["enhanced-mode"] = toJsonValue(enhancedMode);
  j["fake-ip-range"] = fakeIpRange;
  j["fake-ip-range6"] = fakeIpRange6;
  j["fake-ip-filter"] = toJsonValue(fakeIpFilter);
  j["fake-ip-filter-mode"] = toJsonValue(fakeIpFilterMode);
  j["fake-ip-ttl"] = fakeIpTtl;
  // Here the policies keep their flat string form, which optPolicy reads back; overrideSource
  // replaces them with the split form.
  j["nameserver-policy"] = stringMapJson(nameserverPolicy);
  j["nameserver"] = toJsonValue(nameserver);
  j["fallback"] = toJsonValue(fallback);
  j["fallback-lazy-query"] = fallbackLazyQuery;
  j["proxy-server-nameserver"] = toJsonValue(proxyServerNameserver);
  j["proxy-server-nameserver-policy"] = stringMapJson(proxyServerNameserverPolicy);
  j["direct-nameserver"] = toJsonValue(directNameserver);
  j["direct-nameserver-follow-policy"] = directNameserverFollowPolicy;
  j["fallback-filter"] = fallbackFilter.toJson();
  return j;
}

Json splitPolicyServers(const StringMap& policy) {
  // A run of commas, spaces and semicolons counts as one separator, so ", " does not produce an
  // empty piece. Being static, the pattern is built once.
  static const QRegularExpression separators(QStringLiteral("[, ;]+"));
  Json out = Json::object();
  for (const auto& [pattern, servers] : policy) {
    const QStringList pieces = servers.split(separators, Qt::SkipEmptyParts);
    // With fewer than two pieces the original text is kept, not the trimmed piece, so an empty
    // value stays an empty string.
    out[pattern.toStdString()] = pieces.size() >= 2 ? toJsonValue(pieces) : Json(servers.toStdString());
  }
  return out;
}

namespace {
QString plainText(const Json& v) {
  // Dumping a string would wrap it in quotes, which would then become part of the server address.
  if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string&>());
  return QString::fromStdString(v.dump());
}
}  // namespace

Json joinPolicyServers(const Json& value) {
  if (!value.is_object()) return value;
  Json out = Json::object();
  for (const auto& [k, v] : value.items()) {
    if (v.is_array()) {
      QStringList parts;
      for (const auto& item : v) parts.push_back(plainText(item));
      out[k] = parts.join(QStringLiteral(", ")).toStdString();
    } else {
      out[k] = plainText(v).toStdString();
    }
  }
  return out;
}

Json Dns::overrideSource() const {
  Json j = toJson();
  j["fallback-filter"] = fallbackFilter.toJson();
  // Replaces the flat strings that toJson wrote, so an override carries several servers as a list.
  j["nameserver-policy"] = splitPolicyServers(nameserverPolicy);
  j["proxy-server-nameserver-policy"] = splitPolicyServers(proxyServerNameserverPolicy);
  return j;
}

Json Dns::overrideJson(const KeySet<DnsOverrideKey>& keys, bool keepEmpty) const {
  // Stays empty unless keepEmpty is set. Then it holds the selected keys except nameserver, which
  // is never marked to be kept.
  KeySet<DnsOverrideKey> keep;
  if (keepEmpty) {
    keep = keys;
    keep.remove(DnsOverrideKey::nameserver);
  }
  // The qualifier is needed: inside the class the plain name finds this member function first and
  // hides the free function.
  return veldra::overrideJson(overrideSource(), keys, keep);
}

QString Dns::toString() const {
  return TextForm("Dns")
      .field("enable", enable)
      .field("listen", listen)
      .field("listenRoutingMark", listenRoutingMark)
      .field("preferH3", preferH3)
      .field("useHosts", useHosts)
      .field("useSystemHosts", useSystemHosts)
      .field("respectRules", respectRules)
      .field("ipv6", ipv6)
      .field("ipv6Timeout", ipv6Timeout)
      .field("cacheAlgorithm", cacheAlgorithm)
      .field("cacheMaxSize", cacheMaxSize)
      .field("defaultNameserver", defaultNameserver)
      .field("enhancedMode", enhancedMode)
      .field("fakeIpRange", fakeIpRange)
      .field("fakeIpRange6", fakeIpRange6)
      .field("fakeIpFilter", fakeIpFilter)
      .field("fakeIpFilterMode", fakeIpFilterMode)
      .field("fakeIpTtl", fakeIpTtl)
      .field("nameserverPolicy", nameserverPolicy)
      .field("nameserver", nameserver)
      .field("fallback", fallback)
      .field("fallbackLazyQuery", fallbackLazyQuery)
      .field("proxyServerNameserver", proxyServerNameserver)
      .field("proxyServerNameserverPolicy", proxyServerNameserverPolicy)
      .field("directNameserver", directNameserver)
      .field("directNameserverFollowPolicy", directNameserverFollowPolicy)
      .field("fallbackFilter", fallbackFilter)
      .str();
}

namespace {
bool nonEmptyList(const Json* v) { return v != nullptr && v->is_array() && !v->empty(); }
// Gives nullptr for a non-object or an absent key. A key holding null gives a pointer to that
// null, so callers still have to check the type.
const Json* member(const Json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}
}  // namespace

// Override entries replace base entries whole, except for fallback-filter. A base or override that
// is not an object counts as empty.
Json mergeDnsOverride(const Json& base, const Json& override) {
  Json merged = base.is_object() ? base : Json::object();
  if (override.is_object()) {
    for (const auto& [key, value] : override.items()) {
      // The filter is merged one level deep, so a partial override keeps the rest: base {geoip:
      // true, domain: [a]} with override {geoip: false} gives {geoip: false, domain: [a]}. If
      // either side is not an object, the override's value replaces it.
      if (key == "fallback-filter" && value.is_object() && merged.contains(key) && merged[key].is_object()) {
        Json combined = merged[key];
        for (const auto& [fk, fv] : value.items()) combined[fk] = fv;
        merged[key] = std::move(combined);
      } else {
        merged[key] = value;
      }
    }
  }
  // Both are read from the merged result, so an override can switch the requirement on or off.
  const Json* respect = member(merged, "respect-rules");
  const Json* policy = member(merged, "proxy-server-nameserver-policy");
  // The type is tested before get, which throws on a mismatch. Only a real true counts, not the
  // string "true".
  const bool needsResolvers =
      (respect != nullptr && respect->is_boolean() && respect->get<bool>()) ||
      (policy != nullptr && policy->is_object() && !policy->empty());
  if (!needsResolvers) return merged;
  const Json* current = member(merged, "proxy-server-nameserver");
  // Absent, null and an empty list all count as missing. Any other value, even a single string, is
  // taken as a choice and left alone.
  const bool missing = current == nullptr || current->is_null() || (current->is_array() && current->empty());
  if (!missing) return merged;
  Json chosen;
  if (const Json* own = member(base, "proxy-server-nameserver"); nonEmptyList(own)) {
    chosen = *own;
  } else if (const Json* def = member(merged, "default-nameserver"); nonEmptyList(def)) {
    // The default resolvers come from the merged section, so a list set by the override is
    // preferred to the one in base.
    chosen = *def;
  } else {
    chosen = toJsonValue(builtInPlainResolvers());
  }
  // chosen is a copy by now, so adding this key cannot disturb the entry it was taken from.
  merged["proxy-server-nameserver"] = std::move(chosen);
  return merged;
}

Dns::Dns() = default;
Dns::Dns(const Dns&) = default;
// noexcept lets containers such as std::vector move elements when they grow instead of copying
// them.
Dns::Dns(Dns&&) noexcept = default;
Dns& Dns::operator=(const Dns&) = default;
Dns& Dns::operator=(Dns&&) noexcept = default;
Dns::~Dns() = default;
// Compares member by member, so a field added to the struct takes part without a change here.
bool Dns::operator==(const Dns&) const = default;

}  // namespace veldra
