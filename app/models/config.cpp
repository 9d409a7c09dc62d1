/*
 * Reads the settings document from JSON and writes it out. A strict read passes through two
 * upgrades that patch the JSON, then the readers of the members, then a third upgrade that adjusts
 * the finished Config by a flag in the raw document. The tolerant entry points end in the same
 * strict reader, which fromJson hands to salvageRead.
 */
#include "models/config.h"

#include "base/text_form.h"
#include "models/salvage.h"

namespace veldra {

std::vector<HotKeyAction> defaultHotKeyActions() { return {}; }

// The legacy patches below copy the document only when one applies: a stored settings file
// can be megabytes, and every read copied it twice.
std::optional<Json> withLegacyRouteMode(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  auto network = json.find("networkProps");
  // A document that already has bypassPrivateRoute is left alone, whatever its value, so a newer
  // choice is not overwritten by the old key.
  if (network == json.end() || !network->is_object() || !network->contains("routeMode") ||
      network->contains("bypassPrivateRoute")) {
    return std::nullopt;
  }
  // Indexing a const Json requires the key to exist; the contains test above ensures it.
  const Json& routeMode = (*network)["routeMode"];
  // The string bypassPrivate gives true. Another string or another type gives false, and the new
  // key is still written.
  const bool bypass = routeMode.is_string() && routeMode.get_ref<const std::string&>() == "bypassPrivate";
  Json copy = json;
  copy["networkProps"]["bypassPrivateRoute"] = bypass;
  if (bypass) {
    auto patch = copy.find("patchClashConfig");
    if (patch != copy.end() && patch->is_object()) {
      auto tun = patch->find("tun");
      // Only the bypass case empties the route addresses, and only inside an existing tun object;
      // none is created for it.
      if (tun != patch->end() && tun->is_object()) (*tun)["route-address"] = Json::array();
    }
  }
  return copy;
}

std::optional<Json> withLegacyTestUrl(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  auto app = json.find("appSettingProps");
  if (app == json.end() || !app->is_object()) return std::nullopt;
  auto testUrl = app->find("testUrl");
  if (testUrl == app->end() || !testUrl->is_string() || testUrl->get_ref<const std::string&>().empty()) return std::nullopt;
  Json patch = Json::object();
  // A missing or null patch becomes an empty object and still receives the URL. Any other
  // non-object is not touched here, so the member's reader meets it as stored.
  if (auto it = json.find("patchClashConfig"); it != json.end() && !it->is_null()) patch = *it;
  // A test-url already in the patch wins over the one in the app settings.
  if (!patch.is_object() || patch.contains("test-url")) return std::nullopt;
  patch["test-url"] = *testUrl;
  Json copy = json;
  copy["patchClashConfig"] = std::move(patch);
  return copy;
}

// Acts on the mere presence of overrideDns. Only the value true keeps any override keys; false,
// null or another type clears them all.
Config withLegacyOverrideDns(Config config, const Json& raw) {
  if (!raw.is_object() || !raw.contains("overrideDns")) return config;
  const Json& flag = raw["overrideDns"];
  KeySet<DnsOverrideKey> keys;
  if (flag.is_boolean() && flag.get<bool>()) {
    using K = DnsOverrideKey;
    static const KeySet<K> kept{K::listen,      K::ipv6,     K::preferH3,           K::enhancedMode,
                                K::fakeIpFilter, K::fakeIpFilterMode, K::defaultNameserver, K::nameserver,
                                K::fallback,    K::proxyServerNameserver, K::directNameserver};
    // Keeps the overlap of the two sets and adds nothing: if the config holds ipv6 and a key
    // outside the kept set, ipv6 alone remains.
    for (K k : config.patchClashConfig.dnsOverrideKeys) {
      if (kept.contains(k)) keys.insert(k);
    }
  }
  config.patchClashConfig.dnsOverrideKeys = keys;
  return config;
}

namespace {

// Joins a missing key and a null into one case, so for both the caller can leave the member at its
// default.
const Json* present(const JsonIn& in, const char* key) {
  const Json* v = in.find(key);
  return v == nullptr || v->is_null() ? nullptr : v;
}

// The object test runs inside the callback, so its error is raised under readMember, which knows
// the key; the error's own path is empty.
template <typename F>
auto objectAt(const char* key, const Json& value, F reader) {
  return readMember(key, value, [&](const Json& map) {
    if (!map.is_object()) throw JsonError({}, "expected an object, found " + jsonTypeName(map));
    return reader(map);
  });
}

}  // namespace

Config Config::strictFromJson(const Json& raw) {
  std::optional<Json> routed = withLegacyRouteMode(raw);
  // Works on the result of the first upgrade, so a document that needs both gets both.
  std::optional<Json> tested = withLegacyTestUrl(routed ? *routed : raw);
  // Refers to the latest patched copy, or to raw when neither upgrade applied. The two optionals
  // must therefore live until the last member is read.
  const Json& json = tested ? *tested : routed ? *routed : raw;
  JsonIn in(json);
  Config c;
  c.currentProfileId = maybeNumberInt(in, "currentProfileId");
  c.hotKeyActions = in.opt<std::vector<HotKeyAction>>("hotKeyActions", {});
  {
    const Json* v = present(in, "appSettingProps");
    // Bound to a reference: `v ? *v : Json::object()` would copy the stored settings whole.
    static const Json kNone = Json::object();
    // Unlike the sections below, this one is read even when absent, from an empty object, so its
    // defaults then come from safeFromJson.
    c.appSettingProps = objectAt("appSettingProps", v ? *v : kNone, &AppSettingProps::safeFromJson);
  }
  if (const Json* v = present(in, "davProps")) c.davProps = objectAt("davProps", *v, &DAVProps::fromJson);
  if (const Json* v = present(in, "networkProps")) c.networkProps = objectAt("networkProps", *v, &NetworkProps::fromJson);
  if (const Json* v = present(in, "vpnProps")) c.vpnProps = objectAt("vpnProps", *v, &VpnProps::fromJson);
  if (const Json* v = present(in, "themeProps")) c.themeProps = objectAt("themeProps", *v, &ThemeProps::safeFromJson);
  if (const Json* v = present(in, "proxiesStyleProps")) {
    c.proxiesStyleProps = objectAt("proxiesStyleProps", *v, &ProxiesStyleProps::fromJson);
  }
  // The stored key differs from the member's name; toJson must write the same key, or the window
  // settings would not be found again.
  if (const Json* v = present(in, "windowGeometry")) c.windowProps = objectAt("windowGeometry", *v, &WindowProps::fromJson);
  if (const Json* v = present(in, "patchClashConfig")) {
    c.patchClashConfig = objectAt("patchClashConfig", *v, &PatchClashConfig::fromJson);
  }
  c.excludeSSIDs = in.opt<QStringList>("excludeSSIDs");
  // Has to follow the reading of patchClashConfig, whose override keys it filters.
  return withLegacyOverrideDns(std::move(c), raw);
}

Config Config::fromJson(const Json& json) {
  return salvageRead<Config>(QStringLiteral("config"), json, &Config::strictFromJson);
}

Config Config::realFromJson(const std::optional<Json>& json) {
  if (!json || json->is_null()) return {};
  return fromJson(*json);
}

Json Config::toJson() const {
  Json j = Json::object();
  j["currentProfileId"] = currentProfileId ? Json(*currentProfileId) : Json();
  j["hotKeyActions"] = toJsonValue(hotKeyActions);
  j["appSettingProps"] = appSettingProps.toJson();
  // Written as null when unset, which present() takes as absent on the next read.
  j["davProps"] = davProps ? davProps->toJson() : Json();
  j["networkProps"] = networkProps.toJson();
  j["vpnProps"] = vpnProps.toJson();
  j["themeProps"] = themeProps.toJson();
  j["proxiesStyleProps"] = proxiesStyleProps.toJson();
  j["windowGeometry"] = windowProps.toJson();
  j["patchClashConfig"] = patchClashConfig.toJson();
  j["excludeSSIDs"] = toJsonValue(excludeSSIDs);
  return j;
}

QString Config::toString() const {
  return TextForm("Config")
      .field("currentProfileId", currentProfileId)
      .field("hotKeyActions", hotKeyActions)
      .field("appSettingProps", appSettingProps)
      .field("davProps", davProps)
      .field("networkProps", networkProps)
      .field("vpnProps", vpnProps)
      .field("themeProps", themeProps)
      .field("proxiesStyleProps", proxiesStyleProps)
      .field("windowProps", windowProps)
      .field("patchClashConfig", patchClashConfig)
      .field("excludeSSIDs", excludeSSIDs)
      .str();
}

}  // namespace veldra
