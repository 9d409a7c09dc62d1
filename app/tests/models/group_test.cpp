/*
 * Tests proxy groups from the core's table up to the sorted and filtered lists shown to the user.
 * A fixture is turned into groups once per test, and the checks then follow how a group name
 * resolves through nested groups to one proxy, which test URL applies on the way, and which delay
 * results from it. Sorting builds on that resolution, so its expected orders depend on both. The
 * fixture includes a group cycle, which resolution and sorting must survive. Many expectations use
 * positions in the fixture, so its order matters.
 */
#include <gtest/gtest.h>

#include "models/proxy_sorting.h"
#include "models/fixture_support.h"
#include "models/group.h"
#include "models/proxies_view_state.h"

namespace veldra {
namespace {

using test::J;
using test::js;


// The core's proxy table turned into groups the way the group builder does it: group
// entries in the core's order, member names replaced by the members' objects.
Groups fixtureGroups() {
  const Json data = test::recordsFixture("groups.json");
  static const QStringList groupTypes{"Selector", "URLTest", "Fallback", "LoadBalance", "Relay"};
  Groups out;
  for (const auto& nameJson : data["all"]) {
    // This is a copy, so replacing the member list below leaves the table untouched for groups
    // that refer to the same entry later.
    Json entry = data["proxies"][nameJson.get<std::string>()];
    if (!groupTypes.contains(QString::fromStdString(entry["type"].get<std::string>()))) continue;
    Json members = Json::array();
    for (const auto& m : entry["all"]) {
      // Names without an entry in the table are skipped, so a member list can come out shorter
      // than the core's.
      if (data["proxies"].contains(m.get<std::string>())) members.push_back(data["proxies"][m.get<std::string>()]);
    }
    entry["all"] = members;
    out.push_back(Group::fromJson(entry));
  }
  return out;
}

QStringList names(const std::vector<Proxy>& proxies) {
  QStringList out;
  for (const auto& p : proxies) out.push_back(p.name);
  return out;
}

TEST(Group, ReadsWritesAndFailsWithThePath) {
  const std::pair<const char*, GroupType> types[] = {
      {"Selector", GroupType::Selector}, {"SELECT", GroupType::Selector}, {"URLTest", GroupType::URLTest},
      {"LoadBalance", GroupType::LoadBalance}, {"load-balance", GroupType::LoadBalance}, {"relay", GroupType::Relay}};
  for (const auto& [text, type] : types) {
    // Spellings from both sources are accepted, with differences in case and with or without a
    // hyphen.
    EXPECT_EQ(Group::fromJson(js((std::string(R"({"name":"g","type":")") + text + "\"}").c_str())).type, type) << text;
  }
  try {
    Group::fromJson(js(R"({"name":"g","type":"Direct"})"));
    // Reached when nothing was thrown; without it a reader that accepts Direct as a group type
    // would pass unnoticed.
    FAIL();
  } catch (const JsonError& e) {
    EXPECT_EQ(e.path(), "type");
  }
  try {
    Group::fromJson(js(R"({"name":"g","type":"select","all":[{"name":"a","type":"Direct"},"b"]})"));
    FAIL();
  } catch (const JsonError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), "all[1]: expected an object, found string");
  }
  EXPECT_THROW(Group::fromJson(js(R"({"type":"select"})")), JsonError);

  const Groups groups = fixtureGroups();
  ASSERT_EQ(groups.size(), 6);
  for (const auto& g : groups) EXPECT_EQ(Group::fromJson(parseJson(dumpJson(g.toJson()))), g);
  const Json written = groups[0].toJson();
  // Whatever spelling was read, writing uses the short lower-case form. Unset optional fields are
  // written as null rather than left out.
  EXPECT_EQ(written["type"], "select");
  EXPECT_TRUE(written["hidden"].is_null());
  EXPECT_TRUE(written["testUrl"].is_null());
}

TEST(Group, SelectedMemberAndLookup) {
  // In a URL-test group the core's current member B beats the user's pick A. The pick counts when
  // the current member is empty or unset.
  Group urlTest{GroupType::URLTest, {{"A", "x"}, {"B", "x"}}, "B", {}, {}, "", "U"};
  EXPECT_EQ(getCurrentSelectedName(urlTest, "A"), "B");
  urlTest.now = "";
  EXPECT_EQ(getCurrentSelectedName(urlTest, "A"), "A");
  urlTest.now.reset();
  EXPECT_EQ(getCurrentSelectedName(urlTest, "A"), "A");

  Group selector{GroupType::Selector, {{"A", "x"}, {"B", "x"}}, "B", {}, {}, "", "S"};
  // A selector works the other way round: the pick wins if it is a member, as A does, while C is
  // not and gives way to the current B.
  EXPECT_EQ(getCurrentSelectedName(selector, "C"), "B");
  EXPECT_EQ(getCurrentSelectedName(selector, "A"), "A");
  selector.now.reset();
  EXPECT_EQ(getCurrentSelectedName(selector, ""), "");
  Group empty{GroupType::Selector, {}, {}, {}, {}, "", "E"};
  // With neither members nor a current member there is nothing better to return, so the pick comes
  // back unchecked.
  EXPECT_EQ(getCurrentSelectedName(empty, "Z"), "Z");

  // When two groups share a name the later one wins, and the direct lookup and the index must
  // agree on that.
  Groups twice{Group{GroupType::Selector, {}, {}, {}, {}, "first", "G"}, Group{GroupType::Relay, {}, {}, {}, {}, "second", "G"}};
  EXPECT_EQ(getGroup(twice, "G")->icon, "second");
  EXPECT_EQ(GroupIndex(twice).find("G")->icon, "second");
  EXPECT_EQ(getGroup(twice, "H"), std::nullopt);
}

