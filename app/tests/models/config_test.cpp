/*
 * Checks how the stored configuration is read, upgraded from older layouts and written back. Each
 * case feeds a JSON document to the strict reader and inspects the resulting record, then often
 * the JSON it writes, because a legacy key must take effect once and then disappear. Upgrades run
 * as part of reading and can move a value from one section to another, so the tests also fix who
 * wins when the old and the new key are both present. The last case combines the upgrades in one
 * document and reads its own output again.
 */
#include <gtest/gtest.h>

#include "models/config.h"
#include "support/test_support.h"
#include "models/fixture_support.h"

namespace veldra {
namespace {

using test::J;
using test::js;

using D = DnsOverrideKey;

TEST(Config, EmptyObjectIsTheElevenKeyDefault) {
  const Config c = Config::fromJson(Json::object());
  EXPECT_EQ(c, Config{});
  EXPECT_EQ(Config::realFromJson(std::nullopt), Config{});
  const Json out = c.toJson();
  std::vector<std::string> keys;
  // The keys are collected in iteration order and compared as a vector, so this fixes the order of
  // the written document as well as its content.
  for (const auto& [k, v] : out.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"currentProfileId", "hotKeyActions", "appSettingProps", "davProps",
                                            "networkProps", "vpnProps", "themeProps", "proxiesStyleProps",
                                            "windowGeometry", "patchClashConfig", "excludeSSIDs"}));
  EXPECT_TRUE(out["currentProfileId"].is_null());
  EXPECT_TRUE(out["davProps"].is_null());
  EXPECT_EQ(out["themeProps"]["primaryColor"], kDefaultPrimaryColor);
  // Dumping the value shows its JSON type: a floating-point zero prints as 0.0, whereas an integer
  // would print as 0 and still compare equal as a number.
  EXPECT_EQ(out["windowGeometry"]["width"].dump(), "0.0");
  EXPECT_EQ(Config::strictFromJson(parseJson(dumpJson(out))), c);
  EXPECT_TRUE(c.toString().startsWith("Config(currentProfileId: null, hotKeyActions: "));
}

TEST(Config, FieldReading) {
  // Fractions are cut, not rounded: 3.7 gives 3. A number inside a string is not converted but
  // rejected.
  EXPECT_EQ(Config::strictFromJson(J(R"({"currentProfileId":3.7})")).currentProfileId, 3);
  EXPECT_THROW(Config::strictFromJson(J(R"({"currentProfileId":"3"})")), JsonError);
  // An empty object and a null differ here. With {} the section is read and its missing colour
  // stays unset; with null the whole section falls back to its default, which carries the default
  // colour.
  EXPECT_EQ(Config::strictFromJson(J(R"({"themeProps":{}})")).themeProps.primaryColor, std::nullopt);
  EXPECT_EQ(Config::strictFromJson(J(R"({"themeProps":null})")).themeProps.primaryColor, kDefaultPrimaryColor);
  EXPECT_EQ(Config::strictFromJson(J(R"({"excludeSSIDs":["home","office"]})")).excludeSSIDs,
            (QStringList{"home", "office"}));
  EXPECT_THROW(Config::strictFromJson(J(R"({"excludeSSIDs":[1]})")), JsonError);
  // The section itself may be absent or null, but once it is given, its required keys must be
  // there; a lone uri is an error.
  EXPECT_THROW(Config::strictFromJson(J(R"({"davProps":{"uri":"u"}})")), JsonError);
  // Unknown keys are dropped on reading, so they do not survive a load and save.
  EXPECT_FALSE(Config::strictFromJson(J(R"({"somethingElse":1})")).toJson().contains("somethingElse"));

  Config secretive;
  secretive.davProps = DAVProps{"https://dav", "me", "dav-pass", "b.zip"};
  secretive.networkProps.authentication = {true, "user", "auth-pass"};
  secretive.patchClashConfig.secret = "controller-secret";
  const QString text = secretive.toString();
  // The text form is meant for output such as logs, so none of the three secrets may show up in
  // it, however deeply the section is nested.
  for (const char* secret : {"dav-pass", "auth-pass", "controller-secret"}) EXPECT_FALSE(text.contains(secret));
}

