/*
 * Reads, writes and prints a profile's section overrides, and answers which of them take effect.
 * Each section travels with a key set naming the fields the profile has chosen, and the queries
 * and overAppTun consult that set before using a section's value. Profile::fromJson enters through
 * safeFromJson, which runs the throwing fromJson under salvageRead.
 */
#include "models/profile_overrides.h"

#include "base/text_form.h"
#include "models/salvage.h"
#include "models/settings_json.h"

namespace veldra {

namespace {
// A missing or null section becomes a default T. The object check runs before the tolerant reader,
// so a section holding, say, a string throws a JsonError instead of being quietly read as
// defaults.
template <typename T, typename F>
T section(const JsonIn& in, const char* key, F tolerant) {
  const Json* v = in.find(key);
  if (v == nullptr || v->is_null()) return T{};
  return readMember(key, *v, [&](const Json& map) {
    if (!map.is_object()) throw JsonError({}, "expected an object, found " + jsonTypeName(map));
    return tolerant(map);
  });
}
}  // namespace

ProfileOverrides ProfileOverrides::fromJson(const Json& json) {
  JsonIn in(json);
  ProfileOverrides o;
  o.dns = section<Dns>(in, "dns", &Dns::safeDnsFromJson);
  o.dnsOverrideKeys = optKeySet<DnsOverrideKey>(in, "dns-override-keys");
  o.ntp = section<Ntp>(in, "ntp", &Ntp::safeNtpFromJson);
  o.ntpOverrideKeys = optKeySet<NtpOverrideKey>(in, "ntp-override-keys");
  o.sniffer = section<Sniffer>(in, "sniffer", &Sniffer::safeSnifferFromJson);
  o.snifferOverrideKeys = optKeySet<SnifferOverrideKey>(in, "sniffer-override-keys");
  o.tun = section<ProfileTun>(in, "tun", &ProfileTun::safeFromJson);
  o.tunOverrideKeys = optKeySet<TunOverrideKey>(in, "tun-override-keys");
  if (const Json* v = in.find("proxy-providers"); v != nullptr && !v->is_null()) {
    o.proxyProviders = readMember("proxy-providers", *v, [](const Json& map) {
      if (!map.is_object()) throw JsonError({}, "expected an object, found " + jsonTypeName(map));
      OrderedMap<ProxyProviderOptions> out;
      // Entries go through readMember under their own name inside the outer call for
      // "proxy-providers", so an error is tied to the provider that caused it.
      for (const auto& [name, entry] : map.items()) {
        out.insert(QString::fromStdString(name), readMember(name.c_str(), entry, &ProxyProviderOptions::fromJson));
      }
      return out;
    });
  }
  return o;
}

ProfileOverrides ProfileOverrides::safeFromJson(const Json& json) {
  return salvageRead<ProfileOverrides>(QStringLiteral("profile overrides"), json, &ProfileOverrides::fromJson);
}

// Sections are written even when they hold defaults, so finding one in the JSON does not mean the
// profile overrides it; the key sets carry that.
Json ProfileOverrides::toJson() const {
  Json j = Json::object();
  j["dns"] = dns.toJson();
  j["dns-override-keys"] = keySetJson(dnsOverrideKeys);
  j["ntp"] = ntp.toJson();
  j["ntp-override-keys"] = keySetJson(ntpOverrideKeys);
  j["sniffer"] = sniffer.toJson();
  j["sniffer-override-keys"] = keySetJson(snifferOverrideKeys);
  j["tun"] = tun.toJson();
  j["tun-override-keys"] = keySetJson(tunOverrideKeys);
  Json providers = Json::object();
  for (const auto& [name, options] : proxyProviders) providers[name.toStdString()] = options.toJson();
  j["proxy-providers"] = std::move(providers);
  return j;
}

QString ProfileOverrides::toString() const {
  return TextForm("ProfileOverrides")
      .field("dns", dns)
      .field("dnsOverrideKeys", dnsOverrideKeys)
      .field("ntp", ntp)
      .field("ntpOverrideKeys", ntpOverrideKeys)
      .field("sniffer", sniffer)
      .field("snifferOverrideKeys", snifferOverrideKeys)
      .field("tun", tun)
      .field("tunOverrideKeys", tunOverrideKeys)
      .field("proxyProviders", proxyProviders)
      .str();
}

// Without the enable key the answer is true, whatever dns.enable holds; with the key selected,
// dns.enable decides. NTP and the sniffer take the opposite default: an unselected enable key
// means off, even if the section's own switch is on.
bool ProfileOverrides::customDnsEnabled() const {
  return dnsOverrideKeys.contains(DnsOverrideKey::enable) ? dns.enable : true;
}

bool ProfileOverrides::customNtpEnabled() const {
  return ntpOverrideKeys.contains(NtpOverrideKey::enable) && ntp.enable;
}

bool ProfileOverrides::customSnifferEnabled() const {
  return snifferOverrideKeys.contains(SnifferOverrideKey::enable) && sniffer.enable;
}

// Works on the JSON forms so that fields can be copied by key name, which requires wireName to
// match the names ProfileTun::toJson writes. Fields the profile has not selected come from appTun,
// even where its own tun holds another value. If the application selects A and B and the profile
// selects B and C, then B and C come from the profile, the rest from appTun, and the resulting key
// set is A, B, C.
ProfileOverrides ProfileOverrides::overAppTun(const ProfileTun& appTun, const KeySet<TunOverrideKey>& appKeys) const {
  const Json own = tun.toJson();
  Json merged = appTun.toJson();
  for (TunOverrideKey key : tunOverrideKeys) {
    const std::string name(wireName(key));
    // A selected field missing from the profile's JSON is set to null, so the application's value
    // does not show through for a key the profile has claimed.
    merged[name] = own.contains(name) ? own[name] : Json();
  }
  ProfileOverrides copy = *this;
  copy.tun = ProfileTun::fromJson(merged);
  KeySet<TunOverrideKey> keys = appKeys;
  for (TunOverrideKey key : tunOverrideKeys) keys.insert(key);
  copy.tunOverrideKeys = keys;
  return copy;
}

ProfileOverrides::ProfileOverrides() = default;
ProfileOverrides::ProfileOverrides(const ProfileOverrides&) = default;
ProfileOverrides::ProfileOverrides(ProfileOverrides&&) noexcept = default;
ProfileOverrides& ProfileOverrides::operator=(const ProfileOverrides&) = default;
ProfileOverrides& ProfileOverrides::operator=(ProfileOverrides&&) noexcept = default;
ProfileOverrides::~ProfileOverrides() = default;
// Defaulted, so a new member joins the comparison by itself, unlike in Profile, where the fields
// are listed by hand.
bool ProfileOverrides::operator==(const ProfileOverrides&) const = default;

}  // namespace veldra
