// The development core answers every method in the form the application's typed API
// reads: each operation is run through the application's own decoders.

#include <gtest/gtest.h>

#include "core/core_handler.h"
#include "core_rig.h"
#include "models/core_messages.h"
#include "models/network_probe.h"

namespace veldra::devtest {
namespace {

class RigBackedHandler : public CoreHandlerInterface {
 public:
  explicit RigBackedHandler(CoreRig& rig) : rig_(rig) {}
  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json> arguments, std::optional<Millis>) override {
    co_return co_await rig_.client->invoke(arguments ? *arguments : Json(nullptr), method, Millis(15000));
  }
  QCoro::Task<CoreLifecycleResult> start() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> restart() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> close() override { co_return CoreLifecycleResult{}; }

 private:
  CoreRig& rig_;
};

const QByteArray kFormsConfig = "mixed-port: 0\nproxies:\n  - {name: a, type: ss, server: 127.0.0.1, port: 1}\n"
                                "proxy-groups:\n  - {name: G, type: select, proxies: [a, DIRECT]}\nrules:\n  - MATCH,G\n";

TEST(DevCoreResultFormsTest, FindsAnswerNullWhenThereIsNothing) {
  CoreRig rig;
  RigBackedHandler core(rig);
  rig.write("profiles/1.yaml", kFormsConfig);
  rig.write("profiles/bad.yaml", "proxies: 5\n");
  EXPECT_EQ(test::runSync(core.validateConfig(rig.home.filePath("profiles/1.yaml"))), std::nullopt);
  const auto complaint = test::runSync(core.validateConfig(rig.home.filePath("profiles/bad.yaml")));
  ASSERT_TRUE(complaint.has_value());
  EXPECT_FALSE(complaint->isEmpty());
  rig.setup(kFormsConfig);
  EXPECT_EQ(test::runSync(core.getExternalProvider("none")), std::nullopt);
  EXPECT_EQ(test::runSync(core.getMitmExchange(424242)), std::nullopt);
  EXPECT_EQ(test::runSync(core.getMitmBody(424242, true)), std::nullopt);
}

TEST(DevCoreResultFormsTest, QueriesAnswerInTheirTypedForms) {
  CoreRig rig;
  RigBackedHandler core(rig);
  rig.write("profiles/1.yaml", kFormsConfig);
  const QString profile = rig.home.filePath("profiles/1.yaml");
  const Json outbounds = test::runSync(core.getProfileOutbounds(profile));
  EXPECT_EQ(outbounds["proxies"][0]["name"], "a");
  EXPECT_EQ(outbounds["proxy-groups"][0]["name"], "G");
  const Json read = test::runSync(core.readConfig(profile));
  EXPECT_TRUE(read.contains("proxies"));
  // The rule list comes under the core's own name, which the bridge moves to "rules".
  EXPECT_EQ(read.value("rule", Json()), Json::array({"MATCH,G"}));
  EXPECT_FALSE(read.contains("rules"));
  EXPECT_EQ(test::runSync(core.getProfileBase(profile)).proxies, 1);
  EXPECT_TRUE(test::runSync(core.isInit()));
  EXPECT_GT(test::runSync(core.getMemoryStats()).rss, 0);
  rig.setup(kFormsConfig);
  EXPECT_EQ(test::runSync(core.getProxies()).all, (QStringList{"a", "GLOBAL", "G"}));
  EXPECT_TRUE(test::runSync(core.changeProxy("G", "DIRECT")).changed);
  EXPECT_EQ(test::runSync(core.getConnectionCount()), 0);
  EXPECT_TRUE(test::runSync(core.getConnections()).isEmpty());
  EXPECT_GE(test::runSync(core.getTraffic(true)).up, 0);
  EXPECT_GE(test::runSync(core.getTotalTraffic(false)).down, 0);
  EXPECT_TRUE(test::runSync(core.getExternalProviders()).isEmpty());
  EXPECT_TRUE(test::runSync(core.validateFilters({"(", "ok"})).contains(0));
  EXPECT_EQ(test::runSync(core.decodeShareLinks({"nothing"})).size(), 1);
  test::runSync(core.watchRoute(false));
  test::runSync(core.getMitmExchanges("0"));
  const QString built = test::runSync(core.buildProfile({profile, ""}));
  EXPECT_TRUE(rig.spill->isSpillPath(built));
  test::runSync(rig.spill->readSpilledText(built));
}

// Like the core, it adds a hidden "GLOBAL" selector over every outbound, which global mode
// routes through and which can be selected; a configuration's own "GLOBAL" stands instead.
TEST(DevCoreResultFormsTest, TheGlobalGroupIsReportedAndSelectable) {
  CoreRig rig;
  RigBackedHandler core(rig);
  rig.setup(kFormsConfig);
  const ProxiesData data = test::runSync(core.getProxies());
  ASSERT_TRUE(data.proxies.contains("GLOBAL"));
  const Json& global = data.proxies["GLOBAL"];
  EXPECT_EQ(global["type"], "Selector");
  EXPECT_EQ(global["hidden"], true);
  EXPECT_EQ(global["all"], Json::parse(R"(["DIRECT","REJECT","G","a"])"));
  EXPECT_EQ(global["now"], "DIRECT");
  EXPECT_TRUE(test::runSync(core.changeProxy("GLOBAL", "a")).changed);
  EXPECT_EQ(test::runSync(core.getProxies()).proxies["GLOBAL"]["now"], "a");
  EXPECT_FALSE(test::runSync(core.changeProxy("GLOBAL", "nowhere")).message.isEmpty());

  rig.setup("mixed-port: 0\nproxies:\n  - {name: a, type: ss, server: 127.0.0.1, port: 1}\n"
            "proxy-groups:\n  - {name: GLOBAL, type: select, proxies: [a]}\n");
  const ProxiesData own = test::runSync(core.getProxies());
  EXPECT_EQ(own.all.count(QStringLiteral("GLOBAL")), 1);
  EXPECT_EQ(own.proxies["GLOBAL"]["all"], Json::parse(R"(["a"])"));
  EXPECT_EQ(own.proxies["GLOBAL"]["hidden"], false);

  // Without groups of its own a configuration gets none, so an apply without groups shows.
  rig.setup("mixed-port: 0\nproxies:\n  - {name: a, type: ss, server: 127.0.0.1, port: 1}\n");
  EXPECT_FALSE(test::runSync(core.getProxies()).proxies.contains("GLOBAL"));
}

// A standard profile reaches the core as its file and the compiled overlay: the built profile
// (the preview) and the running configuration both hold the overlay's keys, so rules the
// application adds stand in front of the file's own.
TEST(DevCoreResultFormsTest, TheOverlayIsLaidOverTheProfileFile) {
  CoreRig rig;
  RigBackedHandler core(rig);
  rig.write("profiles/1.yaml", kFormsConfig);
  const QString profile = rig.home.filePath("profiles/1.yaml");
  const QString overlay = QStringLiteral(
      "proxy-groups:\n  - {name: G, type: select, proxies: [a, DIRECT]}\n  - {name: Added, type: select, proxies: [DIRECT]}\n"
      "rules:\n  - DOMAIN-SUFFIX,example.com,Added\n  - IP-CIDR,10.0.0.0/8,DIRECT,no-resolve\n  - MATCH,G\n");
  const QString built = test::runSync(core.buildProfile({profile, overlay}));
  const QByteArray text = test::runSync(rig.spill->readSpilledText(built)).toUtf8();
  EXPECT_TRUE(text.contains("DOMAIN-SUFFIX,example.com,Added")) << text.constData();
  EXPECT_LT(text.indexOf("DOMAIN-SUFFIX,example.com,Added"), text.indexOf("IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"));
  EXPECT_LT(text.indexOf("IP-CIDR,10.0.0.0/8"), text.indexOf("MATCH,G"));
  EXPECT_TRUE(text.contains("mixed-port")) << "keys the overlay leaves alone stay";

  // The running configuration: the overlay's group is there to select.
  rig.call(CoreMethod::configSetup, {{"base", {{"path", profile.toStdString()}, {"overlay", overlay.toStdString()}}},
                                     {"selected-map", Json::object()},
                                     {"options", Json::object()}});
  EXPECT_TRUE(test::runSync(core.getProxies()).all.contains("Added"));
  EXPECT_TRUE(test::runSync(core.changeProxy("Added", "DIRECT")).message.isEmpty());
  // An overlay that is not a map is refused, as a bad file is.
  EXPECT_EQ(rig.failure(CoreMethod::profileBuild, {{"path", profile.toStdString()}, {"overlay", "- a\n- b\n"}}), "config_rejected");
}

// The methods that reach out over HTTP, against a local server: each answers its form.
TEST(DevCoreResultFormsTest, HttpBackedMethodsAnswerInTheirTypedForms) {
  LocalHttp http;
  http.routes["/api"] = {200, "X-Seen: yes\r\n", "{}"};
  http.routes["/generate_204"] = {204, {}, {}};
  http.routes["/ip"] = {200, {}, "{\"ip\":\"203.0.113.7\"}"};
  http.routes["/sub"] = {200, {}, "proxies:\n  - {name: r1, type: ss}\n  - {name: r2, type: ss}\n"};
  http.routes["/domains.txt"] = {200, {}, "a.test\n+.b.test\n"};
  CoreRig rig({"--service-url=google=" + http.url("/ip")});
  RigBackedHandler core(rig);

  const Json answer = test::runSync(core.clientRequest({{"url", http.url("/api").toStdString()}}));
  ASSERT_TRUE(answer.is_object());
  EXPECT_EQ(answer["status"], 200);
  EXPECT_EQ(answer["headers"]["x-seen"], Json::array({"yes"}));

  EXPECT_EQ(test::runSync(core.compileRuleSet("d1", http.url("/domains.txt"))),
            std::pair(RuleProviderBehavior::domain, RuleProviderFormat::text));

  rig.setup(QStringLiteral("proxy-providers:\n  remote: {type: http, url: \"%1\"}\n"
                           "proxy-groups:\n  - {name: G, type: select, proxies: [DIRECT], use: [remote]}\n")
                .arg(http.url("/sub"))
                .toUtf8());
  // A command answers nothing; the typed call reads that as done.
  EXPECT_TRUE(rig.call(CoreMethod::providerUpdate, {{"name", "remote"}}).is_null());
  test::runSync(core.updateExternalProvider("remote"));
  const auto remote = test::runSync(core.getExternalProvider("remote"));
  ASSERT_TRUE(remote.has_value());
  EXPECT_EQ(remote->count, 2);

  const Delay delay = test::runSync(core.testDelay("DIRECT", http.url("/generate_204"), 3000));
  EXPECT_EQ(delay.name, "DIRECT");
  ASSERT_TRUE(delay.value.has_value());
  EXPECT_GE(*delay.value, 1);
  OutboundIpParams ip;
  ip.proxyName = "DIRECT";
  ip.urls = {http.url("/ip")};
  ip.timeout = 2000;
  const OutboundIpResult outbound = test::runSync(core.outboundIp(ip));
  EXPECT_EQ(outbound.url, http.url("/ip"));
  EXPECT_EQ(outbound.body, "{\"ip\":\"203.0.113.7\"}");
  ServiceCheckParams services;
  services.proxyName = "DIRECT";
  services.names = {"google"};
  services.timeout = 2000;
  const QList<ServiceCheckItem> items = test::runSync(core.serviceCheck(services));
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0].name, "google");
  EXPECT_EQ(items[0].status, "available");
}

// Groups carry the hidden flag the core always reports (the proxies page shows only groups
// reported as not hidden) and the icon the configuration names.
TEST(DevCoreResultFormsTest, GroupsReportTheirHiddenFlagAndIcon) {
  CoreRig rig;
  rig.setup("mixed-port: 0\nproxies:\n  - {name: a, type: ss, server: 127.0.0.1, port: 1}\n"
            "proxy-groups:\n  - {name: G, type: select, proxies: [a]}\n"
            "  - {name: H, type: url-test, proxies: [a], hidden: true, icon: 'https://icons.test/h.png'}\n"
            "rules:\n  - MATCH,G\n");
  const Json list = rig.call(CoreMethod::proxyList);
  EXPECT_EQ(list["proxies"]["G"]["hidden"], false);
  EXPECT_FALSE(list["proxies"]["G"].contains("icon"));
  EXPECT_EQ(list["proxies"]["H"]["hidden"], true);
  EXPECT_EQ(list["proxies"]["H"]["icon"], "https://icons.test/h.png");
  EXPECT_FALSE(list["proxies"]["a"].contains("hidden")) << "a plain proxy is no group";
}

}  // namespace
}  // namespace veldra::devtest