TEST(Config, RouteModeUpgrade) {
  // The old mode turns into the boolean flag, and the stored route addresses are cleared in the
  // same step, although they belong to another section.
  const Config bypass = Config::strictFromJson(
      J(R"({"networkProps":{"routeMode":"bypassPrivate"},"patchClashConfig":{"tun":{"route-address":["1.0.0.0/8"]}}})"));
  EXPECT_TRUE(bypass.networkProps.bypassPrivateRoute);
  EXPECT_TRUE(bypass.patchClashConfig.tun.routeAddress.isEmpty());

  const Json present =
      J(R"({"networkProps":{"routeMode":"bypassPrivate","bypassPrivateRoute":false},
            "patchClashConfig":{"tun":{"route-address":["1.0.0.0/8"]}}})");
  // The presence of the new key decides, not its value. Even false stops the upgrade, which
  // reports that there is nothing to change by returning no document.
  EXPECT_FALSE(withLegacyRouteMode(present).has_value());
  EXPECT_FALSE(Config::strictFromJson(present).networkProps.bypassPrivateRoute);

  // Any upgrade must leave other modes alone: here the flag stays off, the address list is kept,
  // and the old key is still not written back.
  const Config other = Config::strictFromJson(
      J(R"({"networkProps":{"routeMode":"config"},"patchClashConfig":{"tun":{"route-address":["1.0.0.0/8"]}}})"));
  EXPECT_FALSE(other.networkProps.bypassPrivateRoute);
  EXPECT_EQ(other.patchClashConfig.tun.routeAddress, QStringList{"1.0.0.0/8"});
  EXPECT_FALSE(other.toJson()["networkProps"].contains("routeMode"));
}

