/*
 * Checks how the core loads, updates, side-loads and refuses providers, and how it compiles rule
 * sets. Content comes from files written under the rig's home folder or from a loopback HTTP
 * server, and results are read from answers, events and the files on disk. The steps within a test
 * build on each other: later counts and files depend on the updates and compilations before them,
 * so their order matters.
 */
#include <gtest/gtest.h>

#include "core_rig.h"
#include "models/core_messages.h"

namespace veldra::devtest {
namespace {

// The two lists differ in length and in names, so a count of 2 or 3 tells which one a provider
// holds.
const QByteArray kProxies2 = "proxies:\n  - {name: a1, type: ss}\n  - {name: a2, type: ss}\n";
const QByteArray kProxies3 = "proxies:\n  - {name: r1, type: ss}\n  - {name: r2, type: ss}\n  - {name: r3, type: ss}\n";

// The server's address is only known at run time, so it is filled in here. "remote" names no path,
// which leaves the place of its stored file to the core.
QByteArray configWith(const LocalHttp& http) {
  return QStringLiteral(
             "proxy-providers:\n"
             "  local: {type: file, path: providers/local.yaml}\n"
             "  remote: {type: http, url: \"%1\"}\n"
             "  pinned: {type: inline, payload: [{name: i1, type: ss}]}\n"
             "rule-providers:\n"
             "  blocks: {type: file, behavior: domain, format: text, path: providers/rules/blocks}\n"
             "proxy-groups:\n"
             "  - {name: G, type: select, proxies: [DIRECT], use: [local, remote]}\n")
      .arg(http.url("/sub"))
      .toUtf8();
}

// Returns a snapshot, so call it again after a change. Indexing the map with a name that was not
// listed creates an empty provider instead of failing.
std::map<QString, ExternalProvider> listed(CoreRig& rig) {
  std::map<QString, ExternalProvider> out;
  for (const auto& j : rig.call(CoreMethod::providerList)) {
    const ExternalProvider p = ExternalProvider::fromJson(j);
    out[p.name] = p;
  }
  return out;
}

TEST(DevCoreProvidersTest, ListsUpdatesAndSideLoadsTheConfiguredProviders) {
  LocalHttp http;
  http.routes["/sub"] = {200, "subscription-userinfo: upload=10; download=20; total=300; expire=1700000000\r\n", kProxies3};
  CoreRig rig;
  // Both files are written before setup, because their counts are expected as soon as it returns.
  rig.write("providers/local.yaml", kProxies2, true);  // sealed files open with the key too
  rig.write("providers/rules/blocks", "# blocked\nexample.com\n+.ads.test\n");
  rig.setup(configWith(http));

  auto providers = listed(rig);
  ASSERT_EQ(providers.size(), 4u);
  EXPECT_EQ(providers["local"].type, "Proxy");
  EXPECT_EQ(providers["local"].vehicleType, "File");
  EXPECT_EQ(providers["local"].count, 2);
  EXPECT_EQ(providers["local"].path, rig.home.filePath("providers/local.yaml"));
  EXPECT_EQ(providers["remote"].vehicleType, "HTTP");
  EXPECT_EQ(providers["remote"].count, 0) << "nothing is downloaded until asked";
  EXPECT_EQ(providers["remote"].updateAt.toMSecsSinceEpoch(), 0);
  EXPECT_EQ(http.hits.value("/sub"), 0);
  EXPECT_EQ(providers["pinned"].vehicleType, "Inline");
  EXPECT_EQ(providers["pinned"].count, 1);
  EXPECT_FALSE(providers["pinned"].path.has_value());
  EXPECT_EQ(providers["blocks"].type, "Rule");
  // The file has three lines, but the "#" line is a comment and is not counted as a rule.
  EXPECT_EQ(providers["blocks"].count, 2);
  EXPECT_TRUE(spinUntil([&] { return rig.events.loaded.contains("local"); }));
  EXPECT_FALSE(rig.events.loaded.contains("remote")) << "a provider without content is not loaded";

  // An HTTP provider is fetched on request, stored at its path and announced as loaded.
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
  rig.call(CoreMethod::providerUpdate, {{"name", "remote"}});
  const ExternalProvider remote = ExternalProvider::fromJson(rig.call(CoreMethod::providerGet, {{"name", "remote"}}));
  EXPECT_EQ(remote.count, 3);
  EXPECT_GE(remote.updateAt, before);
  ASSERT_TRUE(remote.subscriptionInfo.has_value());
  EXPECT_EQ(remote.subscriptionInfo->total, 300);
  EXPECT_EQ(remote.subscriptionInfo->expire, 1700000000);
  QFile stored(*remote.path);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), kProxies3);
  EXPECT_TRUE(spinUntil([&] { return rig.events.loaded.contains("remote"); }));

