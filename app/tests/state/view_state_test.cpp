// Navigation state, proxy group views and delay lookups over a container seeded like the
// start-up container.

#include <gtest/gtest.h>

#include "state/providers/core_params.h"
#include "state/providers/group_views.h"
#include "state/providers/navigation.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;

namespace {

NavigationItem navItemOf(PageLabel label, std::vector<NavigationItemMode> modes) {
  NavigationItem item;
  item.label = label;
  item.modes = std::move(modes);
  return item;
}

// The default type matters to the search test: members are also matched by type, so a query with
// "shadow" can find a proxy made without an explicit type.
Proxy viewProxy(const QString& name, const QString& type = QStringLiteral("Shadowsocks")) {
  Proxy p;
  p.name = name;
  p.type = type;
  return p;
}

// With now and testUrl left out, the group reports no current member and has no test address of
// its own, which makes lookups use their fallbacks.
Group viewGroup(const QString& name, std::vector<Proxy> members, GroupType type = GroupType::Selector,
                std::optional<QString> now = std::nullopt, std::optional<QString> testUrl = std::nullopt) {
  Group g;
  g.name = name;
  g.type = type;
  g.all = std::move(members);
  g.now = std::move(now);
  g.testUrl = std::move(testUrl);
  g.hidden = false;  // the core always reports it; an absent flag counts as hidden
  return g;
}

// The id is what ties a profile to currentProfileIdProvider. Replacing the list with another
// viewProfile(1, ...) therefore changes the current profile's picks without switching profiles.
Profile viewProfile(qint64 id, QMap<QString, QString> selected = {}) {
  Profile p;
  p.id = id;
  p.label = QStringLiteral("p%1").arg(id);
  p.selectedMap = std::move(selected);
  return p;
}

// A container with one current profile and the given groups.
std::vector<Override> viewSeeds(const Groups& groups, const QMap<QString, QString>& selected = {}) {
  return {profilesProvider.overrideWithValue({viewProfile(1, selected)}),
          currentProfileIdProvider.overrideWithValue(qint64(1)), groupsProvider.overrideWithValue(groups)};
}

// Edits a copy of the whole current config and writes it back, so fields changed by earlier calls
// on the same container stay changed. Tests that loop over rows on one container build on the row
// before.
void setViewPatch(Container& c, const std::function<void(PatchClashConfig&)>& fn) {
  PatchClashConfig p = c.read(patchClashConfigProvider);
  fn(p);
  c.notifier(patchClashConfigProvider).setState(p);
}

QStringList namesOf(const Groups& groups) {
  QStringList out;
  for (const auto& g : groups) out << g.name;
  return out;
}

}  // namespace

// The upper bounds belong to the smaller layout: 600 is still mobile and 600.5 is laptop, 840 is
// still laptop and 840.5 is desktop.
TEST(NavigationState, WidthsGiveLayoutClassAndItemMode) {
  struct Row {
    double width;
    ViewMode mode;
    PageLabel onlyItem;  // the one-mode item the layout shows
  };
  const Row rows[] = {{0, ViewMode::mobile, PageLabel::logs},
                      {600, ViewMode::mobile, PageLabel::logs},
                      {600.5, ViewMode::laptop, PageLabel::tools},
                      {840, ViewMode::laptop, PageLabel::tools},
                      {840.5, ViewMode::desktop, PageLabel::tools}};
  // Dashboard is in both modes and the other two items in one each, so every width shows exactly
  // two items. Laptop has no item mode of its own and takes the desktop items.
  Container c({navigationItemsStateProvider.overrideWithValue(NavigationItemsState{
      {navItemOf(PageLabel::dashboard, {NavigationItemMode::mobile, NavigationItemMode::desktop}),
       navItemOf(PageLabel::logs, {NavigationItemMode::mobile}),
       navItemOf(PageLabel::tools, {NavigationItemMode::desktop})}})});
  // The subscription stays open across all rows, so each width is checked as an update of a live
  // state and not just as a first computation.
  auto keep = c.listen(navigationStateProvider, [](const auto&, const NavigationState&) {});
  for (const auto& row : rows) {
    c.notifier(viewSizeProvider).setState(QSizeF(row.width, 500));
    SCOPED_TRACE(row.width);
    EXPECT_EQ(c.read(viewModeProvider), row.mode);
    EXPECT_EQ(c.read(isMobileViewProvider), row.mode == ViewMode::mobile);
    const auto items = c.read(currentNavigationItemsStateProvider).value;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].label, PageLabel::dashboard);
    EXPECT_EQ(items[1].label, row.onlyItem);
    EXPECT_EQ(c.read(navigationStateProvider).viewMode, row.mode);
  }
  EXPECT_EQ(c.read(overlayTopOffsetProvider), 91.0);
}