TEST(Config, TestUrlUpgrade) {
  // An empty old URL counts as not set. Moving it would overwrite the default URL with an empty
  // one.
  EXPECT_EQ(Config::strictFromJson(J(R"({"appSettingProps":{"testUrl":""}})")).patchClashConfig, PatchClashConfig{});
  const Config moved = Config::strictFromJson(J(R"({"appSettingProps":{"testUrl":"https://old/204"}})"));
  EXPECT_EQ(moved.patchClashConfig.testUrl, "https://old/204");
  // The target section was missing from the document, so the move has to create it without losing
  // the defaults of its other fields; the port is still 7890.
  EXPECT_EQ(moved.patchClashConfig.mixedPort, 7890);
  EXPECT_FALSE(moved.toJson()["appSettingProps"].contains("testUrl"));
  // When both places hold a URL, the one already in the new place wins and the old one is
  // discarded.
  const Config own = Config::strictFromJson(
      J(R"({"appSettingProps":{"testUrl":"https://old/204"},"patchClashConfig":{"test-url":"https://mine/204"}})"));
  EXPECT_EQ(own.patchClashConfig.testUrl, "https://mine/204");
}

TEST(Config, OverrideDnsUpgrade) {
  const char* patch = R"("patchClashConfig":{"dns":{},"dns-override-keys":["enable","nameserver","fallback","use-hosts"]})";
  // Splices the flag into the document as raw JSON text, so "null" becomes a real null. A null
  // pointer leaves the key out altogether, which is a different case from null.
  auto read = [&](const char* flag) {
    const std::string text = std::string("{") + patch + (flag ? std::string(",\"overrideDns\":") + flag : "") + "}";
    return Config::strictFromJson(Json::parse(text)).patchClashConfig.dnsOverrideKeys;
  };
  EXPECT_EQ(read("false"), KeySet<D>{});
  EXPECT_EQ(read("null"), KeySet<D>{});
  // The old switch filters the stored set and adds nothing to it. With true, four stored keys
  // shrink to nameserver and fallback; false and null empty the set; without the switch all four
  // remain in their stored order.
  EXPECT_EQ(read("true").items(), (std::vector<D>{D::nameserver, D::fallback}));
  EXPECT_EQ(read(nullptr).items(), (std::vector<D>{D::enable, D::nameserver, D::fallback, D::useHosts}));
  EXPECT_FALSE(Config::strictFromJson(J(R"({"overrideDns":true})")).toJson().contains("overrideDns"));
}

TEST(Config, OldDocumentIsRewrittenInTheCurrentLayout) {
  const Json old = J(R"({
    "currentProfileId": 17,
    "overrideDns": true,
    "hotKeyActions": [{"action": "view", "key": 458756, "modifiers": ["alt", "alt"]}],
    "appSettingProps": {"testUrl": "https://legacy/204", "isAnimateToPage": true, "showLabel": false,
                        "customUserAgent": "agent/9", "dashboardWidgets": ["outboundModeV2", "tunButton"]},
    "davProps": {"uri": "https://dav", "user": "me", "password": "plain-old"},
    "networkProps": {"routeMode": "bypassPrivate"},
    "themeProps": {"schemeVariant": "neutral", "liquidGlass": true},
    "proxiesStyleProps": {"cardType": "expand", "iconStyle": "none"},
    "patchClashConfig": {"tun": {"enable": true, "mtu": 1500, "route-address": ["10.0.0.0/8"]},
                         "dns": {"enable": true}}
  })");
  const Config c = Config::strictFromJson(old);
  EXPECT_EQ(c.currentProfileId, 17);
  EXPECT_EQ(c.appSettingProps.tabAnimation, TabAnimation::slide);
  EXPECT_FALSE(c.appSettingProps.sidebarExpanded);
  EXPECT_EQ(c.appSettingProps.userAgents.last(), "agent/9");
  // Two stored names become three widgets, so the upgrade may expand a single entry and the list
  // length is not preserved.
  EXPECT_EQ(c.appSettingProps.dashboardWidgets,
            (std::vector<DashboardWidget>{DashboardWidget::currentOutbound, DashboardWidget::outboundMode,
                                          DashboardWidget::networkTakeover}));
  EXPECT_EQ(c.davProps->password, "plain-old");
  EXPECT_TRUE(c.networkProps.bypassPrivateRoute);
  EXPECT_EQ(c.themeProps.colorStyle, ColorStyle::soft);
  EXPECT_EQ(c.themeProps.liquidGlass, LiquidGlassMode::standard);
  EXPECT_EQ(c.proxiesStyleProps.cardType, ProxyCardType::loose);
  EXPECT_EQ(c.patchClashConfig.testUrl, "https://legacy/204");
  EXPECT_TRUE(c.patchClashConfig.tun.enable);
  EXPECT_TRUE(c.patchClashConfig.tun.routeAddress.isEmpty());
  EXPECT_EQ(c.patchClashConfig.tunOverride.mtu, 1500);
  // The document lists no override keys. Moving the old URL must also mark it as overridden.
  EXPECT_TRUE(c.patchClashConfig.generalOverrideKeys.contains(GeneralOverrideKey::testUrl));
  // The legacy DNS set of 20 keys narrowed by the old switch to the members it allowed.
  EXPECT_EQ(c.patchClashConfig.dnsOverrideKeys.size(), 9u);

  const Json rewritten = c.toJson();
  const std::string text = rewritten.dump();
  // The search runs over the whole dumped text, so it finds leftover keys and values at any depth.
  // The quotes around expand restrict that entry to the complete JSON string and keep longer words
  // containing it from matching.
  for (const char* legacy : {"overrideDns", "routeMode", "testUrl", "isAnimateToPage", "showLabel",
                             "customUserAgent", "schemeVariant", "\"expand\"", "outboundModeV2"}) {
    EXPECT_EQ(text.find(legacy), std::string::npos) << legacy;
  }
  // Reading the rewritten document must give the same record, which shows that the upgrades do not
  // fire a second time on their own output.
  EXPECT_EQ(Config::strictFromJson(rewritten), c);
}

}  // namespace
}  // namespace veldra
