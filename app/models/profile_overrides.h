#pragma once
// A profile's own section overrides (DNS, NTP, sniffer, TUN, each with its key set) and
// the options of the profiles it uses as proxy providers.

#include "base/json_fwd.h"
#include "models/dns.h"
#include "models/override_keys.h"
#include "models/provider_options.h"
#include "models/settings_containers.h"
#include "models/sniffer.h"
#include "models/tun.h"

namespace veldra {

struct ProfileOverrides {
  Dns dns;
  KeySet<DnsOverrideKey> dnsOverrideKeys;
  Ntp ntp;
  KeySet<NtpOverrideKey> ntpOverrideKeys;
  Sniffer sniffer;
  KeySet<SnifferOverrideKey> snifferOverrideKeys;
  ProfileTun tun;
  KeySet<TunOverrideKey> tunOverrideKeys;
  OrderedMap<ProxyProviderOptions> proxyProviders;

  // Out of line: inlined, copies, moves and comparisons were KBs of code in every user.
  ProfileOverrides();
  ProfileOverrides(const ProfileOverrides&);
  ProfileOverrides(ProfileOverrides&&) noexcept;
  ProfileOverrides& operator=(const ProfileOverrides&);
  ProfileOverrides& operator=(ProfileOverrides&&) noexcept;
  ~ProfileOverrides();
  bool operator==(const ProfileOverrides&) const;

  static ProfileOverrides fromJson(const Json& json);
  // Salvaged under "profile overrides".
  static ProfileOverrides safeFromJson(const Json& json);
  Json toJson() const;
  QString toString() const;

  bool customDnsEnabled() const;
  bool customNtpEnabled() const;
  bool customSnifferEnabled() const;
  // This profile's TUN fields laid over the application's TUN override; keys joined.
  ProfileOverrides overAppTun(const ProfileTun& appTun, const KeySet<TunOverrideKey>& appKeys) const;
};

}  // namespace veldra
