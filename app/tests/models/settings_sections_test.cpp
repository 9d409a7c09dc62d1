/*
 * Checks the app's settings records: how each is read from stored JSON, which defaults fill the
 * gaps, which alternate keys and spellings are accepted, and what is written back. fromJson is the
 * strict reader and throws JsonError on most wrong values, though some fields, such as dashboard
 * cards and column widths, mend or drop damaged parts themselves. Most tests go through a read,
 * sometimes an edit, then toJson, and a second read that must agree with the first. Records that
 * hold credentials are also checked for masking in their text form.
 */
#include <gtest/gtest.h>

#include <optional>

#include "models/app_setting_props.h"
#include "models/hot_key_action.h"
#include "models/webdav_settings.h"
#include "models/network_props.h"
#include "models/theme_props.h"
#include "models/vpn_props.h"
#include "models/fixture_support.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::J;
using test::js;


// The reader takes a pointer, so the parsed value is held in a local that lives through the call.
std::vector<DashboardWidget> cards(const char* list) {
  const Json j = J(list);
  return dashboardWidgetsFromJson(&j);
}

TEST(AppSettingProps, EmptyObjectGivesEveryDefaultInOrder) {
  const AppSettingProps a = AppSettingProps::fromJson(Json::object());
  EXPECT_EQ(a, AppSettingProps{});
  const Json out = a.toJson();
  // The number of keys is pinned, so adding or removing a stored setting has to be matched here.
  EXPECT_EQ(out.size(), 35u);
  EXPECT_EQ(out.begin().key(), "locale");
  EXPECT_TRUE(out["locale"].is_null());
  EXPECT_EQ(out["dashboardWidgets"], J(R"(["currentOutbound","networkSpeed","outboundMode","vpnButton",
      "networkTakeover","intranetIp","serviceStatus","profiles","proxyGroups","connectionStats"])"));
  EXPECT_EQ(out["zavedoDashboardWidgets"], J(R"(["currentOutbound","outboundMode","profiles"])"));
  EXPECT_EQ(out["userAgents"], J(R"(["clash-verge/v2.4.2","ClashforWindows/0.19.23"])"));
  EXPECT_EQ(out["filters"].size(), 11u);
  EXPECT_EQ(out["filters"][0]["label"], "Hong Kong");
  EXPECT_EQ(out["filters"][10]["label"], "Website & Notices");
  EXPECT_EQ(out["delayTestTimeout"], 8000);
  EXPECT_EQ(AppSettingProps::fromJson(out), a);
}

TEST(AppSettingProps, DashboardCardsOfEveryLayout) {
  using W = DashboardWidget;
  const auto def = platformDefaultDashboardWidgets();
  // Other names are mapped to current cards: outboundModeV2 becomes outboundMode and tunButton
  // becomes networkTakeover, while runTime yields no card. currentOutbound is put in front when
  // missing, so an empty list gives just that card. A list with nothing but unknown names, or a
  // value that is not a list, gives the platform default. Repeated cards are dropped.
  struct Case {
    const char* stored;
    std::vector<W> expected;
  } cases[] = {
      {R"(["outboundModeV2","tunButton","runTime"])", {W::currentOutbound, W::outboundMode, W::networkTakeover}},
      {R"(["trafficUsage","intranetIp","networkSpeed","outboundModeV2","networkDetection","tunButton",
           "systemProxyButton"])", def},
      {R"(["noSuchCard"])", def},
      {R"(["runTime"])", {W::currentOutbound}},
      {R"([])", {W::currentOutbound}},
      {R"(["currentOutbound","profiles","profiles","memoryInfo","noSuchCard"])",
       {W::currentOutbound, W::profiles, W::memoryInfo}},
      {R"("text")", def},
  };
  for (const auto& c : cases) EXPECT_EQ(cards(c.stored), c.expected) << c.stored;
}

