#pragma once
// Override keys: each names one field of a section by its path ("enable",
// "fallback-filter.geoip", "sniff.HTTP"). Only the fields a key set names are laid over
// a profile's own section. Declaration order matters: override JSON follows it.

#include "base/enum_table.h"

namespace veldra {

enum class GeneralOverrideKey { testUrl, unifiedDelay, tcpConcurrent, ipv6, geodataLoader };

enum class TunOverrideKey {
  mtu,
  congestionController,
  strictRoute,
  routeAddress,
  routeExcludeAddress,
  dnsHijack,
  udpTimeout,
  disableIcmpForwarding,
  gso,
  includeInterface,
  excludeInterface,
  includeUid,
  excludeUid,
  excludeSrcPort,
  excludeDstPort,
};

enum class DnsOverrideKey {
  enable,
  listen,
  listenRoutingMark,
  useHosts,
  useSystemHosts,
  ipv6,
  ipv6Timeout,
  respectRules,
  preferH3,
  cacheAlgorithm,
  cacheMaxSize,
  enhancedMode,
  fakeIpRange,
  fakeIpRange6,
  fakeIpFilter,
  fakeIpFilterMode,
  fakeIpTtl,
  defaultNameserver,
  nameserverPolicy,
  nameserver,
  fallback,
  fallbackLazyQuery,
  proxyServerNameserver,
  proxyServerNameserverPolicy,
  directNameserver,
  directNameserverFollowPolicy,
  fallbackFilterGeoip,
  fallbackFilterGeoipCode,
  fallbackFilterGeosite,
  fallbackFilterIpcidr,
  fallbackFilterDomain,
};

enum class NtpOverrideKey { enable, server, port, interval, dialerProxy, writeToSystem };

enum class SnifferOverrideKey {
  enable,
  overrideDest,
  forceDnsMapping,
  parsePureIp,
  forceDomain,
  skipDomain,
  skipSrcAddress,
  skipDstAddress,
  sniffHttp,
  sniffTls,
  sniffQuic,
};

template <>
struct EnumNames<GeneralOverrideKey> {
  using E = GeneralOverrideKey;
  static constexpr std::array<std::pair<E, std::string_view>, 5> table{{
      {E::testUrl, "test-url"},
      {E::unifiedDelay, "unified-delay"},
      {E::tcpConcurrent, "tcp-concurrent"},
      {E::ipv6, "ipv6"},
      {E::geodataLoader, "geodata-loader"},
  }};
};

template <>
struct EnumNames<TunOverrideKey> {
  using E = TunOverrideKey;
  static constexpr std::array<std::pair<E, std::string_view>, 15> table{{
      {E::mtu, "mtu"},
      {E::congestionController, "congestion-controller"},
      {E::strictRoute, "strict-route"},
      {E::routeAddress, "route-address"},
      {E::routeExcludeAddress, "route-exclude-address"},
      {E::dnsHijack, "dns-hijack"},
      {E::udpTimeout, "udp-timeout"},
      {E::disableIcmpForwarding, "disable-icmp-forwarding"},
      {E::gso, "gso"},
      {E::includeInterface, "include-interface"},
      {E::excludeInterface, "exclude-interface"},
      {E::includeUid, "include-uid"},
      {E::excludeUid, "exclude-uid"},
      {E::excludeSrcPort, "exclude-src-port"},
      {E::excludeDstPort, "exclude-dst-port"},
  }};
};

template <>
struct EnumNames<DnsOverrideKey> {
  using E = DnsOverrideKey;
  static constexpr std::array<std::pair<E, std::string_view>, 31> table{{
      {E::enable, "enable"},
      {E::listen, "listen"},
      {E::listenRoutingMark, "listen-routing-mark"},
      {E::useHosts, "use-hosts"},
      {E::useSystemHosts, "use-system-hosts"},
      {E::ipv6, "ipv6"},
      {E::ipv6Timeout, "ipv6-timeout"},
      {E::respectRules, "respect-rules"},
      {E::preferH3, "prefer-h3"},
      {E::cacheAlgorithm, "cache-algorithm"},
      {E::cacheMaxSize, "cache-max-size"},
      {E::enhancedMode, "enhanced-mode"},
      {E::fakeIpRange, "fake-ip-range"},
      {E::fakeIpRange6, "fake-ip-range6"},
      {E::fakeIpFilter, "fake-ip-filter"},
      {E::fakeIpFilterMode, "fake-ip-filter-mode"},
      {E::fakeIpTtl, "fake-ip-ttl"},
      {E::defaultNameserver, "default-nameserver"},
      {E::nameserverPolicy, "nameserver-policy"},
      {E::nameserver, "nameserver"},
      {E::fallback, "fallback"},
      {E::fallbackLazyQuery, "fallback-lazy-query"},
      {E::proxyServerNameserver, "proxy-server-nameserver"},
      {E::proxyServerNameserverPolicy, "proxy-server-nameserver-policy"},
      {E::directNameserver, "direct-nameserver"},
      {E::directNameserverFollowPolicy, "direct-nameserver-follow-policy"},
      {E::fallbackFilterGeoip, "fallback-filter.geoip"},
      {E::fallbackFilterGeoipCode, "fallback-filter.geoip-code"},
      {E::fallbackFilterGeosite, "fallback-filter.geosite"},
      {E::fallbackFilterIpcidr, "fallback-filter.ipcidr"},
      {E::fallbackFilterDomain, "fallback-filter.domain"},
  }};
};

template <>
struct EnumNames<NtpOverrideKey> {
  using E = NtpOverrideKey;
  static constexpr std::array<std::pair<E, std::string_view>, 6> table{{
      {E::enable, "enable"},
      {E::server, "server"},
      {E::port, "port"},
      {E::interval, "interval"},
      {E::dialerProxy, "dialer-proxy"},
      {E::writeToSystem, "write-to-system"},
  }};
};

template <>
struct EnumNames<SnifferOverrideKey> {
  using E = SnifferOverrideKey;
  static constexpr std::array<std::pair<E, std::string_view>, 11> table{{
      {E::enable, "enable"},
      {E::overrideDest, "override-destination"},
      {E::forceDnsMapping, "force-dns-mapping"},
      {E::parsePureIp, "parse-pure-ip"},
      {E::forceDomain, "force-domain"},
      {E::skipDomain, "skip-domain"},
      {E::skipSrcAddress, "skip-src-address"},
      {E::skipDstAddress, "skip-dst-address"},
      {E::sniffHttp, "sniff.HTTP"},
      {E::sniffTls, "sniff.TLS"},
      {E::sniffQuic, "sniff.QUIC"},
  }};
};

// The text before the first "." of a key's wire name; empty when it has none.
template <WireEnum E>
std::string_view overrideKeyParent(E key) {
  const auto name = wireName(key);
  const auto dot = name.find('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(0, dot);
}

// The text after the first "."; the whole wire name when it has none.
template <WireEnum E>
std::string_view overrideKeyField(E key) {
  const auto name = wireName(key);
  const auto dot = name.find('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

}  // namespace veldra
