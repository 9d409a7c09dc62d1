#pragma once
// The DNS section as a typed record, its override source and override JSON, the
// policy-server text form and the merge of a DNS override into a profile's section.

#include <QString>
#include <QStringList>

#include "base/json_fwd.h"
#include "models/override_keys.h"
#include "models/settings_containers.h"
#include "models/shared_enums.h"

namespace veldra {

struct FallbackFilter {
  bool geoip = true;
  QString geoipCode;
  QStringList geosite;
  QStringList ipcidr;
  QStringList domain;

  bool operator==(const FallbackFilter&) const = default;
  static FallbackFilter fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

// The built-in plain resolvers: the default of `defaultNameserver` and the last fallback
// of the proxy-server resolver repair.
QStringList builtInPlainResolvers();

struct Dns {
  bool enable = false;
  QString listen;
  qint64 listenRoutingMark = 0;
  bool preferH3 = false;
  bool useHosts = true;
  bool useSystemHosts = true;
  bool respectRules = false;
  bool ipv6 = false;
  qint64 ipv6Timeout = 100;
  DnsCacheAlgorithm cacheAlgorithm = DnsCacheAlgorithm::lru;
  qint64 cacheMaxSize = 4096;
  QStringList defaultNameserver = builtInPlainResolvers();
  DnsMode enhancedMode = DnsMode::redirHost;
  QString fakeIpRange = QStringLiteral("198.18.0.1/16");
  QString fakeIpRange6;
  QStringList fakeIpFilter{QStringLiteral("dns.msftncsi.com"), QStringLiteral("www.msftncsi.com"),
                           QStringLiteral("www.msftconnecttest.com")};
  FakeIpFilterMode fakeIpFilterMode = FakeIpFilterMode::blacklist;
  qint64 fakeIpTtl = 1;
  StringMap nameserverPolicy;
  QStringList nameserver{QStringLiteral("https://doh.pub/dns-query"), QStringLiteral("tls://223.5.5.5:853")};
  QStringList fallback;
  bool fallbackLazyQuery = false;
  QStringList proxyServerNameserver;
  StringMap proxyServerNameserverPolicy;
  QStringList directNameserver;
  bool directNameserverFollowPolicy = false;
  FallbackFilter fallbackFilter;

  // Out of line: inlined, copies, moves and comparisons were KBs of code in every user.
  Dns();
  Dns(const Dns&);
  Dns(Dns&&) noexcept;
  Dns& operator=(const Dns&);
  Dns& operator=(Dns&&) noexcept;
  ~Dns();
  bool operator==(const Dns&) const;

  // The compilation's DNS defaults: DNS on, fake-ip, two DNS-over-HTTPS servers.
  static Dns compilationDefaults();

  static Dns fromJson(const Json& json);
  // Salvaged under "dns config"; null gives the default.
  static Dns safeDnsFromJson(const Json& json);
  Json toJson() const;
  // The section JSON the override machinery selects from (policy servers split).
  Json overrideSource() const;
  // `keepEmpty`: every selected field is written even when empty, except `nameserver`.
  Json overrideJson(const KeySet<DnsOverrideKey>& keys, bool keepEmpty = false) const;
  QString toString() const;
};

// Policy text -> list when it holds two or more servers ("[, ;]+"), else unchanged.
Json splitPolicyServers(const StringMap& policy);
// A map of server lists back to one text per pattern; a non-map is returned unchanged.
Json joinPolicyServers(const Json& value);

// Lays a DNS override JSON over a profile's "dns" map and repairs the proxy-server resolvers.
Json mergeDnsOverride(const Json& base, const Json& override);

}  // namespace veldra