TEST(AppSettingProps, UnknownCardNamesAreWrittenBackInTheirPlaces) {
  using W = DashboardWidget;
  // A newer version's card ("futureCard") is not shown here, yet an edit of the cards on this
  // machine writes it back right after the card that preceded it.
  struct Case {
    // An unknown name is tied to the card before it: with profiles moved to the front, futureCard
    // still follows currentOutbound. If its card networkSpeed is removed, it moves behind the
    // nearest earlier card that remains. Unknown names ahead of the first card stay in front, and
    // repeated ones are all kept.
    const char* stored;
    std::vector<W> read;
    std::optional<std::vector<W>> edited;  // none: written back unedited
    // Entries that are not strings, like the 7, are not written back. In the last row
    // currentOutbound had to be added in front, and there futureCard is not kept.
    const char* written;
  } cases[] = {
      {R"(["currentOutbound","futureCard","profiles"])", {W::currentOutbound, W::profiles}, std::nullopt,
       R"(["currentOutbound","futureCard","profiles"])"},
      {R"(["currentOutbound","futureCard","profiles"])", {W::currentOutbound, W::profiles},
       std::vector<W>{W::profiles, W::currentOutbound}, R"(["profiles","currentOutbound","futureCard"])"},
      {R"(["currentOutbound","networkSpeed","futureCard","profiles"])", {W::currentOutbound, W::networkSpeed, W::profiles},
       std::vector<W>{W::currentOutbound, W::profiles}, R"(["currentOutbound","futureCard","profiles"])"},
      {R"(["futureCard","currentOutbound","laterCard","laterCard"])", {W::currentOutbound},
       std::vector<W>{W::currentOutbound, W::memoryInfo}, R"(["futureCard","currentOutbound","laterCard","laterCard","memoryInfo"])"},
      {R"(["currentOutbound","connections",7,"futureCard","requests"])", {W::currentOutbound, W::connectionStats},
       std::nullopt, R"(["currentOutbound","connectionStats","futureCard"])"},
      {R"(["networkSpeed","futureCard"])", {W::currentOutbound, W::networkSpeed}, std::nullopt,
       R"(["currentOutbound","networkSpeed"])"},
  };
  for (const auto& c : cases) {
    // Both card lists follow the same rules, so each row runs once per key.
    for (const char* key : {"dashboardWidgets", "zavedoDashboardWidgets"}) {
      Json stored = Json::object();
      stored[key] = J(c.stored);
      AppSettingProps a = AppSettingProps::fromJson(stored);
      // This has to be a reference: the edit below must reach the record itself for toJson to see
      // it.
      auto& cards = std::string(key) == "dashboardWidgets" ? a.dashboardWidgets : a.zavedoDashboardWidgets;
      EXPECT_EQ(cards, c.read) << key << " " << c.stored;
      if (c.edited) cards = *c.edited;
      const Json out = a.toJson();
      EXPECT_EQ(out[key], J(c.written)) << key << " " << c.stored;
      // What was written is itself a valid stored form, so reading and writing it again changes
      // nothing.
      EXPECT_EQ(AppSettingProps::fromJson(out).toJson()[key], out[key]) << "a second round keeps them: " << c.stored;
    }
  }
}

TEST(AppSettingProps, OlderKeysAndForms) {
  auto read = [](const char* text) { return AppSettingProps::fromJson(J(text)); };
  // customUserAgent is trimmed and appended to the default list. If the list already has it, as in
  // the next check, it is not added twice.
  EXPECT_EQ(read(R"({"customUserAgent":"  my-agent/1 "})").userAgents,
            (QStringList{"clash-verge/v2.4.2", "ClashforWindows/0.19.23", "my-agent/1"}));
  EXPECT_EQ(read(R"({"customUserAgent":"ClashforWindows/0.19.23"})").userAgents, defaultUserAgents());
  // A stored userAgents list takes precedence even when empty, and customUserAgent is then
  // ignored.
  EXPECT_EQ(read(R"({"userAgents":[],"customUserAgent":"x"})").userAgents, QStringList{});
  EXPECT_EQ(read(R"({"isAnimateToPage":true})").tabAnimation, TabAnimation::slide);
  // When both keys are present, tabAnimation decides and isAnimateToPage has no effect.
  EXPECT_EQ(read(R"({"isAnimateToPage":true,"tabAnimation":"fade"})").tabAnimation, TabAnimation::fade);
  EXPECT_FALSE(read(R"({"showLabel":false})").sidebarExpanded);
  EXPECT_EQ(read(R"({"delayTestTimeout":2500.9})").delayTestTimeout, 2500);
  // Widths are held as doubles, so a stored 12 is written as 12.0.
  EXPECT_EQ(read(R"({"tableColumnWidths":{"t":{"c":12}}})").toJson()["tableColumnWidths"]["t"]["c"].dump(), "12.0");
  // Older keys are not written back.
  const Json out = read(R"({"showLabel":false,"customUserAgent":"x","isAnimateToPage":true})").toJson();
  EXPECT_FALSE(out.contains("showLabel") || out.contains("customUserAgent") || out.contains("isAnimateToPage"));
}