// The requested page and the shown page are separate values. Asking for a page that has no tab in
// this layout keeps the request but shows the first tab.
TEST(NavigationState, PageOutsideTheTabsShowsTheFirstTabAndKeepsTheRequest) {
  Container c;
  c.notifier(viewSizeProvider).setState(QSizeF(1000, 700));
  std::vector<NavigationState> seen;
  auto sub = c.listen(navigationStateProvider, [&](const auto&, const NavigationState& s) { seen.push_back(s); });
  c.notifier(currentPageLabelProvider).toProfiles();
  EXPECT_EQ(c.read(currentPageLabelProvider), PageLabel::profiles);
  EXPECT_EQ(c.read(shownPageLabelProvider), PageLabel::dashboard);
  EXPECT_EQ(c.read(navigationStateProvider).currentIndex(), 0);
  EXPECT_TRUE(seen.empty());  // dashboard was already shown: no new navigation state

  // This page does have a tab, the third one, so the shown label changes and the listener gets its
  // first and only state.
  c.notifier(currentPageLabelProvider).setState(PageLabel::zavedoShop);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.back().pageLabel, PageLabel::zavedoShop);
  EXPECT_EQ(seen.back().currentIndex(), 2);
}

// With no items there is no first tab to fall back to, so the requested page is shown as it is,
// with index 0 in place of a failed search.
TEST(NavigationState, EmptyItemsShowTheRequestAndLanguageAloneMakesANewState) {
  {
    Container c({navigationItemsStateProvider.overrideWithValue(NavigationItemsState{})});
    c.notifier(currentPageLabelProvider).setState(PageLabel::logs);
    EXPECT_EQ(c.read(navigationStateProvider).pageLabel, PageLabel::logs);
    EXPECT_EQ(c.read(navigationStateProvider).currentIndex(), 0);
  }
  Container c;
  c.notifier(currentPageLabelProvider).setState(PageLabel::proxies);
  std::vector<NavigationState> seen;
  auto sub = c.listen(navigationStateProvider, [&](const auto&, const NavigationState& s) { seen.push_back(s); });
  const NavigationState before = c.read(navigationStateProvider);
  AppSettingProps app = c.read(appSettingProvider);
  app.locale = QStringLiteral("ru");
  c.notifier(appSettingProvider).setState(app);
  // The locale is part of the state's comparison, so listeners hear of a language change even
  // though the items and the index (1, for proxies) stay equal.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].locale, std::optional<QString>("ru"));
  EXPECT_EQ(seen[0].navigationItems, before.navigationItems);
  EXPECT_EQ(seen[0].currentIndex(), before.currentIndex());
  EXPECT_EQ(seen[0].currentIndex(), 1);
}