  // The group offers the providers' proxies.
  const Json groups = rig.call(CoreMethod::proxyList);
  // The group's own proxies come first, then those of each provider in the order of "use": DIRECT,
  // two from local, three from remote.
  EXPECT_EQ(groups["proxies"]["G"]["all"], Json::parse(R"(["DIRECT","a1","a2","r1","r2","r3"])"));
  EXPECT_EQ(rig.call(CoreMethod::proxySelect, {{"group-name", "G"}, {"proxy-name", "r2"}})["changed"], true);

  // A failed download keeps what the provider held.
  http.routes["/sub"] = {503, {}, "busy"};
  EXPECT_EQ(rig.failure(CoreMethod::providerUpdate, {{"name", "remote"}}), "provider_update_failed");
  EXPECT_EQ(listed(rig)["remote"].count, 3);
  // The first readAll() left this handle at the end of the file, so it is rewound before reading
  // again.
  stored.seek(0);
  EXPECT_EQ(stored.readAll(), kProxies3);

  // A file provider is read again.
  rig.write("providers/local.yaml", kProxies3);
  rig.call(CoreMethod::providerUpdate, {{"name", "local"}});
  EXPECT_EQ(listed(rig)["local"].count, 3);

  // Side-loading checks the data before it replaces anything.
  EXPECT_EQ(rig.failure(CoreMethod::providerSideLoad, {{"name", "local"}, {"data", "proxies: 5"}}), "provider_invalid");
  EXPECT_EQ(listed(rig)["local"].count, 3);
  rig.call(CoreMethod::providerSideLoad, {{"name", "blocks"}, {"data", "a.test\nb.test\nc.test\n"}});
  EXPECT_EQ(listed(rig)["blocks"].count, 3);
  EXPECT_TRUE(spinUntil([&] { return rig.events.loaded.contains("blocks"); }));

  // Unknown names and bad arguments.
  EXPECT_TRUE(rig.call(CoreMethod::providerGet, {{"name", "nope"}}).is_null());
  EXPECT_EQ(rig.failure(CoreMethod::providerUpdate, {{"name", "nope"}}), "provider_not_found");
  EXPECT_EQ(rig.failure(CoreMethod::providerSideLoad, {{"name", "nope"}, {"data", ""}}), "provider_not_found");
  EXPECT_EQ(rig.failure(CoreMethod::providerUpdate, {{"label", "remote"}}), "invalid_arguments");
}

// Only the first two cases concern paths: one climbs out of the home folder, the other is
// absolute. The rest are refused for a "binary" format, a missing url and a file: url.
TEST(DevCoreProvidersTest, RefusesProviderPathsOutsideTheHomeFolder) {
  CoreRig rig;
  const struct {
    const char* yaml;
  } cases[] = {
      {"proxy-providers:\n  p: {type: file, path: ../escape.yaml}\n"},
      {"proxy-providers:\n  p: {type: http, url: \"http://127.0.0.1:1/\", path: /tmp/elsewhere.yaml}\n"},
      {"rule-providers:\n  r: {type: file, behavior: domain, path: rules/x, format: binary}\n"},
      {"proxy-providers:\n  p: {type: http}\n"},
      {"proxy-providers:\n  p: {type: http, url: \"file:///etc/passwd\"}\n"},
  };
  for (const auto& c : cases) {
    // Each case overwrites config.yaml and calls configSetup directly, so that the error code can
    // be read.
    rig.write("config.yaml", c.yaml, true);
    EXPECT_EQ(rig.failure(CoreMethod::configSetup, {{"options", Json::object()}}), "config_rejected") << c.yaml;
  }
  EXPECT_TRUE(rig.call(CoreMethod::providerList).empty()) << "a refused configuration loads no provider";
}