// Damaged column widths drop only themselves, in the record's own read: the rest of their
// table, every other table and every other setting stay, with one log line naming them.
// (The record's read failed, and the salvage that followed probed the document entry by entry.)
TEST(AppSettingProps, DamagedColumnWidthsDropOnlyThemselves) {
  // The capture has to exist before the read, since the warning is logged while fromJson runs.
  test::LogCapture log;
  const AppSettingProps a = AppSettingProps::fromJson(J(R"({"autoRun":true,"tableColumnWidths":{
      "a":{"x":10,"y":"wide","z":30},"b":"oops","c":{"w":5},"d":{"n":null,"v":[1]}}})"));
  EXPECT_TRUE(a.autoRun);
  // Table b is not a map and disappears entirely. Table d is a map whose two widths are both
  // damaged, so it stays as an empty table.
  const std::vector<std::pair<QString, std::vector<std::pair<QString, double>>>> want = {
      {"a", {{"x", 10}, {"z", 30}}}, {"c", {{"w", 5}}}, {"d", {}}};
  // This is an ASSERT because the loop below indexes want by position, which needs equal lengths.
  ASSERT_EQ(a.tableColumnWidths.size(), want.size());
  std::size_t i = 0;
  for (const auto& [table, widths] : a.tableColumnWidths) {
    EXPECT_EQ(table, want[i].first);
    EXPECT_EQ(widths.entries(), want[i].second) << table.toStdString();
    ++i;
  }
  const QStringList lines = log.lines(LogLevel::warning);
  // The four damaged places share a single warning, which must name each of them by its path.
  ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
  for (const char* path : {"tableColumnWidths.a.y", "tableColumnWidths.b", "tableColumnWidths.d.n", "tableColumnWidths.d.v"})
    EXPECT_TRUE(lines.front().contains(QLatin1String(path))) << path;
  EXPECT_EQ(AppSettingProps::safeFromJson(a.toJson()).tableColumnWidths, a.tableColumnWidths);
}

// These values stop the whole read: an unknown enum name, text in place of a flag, a filter entry
// with just a label, and a card list that is not a list. The last differs from
// dashboardWidgetsFromJson, which answers such a value with the default cards.
TEST(AppSettingProps, StrictReadingFailsOnDamage) {
  EXPECT_THROW(AppSettingProps::fromJson(J(R"({"requestFeed":"later"})")), JsonError);
  EXPECT_THROW(AppSettingProps::fromJson(J(R"({"autoRun":"yes"})")), JsonError);
  EXPECT_THROW(AppSettingProps::fromJson(J(R"({"filters":[{"label":"a"}]})")), JsonError);
  EXPECT_THROW(AppSettingProps::fromJson(J(R"({"zavedoDashboardWidgets":"x"})")), JsonError);
}

TEST(ThemeProps, OlderFormsAndMissingVersusEmpty) {
  auto read = [](const char* text) { return ThemeProps::fromJson(J(text)); };
  // A boolean liquidGlass is accepted too: true reads as standard and false as none.
  EXPECT_EQ(read(R"({"liquidGlass":true})").liquidGlass, LiquidGlassMode::standard);
  EXPECT_EQ(read(R"({"liquidGlass":false})").liquidGlass, LiquidGlassMode::none);
  EXPECT_EQ(read(R"({"schemeVariant":"tonalSpot"})").colorStyle, ColorStyle::soft);
  // schemeVariant is used to find the colour style when colorStyle is absent; here colorStyle is
  // present and wins.
  EXPECT_EQ(read(R"({"schemeVariant":"monochrome","colorStyle":"tinted"})").colorStyle, ColorStyle::tinted);
  // An object without primaryColor means no colour was chosen and stays unset, whereas reading a
  // null document through safeFromJson gives the default colour.
  EXPECT_EQ(read("{}").primaryColor, std::nullopt);
  EXPECT_EQ(ThemeProps::safeFromJson(Json()).primaryColor, kDefaultPrimaryColor);
  // 4278221567.0 is 0xFF007AFF. Colours may arrive as floating-point numbers and are kept as
  // 64-bit integers, since this value exceeds the signed 32-bit maximum of 2147483647.
  EXPECT_EQ(read(R"({"primaryColors":[4278221567.0]})").primaryColors, std::vector<qint64>{0xFF007AFF});
  const ThemeProps scaled = read(R"({"textScale":{"enable":true,"scale":2}})");
  EXPECT_EQ(scaled.textScale, (TextScale{true, 2.0}));
  // The scale is stored as a double, so the 2 that was read is written as 2.0.
  EXPECT_EQ(scaled.toJson()["textScale"]["scale"].dump(), "2.0");
  EXPECT_EQ(read(R"({"textScale":{}})").textScale.scale, 1.0);
  EXPECT_EQ(read(R"({"systemFontFamily":"Inter"})").toJson()["systemFontFamily"], "Inter");
  EXPECT_THROW(read(R"({"themeMode":"dusk"})"), JsonError);
}