TEST(DelayState, OrdersMeasuredUntestedTimedOutFailed) {
  // Real delays come first in ascending order, then 0, then -1, then -2. At equal delay the
  // flagged state goes ahead, so {35, true} precedes {35, false}.
  std::vector<DelayState> states{{120, false}, {0, false}, {-1, false}, {35, false}, {-2, false}, {0, true}, {35, true}};
  std::stable_sort(states.begin(), states.end(), [](const auto& a, const auto& b) { return a.compareTo(b) < 0; });
  EXPECT_EQ(states, (std::vector<DelayState>{{35, true}, {35, false}, {120, false}, {0, true}, {0, false}, {-1, false}, {-2, false}}));
  // Negative values are not simply ordered by size: -2 sorts behind -1 and also behind -3.
  EXPECT_EQ(DelayState({-3, false}).compareTo({-2, false}), -1);
  EXPECT_EQ(DelayState({7, true}).compareTo({7, true}), 0);
}

TEST(ProxySorting, ResolvesNestedSelections) {
  const Groups groups = fixtureGroups();
  const SelectedMap noPicks;
  // A plain proxy resolves to itself, flagged, without a test URL.
  EXPECT_EQ(computeRealSelectedProxyState("HK-01", groups, noPicks), (SelectedProxyState{"HK-01", true, std::nullopt}));
  // GLOBAL -> Proxy -> Auto (URL test, now JP-01): the innermost group's test URL.
  EXPECT_EQ(computeRealSelectedProxyState("GLOBAL", groups, noPicks),
            (SelectedProxyState{"JP-01", true, QString("https://auto.test/204")}));
  // The URL test's `now` wins over the user's pick for it.
  EXPECT_EQ(computeRealSelectedProxyState("Auto", groups, {{"Auto", "US-01"}}).proxyName, "JP-01");
  // A fallback without `now` uses the user's pick; without a pick the group itself.
  EXPECT_EQ(computeRealSelectedProxyState("Fallback", groups, {{"Fallback", "HK-01"}}),
            (SelectedProxyState{"HK-01", true, std::nullopt}));
  // With no current member and no pick the chain ends at the group, which is then reported like a
  // proxy.
  EXPECT_EQ(computeRealSelectedProxyState("Fallback", groups, noPicks), (SelectedProxyState{"Fallback", true, std::nullopt}));
  // A selector pick that is no longer a member falls back to `now`.
  EXPECT_EQ(computeRealSelectedProxyState("Proxy", groups, {{"Proxy", "Gone"}}).proxyName, "JP-01");
  // Through an outer group into one without a test URL: none, so the default applies.
  EXPECT_EQ(computeRealSelectedProxyState("Proxy", groups, {{"Proxy", "Fallback"}, {"Fallback", "US-01"}}),
            (SelectedProxyState{"US-01", true, std::nullopt}));
  // An empty name resolves to nothing and is the case where the flag is false.
  EXPECT_EQ(computeRealSelectedProxyState("", groups, noPicks), (SelectedProxyState{"", false, std::nullopt}));
  // A selection cycle stops at the first repeated group.
  EXPECT_EQ(computeRealSelectedProxyState("LoopA", groups, noPicks), (SelectedProxyState{"LoopA", true, std::nullopt}));
  // Starting from the other group of the cycle ends at that group, so the result depends on where
  // the walk begins. The next check picks a real proxy in LoopB, which breaks the cycle and lets
  // LoopA resolve to JP-01.
  EXPECT_EQ(computeRealSelectedProxyState("LoopB", groups, {{"LoopA", "LoopB"}}).proxyName, "LoopB");
  EXPECT_EQ(computeRealSelectedProxyState("LoopA", groups, {{"LoopB", "JP-01"}}).proxyName, "JP-01");
}

