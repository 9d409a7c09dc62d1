/*
 * Compiles a profile's raw YAML together with the app's settings into the final core
 * configuration, and checks the result section by section. Most tests start from one base state,
 * change a few inputs and compile again, so a state carries its earlier changes along until it is
 * replaced. Some inspect the compiled JSON, others the YAML text with its checksum and counts. Key
 * order is compared too, because it reaches the text and so the checksum.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/plain_yaml.h"
#include "base/text_utils.h"
#include "compile/profile_compile.h"
#include "models/references.h"
#include "support/test_support.h"
#include "compile/compile_test_support.h"

namespace veldra {
namespace {

using test::keysOf;

// The secret and the open controller belong together: with an empty secret the controller address
// comes out empty, even when the setting is open.
MakeRealProfileState baseState(const char* yaml) {
  MakeRealProfileState s;
  s.profilesPath = "/data/profiles";
  s.profileId = 42;
  s.rawConfig = loadPlainYaml(yaml);
  s.realPatchConfig.secret = "s3cret";
  s.realPatchConfig.externalController = ExternalControllerStatus::open;
  s.defaultUA = "veldra/1";
  return s;
}

// Gives a predictable result: the given hostnames come first, then each module adds one hostname
// and one rule. The text "mod" yields "mod.example" and "DOMAIN,mod,REJECT".
class FakeMerger final : public MitmModuleMerger {
 public:
  Result merge(const QStringList& hostnames, const QList<MitmModuleSource>& modules) const override {
    Result r;
    r.rules.hostname = hostnames;
    for (const auto& m : modules) {
      r.rules.hostname << m.text + ".example";
      r.ruleLines << "DOMAIN," + m.text + ",REJECT";
    }
    return r;
  }
};

TEST(ProfileCompileTest, ControllerAndSafeMode) {
  MakeRealProfileState s = baseState("ntp: {enable: true}\niptables: {enable: true, inbound-interface: eth0}\n");
  Json m = compileProfileConfig(s);
  EXPECT_EQ(m["external-controller"], "127.0.0.1:9090");
  EXPECT_EQ(m["iptables"]["inbound-interface"], "eth0");
  // Safe mode empties or disables the sections that listen or change the system. A disabled
  // section is replaced as a whole, so inbound-interface is gone as well.
  s.safeMode = true;
  m = compileProfileConfig(s);
  EXPECT_EQ(m["external-controller"], "");
  EXPECT_EQ(m["listeners"], Json::array());
  EXPECT_EQ(m["tunnels"], Json::array());
  EXPECT_EQ(m["iptables"], (Json{{"enable", false}}));
  EXPECT_EQ(m["tuic-server"], (Json{{"enable", false}}));
  EXPECT_EQ(m["dns"]["listen"], "");
  EXPECT_EQ(m["ntp"]["write-to-system"], false);
  // The ntp section is adjusted where it exists but not created for a profile without one.
  EXPECT_FALSE(compileProfileConfig(baseState("{}")).contains("ntp"));

  s = baseState("iptables: {inbound-interface: eth 0}\n");
  s.realPatchConfig.secret = "";
  m = compileProfileConfig(s);
  EXPECT_EQ(m["external-controller"], "");
  EXPECT_EQ(m["iptables"], (Json{{"enable", false}}));
}

TEST(ProfileCompileTest, TunKeyOrderAndBypass) {
  MakeRealProfileState s = baseState("{}");
  s.overrides.tunOverrideKeys = {TunOverrideKey::mtu};
  s.overrides.tun.mtu = 1500;
  Json m = compileProfileConfig(s);
  // The order is part of the expectation: the overridden mtu stands ahead of the keys that the app
  // always sets.
  EXPECT_EQ(keysOf(m["tun"]),
            (QStringList{"dns-hijack", "mtu", "enable", "device", "stack", "auto-route", "auto-detect-interface"}));
  s.bypassPrivateRoute = true;
  s.rawConfig = loadPlainYaml("tun: {route-exclude-address: [1.2.3.0/24]}\n");
  m = compileProfileConfig(s);
  // The profile's own range stays in front, and the bypass adds 11 more: 1 + 11 = 12.
  EXPECT_EQ(m["tun"]["route-exclude-address"].size(), 12u);
  EXPECT_EQ(m["tun"]["route-exclude-address"][0], "1.2.3.0/24");
  s.rawConfig = loadPlainYaml("tun: {route-exclude-address: 1.2.3.0/24}\n");
  // A single text instead of a list is not taken over, which leaves the 11 added ranges.
  EXPECT_EQ(compileProfileConfig(s)["tun"]["route-exclude-address"].size(), 11u);
}

TEST(ProfileCompileTest, SnifferPortsAndFailures) {
  MakeRealProfileState s = baseState("sniffer: {sniff: {TLS: {ports: [443, 8000-9000]}}}\n");
  // A port number becomes text, so 443 turns into "443", while a range passes through unchanged.
  EXPECT_EQ(compileProfileConfig(s)["sniffer"]["sniff"]["TLS"]["ports"], Json::array({"443", "8000-9000"}));
  for (const char* bad : {"sniffer: {sniff: {TLS: 1}}\n", "rules: [1]\n", "profile: 3\n"}) {
    SCOPED_TRACE(bad);
    // The cases fail in different places, so only the failure is fixed, not the exception type.
    EXPECT_ANY_THROW(compileProfileConfig(baseState(bad)));
  }
  // A list in place of the hosts map goes unnoticed until the app has hosts of its own to merge
  // into it.
  s = baseState("hosts: []\n");
  EXPECT_NO_THROW(compileProfileConfig(s));
  s.realPatchConfig.hosts = {{"a", "1.1.1.1"}};
  EXPECT_ANY_THROW(compileProfileConfig(s));
}

TEST(ProfileCompileTest, HostsAndDns) {
  MakeRealProfileState s = baseState("dns: {enable: false}\n");
  // A value with separators is split at commas and semicolons, and its parts are trimmed. A single
  // value is passed on untouched, including its leading space.
  s.realPatchConfig.hosts = {{"multi", "1.1.1.1, 2.2.2.2;3.3.3.3"}, {"one", " 4.4.4.4"}};
  Json m = compileProfileConfig(s);
  EXPECT_EQ(m["hosts"]["multi"], Json::array({"1.1.1.1", "2.2.2.2", "3.3.3.3"}));
  EXPECT_EQ(m["hosts"]["one"], " 4.4.4.4");
  // The profile's disabled dns section does not survive: the result has DNS enabled in fake-ip
  // mode.
  EXPECT_EQ(m["dns"]["enable"], true);
  EXPECT_EQ(m["dns"]["enhanced-mode"], "fake-ip");

  s = baseState("dns: {enable: true, nameserver: ['tls://1.1.1.1#Proxy']}\n");
  // The direct nameserver needs both this setting and DNS that may go through a proxy. Here the
  // "#Proxy" suffix provides the second condition; further down, respect-rules does so with a
  // plain address.
  s.defaultDirectDns = true;
  EXPECT_EQ(compileProfileConfig(s)["dns"]["direct-nameserver"], Json::array({"system://"}));
  s.defaultDirectDns = false;
  EXPECT_FALSE(compileProfileConfig(s)["dns"].contains("direct-nameserver"));
  s = baseState("dns: {enable: true, respect-rules: true, nameserver: [1.1.1.1]}\n");
  s.defaultDirectDns = true;
  EXPECT_TRUE(compileProfileConfig(s)["dns"].contains("direct-nameserver"));

  s.appendSystemDns = true;
  m = compileProfileConfig(s);
  s.rawConfig = m;
  EXPECT_EQ(compileProfileConfig(s)["dns"]["nameserver"], Json::array({"1.1.1.1", "system://"}));

  EXPECT_TRUE(dnsMayUseProxy(loadPlainYaml("nameserver: ['1.1.1.1#Proxy&h3=true']")));
  // DIRECT is not a proxy, and "h3=true" is an option rather than a name, so neither suffix
  // counts.
  EXPECT_FALSE(dnsMayUseProxy(loadPlainYaml("nameserver: ['1.1.1.1#DIRECT', '1.1.1.1#h3=true', 1.1.1.1]")));
  EXPECT_TRUE(dnsMayUseProxy(loadPlainYaml("nameserver-policy: {a: ['https://x/dns#G']}")));
}

// The compilation reads a DNS address's policy as the rename does: names with spaces or
// emoji, written plainly or percent-encoded, are proxies too.
TEST(ProfileCompileTest, DnsPoliciesNamedWithSpacesOrEmojiGetTheSystemDirectNameserver) {
  for (const QString& address : {QStringLiteral("tls://1.1.1.1#🚀 Proxy"), QStringLiteral("https://x/dns#My Proxy&h3=true"),
                                QStringLiteral("1.1.1.1#%F0%9F%9A%80%20Proxy")}) {
    SCOPED_TRACE(address.toStdString());
    Json dns = Json::object();
    dns["nameserver"] = Json::array({address.toStdString()});
    EXPECT_TRUE(dnsMayUseProxy(dns));
    // Both sides fall back to an empty text when nothing is found, so it takes the check above to
    // show that a name was really read.
    EXPECT_EQ(dnsServerProxies(address).value(0), dnsServerPolicy(address).value_or(QString()));
  }
  Json direct = Json::object();
  // %45 is the letter E, so the first address reads DIRECT once decoded.
  direct["nameserver"] = Json::array({"1.1.1.1#DIR%45CT", "1.1.1.1#h3=true"});
  EXPECT_FALSE(dnsMayUseProxy(direct));

  MakeRealProfileState s = baseState("dns: {enable: true, nameserver: ['tls://1.1.1.1#🚀 Proxy']}\n");
  s.defaultDirectDns = true;
  EXPECT_EQ(compileProfileConfig(s)["dns"]["direct-nameserver"], Json::array({"system://"}));
}

TEST(ProfileCompileTest, ProvidersAreConfinedAndInjected) {
  QTemporaryDir dir;
  MakeRealProfileState s = baseState(
      "proxy-providers:\n  p: {type: http, url: 'http://u', path: ../../etc/passwd}\n  f: {type: file, path: /x}\n"
      "  i: {type: inline, payload: []}\n  a: {type: http, url: 'http://mine'}\n");
  s.profilesPath = dir.path();
  // A file is placed at the path derived from the url alone; compiling has to move it to the name
  // that also includes the provider.
  const QString legacy = providersFilePath(dir.path(), 42, "proxies", "http://u");
  QDir().mkpath(QFileInfo(legacy).absolutePath());
  QFile f(legacy);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("old");
  // Closing writes the bytes out and releases the file before the compilation moves it.
  f.close();
  s.injectedProxyProviders = loadPlainYaml("a: {type: file, path: /app/a}\nz: {type: file, path: /app/z}\n");

  const Json m = compileProfileConfig(s);
  const Json& pp = m["proxy-providers"];
  const QString base = dir.path() + "/providers/42/proxies/";
  // The path given in the profile is ignored. The file name is the MD5 of name, "@" and url, which
  // keeps two providers with the same url apart and keeps the file inside the profile's folder.
  EXPECT_EQ(fromStd(pp["p"]["path"].get<std::string>()), base + toMd5("p@http://u"));
  // Without a url, the section and the provider's name form the hashed text.
  EXPECT_EQ(fromStd(pp["f"]["path"].get<std::string>()), base + toMd5("proxy-providers/f"));
  EXPECT_FALSE(pp["i"].contains("path"));
  // Injected providers come first. "a" exists on both sides: it takes the injected position but
  // keeps the profile's own definition, as its path below shows.
  EXPECT_EQ(keysOf(pp), (QStringList{"a", "z", "p", "f", "i"}));
  EXPECT_EQ(fromStd(pp["a"]["path"].get<std::string>()), base + toMd5("a@http://mine"));
  EXPECT_EQ(pp["z"]["path"], "/app/z");
  EXPECT_FALSE(QFile::exists(legacy));
  EXPECT_TRUE(QFile::exists(base + toMd5("p@http://u")));
  EXPECT_EQ(m["profile"]["store-selected"], false);
}

TEST(ProfileCompileTest, RulesGroupsAndMitm) {
  MakeRealProfileState s = baseState("rules: ['DOMAIN,a,DIRECT', 'MATCH,Proxy']\n");
  // The target "match" stands for the target of the profile's own MATCH rule, here Proxy. Added
  // rules go in front of the profile's rules.
  s.addedRules = {Rule::parse("DOMAIN-KEYWORD,ads,match", 1), Rule::parse("DOMAIN,b,DIRECT", 2)};
  EXPECT_EQ(compileProfileConfig(s)["rules"],
            Json::array({"DOMAIN-KEYWORD,ads,Proxy", "DOMAIN,b,DIRECT", "DOMAIN,a,DIRECT", "MATCH,Proxy"}));
  // An explicit match target is trimmed and takes precedence over the MATCH rule.
  s.matchTarget = " Other ";
  EXPECT_EQ(compileProfileConfig(s)["rules"][0], "DOMAIN-KEYWORD,ads,Other");
  s.matchTarget.reset();
  // With neither a MATCH rule nor an explicit target there is nothing to put in, and "match" stays
  // as written.
  s.rawConfig = loadPlainYaml("rules: ['DOMAIN,a,DIRECT']\n");
  EXPECT_EQ(compileProfileConfig(s)["rules"][0], "DOMAIN-KEYWORD,ads,match");

  // A custom profile: its own rules and groups only.
  ProxyGroup g;
  g.name = "G";
  g.proxies = QStringList{"DIRECT"};
  // From here the state has its own rules, so both the raw rules and the addedRules still set
  // above drop out of the result. The module's rule goes first, since nothing after MATCH would be
  // reached.
  s.rules = {Rule::parse("MATCH,G", 3)};
  s.proxyGroups = {g};
  s.mitmModules = {{"mod"}};
  s.mitmMerger = std::make_shared<FakeMerger>();
  s.realPatchConfig.mitm.hostname = {"h"};
  const auto r = makeRealProfile(s);
  const Json m = loadPlainYaml(r.yaml);
  EXPECT_EQ(m["rules"], Json::array({"DOMAIN,mod,REJECT", "MATCH,G"}));
  EXPECT_EQ(m["proxy-groups"], Json::array({g.definition()}));
  EXPECT_EQ(m["mitm"]["hostname"], Json::array({"h", "mod.example"}));
  // One group, no proxies and two rules: the module's line and MATCH,G.
  EXPECT_EQ(r.counts, (ConfigCounts{1, 0, 2}));
  EXPECT_EQ(r.md5, toMd5(QString::fromUtf8(r.yaml)));

  // Without a module reader, modules fail the compilation.
  s.mitmMerger = hostnamesOnlyMitmMerger();
  EXPECT_ANY_THROW(makeRealProfile(s));
}

// The rule lines a profile hands the core are the rules' own texts as UTF-8, whether a line
// is ASCII or not (names with accents, emoji, CJK), for own and added rules alike.
TEST(ProfileCompileTest, RuleLinesAreTheRulesTextsInUtf8) {
  const QStringList lines = {
      QStringLiteral("DOMAIN-SUFFIX,example.com,Proxy"),
      QStringLiteral("DOMAIN,b\u00fccher.de,Gruppe \u00c4"),
      QStringLiteral("DOMAIN-KEYWORD,\u4e2d\u6587,\U0001F680 Fast"),
      QStringLiteral("IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"),
      QStringLiteral("MATCH,\u00e9"),
  };
  QList<Rule> rules;
  Json expected = Json::array();
  for (const QString& line : lines) {
    rules << Rule::parse(line, rules.size() + 1);
    // The expected lines come from the parsed rules, so this checks the path from rule to output
    // and not the parser.
    expected.push_back(rules.last().rawValue().toStdString());
  }
  MakeRealProfileState own = baseState("mixed-port: 1\n");
  own.rules = rules;
  EXPECT_EQ(compileProfileConfig(own)["rules"], expected);
  // The second comparison goes through the YAML text and back, which also covers quoting and
  // encoding of the names.
  EXPECT_EQ(loadPlainYaml(makeRealProfile(own).yaml)["rules"], expected);

  MakeRealProfileState added = baseState("rules: []\n");
  added.addedRules = rules;
  EXPECT_EQ(compileProfileConfig(added)["rules"], expected);
}

TEST(ProfileCompileTest, DeterministicInAWorker) {
  MakeRealProfileState s = baseState("proxies: [{name: a, type: ss}]\nmixed-port: 1\n");
  const auto a = test::runSync(makeRealProfileTask(s));
  const auto b = test::runSync(makeRealProfileTask(s));
  EXPECT_EQ(a.yaml, b.yaml);
  EXPECT_EQ(a.md5, b.md5);
  EXPECT_EQ(a.counts, (ConfigCounts{0, 1, 0}));
  // The keys keep the order of the source.
  EXPECT_TRUE(a.yaml.startsWith("proxies:"));
  // The content is the same with the keys swapped; the text differs, and so does the checksum.
  s.rawConfig = loadPlainYaml("mixed-port: 1\nproxies: [{name: a, type: ss}]\n");
  EXPECT_NE(test::runSync(makeRealProfileTask(s)).md5, a.md5);
  EXPECT_EQ(configCountsOf(Json::object()), ConfigCounts{});
}

}  // namespace
}  // namespace veldra