// Rule mode leaves out hidden groups, global mode shows them too, and direct mode shows none. The
// list and tab states must agree with the current groups in each mode.
TEST(GroupViews, VisibleGroupsFollowTheMode) {
  Group hidden = viewGroup("H", {viewProxy("a")});
  hidden.hidden = true;
  Container c(viewSeeds({viewGroup("G", {viewProxy("a")}), hidden}));
  struct Row {
    Mode mode;
    QStringList names;
  };
  const Row rows[] = {{Mode::rule, {"G"}}, {Mode::global, {"G", "H"}}, {Mode::direct, {}}};
  auto keep = c.listen(proxiesTabStateProvider, [](const auto&, const auto&) {});
  for (const auto& row : rows) {
    setViewPatch(c, [&](PatchClashConfig& p) { p.mode = row.mode; });
    SCOPED_TRACE(wireNameQ(row.mode).toStdString());
    EXPECT_EQ(namesOf(c.read(currentGroupsStateProvider).value), row.names);
    EXPECT_EQ(namesOf(c.read(proxiesListStateProvider).groups), row.names);
    EXPECT_EQ(namesOf(c.read(proxiesTabStateProvider).groups), row.names);
  }
}

// The current member of a group changes often, so the visible groups must not count it as a
// change: `now` goes from a to b below and groupsCalls stays 0.
TEST(GroupViews, MovingASelectionLeavesTheVisibleGroupsAndTabControllerAlone) {
  Container c(viewSeeds({viewGroup("G", {viewProxy("a"), viewProxy("b")}, GroupType::Selector, "a")}, {{"G", "a"}}));
  int groupsCalls = 0;
  int controllerCalls = 0;
  std::vector<std::optional<QString>> picks;
  auto s1 = c.listen(currentGroupsStateProvider, [&](const auto&, const auto&) { ++groupsCalls; });
  auto s2 = c.listen(proxiesTabControllerStateProvider, [&](const auto&, const auto&) { ++controllerCalls; });
  auto s3 = c.listen(selectedProxyNameProvider("G"), [&](const auto&, const auto& v) { picks.push_back(v); });
  EXPECT_EQ(c.read(selectedProxyNameProvider("G")), std::optional<QString>("a"));

  // After this write the stored pick "a" is still a member and wins over the new `now`, so the
  // selected name holds. Only the profile write below moves it to "b", hence a single entry in
  // picks.
  c.notifier(groupsProvider).setState({viewGroup("G", {viewProxy("a"), viewProxy("b")}, GroupType::Selector, "b")});
  c.notifier(profilesProvider).setState({viewProfile(1, {{"G", "b"}})});
  EXPECT_EQ(groupsCalls, 0);
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0], std::optional<QString>("b"));

  // New members change the groups but not the controller's names.
  c.notifier(groupsProvider).setState({viewGroup("G", {viewProxy("a"), viewProxy("b"), viewProxy("c")})});
  EXPECT_EQ(groupsCalls, 1);
  EXPECT_EQ(controllerCalls, 0);
}

// A blank query keeps every group, even one without members. Any other query filters members by
// name and type without regard to case, then drops the groups left empty.
TEST(GroupViews, SearchFiltersMembersAndDropsEmptyGroups) {
  Container c(viewSeeds({viewGroup("G", {viewProxy("Tokyo"), viewProxy("Paris", "Trojan")}),
                         viewGroup("Empty", {}), viewGroup("Other", {viewProxy("Berlin")})}));
  struct Row {
    QString text;
    QStringList groups;
    int membersOfFirst;
  };
  // "trojan" finds Paris by its type, so G keeps one member of two. "TOKYO shadow" needs both name
  // and type: Berlin is Shadowsocks as well, yet its group is dropped.
  const Row rows[] = {{"   ", {"G", "Empty", "Other"}, 2}, {"", {"G", "Empty", "Other"}, 2},
                      {"trojan", {"G"}, 1},                {"TOKYO shadow", {"G"}, 1},
                      {"nowhere", {}, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text.toStdString());
    const Groups groups = c.read(filterGroupsStateProvider(row.text)).value;
    EXPECT_EQ(namesOf(groups), row.groups);
    // "nowhere" leaves no group at all, so there is no first group to index.
    if (!groups.isEmpty()) EXPECT_EQ(static_cast<int>(groups[0].all.size()), row.membersOfFirst);
  }
  // The proxies list takes its filter from the shared query under this tag, where the rows above
  // passed the text as the provider's argument.
  c.notifier(veldra::state::queryProvider(QueryTag::proxies)).setState("berlin");
  EXPECT_EQ(namesOf(c.read(proxiesListStateProvider).groups), QStringList{"Other"});
}

