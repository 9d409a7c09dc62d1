/*
 * Checks how the stored core configuration is read, upgraded from older layouts, compared and
 * turned into messages for the core. Reading goes through fromJson, which first fills in missing
 * override key lists and then applies each field's own rule: fall back, clamp or throw. Those key
 * lists later decide which values the override and update messages carry, so the upgrade cases and
 * the message cases depend on each other. The last tests cover the TUN, MITM and VPN sections,
 * including their key order.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

#include "models/patch_clash_config.h"
#include "models/fixture_support.h"

namespace veldra {
namespace {

using test::J;
using test::js;

using G = GeneralOverrideKey;
using T = TunOverrideKey;

TEST(PatchClashConfig, EmptyObjectIsDefaultWithLegacyGeneralKeys) {
  const PatchClashConfig p = PatchClashConfig::fromJson(Json::object());
  PatchClashConfig expected;
  // An object without "general-override-keys" counts as legacy and receives these four keys. The
  // DNS and TUN lists stay empty because their upgrades need a "dns" or "tun" section to start
  // from.
  expected.generalOverrideKeys = {G::unifiedDelay, G::tcpConcurrent, G::ipv6, G::geodataLoader};
  EXPECT_EQ(p, expected);
  EXPECT_TRUE(p.dnsOverrideKeys.empty());
  EXPECT_TRUE(p.tunOverrideKeys.empty());

  const Json out = PatchClashConfig{}.toJson();
  EXPECT_EQ(out.size(), 34u);
  EXPECT_EQ(out.begin().key(), "mixed-port");
  EXPECT_EQ(out["external-controller"], "");
  EXPECT_TRUE(out["global-ua"].is_null());
  // The list is written even when empty, because an absent list and an empty one mean different
  // things on the next read.
  EXPECT_EQ(out["general-override-keys"], Json::array());
  // Written key lists stop every upgrade from applying again.
  EXPECT_EQ(PatchClashConfig::fromJson(out), PatchClashConfig{});
}

TEST(PatchClashConfig, LegacyGeneralAndDnsUpgrades) {
  auto keys = [](const Json& j) { return PatchClashConfig::fromJson(j).generalOverrideKeys.items(); };
  // testUrl joins the legacy keys only when the stored address differs from the default, so a
  // value that was merely the default does not become an override.
  Json withDefaultUrl = Json::object();
  withDefaultUrl["test-url"] = defaultTestUrl().toStdString();
  EXPECT_EQ(keys(withDefaultUrl), (std::vector<G>{G::unifiedDelay, G::tcpConcurrent, G::ipv6, G::geodataLoader}));
  EXPECT_EQ(keys(J(R"({"test-url":"https://probe.test/204"})")),
            (std::vector<G>{G::unifiedDelay, G::tcpConcurrent, G::ipv6, G::geodataLoader, G::testUrl}));

  // The mere presence of a "dns" section, even an empty one, selects all twenty keys.
  const Json dnsUpgraded = withLegacyDnsOverrideKeys(J(R"({"dns":{}})"));
  ASSERT_EQ(dnsUpgraded["dns-override-keys"].size(), 20u);
  EXPECT_EQ(dnsUpgraded["dns-override-keys"][0], "enable");
  EXPECT_EQ(dnsUpgraded["dns-override-keys"][19], "fallback-filter.domain");
  EXPECT_EQ(PatchClashConfig::fromJson(J(R"({"dns":{}})")).dnsOverrideKeys.size(), 20u);
  // A key list that is present but null already blocks the upgrade.
  EXPECT_TRUE(PatchClashConfig::fromJson(J(R"({"dns":{},"dns-override-keys":null})")).dnsOverrideKeys.empty());
}

TEST(PatchClashConfig, LegacyTunBecomesTunOverride) {
  // Only the three settings named in the old section become override keys. The others, such as
  // udpTimeout, take their defaults and stay unselected. The copied MTU is raised from 1000 to
  // 1280, just like the one in tun.
  const Json raw = J(R"({"tun":{"mtu":1000,"strict-route":true,"route-address":["10.0.0.0/8"]}})");
  const PatchClashConfig p = PatchClashConfig::fromJson(raw);
  EXPECT_EQ(p.tunOverride.mtu, 1280);
  EXPECT_TRUE(p.tunOverride.strictRoute);
  EXPECT_EQ(p.tunOverride.routeAddress, QStringList{"10.0.0.0/8"});
  EXPECT_EQ(p.tunOverride.udpTimeout, 300);
  EXPECT_EQ(p.tunOverrideKeys.items(), (std::vector<T>{T::mtu, T::strictRoute, T::routeAddress}));
  EXPECT_EQ(p.tun.mtu, 1280);
  EXPECT_FALSE(raw.contains("tun-override"));  // the input is never changed

  // With the new keys already stored, the old section no longer feeds the override: 1400 stays,
  // and the empty key list is respected.
  const Json kept = J(R"({"tun":{"mtu":1000},"tun-override-keys":[],"tun-override":{"mtu":1400}})");
  const PatchClashConfig q = PatchClashConfig::fromJson(kept);
  EXPECT_EQ(q.tunOverride.mtu, 1400);
  EXPECT_TRUE(q.tunOverrideKeys.empty());
}

TEST(PatchClashConfig, FieldRules) {
  auto read = [](const char* text) { return PatchClashConfig::fromJson(J(text)); };
  // Unknown text is handled per field: these two modes fall back to a fixed value, while "mode"
  // and "external-controller" throw.
  EXPECT_EQ(read(R"({"find-process-mode":"sometimes"})").findProcessMode, FindProcessMode::off);
  EXPECT_EQ(read(R"({"interface-name-mode":"other"})").interfaceNameMode, InterfaceNameMode::clear);
  // A fractional port is truncated, not rounded.
  EXPECT_EQ(read(R"({"mixed-port":7891.8})").mixedPort, 7891);
  EXPECT_THROW(read(R"({"mode":"chaos"})"), JsonError);
  EXPECT_THROW(read(R"({"external-controller":"0.0.0.0:9090"})"), JsonError);
  // One value of the wrong type rejects the whole map; the good entry is not kept.
  EXPECT_THROW(read(R"({"hosts":{"a":"1.1.1.1","b":2}})"), JsonError);
  EXPECT_THROW(read(R"({"geox-url":{"maxmind":"x"}})"), JsonError);
  EXPECT_EQ(read(R"({"external-controller":"127.0.0.1:9090"})").externalController, ExternalControllerStatus::open);

  // The spelling "geo-site" is accepted on reading but becomes "geosite" in memory and in the
  // output. An unknown name such as "maxmind" throws instead.
  const PatchClashConfig geo = read(R"({"geox-url":{"geo-site":"a"}})");
  EXPECT_EQ(geo.geoXUrl, (StringMap{{"geosite", "a"}}));
  EXPECT_EQ(geo.toJson()["geox-url"], J(R"({"geosite":"a"})"));
  EXPECT_EQ(read(R"({"geox-url":null})").geoXUrl, defaultGeoXUrl());
  // Key lists are lenient: repeated, unknown and non-text entries are dropped without an error.
  EXPECT_EQ(read(R"({"general-override-keys":["ipv6","ipv6","nope",3]})").generalOverrideKeys, KeySet<G>{G::ipv6});
  EXPECT_FALSE(read(R"({"secret":"s3cr3t"})").toString().contains("s3cr3t"));
}

// setupOnly() levels out the fields set on b, so two configurations that differ only there compare
// equal.
TEST(PatchClashConfig, SetupOnlyIgnoresLiveFields) {
  PatchClashConfig a;
  PatchClashConfig b;
  b.mixedPort = 1;
  b.mode = Mode::global;
  b.logLevel = LogLevel::debug;
  b.allowLan = true;
  b.tun.enable = true;
  b.externalController = ExternalControllerStatus::open;
  b.secret = "x";
  b.geoAutoUpdate = true;
  b.geoUpdateInterval = 3;
  b.testUrl = "https://t";
  b.mitm.capture = true;
  EXPECT_EQ(a.setupOnly(), b.setupOnly());
  // The opposite direction: each of these changes alone must remain visible after setupOnly(). A
  // field moved from one group to the other has to move in this test too.
  for (auto change : std::vector<std::function<void(PatchClashConfig&)>>{
           [](PatchClashConfig& p) { p.socksPort = 1; }, [](PatchClashConfig& p) { p.dns.enable = true; },
           [](PatchClashConfig& p) { p.tunOverrideKeys.insert(T::gso); },
           [](PatchClashConfig& p) { p.geodataLoader = GeodataLoader::standard; }}) {
    PatchClashConfig c;
    change(c);
    EXPECT_NE(a.setupOnly(), c.setupOnly());
  }
}

TEST(PatchClashConfig, UpdateMessageAndGeneralOverride) {
  PatchClashConfig p;
  // Both keys are selected, yet only ipv6 appears in the general override; the test URL is not
  // part of that object.
  p.generalOverrideKeys = {G::testUrl, G::ipv6};
  p.ipv6 = true;
  EXPECT_EQ(p.generalOverrideJson(), J(R"({"ipv6":true})"));
  EXPECT_EQ(PatchClashConfig{}.generalOverrideJson(), Json::object());

  CoreOptions options;
  options.testUrl = p.testUrl;
  const Json update = p.toUpdateParams({"u:p"}, options).toJson();
  // The message keeps its 16 keys whatever is selected. An unselected override such as
  // tcp-concurrent is sent as null, while ipv6 carries its value because its key is in the set.
  EXPECT_EQ(update.size(), 16u);
  EXPECT_EQ(update["tun"], J(R"({"enable":false,"device":"VELDRA","stack":"mips","auto-route":true})"));
  EXPECT_EQ(update["ipv6"], true);
  EXPECT_TRUE(update["tcp-concurrent"].is_null());
  EXPECT_TRUE(update["unified-delay"].is_null());
  EXPECT_EQ(update["external-controller"], "");
  EXPECT_EQ(update["authentication"], J(R"(["u:p"])"));
  EXPECT_EQ(update["geox-url"].size(), 4u);
  EXPECT_EQ(update["geox-url"].begin().key(), "mmdb");
  // The text form must leave out the password part of the authentication entries, although the
  // JSON above contains them in full.
  const QString text = p.toUpdateParams({"u:hunter2"}, options).toString();
  EXPECT_FALSE(text.contains("hunter2"));
}

TEST(PatchClashConfig, ControllerSecretFollowsTheSwitch) {
  PatchClashConfig p;
  p.externalController = ExternalControllerStatus::open;
  // Opening the controller with an empty secret creates one of 32 letters and digits. A second
  // call must keep it, or the secret would change each time the configuration passes through.
  // Closing the controller clears it.
  const PatchClashConfig opened = p.ensureControllerSecret();
  EXPECT_EQ(opened.secret.size(), 32);
  EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{32}$").match(opened.secret).hasMatch());
  EXPECT_EQ(opened.ensureControllerSecret(), opened);
  PatchClashConfig closed = opened;
  closed.externalController = ExternalControllerStatus::close;
  EXPECT_EQ(closed.ensureControllerSecret().secret, QString());
  EXPECT_EQ(PatchClashConfig{}.ensureControllerSecret(), PatchClashConfig{});
}

TEST(Tun, ReadingClampsAndCoreJson) {
  // Zero becomes the default 9000 rather than the lower bound, 1000 rises to 1280 and 70000 drops
  // to 65535. ProfileTun keeps the number as written, so clamping belongs to Tun alone.
  for (auto [in, out] : std::vector<std::pair<int, int>>{{0, 9000}, {1000, 1280}, {70000, 65535}, {1500, 1500}}) {
    Json j = Json::object();
    j["mtu"] = in;
    EXPECT_EQ(Tun::fromJson(j).mtu, out);
    EXPECT_EQ(ProfileTun::fromJson(j).mtu, in);
  }
  // Numbers beyond every integer range clamp as well.
  for (auto [in, out] : std::vector<std::pair<const char*, int>>{
           {R"({"mtu":1e30})", 65535}, {R"({"mtu":18446744073709551615})", 65535}, {R"({"mtu":-1e30})", 9000}}) {
    EXPECT_EQ(Tun::fromJson(J(in)).mtu, out) << in;
  }
  // Tun replaces an empty controller name with "cubic", while ProfileTun preserves the empty text.
  EXPECT_EQ(Tun::fromJson(J(R"({"congestion-controller":""})")).congestionController, "cubic");
  EXPECT_EQ(ProfileTun::fromJson(J(R"({"congestion-controller":""})")).congestionController, "");
  EXPECT_EQ(Tun::fromJson(Json::object()), Tun{});
  EXPECT_EQ(ProfileTun::fromJson(Json::object()).dnsHijack, QStringList{"any:53"});
  EXPECT_THROW(Tun::fromJson(J(R"({"stack":"lwip"})")), JsonError);
  EXPECT_THROW(ProfileTun::fromJson(J(R"({"include-uid":["a"]})")), JsonError);

  ProfileTun t;
  // Selecting a key is not enough for routeAddress: its default value is left out, whereas gso is
  // written even when false.
  EXPECT_EQ(t.overrideJson({T::gso, T::routeAddress}), J(R"({"gso":false})"));
  EXPECT_EQ(t.overrideJson({}), Json::object());
  EXPECT_EQ(keySetFromJson<TunOverrideKey>(J(R"(["mtu","mtu","x"])")), KeySet<T>{T::mtu});
}

TEST(Mitm, CoreSection) {
  const Mitm def = Mitm::fromJson(Json::object());
  EXPECT_EQ(def, Mitm{});
  const Json core = def.coreJson({});
  EXPECT_EQ(core["decrypt-tls"], false);
  EXPECT_EQ(core["ca-fingerprint"], "");
  EXPECT_EQ(core["limits"]["capture-entries"], 2000);
  std::vector<std::string> keys;
  for (const auto& [k, v] : core.items()) keys.push_back(k);
  // Order matters here because the keys are compared as a sequence.
  EXPECT_EQ(keys, (std::vector<std::string>{"enable", "skip-server-cert-verify", "auto-quic-block", "h2", "hostname",
                                            "url-rewrite", "header-rewrite", "body-rewrite", "map-local", "script",
                                            "decrypt-tls", "ca-fingerprint", "limits"}));

  // While decryptUntrusted is on, decryption is enabled and the fingerprint goes out blank even
  // though one is held. Once it is off, the held "AB:CD" is sent.
  Mitm m;
  m.trustedFingerprint = "AB:CD";
  m.decryptUntrusted = true;
  m.captureEntries = 500;
  m.capture = true;
  EXPECT_EQ(m.coreJson({})["decrypt-tls"], true);
  EXPECT_EQ(m.coreJson({})["ca-fingerprint"], "");
  EXPECT_EQ(m.coreJson({})["limits"]["capture-entries"], 500);
  // The capture switch stays out of the core section but survives the round trip through toJson()
  // below.
  EXPECT_FALSE(m.coreJson({}).contains("capture"));
  m.decryptUntrusted = false;
  EXPECT_EQ(m.coreJson({})["ca-fingerprint"], "AB:CD");
  EXPECT_EQ(Mitm::fromJson(m.toJson()), m);
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

TEST(VpnOptions, WritesTheTwelveCamelCaseKeys) {
  VpnOptions v;
  v.stack = "gvisor";
  v.bypassDomain = {"localhost"};
  const Json j = v.toJson();
  std::vector<std::string> keys;
  for (const auto& [k, value] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"enable", "port", "ipv6", "dnsHijacking", "accessControlProps",
                                            "allowBypass", "systemProxy", "bypassDomain", "stack", "routeAddress",
                                            "mtu", "congestionController"}));
  // An unset controller is written as null, so the key list above stays complete.
  EXPECT_TRUE(j["congestionController"].is_null());
  EXPECT_EQ(j["accessControlProps"]["mode"], "rejectSelected");
}

}  // namespace
}  // namespace veldra