TEST(ProxySorting, DelaysAndSortOrders) {
  const Groups groups = fixtureGroups();
  const QString def = "https://default.test";
  const DelayMap delays{
      {def, {{"HK-01", 120}, {"US-01", 80}, {"alpha", -1}, {"Fallback", -2}}},
      {"https://auto.test/204", {{"JP-01", 45}}},
  };
  // Auto resolves to JP-01 with the group's own URL, where 45 was measured. Asked for directly,
  // JP-01 is looked up at the default URL, which has no entry for it, and gives 0.
  EXPECT_EQ(computeProxyDelayState(delays, groups, "Auto", {}, def), (DelayState{45, true}));
  EXPECT_EQ(computeProxyDelayState(delays, groups, "JP-01", {}, def), (DelayState{0, true}));  // untested at the default
  EXPECT_EQ(computeProxyDelayState(delays, groups, "Fallback", {}, def), (DelayState{-2, true}));

  const auto byDelay = computeSort(def, delays, groups, {}, ProxiesSortType::delay);
  ASSERT_EQ(byDelay.size(), groups.size());
  EXPECT_EQ(byDelay[1].name, "Proxy");
  // Auto counts with the 45 of its resolved member, then come US-01 with 80 and HK-01 with 120.
  // JP-01 is untested at the default URL, alpha has -1 and Fallback -2, so they close the list in
  // that order.
  EXPECT_EQ(names(byDelay[1].all), QStringList({"Auto", "US-01", "HK-01", "JP-01", "alpha", "Fallback"}));
  // The URL-test group measures its members at its own URL.
  EXPECT_EQ(names(byDelay[2].all), QStringList({"JP-01", "HK-01", "US-01"}));

  const auto byName = computeSort(def, delays, groups, {}, ProxiesSortType::name);
  // The comparison is case-sensitive and puts capitals before lower case, which is why alpha comes
  // after US-01 and, below, after Zeta.
  EXPECT_EQ(names(byName[1].all), QStringList({"Auto", "Fallback", "HK-01", "JP-01", "US-01", "alpha"}));
  EXPECT_EQ(names(sortByName({{"alpha", "x"}, {"Zeta", "x"}})), QStringList({"Zeta", "alpha"}));

  const auto none = computeSort(def, delays, groups, {}, ProxiesSortType::none);
  EXPECT_EQ(none, groups);
  // Every other field is unchanged.
  Group copy = byDelay[1];
  // With the member list put back, equality with the original proves that sorting touched nothing
  // else.
  copy.all = groups[1].all;
  EXPECT_EQ(copy, groups[1]);

  // Cycles do not hang the sort either.
  EXPECT_EQ(computeSort(def, delays, groups, {}, ProxiesSortType::delay)[4].name, "LoopA");
  EXPECT_NE(delayTestKey("https://a", "P"), delayTestKey("https://b", "P"));
  // The zero character keeps the two parts apart. Plain joining would give ("ab", "c") and ("a",
  // "bc") the same key.
  EXPECT_EQ(delayTestKey("u", "p"), QString("u") + QChar(0) + "p");
}

TEST(ProxiesViewState, ValueEqualityAndFiltering) {
  const Groups groups = fixtureGroups();
  GroupsState a{withoutCurrentMembers(groups)};
  Groups changed = groups;
  changed[0].now = "Auto";
  // The current member is removed before comparing, so a view built on this state need not update
  // when the selection moves. Member order does count, as the swap below shows.
  EXPECT_EQ(GroupsState{withoutCurrentMembers(changed)}, a);  // a selection alone changes nothing
  Groups reordered = groups;
  std::swap(reordered[1].all[0], reordered[1].all[1]);
  EXPECT_NE(GroupsState{withoutCurrentMembers(reordered)}, a);

  Groups flagged = groups;
  flagged[0].hidden = true;
  flagged[1].hidden = false;
  EXPECT_TRUE(groupsStateFor(flagged, Mode::direct).value.isEmpty());
  // Global mode ignores the hidden flag, direct mode shows no groups, and rule mode keeps those
  // whose flag is explicitly false.
  EXPECT_EQ(groupsStateFor(flagged, Mode::global).value.size(), groups.size());
  const auto ruleMode = groupsStateFor(flagged, Mode::rule).value;
  ASSERT_EQ(ruleMode.size(), 1);  // hidden and unflagged groups are left out
  EXPECT_EQ(ruleMode[0].name, "Proxy");
  // The current member is an empty string here, not an unset value.
  EXPECT_EQ(ruleMode[0].now, QString());

  // The text matches a member's type, not just its name. Groups left without a matching member are
  // dropped, and a query of blanks returns the state unchanged.
  const auto filtered = filterGroupsState(a, "vmess");
  ASSERT_EQ(filtered.value.size(), 3);  // Proxy, Auto and LoopB hold JP-01
  for (const auto& g : filtered.value) EXPECT_EQ(names(g.all), QStringList({"JP-01"}));
  EXPECT_EQ(filterGroupsState(a, "  "), a);

  // The card type is left out of the controller's state, so changing it does not make two such
  // states differ. The name Gone is passed on although no group carries it.
  EXPECT_EQ(ProxiesTabControllerState::of(ProxiesTabState{{}, QString("Gone"), ProxyCardType::compact}),
            (ProxiesTabControllerState{{}, QString("Gone")}));
  // Equality follows the wrapped container: a set ignores the order of its elements, a list does
  // not.
  EXPECT_EQ((SelectValue<QSet<QString>>{{"a", "b"}}), (SelectValue<QSet<QString>>{{"b", "a"}}));
  EXPECT_NE((SelectValue<QStringList>{{"a", "b"}}), (SelectValue<QStringList>{{"b", "a"}}));
}

}  // namespace
}  // namespace veldra