// A url-test group goes by its own `now` and uses the stored pick only when that is empty. A
// selector goes the other way: the stored pick wins if it is a member, or if the group lists no
// members to check against; otherwise `now` is taken.
TEST(GroupViews, SelectedNameFollowsTheGroupType) {
  struct Row {
    const char* what;
    Group group;
    QString stored;
    std::optional<QString> expected;
  };
  // In the third row the pick "Z" is not in {A, B}, so the answer is `now`, "B". In the fifth the
  // member list is empty, so "Z" is accepted. The last row has neither source and gives an empty
  // string, which differs from the nullopt of an unknown group.
  const Row rows[] = {
      {"url-test takes now", viewGroup("G", {viewProxy("A"), viewProxy("B")}, GroupType::URLTest, "B"), "A", "B"},
      {"url-test without now takes the pick", viewGroup("G", {viewProxy("A")}, GroupType::URLTest, ""), "A", "A"},
      {"selector pick not a member", viewGroup("G", {viewProxy("A"), viewProxy("B")}, GroupType::Selector, "B"), "Z", "B"},
      {"selector member pick", viewGroup("G", {viewProxy("A"), viewProxy("B")}, GroupType::Selector, "B"), "A", "A"},
      {"selector without members accepts any", viewGroup("G", {}, GroupType::Selector, "B"), "Z", "Z"},
      {"selector without pick or now", viewGroup("G", {viewProxy("A")}), "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QMap<QString, QString> selected;
    // An empty stored name means no map entry at all, which is what makes proxyNameProvider answer
    // nullopt for that row.
    if (!row.stored.isEmpty()) selected.insert("G", row.stored);
    Container c(viewSeeds({row.group}, selected));
    EXPECT_EQ(c.read(selectedProxyNameProvider("G")), row.expected);
    EXPECT_EQ(c.read(selectedProxyNameProvider("missing")), std::nullopt);
    // proxyNameProvider gives the stored pick unchecked: "Z" comes back here even in the row where
    // the selected name is "B".
    EXPECT_EQ(c.read(proxyNameProvider("G")), row.stored.isEmpty() ? std::nullopt : std::optional<QString>(row.stored));
  }
}

// Follows the selected name from group to group until it is no longer a group or was already
// visited. The test address is that of the last group passed, not the nearest one that has any.
TEST(GroupViews, RealSelectionFollowsNestedGroupsAndStopsAtACycle) {
  struct Row {
    const char* what;
    Groups groups;
    QString name;
    SelectedProxyState expected;
  };
  const Row rows[] = {
      {"G(T) -> H -> P",
       {viewGroup("G", {viewProxy("H")}, GroupType::Selector, "H", "http://t"), viewGroup("H", {viewProxy("P")}, GroupType::Selector, "P")},
       "G",
       {"P", true, std::nullopt}},
      {"G(T) -> H(U) -> P",
       {viewGroup("G", {viewProxy("H")}, GroupType::Selector, "H", "http://t"),
        viewGroup("H", {viewProxy("P")}, GroupType::Selector, "P", "http://u")},
       "G",
       {"P", true, "http://u"}},
      {"empty name", {}, "", {"", false, std::nullopt}},
      {"not a group", {}, "P", {"P", true, std::nullopt}},
      {"G -> H -> G", {viewGroup("G", {viewProxy("H")}, GroupType::Selector, "H"), viewGroup("H", {viewProxy("G")}, GroupType::Selector, "G")},
       "G",
       {"G", true, std::nullopt}},
      {"G selects itself", {viewGroup("G", {viewProxy("G")}, GroupType::Selector, "G", "http://t")}, "G", {"G", true, "http://t"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // No picks are stored in the profile, so each hop is decided by the group's `now`.
    Container c(viewSeeds(row.groups));
    EXPECT_EQ(c.read(realSelectedProxyStateProvider(row.name)), row.expected);
  }
}

// A delay is stored per proxy and test address, so a lookup must first resolve both: the name
// through nested groups, then the address from the innermost group, the caller or the global
// setting, in that order.
TEST(GroupViews, DelayLookupsUseTheInnermostThenTheCallerThenTheGlobalUrl) {
  const Groups groups{viewGroup("G", {viewProxy("H")}, GroupType::Selector, "H", "http://g"),
                      viewGroup("H", {viewProxy("P")}, GroupType::Selector, "P"),
                      viewGroup("U", {viewProxy("P")}, GroupType::Selector, "P", "http://u")};
  Container c(viewSeeds(groups));
  // The spaces around the address are deliberate: the delay below is stored under the trimmed form
  // and must still be found.
  setViewPatch(c, [](PatchClashConfig& p) { p.testUrl = " http://global "; });
  c.notifier(delayDataSourceProvider)
      .setDelays({Delay{"P", "http://global", 10}, Delay{"P", "http://caller", 20}, Delay{"P", "http://u", 30},
                  Delay{"Q", "http://caller", std::nullopt}});
  struct Row {
    DelayKey key;
    std::optional<qint64> delay;
  };
  const Row rows[] = {{{"G", std::nullopt}, 10},  {{"G", "http://caller"}, 20}, {{"U", "http://caller"}, 30},
                      {{"P", "  "}, 10},          {{"Q", "http://caller"}, std::nullopt},
                      {{"X", "http://caller"}, std::nullopt}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key.toString().toStdString());
    EXPECT_EQ(c.read(delayProvider(row.key)), row.delay);
  }
  EXPECT_EQ(c.read(realTestUrlProvider(std::nullopt)), "http://global");
  setViewPatch(c, [](PatchClashConfig& p) { p.testUrl = "  "; });
  // With both the caller's and the global address blank, the result is an empty string, with no
  // further fallback.
  EXPECT_EQ(c.read(realTestUrlProvider(QString(" "))), "");

  c.notifier(pendingDelayTestsProvider).apply({delayTestKey("http://u", "P")});
  EXPECT_EQ(c.read(delayTestPhaseProvider(DelayKey{"U", std::nullopt})), DelayTestPhase::queued);
  EXPECT_EQ(c.read(delayTestPhaseProvider(DelayKey{"G", std::nullopt})), std::nullopt);
}

// Listeners are told only when the combined value changes. Four writes give three notifications,
// since moving between two pages that are both not proxies leaves the value equal.
TEST(GroupViews, RegroupingSignalAndCurrentGroupTesting) {
  Profile profile = viewProfile(1);
  profile.currentGroupName = QStringLiteral("G");
  Container c({profilesProvider.overrideWithValue({profile}), currentProfileIdProvider.overrideWithValue(qint64(1)),
               groupsProvider.overrideWithValue({viewGroup("G", {viewProxy("a")})})});
  std::vector<NeedUpdateGroups> needs;
  auto s1 = c.listen(needUpdateGroupsProvider, [&](const auto&, const NeedUpdateGroups& n) { needs.push_back(n); });
  c.notifier(sortNumProvider).add();  // proxies page not shown
  c.notifier(currentPageLabelProvider).setState(PageLabel::proxies);
  c.notifier(currentPageLabelProvider).setState(PageLabel::logs);  // still not proxies: no change
  c.notifier(currentPageLabelProvider).setState(PageLabel::dashboard);
  ASSERT_EQ(needs.size(), 3u);
  // The sort counter is part of the value even while the proxies page is not shown, so the change
  // is reported with isProxies false.
  EXPECT_EQ(needs[0], (NeedUpdateGroups{false, 1, ProxiesSortType::none}));
  EXPECT_TRUE(needs[1].isProxies);
  EXPECT_FALSE(needs[2].isProxies);

  EXPECT_FALSE(c.read(currentGroupDelayTestingProvider));
  auto s2 = c.listen(currentGroupDelayTestingProvider, [](const auto&, const auto&) {});
  // The flag compares the groups under test with the profile's currentGroupName, so starting "G"
  // turns it on.
  c.notifier(delayTestingGroupsProvider).start("G");
  EXPECT_TRUE(c.read(currentGroupDelayTestingProvider));
  EXPECT_EQ(c.read(unfoldSetProvider), QSet<QString>{});
}

namespace {

Profile paramsProfile(qint64 id, const QString& label, ProfileType type = ProfileType::file) {
  Profile p;
  p.id = id;
  p.label = label;
  p.type = type;
  return p;
}

}  // namespace

// Each setting must wake only the consumers whose value it changes: the interface name belongs to
// the setup, while port, mode and test address go through the live update. The port also reaches
// the proxy state, which carries it.
TEST(CoreParams, SettingChangesReachSetupOrLiveUpdateOnly) {
  Container c;
  struct Row {
    const char* what;
    std::function<void(PatchClashConfig&)> change;
    bool setup, update, proxy;
  };
  const Row rows[] = {
      {"mixed port", [](PatchClashConfig& p) { p.mixedPort += 1; }, false, true, true},
      {"interface name", [](PatchClashConfig& p) { p.interfaceName = "eth9"; }, true, false, false},
      {"mode", [](PatchClashConfig& p) { p.mode = Mode::global; }, false, true, false},
      {"test url", [](PatchClashConfig& p) { p.testUrl = "http://other"; }, false, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Counters and listeners are new in each row, and the listeners are not called with the
    // current value, so a count of 1 is the change itself. Earlier rows' settings stay in the
    // container but do not affect the counts.
    int setup = 0, update = 0, proxy = 0;
    auto s1 = c.listen(setupPatchProvider, [&](const auto&, const auto&) { ++setup; });
    auto s2 = c.listen(updateParamsProvider, [&](const auto&, const auto&) { ++update; });
    auto s3 = c.listen(proxyStateProvider, [&](const auto&, const auto&) { ++proxy; });
    setViewPatch(c, row.change);
    EXPECT_EQ(setup, row.setup ? 1 : 0);
    EXPECT_EQ(update, row.update ? 1 : 0);
    EXPECT_EQ(proxy, row.proxy ? 1 : 0);
  }
}

// The first flag of the expected state drops when the current network is on the excluded list, the
// second when tun or safe mode is on. The bypass list and the port stay the same throughout.
TEST(CoreParams, SuspensionSafeModeAndTunShapeTheProxyState) {
  struct Row {
    const char* what;
    bool safeMode;
    bool tun;
    std::optional<QString> ssid;
    ProxyState expected;
  };
  // Read from the default settings, so the expected states follow a change to the default bypass
  // list.
  const QStringList bypass = NetworkProps{}.bypassDomain;
  const Row rows[] = {
      {"running", false, false, std::nullopt, {true, true, bypass, 7890}},
      {"suspended on an excluded network", false, false, QString("home"), {false, true, bypass, 7890}},
      {"other network", false, false, QString("cafe"), {true, true, bypass, 7890}},
      {"tun on", false, true, std::nullopt, {true, false, bypass, 7890}},
      {"safe mode", true, false, std::nullopt, {true, false, bypass, 7890}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A run time that is set counts as started. It is set in every row, so isStartProvider stays
    // true even while suspended: suspension turns off the proxy state, not the started state.
    Container c({runTimeProvider.overrideWithValue(qint64(5)), excludeSSIDsProvider.overrideWithValue({"home"}),
                 currentSSIDProvider.overrideWithValue(row.ssid), safeModeProvider.overrideWithValue(row.safeMode)});
    setViewPatch(c, [&](PatchClashConfig& p) { p.tun.enable = row.tun; });
    EXPECT_EQ(c.read(proxyStateProvider), row.expected);
    EXPECT_TRUE(c.read(isStartProvider));
    // An unset network name never equals "home", so having no known Wi-Fi name does not suspend.
    EXPECT_EQ(c.read(suspendProvider), row.ssid == QString("home"));
  }
}

TEST(CoreParams, ProfileLookupsAndLabelMap) {
  // The label map leaves out the custom profile and trims labels, so " Same " and "Same" share one
  // key. Profile 3 takes over that key from profile 1.
  Container c({profilesProvider.overrideWithValue({paramsProfile(1, "Same"), paramsProfile(2, "Custom", ProfileType::custom),
                                                   paramsProfile(3, " Same "), paramsProfile(4, "Other")}),
               currentProfileIdProvider.overrideWithValue(qint64(1))});
  // In the list's order (not by label), the later "Same" at the first one's place.
  const std::vector<std::pair<QString, qint64>> expected{{"Same", 3}, {"Other", 4}};
  EXPECT_EQ(c.read(profileProvidersProvider).entries(), expected);
  EXPECT_EQ(c.read(profileProvider(qint64(2)))->label, "Custom");
  EXPECT_EQ(c.read(profileProvider(std::nullopt)), std::nullopt);
  EXPECT_EQ(c.read(profileProvider(qint64(99))), std::nullopt);
  // An unknown id gives a usable default here, unlike the profile lookup above, which answers
  // nullopt.
  EXPECT_EQ(c.read(extendTypeProvider(qint64(99))), ExtendType::standard);

  int currentCalls = 0;
  auto sub = c.listen(currentProfileProvider, [&](const auto&, const auto&) { ++currentCalls; });
  // Works on a copy of the list: index 3 is the profile with id 4 and index 0 the current one, id
  // 1. The whole list is replaced both times, but the current profile's listener is called only
  // when that profile itself differs.
  auto list = c.read(profilesProvider);
  list[3].label = "Renamed";  // another profile
  c.notifier(profilesProvider).setState(list);
  EXPECT_EQ(currentCalls, 0);
  list[0].label = "Changed";
  c.notifier(profilesProvider).setState(list);
  EXPECT_EQ(currentCalls, 1);
  EXPECT_EQ(c.read(profilesStateProvider).currentProfileId, std::optional<qint64>(1));
}

// The route list is computed by its own provider, apart from the options that include it, so
// settings unrelated to routes can change the options without repeating that work.
TEST(CoreParams, VpnOptionsFollowSettingsAndTheRouteSubtraction) {
  Container c;
  int routeRuns = 0;
  auto routes = c.listen(vpnRouteAddressProvider, [&](const auto&, const AsyncValue<QStringList>& v) {
    // Loading values are skipped, so the counter goes up only when a route list has been
    // delivered.
    if (v.kind() == AsyncValue<QStringList>::Kind::data) ++routeRuns;
  });
  std::optional<VpnOptions> last;
  auto sub = c.listen(vpnOptionsProvider, [&](const auto&, const AsyncValue<VpnOptions>& v) {
    if (v.kind() == AsyncValue<VpnOptions>::Kind::data) last = *v.valueOrNull();
  }, true);
  ASSERT_TRUE(test::spinUntil([&] { return last.has_value(); }));
  EXPECT_EQ(last->routeAddress.isEmpty(), false);  // bypassing private ranges by default
  EXPECT_FALSE(last->routeAddress.contains("10.0.0.0/8"));
  // Taken after the first options have arrived, so the checks below count only the runs caused by
  // later changes.
  const int runsBefore = routeRuns;

  setViewPatch(c, [](PatchClashConfig& p) { p.tun.mtu = 1400; });
  ASSERT_TRUE(test::spinUntil([&] { return last && last->mtu == 1400; }));
  EXPECT_EQ(routeRuns, runsBefore);  // no new subtraction for an MTU change

  NetworkProps n = c.read(networkSettingProvider);
  n.bypassPrivateRoute = false;
  c.notifier(networkSettingProvider).setState(n);
  // With private ranges no longer bypassed the options carry no route list at all. Getting there
  // takes exactly one more run.
  ASSERT_TRUE(test::spinUntil([&] { return last && last->routeAddress.isEmpty(); }));
  EXPECT_EQ(routeRuns, runsBefore + 1);
}