// No configuration is set up here: compiling and dumping work on the rules folder alone.
TEST(DevCoreProvidersTest, CompilesAndDumpsRuleSets) {
  LocalHttp http;
  http.routes["/domains.txt"] = {200, {}, "b.test\na.test\n+.c.test\na.test\n"};
  http.routes["/gone"] = {404, {}, ""};
  CoreRig rig;
  const QString rules = rig.home.filePath("providers/rules/");

  // Downloaded: the source lands under the name and a domain set is compiled beside it.
  EXPECT_EQ(rig.call(CoreMethod::ruleSetCompile, {{"name", "d1"}, {"url", http.url("/domains.txt").toStdString()}}),
            Json::parse(R"({"behavior":"domain","format":"text"})"));
  EXPECT_TRUE(QFile::exists(rules + "d1"));
  ASSERT_TRUE(QFile::exists(rules + "d1.mrs"));
  // The dump is sorted and free of duplicates: the four downloaded lines, with a.test twice,
  // become three, and "+" sorts before letters.
  EXPECT_EQ(rig.call(CoreMethod::ruleSetDump, {{"path", (rules + "d1.mrs").toStdString()}}), "+.c.test\na.test\nb.test");
  // An empty url means the named file must already be there. This reads the d1.mrs compiled above
  // and reports the compiled format, where the first call reported its source's.
  EXPECT_EQ(rig.call(CoreMethod::ruleSetCompile, {{"name", "d1.mrs"}, {"url", ""}}),
            Json::parse(R"({"behavior":"domain","format":"mrs"})"));

  // Local content, no download: an IP set is compiled, a classical one is not.
  rig.write("providers/rules/ips", "payload:\n  - 10.0.0.0/8\n  - 2001:db8::/32\n");
  // The behavior is worked out from the entries: bare address ranges give ipcidr, while entries
  // with a rule type in front, as in "mixed" below, give classical.
  EXPECT_EQ(rig.call(CoreMethod::ruleSetCompile, {{"name", "ips"}, {"url", ""}}),
            Json::parse(R"({"behavior":"ipcidr","format":"yaml"})"));
  EXPECT_TRUE(QFile::exists(rules + "ips.mrs"));
  rig.write("providers/rules/mixed", "payload:\n  - DOMAIN-SUFFIX,x.test\n  - IP-CIDR,1.2.3.0/24\n");
  EXPECT_EQ(rig.call(CoreMethod::ruleSetCompile, {{"name", "mixed"}, {"url", ""}}),
            Json::parse(R"({"behavior":"classical","format":"yaml"})"));
  EXPECT_FALSE(QFile::exists(rules + "mixed.mrs"));

  // Errors: names that are paths, missing sources, failed downloads, unreadable content.
  EXPECT_EQ(rig.failure(CoreMethod::ruleSetCompile, {{"name", "../x"}, {"url", ""}}), "invalid_arguments");
  EXPECT_EQ(rig.failure(CoreMethod::ruleSetCompile, {{"name", "f"}, {"url", "file:///etc/hostname"}}), "invalid_arguments");
  EXPECT_EQ(rig.failure(CoreMethod::ruleSetCompile, {{"name", "absent"}, {"url", ""}}), "rule_set_invalid");
  EXPECT_EQ(rig.failure(CoreMethod::ruleSetCompile, {{"name", "g"}, {"url", http.url("/gone").toStdString()}}),
            "rule_set_download_failed");
  // A failed download must leave no file behind, or a later compile without a url would find it.
  EXPECT_FALSE(QFile::exists(rules + "g"));
  rig.write("providers/rules/bad", "payload: 7\n");
  EXPECT_EQ(rig.failure(CoreMethod::ruleSetCompile, {{"name", "bad"}, {"url", ""}}), "rule_set_invalid");
  EXPECT_EQ(rig.failure(CoreMethod::ruleSetDump, {{"path", (rules + "absent").toStdString()}}), "rule_set_invalid");
}

}  // namespace
}  // namespace veldra::devtest
