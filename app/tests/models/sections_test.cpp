/*
 * Checks how the DNS, sniffer, NTP, profile override and proxy provider records are read from
 * JSON, written back and merged. A key set selects fields: overrideJson extracts them from a
 * section, applyOverrideDocument writes a document into a section's JSON and reports the keys it
 * touched, and the merge functions lay such an extract over an existing configuration. Profile
 * overrides carry these key sets along with the sections, so their order and spelling matter for
 * the round trips as well. Where the order of written keys counts, the tests compare dumped text.
 */
#include <gtest/gtest.h>

#include "models/dns.h"
#include "models/profile_overrides.h"
#include "models/provider_options.h"
#include "models/section_overrides.h"
#include "models/sniffer.h"
#include "models/fixture_support.h"

namespace veldra {
namespace {

using test::J;
using test::js;

using D = DnsOverrideKey;
using S = SnifferOverrideKey;
using N = NtpOverrideKey;

TEST(OverrideJson, SelectsInDeclarationOrderAndSkipsEmpty) {
  Dns dns;
  dns.fakeIpFilter = {};
  EXPECT_EQ(dns.overrideJson({D::fakeIpFilter}), Json::object());
  // The third argument names keys to write even when empty, so the list that vanished in the check
  // above now appears as [].
  EXPECT_EQ(overrideJson(dns.overrideSource(), KeySet<D>{D::fakeIpFilter}, KeySet<D>{D::fakeIpFilter}),
            J(R"({"fake-ip-filter":[]})"));
  dns.fallbackFilter.domain = {"a.com"};
  // The domain key is selected first, yet enable is written first, because the output follows the
  // declaration order of the keys and not the order of selection.
  EXPECT_EQ(dns.overrideJson({D::fallbackFilterDomain, D::enable}).dump(),
            R"({"enable":false,"fallback-filter":{"domain":["a.com"]}})");
  EXPECT_EQ(Dns{}.overrideJson({D::fallbackFilterDomain, D::enable}), J(R"({"enable":false})"));
  Dns empty;
  empty.nameserver = {};
  empty.fallback = {};
  // With the second argument true, an empty fallback is written as [], but an empty nameserver is
  // still left out.
  EXPECT_EQ(empty.overrideJson({D::nameserver, D::fallback}, true), J(R"({"fallback":[]})"));
  EXPECT_EQ(Ntp{}.overrideJson({N::writeToSystem}), J(R"({"write-to-system":false})"));
  EXPECT_EQ(Ntp{}.overrideJson({N::dialerProxy}), Json::object());
  // Unknown names, repeats and values that are not strings are skipped without an error, leaving
  // one key out of four entries.
  EXPECT_EQ(keySetFromJson<D>(J(R"(["enable","nope","enable",5])")), KeySet<D>{D::enable});
}

TEST(OverrideDocument, AppliesNamesAndReportsShapeErrors) {
  // applyOverrideDocument changes json in place, so it starts from the complete source of a
  // default section.
  Json json = Dns{}.overrideSource();
  auto keys = applyOverrideDocument<D>(J(R"({"fallback-filter":{"geoip":false},"enable":true})"), json, "DNS");
  ASSERT_TRUE(keys);
  // The returned keys keep the order of the document, here geoip before enable, in contrast to the
  // declaration order used by overrideJson.
  EXPECT_EQ(keys->items(), (std::vector<D>{D::fallbackFilterGeoip, D::enable}));
  EXPECT_EQ(json["fallback-filter"]["geoip"], false);
  EXPECT_EQ(json["enable"], true);

  Json dotted = Dns{}.overrideSource();
  EXPECT_EQ(applyOverrideDocument<D>(J(R"({"fallback-filter.geoip":false})"), dotted, "DNS")->items(),
            std::vector<D>{D::fallbackFilterGeoip});
  EXPECT_EQ(dotted["fallback-filter"]["geoip"], false);

  Json untouched = Dns{}.overrideSource();
  // An absent document and a JSON null both return nullopt instead of an empty key set, and the
  // target JSON stays as it was.
  EXPECT_EQ(applyOverrideDocument<D>(std::nullopt, untouched, "DNS"), std::nullopt);
  EXPECT_EQ(applyOverrideDocument<D>(Json(), untouched, "DNS"), std::nullopt);
  EXPECT_EQ(untouched, Dns{}.overrideSource());

  struct Case {
    const char* doc;
    const char* message;
  } cases[] = {
      {R"([1,2])", "The override must be a map of DNS keys"},
      {R"({"fallback-filter":true})", "fallback-filter must be a map"},
      {R"({"nameservers":[]})", "Unknown DNS key: nameservers"},
      {R"({"fallback-filter":{"country":"x"}})", "Unknown DNS key: fallback-filter.country"},
  };
  for (const auto& c : cases) {
    // Each case gets its own copy because the call writes into its argument. ADD_FAILURE records a
    // document that was wrongly accepted and lets the remaining cases run.
    Json scratch = Dns{}.overrideSource();
    try {
      applyOverrideDocument<D>(J(c.doc), scratch, "DNS");
      ADD_FAILURE() << c.doc;
    } catch (const FormatException& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST(Dns, ReadingAndPolicyServers) {
  EXPECT_EQ(Dns::fromJson(Json::object()), Dns{});
  // A fractional number is cut, not rounded: 250.9 becomes 250.
  EXPECT_EQ(Dns::fromJson(J(R"({"ipv6-timeout":250.9})")).ipv6Timeout, 250);
  EXPECT_THROW(Dns::fromJson(J(R"({"enhanced-mode":"magic"})")), JsonError);
  // The record holds each policy as one string, so a list is refused here. joinPolicyServers,
  // below, turns lists into that string form.
  EXPECT_THROW(Dns::fromJson(J(R"({"nameserver-policy":{"a":["x"]}})")), JsonError);
  EXPECT_EQ(Dns::fromJson(J(R"({"enhanced-mode":"fake-ip"})")).enhancedMode, DnsMode::fakeIp);

  const StringMap policy{{"+.a", "1.1.1.1, 8.8.8.8, 9.9.9.9"}, {"+.b", "1.1.1.1"}, {"+.c", "x;;y"}};
  // One server stays a plain string and several become a list. A semicolon separates as well as a
  // comma, and empty pieces are dropped, so "x;;y" gives x and y.
  EXPECT_EQ(splitPolicyServers(policy), J(R"({"+.a":["1.1.1.1","8.8.8.8","9.9.9.9"],"+.b":"1.1.1.1","+.c":["x","y"]})"));
  // The reverse step joins a list with a comma and a space and turns the number 5 into the text
  // "5". Input that is not a map comes back unchanged.
  EXPECT_EQ(joinPolicyServers(J(R"({"a":["x","y"],"b":5})")), J(R"({"a":"x, y","b":"5"})"));
  EXPECT_EQ(joinPolicyServers(J("[1]")), J("[1]"));
  Dns d;
  d.nameserverPolicy = policy;
  EXPECT_EQ(Dns::fromJson(d.toJson()), d);
}

TEST(Dns, MergeOverride) {
  // Nested maps are merged key by key, so geoip-code survives an override that sets geoip alone.
  EXPECT_EQ(mergeDnsOverride(J(R"({"fallback-filter":{"geoip-code":"CN"}})"),
                             J(R"({"fallback-filter":{"geoip":false}})")),
            J(R"({"fallback-filter":{"geoip-code":"CN","geoip":false}})"));
  // With respect-rules on and no proxy-server-nameserver given, the merge fills that list from
  // default-nameserver. If default-nameserver is empty too, as in the next check, the built-in
  // plain resolvers are used.
  EXPECT_EQ(mergeDnsOverride(J(R"({"default-nameserver":["9.9.9.9"]})"), J(R"({"respect-rules":true})"))
                ["proxy-server-nameserver"],
            J(R"(["9.9.9.9"])"));
  EXPECT_EQ(mergeDnsOverride(J(R"({"default-nameserver":[]})"), J(R"({"respect-rules":true})"))
                ["proxy-server-nameserver"],
            toJsonValue(builtInPlainResolvers()));
  // With respect-rules on, an empty list in the override does not wipe out the servers of the
  // base.
  EXPECT_EQ(mergeDnsOverride(J(R"({"proxy-server-nameserver":["own"],"respect-rules":true})"),
                             J(R"({"proxy-server-nameserver":[]})"))["proxy-server-nameserver"],
            J(R"(["own"])"));
  // With respect-rules off nothing is filled in, and the empty list is kept as given.
  EXPECT_EQ(mergeDnsOverride(J(R"({"respect-rules":false})"), J(R"({"proxy-server-nameserver":[]})")),
            J(R"({"respect-rules":false,"proxy-server-nameserver":[]})"));
}

TEST(SnifferAndNtp, ReadingSourcesAndMerge) {
  const Sniffer s = Sniffer::fromJson(Json::object());
  EXPECT_FALSE(s.enable);
  EXPECT_TRUE(s.overrideDest && s.forceDnsMapping && s.parsePureIp);
  EXPECT_EQ(Ntp::fromJson(Json::object()).port, 123);
  EXPECT_EQ(Ntp::fromJson(Json::object()).interval, 30);
  // Ports may be given as numbers or as range strings; both are held as strings, so 80 becomes
  // "80".
  EXPECT_EQ(SnifferConfig::fromJson(J(R"({"ports":[80,"8000-9000"]})")).ports, (QStringList{"80", "8000-9000"}));
  EXPECT_EQ(s.sniffOf(S::sniffQuic), SnifferConfig{});
  EXPECT_EQ(s.overrideJson({S::sniffTls}), J(R"({"sniff":{"TLS":{"ports":[]}}})"));
  // withSniff returns a changed copy; s is const and keeps its empty TLS entry.
  const Sniffer with = s.withSniff(S::sniffTls, SnifferConfig{{"443"}, true});
  EXPECT_EQ(with.sniffOf(S::sniffTls).overrideDest, true);
  EXPECT_EQ(Sniffer::fromJson(with.toJson()), with);
  EXPECT_THROW(Sniffer::fromJson(J(R"({"sniff":{"TLS":5}})")), JsonError);

  // Protocol names match without regard to case: the override's TLS replaces the base's tls entry
  // as a whole, so the ports are [443] and not [1,443]. HTTP, which the override does not name, is
  // kept and comes first.
  EXPECT_EQ(mergeSnifferOverride(J(R"({"sniff":{"tls":{"ports":[1]},"HTTP":{"ports":[80]}}})"),
                                 J(R"({"sniff":{"TLS":{"ports":[443]}}})"))
                .dump(),
            R"({"sniff":{"HTTP":{"ports":[80]},"TLS":{"ports":[443]}}})");
  // The base lists its protocols under sniffing with shared ports in port-whitelist. Once the
  // override brings a sniff map, TLS is added to it with the shared port 443, so it is not lost,
  // while HTTP takes port 80 from the override.
  EXPECT_EQ(mergeSnifferOverride(J(R"({"sniffing":["tls","http"],"port-whitelist":[443]})"),
                                 J(R"({"sniff":{"HTTP":{"ports":[80]}}})"))
                .dump(),
            R"({"sniffing":["tls","http"],"port-whitelist":[443],"sniff":{"TLS":{"ports":[443]},"HTTP":{"ports":[80]}}})");
  EXPECT_EQ(mergeSnifferOverride(J(R"({"enable":false,"sniff":{"TLS":{}}})"), J(R"({"enable":true})")),
            J(R"({"enable":true,"sniff":{"TLS":{}}})"));
}

TEST(ProfileOverrides, ReadingFlagsAndTunOverlay) {
  EXPECT_EQ(ProfileOverrides::fromJson(Json::object()), ProfileOverrides{});
  // An unknown key name is dropped without an error, whereas a section of the wrong type, as in
  // the next check, makes the whole read fail.
  const auto o = ProfileOverrides::fromJson(J(R"({"dns-override-keys":["enable","nameserver","bogus"]})"));
  EXPECT_EQ(o.dnsOverrideKeys.items(), (std::vector<D>{D::enable, D::nameserver}));
  EXPECT_THROW(ProfileOverrides::fromJson(J(R"({"ntp":"on"})")), JsonError);

  ProfileOverrides def;
  EXPECT_TRUE(def.customDnsEnabled());
  EXPECT_FALSE(def.customNtpEnabled());
  EXPECT_FALSE(def.customSnifferEnabled());
  // Selecting the enable key is enough to turn customDnsEnabled off; no DNS field changes in
  // between.
  def.dnsOverrideKeys.insert(D::enable);
  EXPECT_FALSE(def.customDnsEnabled());

  using T = TunOverrideKey;
  ProfileTun app;
  app.mtu = 1400;
  ProfileOverrides profile;
  profile.tun.mtu = 1500;
  profile.tun.dnsHijack = {"tcp://any:53"};
  profile.tunOverrideKeys = {T::dnsHijack};
  // Only the app selects mtu, so its 1400 replaces the profile's unselected 1500, while the
  // profile's own dnsHijack stays. The merged keys are the union, with the app's first.
  const ProfileOverrides merged = profile.overAppTun(app, {T::mtu});
  EXPECT_EQ(merged.tun.mtu, 1400);
  EXPECT_EQ(merged.tun.dnsHijack, QStringList{"tcp://any:53"});
  EXPECT_EQ(merged.tunOverrideKeys.items(), (std::vector<T>{T::mtu, T::dnsHijack}));
  profile.tunOverrideKeys = {T::mtu};
  // When both sides select mtu, the profile's 1500 wins over the app's 1400.
  EXPECT_EQ(profile.overAppTun(app, {T::mtu}).tun.mtu, 1500);

  ProfileOverrides full = merged;
  full.proxyProviders.insert("sub", ProxyProviderOptions{{}, QString("HK"), std::nullopt, {}, QStringList{"filter"}});
  full.snifferOverrideKeys = {S::sniffHttp, S::enable};
  const Json written = full.toJson();
  // Keys are stored under their dotted names in the order they were put into the set.
  EXPECT_EQ(written["sniffer-override-keys"], J(R"(["sniff.HTTP","enable"])"));
  EXPECT_EQ(ProfileOverrides::fromJson(written), full);
}

TEST(ProviderOptions, DefinitionAndJson) {
  EXPECT_EQ(ProxyProviderOptions{}.definition(), Json::object());
  ProxyProviderOptions o;
  // A url that is present but empty does not count as a health check setting, so no health-check
  // block is written.
  o.healthCheck.url = QString();
  EXPECT_EQ(o.definition(), Json::object());
  o.healthCheck = {};
  o.healthCheck.lazy = false;
  // Any real setting brings in the whole block: lazy alone adds enable and the default url.
  EXPECT_EQ(o.definition()["health-check"].dump(),
            R"({"enable":true,"url":")" + defaultHealthCheckUrl().toStdString() + R"(","lazy":false})");
  o.healthCheck = {QString("https://h/204"), 300, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(o.definition()["health-check"].dump(), R"({"enable":true,"url":"https://h/204","interval":300})");
  o = {};
  o.filter = QString();
  // An empty filter is written, unlike the empty url above and the empty suffix below.
  EXPECT_EQ(o.definition(), J(R"({"filter":""})"));
  o = {};
  o.proxyOverride.additionalSuffix = QString();
  EXPECT_EQ(o.definition(), Json::object());
  o.proxyOverride.ipVersion = IpVersion::ipv6Prefer;
  EXPECT_EQ(o.definition(), J(R"({"override":{"ip-version":"ipv6-prefer"}})"));

  EXPECT_EQ(ProxyProviderOptions::fromJson(J(R"({"health-check":{"interval":30.9}})")).healthCheck.interval, 30);
  EXPECT_THROW(ProxyProviderOptions::fromJson(J(R"({"override":{"ip-version":"ipv5"}})")), JsonError);
  EXPECT_THROW(ProxyProviderOptions::fromJson(J(R"({"filter":1})")), JsonError);
  // toJson spells out unset fields as null, and reading that back must leave them unset;
  // definition() leaves such fields out.
  const Json written = ProxyProviderOptions{}.toJson();
  EXPECT_EQ(written.dump(),
            R"({"health-check":{"url":null,"interval":null,"timeout":null,"lazy":null,"expected-status":null},)"
            R"("filter":null,"exclude-filter":null,"override":{"additional-prefix":null,"additional-suffix":null,)"
            R"("udp":null,"skip-cert-verify":null,"ip-version":null},"memberLayout":null})");
  EXPECT_EQ(ProxyProviderOptions::fromJson(written), ProxyProviderOptions{});
  ProxyProviderOptions a, b;
  // memberLayout is an ordered list, so the same two names in another order make the options
  // differ.
  a.memberLayout = QStringList{"filter", "excludeFilter"};
  b.memberLayout = QStringList{"excludeFilter", "filter"};
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace veldra
