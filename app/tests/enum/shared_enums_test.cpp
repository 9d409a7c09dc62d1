/*
 * Checks the enumerations that the program shares, in two layers. A typed test runs over the list
 * in AllEnums and proves for every table row that position, wire name, enumerator name and JSON
 * form lead back to the same value. The plain tests then pin what the table alone cannot show:
 * table sizes, exact wire names, rule keywords, lenient and strict reading, and the data that some
 * values carry. The tables in EnumNames are the common source, so a changed row can fail tests in
 * both layers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "base/json.h"
#include "enum/enum.h"

namespace veldra {
namespace {

// Every shared enumeration: index order, unique wire names, and a lossless trip
// through its wire name and its JSON form.
template <typename E>
class SharedEnumTest : public ::testing::Test {};

using AllEnums = ::testing::Types<AccessControlMode, AccessSortType, AuthorizeCode, CoreEventType, CoreStatus, DashboardWidget, DelayTestPhase, DnsCacheAlgorithm, DnsMode, DnsQueryInitiator, EditorFontSize, ExtendType, ExternalControllerStatus, FakeIpFilterMode, FindProcessMode, GeoResource, GeodataLoader, GroupType, HotAction, IpQualityLevel, IpQualitySource, IpQualitySourceStatus, IpType, IpVersion, KeyboardModifier, Language, LiquidGlassMode, LoadBalanceStrategy, LoadingTag, LogLevel, Mode, NavigationItemMode, PageLabel, ProfileType, ProviderKind, ProxiesIconStyle, ProxiesLayout, ProxiesSortType, ProxiesType, ProxyCardType, ProxyField, ProxyFieldKind, QueryTag, RecordTone, RestoreStrategy, RuleAction, RulePayloadError, RuleProviderBehavior, RuleProviderFormat, RuleTarget, SupportPlatform, TabAnimation, TrayIconPosition, TunAuthorizationState, TunStack, ViewMode, WifiSsidPermission>;
// An enumeration gets the round trip checks only by being listed in AllEnums. The suite
// instantiates the typed test once per listed type, which the test body sees as TypeParam.
TYPED_TEST_SUITE(SharedEnumTest, AllEnums);

TYPED_TEST(SharedEnumTest, RoundTripsEveryWireName) {
  using E = TypeParam;
  const auto& table = EnumNames<E>::table;
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto [value, wire] = table[i];
    // A row's position must equal the enumerator's numeric value, so the third row has to hold the
    // value 2. Inserting an enumerator without moving its row breaks this.
    EXPECT_EQ(static_cast<std::size_t>(value), i) << "declaration order at " << wire;
    EXPECT_TRUE(seen.insert(wire).second) << "duplicate wire name " << wire;
    // This one is an ASSERT: once a wire name does not lead back to its value, the rest of that
    // table is not tried.
    ASSERT_EQ(enumFromWire<E>(wireNameQ(value)), value) << wire;
    const Json j = toJsonValue(value);
    EXPECT_EQ(JsonValue<E>::read(j), value) << wire;
    // The enumerator name is a second spelling beside the wire name and has its own way back to
    // the value.
    EXPECT_EQ(enumFromName<E>(enumNameQ(value)), value) << enumName(value);
  }
}

TEST(SharedEnums, SizesAndWireNamesThatDifferFromTheNames) {
  EXPECT_EQ(EnumNames<RuleAction>::table.size(), 37u);
  EXPECT_EQ(EnumNames<ProxyField>::table.size(), 85u);
  EXPECT_EQ(EnumNames<PageLabel>::table.size(), 14u);
  EXPECT_EQ(enumWireNames<GroupType>(),
            (QStringList{"select", "url-test", "fallback", "load-balance", "relay"}));
  // These are the capitalised spellings of the same five types, in the same order as the wire
  // names above: "url-test" pairs with "URLTest".
  EXPECT_EQ(groupTypeValueList(), (QStringList{"Selector", "URLTest", "Fallback", "LoadBalance", "Relay"}));
  EXPECT_EQ(enumWireNames<DnsMode>(), (QStringList{"normal", "fake-ip", "redir-host", "hosts"}));
  EXPECT_EQ(enumWireNames<IpVersion>(),
            (QStringList{"dual", "ipv4", "ipv6", "ipv4-prefer", "ipv6-prefer"}));
  EXPECT_EQ(enumWireNames<LoadBalanceStrategy>(),
            (QStringList{"consistent-hashing", "round-robin", "sticky-sessions"}));
  EXPECT_EQ(toJsonValue(ExternalControllerStatus::close), Json(""));
  EXPECT_EQ(toJsonValue(ExternalControllerStatus::open), Json("127.0.0.1:9090"));
  EXPECT_EQ(externalControllerAddress(ExternalControllerStatus::open), "127.0.0.1:9090");
  EXPECT_EQ(JsonValue<ExternalControllerStatus>::read(Json("")), ExternalControllerStatus::close);
}

TEST(SharedEnums, RuleActionsStoreTheIdentifierAndWriteTheKeyword) {
  // A rule action has two written forms. JSON keeps the identifier with underscores, while a rule
  // line uses the keyword with hyphens, and the keyword parser does not take the identifier form.
  EXPECT_EQ(toJsonValue(RuleAction::DOMAIN_SUFFIX), Json("DOMAIN_SUFFIX"));
  EXPECT_EQ(ruleActionKeywordQ(RuleAction::DOMAIN_SUFFIX), "DOMAIN-SUFFIX");
  EXPECT_EQ(ruleActionFromKeyword("SUB-RULE"), RuleAction::SUB_RULE);
  EXPECT_EQ(ruleActionFromKeyword("SUB_RULE"), std::nullopt);
  for (const auto& [a, wire] : EnumNames<RuleAction>::table) {
    // The keyword is the wire name with each underscore turned into a hyphen, so IP_CIDR6 becomes
    // IP-CIDR6. The next check makes sure that the way back works for every action.
    EXPECT_EQ(ruleActionKeywordQ(a), wireNameQ(a).replace('_', '-'));
    EXPECT_EQ(ruleActionFromKeyword(ruleActionKeywordQ(a)), a);
  }
  // Gathering the sets from the whole table, rather than asking about single actions, also catches
  // an action that wrongly joins one of them.
  std::set<RuleAction> params, comma, nests;
  for (const auto& [a, wire] : EnumNames<RuleAction>::table) {
    if (hasParams(a)) params.insert(a);
    if (hasCommaPayload(a)) comma.insert(a);
    if (nestsRules(a)) nests.insert(a);
  }
  using enum RuleAction;
  EXPECT_EQ(params, (std::set{GEOIP, IP_ASN, IP_CIDR, IP_CIDR6, IP_SUFFIX, RULE_SET}));
  EXPECT_EQ(comma, (std::set{AND, OR, NOT, SUB_RULE, DOMAIN_REGEX, PROCESS_NAME_REGEX, PROCESS_PATH_REGEX}));
  // Each nesting action is also in the comma set, but the three regex actions there take a comma
  // in the payload without nesting rules.
  EXPECT_EQ(nests, (std::set{AND, OR, NOT, SUB_RULE}));
  const auto& added = addedRuleActions();
  // The table has 37 actions and three are left out below, which leaves 34.
  EXPECT_EQ(added.size(), 34u);
  EXPECT_EQ(added.front(), DOMAIN);
  EXPECT_EQ(added.back(), NOT);
  for (auto excluded : {MATCH, RULE_SET, SUB_RULE}) {
    EXPECT_EQ(std::count(added.begin(), added.end(), excluded), 0);
  }
}

TEST(SharedEnums, RuleTargets) {
  EXPECT_EQ(baseTargetNames(),
            (QStringList{"DIRECT", "REJECT", "REJECT-DROP", "PASS", "PASS-RULE", "COMPATIBLE"}));
  EXPECT_EQ(baseTargets().size(), 6);
  // The full list is the six base targets with GLOBAL added at the end, which makes seven.
  EXPECT_EQ(ruleTargetNames().size(), 7);
  EXPECT_EQ(ruleTargetNames().last(), "GLOBAL");
  EXPECT_TRUE(ruleTargets().contains("GLOBAL"));
  EXPECT_FALSE(baseTargets().contains("GLOBAL"));
}

TEST(SharedEnums, GroupTypeParsing) {
  struct Case {
    const char* text;
    GroupType expected;
  };
  // The parser takes both the wire spelling and the capitalised one and ignores case: "url-test",
  // "URLTEST" and "Url-Test" all give URLTest.
  for (const Case& c : {Case{"url-test", GroupType::URLTest}, Case{"URLTEST", GroupType::URLTest},
                        Case{"Url-Test", GroupType::URLTest}, Case{"Selector", GroupType::Selector},
                        Case{"select", GroupType::Selector}, Case{"fallback", GroupType::Fallback},
                        Case{"LoadBalance", GroupType::LoadBalance}, Case{"load-balance", GroupType::LoadBalance},
                        Case{"Relay", GroupType::Relay}}) {
    EXPECT_EQ(parseGroupType(c.text), c.expected) << c.text;
  }
  // An unknown type throws instead of falling back to a default, so callers have to expect the
  // exception.
  EXPECT_THROW(parseGroupType("smart"), std::logic_error);
  EXPECT_TRUE(isComputedSelected(GroupType::URLTest));
  EXPECT_TRUE(isComputedSelected(GroupType::Fallback));
  EXPECT_FALSE(isComputedSelected(GroupType::Selector));
  // One of the five group types is not offered for selection.
  EXPECT_EQ(selectableGroupTypes().size(), 4u);
}

TEST(SharedEnums, GeoResources) {
  EXPECT_EQ(geoResourceFromJson("geo-ip"), GeoResource::GEOIP);
  EXPECT_EQ(geoResourceFromJson("geoip"), GeoResource::GEOIP);
  EXPECT_EQ(geoResourceFromJson("geo-site"), GeoResource::GEOSITE);
  EXPECT_EQ(geoResourceFromJson("mmdb"), GeoResource::MMDB);
  // The exception is caught by hand because its text is checked as well as its type. The input
  // also shows that this reader, unlike parseGroupType, minds the case: "geoip" passes and "GEOIP"
  // does not.
  try {
    geoResourceFromJson("GEOIP");
    FAIL() << "expected a failure";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid geo resource");
  }
  // The key is built with the enumerator's name, GEOSITE, and not with the wire spelling
  // "geo-site".
  EXPECT_EQ(geoResourceUpdatingKey(GeoResource::GEOSITE), "geo_resource_GEOSITE");
}

// Unknown wire values: the enumerations with a reading fallback never fail; every other
// one fails the strict read with the supported names.
TEST(SharedEnums, UnknownWireValuesFallBackOrFail) {
  // Each row feeds one input to three lenient readers, and the numbers are the enumerator
  // positions expected from them. The fallbacks are 1, 1 and 0, as the "bogus" row shows. In the
  // "min" row only the card type knows the word and gives 2, while the other two fall back.
  // Numbers and null fall back too.
  struct Lenient {
    Json input;
    int findProcess;  // expected FindProcessMode index
    int cardType;     // expected ProxyCardType index
    int iconStyle;    // expected ProxiesIconStyle index
  };
  const Lenient cases[] = {
      {"bogus", 1, 1, 0},     {"", 1, 1, 0},         {42, 1, 1, 0},        {nullptr, 1, 1, 0},
      {"expand", 1, 0, 0},    {"shrink", 1, 1, 0},   {"min", 1, 2, 0},     {"standard", 1, 1, 0},
      {"icon", 1, 1, 1},      {"none", 1, 1, 2},     {"hidden", 1, 1, 2},  {"strict", 2, 1, 0},
      {"always", 0, 1, 0},    {"Loose", 1, 1, 0},
  };
  for (const auto& c : cases) {
    // The trace adds the input to the failure output, since the three checks below do not say
    // which row they belong to.
    SCOPED_TRACE(c.input.dump());
    EXPECT_EQ(JsonValue<FindProcessMode>::read(c.input), static_cast<FindProcessMode>(c.findProcess));
    EXPECT_EQ(proxyCardTypeSafeFromJson(c.input), static_cast<ProxyCardType>(c.cardType));
    EXPECT_EQ(proxiesIconStyleSafeFromJson(c.input), static_cast<ProxiesIconStyle>(c.iconStyle));
  }
  // Aliases are for reading only: writing uses the current names.
  EXPECT_EQ(toJsonValue(proxyCardTypeSafeFromJson("min")), Json("compact"));

  // A null message means that the read must fail but its wording is not compared.
  struct Strict {
    std::function<void()> read;
    const char* message;
  };
  // The strict read takes the exact wire name and nothing else. "Rule" fails on its capital
  // letter, "DOMAIN-SUFFIX" is the keyword and not the stored identifier, and "Selector" is
  // refused here although parseGroupType accepts it. The number 3 fails on its JSON type, before
  // any name is compared.
  const Strict strict[] = {
      {[] { JsonValue<Mode>::read(Json("Rule")); }, "`Rule` is not one of the supported values: rule, global, direct"},
      {[] { JsonValue<GeodataLoader>::read(Json("fast")); },
       "`fast` is not one of the supported values: standard, memconservative"},
      {[] { JsonValue<ExternalControllerStatus>::read(Json("0.0.0.0:9090")); },
       "`0.0.0.0:9090` is not one of the supported values: , 127.0.0.1:9090"},
      {[] { JsonValue<RuleAction>::read(Json("DOMAIN-SUFFIX")); }, nullptr},
      {[] { JsonValue<IpQualitySource>::read(Json("ipapi")); }, nullptr},
      {[] { JsonValue<GroupType>::read(Json("Selector")); }, nullptr},
      {[] { JsonValue<LogLevel>::read(Json(3)); }, "expected a string, found integer"},
  };
  for (const auto& s : strict) {
    try {
      s.read();
      // ADD_FAILURE does not leave the function, so the remaining rows still run.
      ADD_FAILURE() << "expected a failure: " << (s.message ? s.message : "");
    } catch (const JsonError& e) {
      if (s.message) EXPECT_EQ(e.reason(), QString::fromUtf8(s.message));
    }
  }
}

TEST(SharedEnums, CarriedValues) {
  // A key path runs from the outermost YAML key inwards: the websocket host lies under "ws-opts"
  // and ends in "Host", with one level between them.
  const auto path = proxyFieldKeyPath(ProxyField::wsHost);
  ASSERT_EQ(path.size(), 3u);
  EXPECT_EQ(path[0], "ws-opts");
  EXPECT_EQ(path[2], "Host");
  EXPECT_EQ(proxyFieldKind(ProxyField::mkcpSeed), ProxyFieldKind::secret);
  // Both fields start at the same top-level key, so writing one of them must leave the other in
  // place.
  EXPECT_EQ(proxyFieldKeyPath(ProxyField::obfs)[0], proxyFieldKeyPath(ProxyField::obfsSecret)[0]);
  EXPECT_EQ(proxyFieldKind(ProxyField::obfsSecret), ProxyFieldKind::secret);
  EXPECT_EQ(proxyFieldKind(ProxyField::ipVersion), ProxyFieldKind::choice);
  EXPECT_EQ(toJsonValue(ProxyField::privateKey), Json("privateKey"));
  // No field may have an empty path, which is what makes taking element [0], as above, valid for
  // each field.
  for (const auto& [f, wire] : EnumNames<ProxyField>::table) {
    EXPECT_GE(proxyFieldKeyPath(f).size(), 1u) << wire;
  }
  EXPECT_EQ(pageLabelMessageKey(PageLabel::proxies), "nodeList");
  EXPECT_EQ(pageLabelMessageKey(PageLabel::zavedoAccount), "zavedoGeneralSettings");
  EXPECT_EQ(rulePayloadErrorMessage(RulePayloadError::dscpRange).english, "A DSCP mark cannot exceed 63");
  // Only the order of the two sizes is fixed, so the pixel values may change without touching this
  // test.
  EXPECT_LT(editorFontPixelSize(EditorFontSize::standard), editorFontPixelSize(EditorFontSize::extraLarge));
  // A modifier can have no keys at all, so code that uses this list must cope with an empty one.
  EXPECT_TRUE(keyboardModifierKeys(KeyboardModifier::fn).empty());
  EXPECT_EQ(keyboardModifierKeys(KeyboardModifier::control).size(), 2u);
  // `none` counts as authorised; a cancelled request does not.
  EXPECT_TRUE(isAuthorized(AuthorizeCode::none));
  EXPECT_FALSE(isAuthorized(AuthorizeCode::cancelled));
}

}  // namespace
}  // namespace veldra