TEST(WindowAndProxiesStyle, ReadDefaultsAndAliases) {
  EXPECT_EQ(WindowProps::fromJson(Json()).savedSize(), std::nullopt);
  // A width of 0 makes the saved size unusable as a whole: the valid height of 500 is dropped with
  // it and the default 864 by 650 is used.
  EXPECT_EQ(WindowProps::fromJson(J(R"({"width":0,"height":500})")).size(), QSizeF(864, 650));
  const WindowProps w = WindowProps::fromJson(J(R"({"width":1000,"height":700,"top":5,"left":null})"));
  EXPECT_EQ(w.size(), QSizeF(1000, 700));
  EXPECT_EQ(w.top, 5.0);
  EXPECT_THROW(WindowProps::fromJson(J(R"({"width":"wide"})")), JsonError);

  // expand and icon are accepted as other names for loose and plain, and toJson writes the current
  // names, filling the other fields with their defaults.
  const auto style = ProxiesStyleProps::fromJson(J(R"({"cardType":"expand","iconStyle":"icon"})"));
  EXPECT_EQ(style.cardType, ProxyCardType::loose);
  EXPECT_EQ(style.iconStyle, ProxiesIconStyle::plain);
  EXPECT_EQ(style.toJson(), J(R"({"type":"list","sortType":"none","layout":"standard","iconStyle":"plain",
      "cardType":"loose"})"));
  EXPECT_EQ(ProxiesStyleProps::fromJson(J(R"({"cardType":"min","iconStyle":"none"})")).cardType, ProxyCardType::compact);
  // An icon style that is not a string falls back to filled, while an unknown layout name in the
  // check below is an error.
  EXPECT_EQ(ProxiesStyleProps::fromJson(J(R"({"cardType":"shrink","iconStyle":7})")).iconStyle,
            ProxiesIconStyle::filled);
  EXPECT_THROW(ProxiesStyleProps::fromJson(J(R"({"layout":"roomy"})")), JsonError);
}

TEST(HotKeyAction, ReadsWritesAndNamesMissingAction) {
  // The fractional key code is cut to 458756, and the repeated control modifier is kept once, in
  // first-seen order.
  const auto h = HotKeyAction::fromJson(J(R"({"action":"tun","key":458756.7,"modifiers":["control","control","alt"]})"));
  EXPECT_EQ(h.key, 458756);
  EXPECT_EQ(h.toJson(), J(R"({"action":"tun","key":458756,"modifiers":["control","alt"]})"));
  EXPECT_EQ(HotKeyAction::fromJson(J(R"({"action":"exit"})")).toJson(), J(R"({"action":"exit","key":null,"modifiers":[]})"));
  try {
    HotKeyAction::fromJson(J(R"({"key":1})"));
    // FAIL leaves the test at once, so this line is reached only when the missing action was
    // accepted.
    FAIL();
  } catch (const JsonError& e) {
    // The message lists the supported names in order, so adding or renaming an action changes this
    // text.
    EXPECT_EQ(e.reason(), "A value must be provided. Supported values: start, view, mode, proxy, tun, ruleMode, "
                          "globalMode, directMode, delayTest, updateProfiles, copyEnv, exit");
  }
  EXPECT_THROW(HotKeyAction::fromJson(J(R"({"action":"start","modifiers":["hyper"]})")), JsonError);
}

