/*
 * Checks the lookups that find rule sets and proxies named in rules, override settings and DNS
 * server addresses, and the renames that rewrite them. The lookups skip a setting whose override
 * key is not selected, while the proxy rename rewrites it all the same. The last test chains the
 * renames over a small profile, each step working on the result of the one before, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include "models/references.h"

namespace veldra {
namespace {

TEST(ReferencesTest, RuleSetsOfRules) {
  Rule logic = Rule::parse("AND,((RULE-SET, cn ,no-resolve),(rule-set,ads)),DIRECT", 0);
  // Assigned directly because parse drops spaces inside a logic payload. With them back, the
  // rename below shows that it swaps the name cn and leaves the padding and letter case around it
  // alone.
  logic.content = "((RULE-SET, cn ,no-resolve),(rule-set,ads))";
  EXPECT_EQ(ruleSetsOf(logic), (QStringList{"cn", "ads"}));
  const Rule renamed = renamedRuleSets(logic, {{"cn", "home"}});
  EXPECT_EQ(renamed.content, QString("((RULE-SET, home ,no-resolve),(rule-set,ads))"));
  EXPECT_EQ(renamed.id, logic.id);
  const Rule set = Rule::parse("RULE-SET,cn,DIRECT", 4);
  EXPECT_EQ(ruleSetsOf(set), QStringList{"cn"});
  EXPECT_EQ(renamedRuleSets(set, {{"cn", "x"}}).ruleProvider, QString("x"));
  EXPECT_TRUE(ruleSetsOf(Rule::parse("DOMAIN,rule-set,DIRECT", 0)).isEmpty());
}

ProfileOverrides dnsOverrides() {
  ProfileOverrides o;
  o.dnsOverrideKeys = {DnsOverrideKey::nameserverPolicy, DnsOverrideKey::fakeIpFilter, DnsOverrideKey::nameserver};
  // Policy keys take a comma list after the prefix, in either letter case: the first gives cn and
  // private, the second repeats cn, which is reported once. A colon inside a name stays (a:b), and
  // so does the space before d.
  o.dns.nameserverPolicy = {{"rule-set:cn,private", "1.1.1.1"}, {"RULE-SET:cn", "2.2.2.2"},
                            {"rule-set:a:b", "3.3.3.3"}, {"rule-set:c, d", "4.4.4.4"}, {"geosite:cn", "5.5.5.5"}};
  // A filter entry is cut at the second colon, so e:f yields e, unlike the policy key above. The
  // second entry is a rule line and counts for nothing until the filter mode is rule.
  o.dns.fakeIpFilter = {"rule-set:e:f", "RULE-SET,ads,fake-ip"};
  o.dns.nameserver = {"tls://192.0.2.1#Proxy%20A&h3=true"};
  return o;
}

TEST(ReferencesTest, RuleSetsOfOverrides) {
  ProfileOverrides o = dnsOverrides();
  EXPECT_EQ(overridesRuleSets(o), (QStringList{"cn", "private", "a:b", "c", " d", "e"}));
  o.dnsOverrideKeys.insert(DnsOverrideKey::fakeIpFilterMode);
  o.dns.fakeIpFilterMode = FakeIpFilterMode::rule;
  EXPECT_EQ(overridesRuleSets(o), (QStringList{"cn", "private", "a:b", "c", " d", "ads"}));
  o.snifferOverrideKeys = {SnifferOverrideKey::skipDomain};
  o.sniffer.skipDomain = {"rule-set:s"};
  o.sniffer.forceDomain = {"rule-set:not-overridden"};
  EXPECT_TRUE(overridesRuleSets(o).contains("s"));
  EXPECT_FALSE(overridesRuleSets(o).contains("not-overridden"));

  // Three spellings: a prefixed entry, a rule line and a set nested in a logic rule. All are
  // renamed in rule mode, although the lookup ignores the prefixed one there.
  o.dns.fakeIpFilter = {"rule-set:ads", "RULE-SET,ads,fake-ip", "AND,((RULE-SET,ads)),x"};
  const ProfileOverrides r = renamedRuleSets(o, {{"ads", "adv"}, {"cn", "home"}});
  EXPECT_EQ(r.dns.fakeIpFilter, (QStringList{"rule-set:adv", "RULE-SET,adv,fake-ip", "AND,((RULE-SET,adv)),x"}));
  EXPECT_TRUE(r.dns.nameserverPolicy.contains("rule-set:home,private"));
  EXPECT_TRUE(r.dns.nameserverPolicy.contains("RULE-SET:home"));
  EXPECT_EQ(r.sniffer.forceDomain, QStringList{"rule-set:not-overridden"});
}

TEST(ReferencesTest, DnsServerProxies) {
  // The part after # is split at &. A piece with = is a parameter and a piece without one is a
  // percent-decoded proxy name, so h3=true is skipped.
  EXPECT_EQ(dnsServerProxies("tls://192.0.2.1#Proxy%20A&h3=true"), QStringList{"Proxy A"});
  EXPECT_EQ(dnsServerProxies("198.51.100.7#A&B"), QStringList{"B"});
  // With the ts scheme the host is a proxy name too; ts as a mere host under another scheme, as
  // below, is not.
  EXPECT_EQ(dnsServerProxies("ts://exit/dns"), QStringList{"exit"});
  EXPECT_TRUE(dnsServerProxies("tls://ts").isEmpty());
  EXPECT_TRUE(dnsServerProxies("1.1.1.1#h3=true").isEmpty());
  EXPECT_EQ(dnsServerProxies("1.1.1.1#bad%zz"), QStringList{"bad%zz"});

  // The lookup reports just B for this address, as the last bare name wins, yet A is renamed too.
  EXPECT_EQ(renamedDnsServer("198.51.100.7#A&B", {{"A", "X Y"}}), "198.51.100.7#X%20Y&B");
  EXPECT_EQ(renamedDnsServer("ts://old#old", {{"old", "new name"}}), "ts://new%20name#new%20name");
  EXPECT_EQ(renamedDnsServer("1.1.1.1", {{"1.1.1.1", "x"}}), "1.1.1.1");
}

TEST(ReferencesTest, RenamedNamesSurviveTheAddressSyntax) {
  // Names holding the address's own separators read back as the same name.
  for (const QString name : {"a&b", "k=v", "x#y", "50% off", "p,q;r", "a/b?c"}) {
    SCOPED_TRACE(name.toStdString());
    // Without escaping, a&b would split in two and read back as b, and k=v would pass for a
    // parameter. The &h3=true tail shows that the new name does not swallow what follows.
    const QString fragment = renamedDnsServer("tls://1.1.1.1#old&h3=true", {{"old", name}});
    EXPECT_EQ(dnsServerProxies(fragment), QStringList{name});
    EXPECT_TRUE(fragment.endsWith("&h3=true"));
    const QString host = renamedDnsServer("ts://old/dns", {{"old", name}});
    EXPECT_EQ(dnsServerProxies(host), QStringList{name});
  }
}

TEST(ReferencesTest, ProxiesOfOverrides) {
  ProfileOverrides o = dnsOverrides();
  o.dns.fallback = {"1.1.1.1#NotOverridden"};
  o.dns.nameserverPolicy = {{"geosite:cn", "192.0.2.1#A;198.51.100.7"}};
  o.ntp.dialerProxy = "N";
  EXPECT_EQ(overridesDnsProxies(o), (QStringList{"Proxy A", "A"}));
  EXPECT_FALSE(overridesNtpProxy(o));
  o.ntpOverrideKeys = {NtpOverrideKey::dialerProxy};
  EXPECT_EQ(overridesNtpProxy(o), QString("N"));

  // NotOverridden is renamed although the key of fallback is not selected, so the stored value
  // stays in step.
  const ProfileOverrides r = renamedProxies(o, {{"A", "B"}, {"NotOverridden", "Z"}, {"N", "M"}});
  // A value in which a name changed is split and joined again with a comma and a space; an
  // untouched one, as checked below, keeps its semicolon.
  EXPECT_EQ(*r.dns.nameserverPolicy.find("geosite:cn"), "192.0.2.1#B, 198.51.100.7");
  EXPECT_EQ(r.dns.fallback, QStringList{"1.1.1.1#Z"});
  EXPECT_EQ(r.ntp.dialerProxy, "M");
  const ProfileOverrides same = renamedProxies(o, {{"other", "x"}});
  EXPECT_EQ(*same.dns.nameserverPolicy.find("geosite:cn"), "192.0.2.1#A;198.51.100.7");
}

TEST(ReferencesTest, ProviderKeysAndPicks) {
  ProfileOverrides o;
  o.proxyProviders.insert("a", ProxyProviderOptions{});
  ProxyProviderOptions second;
  second.filter = "marker";
  o.proxyProviders.insert("b", second);
  // Both keys map to c, so one entry must remain; the filter set on b shows that the later one
  // wins.
  const ProfileOverrides r = renamedProxyProviders(o, {{"a", "c"}, {"b", "c"}});
  ASSERT_EQ(r.proxyProviders.size(), 1u);
  EXPECT_EQ(*r.proxyProviders.find("c"), second);

  Profile p = Profile::custom("x");
  p.selectedMap = {{"G1", "old"}, {"G2", "old"}};
  p.currentGroupName = "G1";
  p.unfoldSet = {"G1"};
  // The member lists decide which picks change: G1 lists old, so its pick becomes new, while G2
  // does not, so the same text there stays.
  const Profile proxies = renamedPicks(p, {{"old", "new"}}, false, {{"G1", {"old"}}, {"G2", {"other"}}});
  EXPECT_EQ(proxies.selectedMap, (QMap<QString, QString>{{"G1", "new"}, {"G2", "old"}}));
  const Profile groups = renamedPicks(p, {{"G1", "H1"}}, true, {{"G1", {"old"}}});
  EXPECT_EQ(groups.selectedMap, (QMap<QString, QString>{{"H1", "old"}, {"G2", "old"}}));
  EXPECT_EQ(groups.currentGroupName, QString("H1"));
  EXPECT_EQ(groups.unfoldSet, QStringList{"H1"});
}

TEST(ReferencesTest, NamesInUse) {
  ProxyGroup other;
  other.name = "Other";
  other.proxies = QStringList{"A"};
  other.emptyFallback = "F";
  other.defaultSelected = "S";
  ProfileOverrides o;
  o.ntp.dialerProxy = "N";
  o.ntpOverrideKeys = {NtpOverrideKey::dialerProxy};
  // The result keeps the order of the names asked about. F is left out because being an
  // emptyFallback does not count as use, while a defaultSelected does; Free is named nowhere.
  EXPECT_EQ(proxyNamesInUse({"A", "F", "S", "N", "R", "D", "Free"}, {"D"}, {other}, o, {"R"}),
            (QStringList{"A", "S", "N", "R", "D"}));
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

// A small custom profile as the application state holds it.
struct SampleProfile {
  Profile profile = Profile::custom("sample");
  QList<ProxyGroup> groups;
  QList<Rule> rules;
  ProfileOverrides overrides;

  // Each name renamed later stands in several places: hk 1 in both groups, a DNS fragment and the
  // picks, Auto in Main, a rule, the DNS policy, NTP and the current group.
  SampleProfile() {
    ProxyGroup main;
    main.name = "Main";
    main.proxies = QStringList{"Auto", "hk 1", "DIRECT"};
    main.use = QStringList{"sub"};
    main.defaultSelected = "hk 1";
    ProxyGroup autoGroup;
    autoGroup.name = "Auto";
    autoGroup.type = GroupType::URLTest;
    autoGroup.proxies = QStringList{"hk 1"};
    autoGroup.emptyFallback = "hk 1";
    groups = {main, autoGroup};
    rules = {Rule::parse("RULE-SET,ads,REJECT", 1), Rule::parse("OR,((RULE-SET,ads),(DOMAIN,x)),Auto", 2),
             Rule::parse("MATCH,Main", 3)};
    overrides.dnsOverrideKeys = {DnsOverrideKey::nameserver, DnsOverrideKey::nameserverPolicy};
    overrides.dns.nameserver = {"https://1.1.1.1/dns-query#hk%201&h3=true"};
    overrides.dns.nameserverPolicy = {{"rule-set:ads", "tls://8.8.8.8#Auto"}};
    overrides.ntpOverrideKeys = {NtpOverrideKey::dialerProxy};
    overrides.ntp.dialerProxy = "Auto";
    overrides.proxyProviders.insert("sub", ProxyProviderOptions{});
    profile.selectedMap = {{"Main", "hk 1"}, {"Auto", "hk 1"}};
    profile.currentGroupName = "Auto";
  }

  QHash<QString, QStringList> members() const {
    QHash<QString, QStringList> out;
    for (const auto& g : groups) out.insert(g.name, g.proxies.value_or(QStringList{}));
    return out;
  }
  // What the application state does for a proxy or group rename.
  void renameProxy(const QString& from, const QString& to, bool group) {
    const Renames r{{from, to}};
    // Taken before the loop renames the members: renamedPicks looks for the old name in these
    // lists and would leave the picks alone if it found just the new one.
    const auto before = members();
    for (auto& g : groups) {
      g = g.renamedProxies(r);
      if (group && g.name == from) g.name = to;
    }
    for (auto& rule : rules) {
      if (rule.ruleTarget == from) rule.ruleTarget = to;
    }
    overrides = renamedProxies(overrides, r);
    profile = renamedPicks(profile, r, group, before);
  }
};

TEST(ReferencesTest, RenamingThroughASampleCustomProfile) {
  SampleProfile p;
  p.renameProxy("hk 1", "hk & co", false);
  EXPECT_EQ(p.groups[0].proxies, (QStringList{"Auto", "hk & co", "DIRECT"}));
  EXPECT_EQ(p.groups[0].defaultSelected, QString("hk & co"));
  EXPECT_EQ(p.groups[1].emptyFallback, QString("hk & co"));
  EXPECT_EQ(overridesDnsProxies(p.overrides), (QStringList{"hk & co", "Auto"}));
  EXPECT_EQ(p.overrides.dns.nameserver, QStringList{"https://1.1.1.1/dns-query#hk%20%26%20co&h3=true"});
  EXPECT_EQ(p.profile.selectedMap.value("Main"), "hk & co");

  p.renameProxy("Auto", "Fastest", true);
  EXPECT_EQ(p.groups[1].name, "Fastest");
  EXPECT_EQ(p.groups[0].proxies->front(), "Fastest");
  EXPECT_EQ(p.rules[1].ruleTarget, QString("Fastest"));
  EXPECT_EQ(*p.overrides.dns.nameserverPolicy.find("rule-set:ads"), "tls://8.8.8.8#Fastest");
  EXPECT_EQ(p.overrides.ntp.dialerProxy, "Fastest");
  EXPECT_EQ(p.profile.currentGroupName, QString("Fastest"));
  EXPECT_TRUE(p.profile.selectedMap.contains("Fastest"));

  const Renames sets{{"ads", "blocklist"}};
  for (auto& r : p.rules) r = renamedRuleSets(r, sets);
  p.overrides = renamedRuleSets(p.overrides, sets);
  EXPECT_EQ(p.rules[0].rawValue(), "RULE-SET,blocklist,REJECT");
  EXPECT_EQ(p.rules[1].rawValue(), "OR,((RULE-SET,blocklist),(DOMAIN,x)),Fastest");
  EXPECT_TRUE(p.overrides.dns.nameserverPolicy.contains("rule-set:blocklist"));

  p.overrides = renamedProxyProviders(p.overrides, {{"sub", "subscription"}});
  EXPECT_TRUE(p.overrides.proxyProviders.contains("subscription"));

  // Deleting "Fastest" is refused while Main, a rule, DNS and NTP still name it.
  QStringList ruleTargets;
  for (const auto& r : p.rules) {
    if (r.ruleTarget == "Fastest") ruleTargets << *r.ruleTarget;
  }
  // The name is reported once although a group, a rule, DNS and NTP all hold it.
  EXPECT_EQ(proxyNamesInUse({"Fastest"}, {}, {p.groups[0]}, p.overrides, ruleTargets), QStringList{"Fastest"});
  // With nothing left naming it, the deletion goes ahead.
  EXPECT_TRUE(proxyNamesInUse({"Fastest"}, {}, {}, ProfileOverrides{}, {}).isEmpty());
}

}  // namespace
}  // namespace veldra