TEST(DavProps, ScrambledLegacyAndDamagedPasswords) {
  // The letters outside ASCII check that the text encoding survives the round trip.
  const QString stored = encodeDavPassword(QStringLiteral("pässwörd"));
  EXPECT_TRUE(stored.startsWith("v1."));
  EXPECT_EQ(stored.split('.')[1].size(), 24);
  EXPECT_NE(stored, encodeDavPassword(QStringLiteral("pässwörd")));  // fresh salt each time
  EXPECT_EQ(decodeDavPassword(stored), QStringLiteral("pässwörd"));
  // Text without the v1. prefix is taken as a plain password and returned as it stands.
  EXPECT_EQ(decodeDavPassword(QStringLiteral("plain-legacy")), "plain-legacy");
  // The middle part holds 15 bytes, which are 20 base64 characters instead of the 24 seen above.
  // Damaged text with the v1. prefix gives an empty password and is not mistaken for a plain one.
  EXPECT_EQ(decodeDavPassword(QStringLiteral("v1.") + QByteArray(15, 'a').toBase64(QByteArray::Base64UrlEncoding) +
                              ".AAAA"),
            QString());
  EXPECT_EQ(decodeDavPassword(stored.section('.', 0, 1) + ".!!notbase64!!"), QString());
  // An empty password stays empty instead of becoming a v1. text, so it can still be recognised as
  // unset in the stored JSON.
  EXPECT_EQ(encodeDavPassword({}), QString());

  const DAVProps d = DAVProps::fromJson(J(R"({"uri":"https://dav.example","user":"me","password":"legacy"})"));
  EXPECT_EQ(d.password, "legacy");
  EXPECT_EQ(d.fileName, "backup.zip");
  const Json out = d.toJson();
  EXPECT_TRUE(QString::fromStdString(out["password"].get<std::string>()).startsWith("v1."));
  // The records are compared, not their JSON, because two encodings of the same password differ.
  EXPECT_EQ(DAVProps::fromJson(out), d);
  EXPECT_FALSE(d.toString().contains("legacy"));
  EXPECT_TRUE(d.toString().contains("password: ***"));
  EXPECT_EQ(DAVProps::fromJson(J(R"({"uri":"u","user":"x","password":""})")).toJson()["password"], "");
  // uri alone is not enough: unlike fileName, the missing fields here have no default to fall back
  // on.
  EXPECT_THROW(DAVProps::fromJson(J(R"({"uri":"u"})")), JsonError);
}

TEST(NetworkProps, DefaultsBypassListAndCredentials) {
  const NetworkProps n = NetworkProps::fromJson(Json::object());
  EXPECT_EQ(n, NetworkProps{});
  EXPECT_TRUE(n.systemProxy && n.bypassPrivateRoute && n.autoSetSystemDns && !n.appendSystemDns);
  EXPECT_FALSE(n.bypassDomain.contains("172.2*"));
  for (int octet = 16; octet <= 31; ++octet) EXPECT_TRUE(n.bypassDomain.contains(QStringLiteral("172.%1.*").arg(octet)));
  EXPECT_EQ(n.bypassDomain.last(), "192.168.*");
  // An empty list is a choice to bypass nothing and is kept; null counts as missing and gives the
  // default list.
  EXPECT_EQ(NetworkProps::fromJson(J(R"({"bypassDomain":[]})")).bypassDomain, QStringList{});
  EXPECT_EQ(NetworkProps::fromJson(J(R"({"bypassDomain":null})")).bypassDomain, defaultBypassDomain());

  // An empty password still gives an entry, "u:", but an empty user name or a disabled record
  // gives none.
  EXPECT_EQ((AuthenticationProps{true, "u", ""}.credentials()), QStringList{"u:"});
  EXPECT_EQ((AuthenticationProps{true, "", "p"}.credentials()), QStringList{});
  EXPECT_EQ((AuthenticationProps{false, "u", "p"}.credentials()), QStringList{});
  EXPECT_FALSE((AuthenticationProps{true, "u", "hunter2"}.toString().contains("hunter2")));
  EXPECT_THROW(NetworkProps::fromJson(J(R"({"appendSystemDns":1})")), JsonError);
}

TEST(VpnProps, AccessControlDefaultsAndModes) {
  const VpnProps v = VpnProps::fromJson(J(R"({"enable":false})"));
  EXPECT_FALSE(v.enable);
  EXPECT_EQ(v.accessControlProps, AccessControlProps{});
  EXPECT_EQ(v.accessControlProps.mode, AccessControlMode::rejectSelected);
  // A null mode counts as missing and takes the default, while an unknown name is an error.
  EXPECT_EQ(AccessControlProps::fromJson(J(R"({"mode":null})")).mode, AccessControlMode::rejectSelected);
  EXPECT_THROW(AccessControlProps::fromJson(J(R"({"mode":"allow"})")), JsonError);
  EXPECT_EQ(VpnProps::fromJson(v.toJson()), v);
  EXPECT_EQ(v.toJson().size(), 6u);
}

}  // namespace
}  // namespace veldra
