// The proxy groups of the custom profile editor: copies' names, the options table, the section's
// modes, the member picker, the icon picker and a provider's options, over a real container,
// database and theme. The group editor and its members list have files of their own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPalette>
#include <QPointer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include "components/list_item.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "actions/actions_test_support.h"
#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "compile/custom_validation.h"
#include "components/components_test_support.h"
#include "components/custom_proxy_groups_test_support.h"
#include "components/custom_issue_views.h"
#include "components/form_kit.h"
#include "components/page_scaffold.h"
#include "core/core_method.h"
#include "database/database.h"
#include "database/proxy_groups_dao.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/animated_entries.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/widgets/null_status.h"
#include "components/page_bits.h"
#include "database/icon_records_dao.h"
#include "orvia_ui/lists/reorderable_column.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_fields.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/collections/profiles.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/resources.h"
#include "state/providers/core_params.h"
#include "state/providers/custom_profile_providers.h"
#include "state/providers/runtime_providers.h"
#include "support/test_support.h"
#include "views/profiles/custom_profile_view.h"
#include "views/profiles/custom_proxy_groups.h"
#include "views/profiles/edit_proxy_group.h"
#include "views/profiles/group_icon_picker.h"
#include "views/profiles/group_members_view.h"
#include "orvia_ui/lists/inline_widget_list.h"
#include "views/profiles/provider_options_view.h"

namespace veldra {

using namespace groups_test;

// duplicateGroupName drops a hyphen and a number of two or more digits, then counts up from 01
// until a name is free. "Group-100" becomes the base "Group", and as only "Group-100" is taken the
// answer is "Group-01", not "Group-101".
TEST(ProxyGroupRules, CopiesGetFreeNumberedNames) {
  struct Case {
    const char* name;
    QStringList taken;
    const char* expected;
  } cases[] = {
      {"Auto", {"Auto"}, "Auto-01"},
      {"Auto-01", {"Auto", "Auto-01"}, "Auto-02"},
      {"Node-5", {"Node-5"}, "Node-5-01"},  // one trailing digit stays in the base
      {"Group-100", {"Group-100"}, "Group-01"},
      {"A", {"A", "A-01", "A-02", "A-03", "A-04", "A-05", "A-06", "A-07", "A-08", "A-09"}, "A-10"},
  };
  for (const Case& k : cases) {
    // The taken set holds the source's own name, so a result equal to the name being copied would
    // also count as a clash.
    EXPECT_EQ(duplicateGroupName(QString::fromUtf8(k.name), QSet<QString>(k.taken.begin(), k.taken.end())),
              QString::fromUtf8(k.expected))
        << k.name;
  }
  QSet<QString> ninetyNine{QStringLiteral("B")};
  // The number is written two digits wide with a zero in front, which fills B-01 to B-99 exactly.
  // The next free number is then 100, the first that is wider than the padding.
  for (int n = 1; n <= 99; ++n) ninetyNine.insert(QStringLiteral("B-%1").arg(n, 2, 10, QLatin1Char('0')));
  EXPECT_EQ(duplicateGroupName(QStringLiteral("B"), ninetyNine), QStringLiteral("B-100")) << "no padding past 99";

  // Copies avoid local proxy names and each other; only the listed ids are copied.
  CustomProfileData data;
  // The local proxy blocks Auto-01 and group 2 blocks Auto-02, so the copy of group 1 gets
  // Auto-03. Group 2 has the same base, "Auto", and must also step over that new copy, which gives
  // Auto-04.
  data.proxies = QStringList{"Auto-01"};
  const QList<ProxyGroup> groups{groupsGroup(1, "Auto", {"DIRECT"}), groupsGroup(2, "Auto-02", {"DIRECT"}),
                                 groupsGroup(3, "Other", {"DIRECT"})};
  // The result is keyed by the source's id, not by the copy's. The size is asserted first because
  // value() on a missing key would quietly return a default group.
  const auto copies = proxyGroupCopies(groups, data, {1, 2});
  ASSERT_EQ(copies.size(), 2);
  EXPECT_EQ(copies.value(1).name, QStringLiteral("Auto-03"));
  EXPECT_EQ(copies.value(2).name, QStringLiteral("Auto-04"));
  // A copy needs an id of its own, while its content, here the member list, is carried over from
  // the source unchanged.
  EXPECT_NE(copies.value(1).id, 1);
  EXPECT_EQ(copies.value(1).proxies, groups[0].proxies);
}

// What the member picker offers and what a pick writes: never the group itself nor what it
// already holds, the include-all entries only when there is something to include, presets by
// their missing parts, the search over titles and subtitles, and picks added at the ends.
TEST(MemberPickerRules, CategoriesSearchAndPicks) {
  MemberPickerInputs in;
  in.origin = groupsGroup(1, "Auto", {"DIRECT", "hk"});
  in.proxies = {groupsProxy(1, "hk"), groupsProxy(2, "jp")};
  // The list takes the origin as it stands here. The filter set on in.origin further down does not
  // reach this entry.
  in.groups = {in.origin, groupsGroup(2, "Outer", {"Auto"}), groupsGroup(3, "Inner", {"jp"})};
  in.providers = {QStringLiteral("Sub")};
  in.providerTypes = {{QStringLiteral("Sub"), QStringLiteral("URL")}};
  // A backtick separates the parts of a filter, so the Japan preset has two: JP and Tokyo. The
  // preset named Any has no parts at all, which makes it a case of its own in the checks below.
  in.presets = {Filter{QStringLiteral("Japan"), QStringLiteral("JP`Tokyo")}, Filter{QStringLiteral("Any"), QString()}};
  // One of Japan's two parts is now in the group's filter, while its exclude filter stays unset.
  // The preset must still be offered for both fields, as each lacks at least one part.
  in.origin.filter = QStringLiteral("JP");
  // Flattens the categories to title and entry titles. A category without entries makes no key
  // here, so contains() in the checks below means that at least one entry is offered.
  auto titlesOf = [](const std::vector<MemberCategory>& cats) {
    QMap<QString, QStringList> out;
    for (const MemberCategory& c : cats)
      for (const MemberPickerEntry& e : c.entries) out[c.title] << e.title;
    return out;
  };
  auto offered = titlesOf(memberCategories(in, groupsEn));
  EXPECT_EQ(offered.value(groupsEn.basicStrategy()),
            (QStringList{"REJECT", "REJECT-DROP", "PASS", "PASS-RULE", "COMPATIBLE"}))
      << "DIRECT is already a member";
  EXPECT_EQ(offered.value(groupsEn.autoInclude()), (QStringList{groupsEn.allReferencedProxies(), groupsEn.allReferencedProxyProviders()}));
  EXPECT_EQ(offered.value(groupsEn.localProxies()), QStringList{"jp"});
  EXPECT_EQ(offered.value(groupsEn.proxyGroup()), (QStringList{"Outer", "Inner"}))
      << "never the group itself; a group holding it is offered (loops are the editor's check)";
  EXPECT_EQ(offered.value(groupsEn.proxyProviders()), QStringList{"Sub"});
  EXPECT_EQ(offered.value(groupsEn.filters()), (QStringList{"Japan", "Any"})) << "one of two parts present: still offered";
  EXPECT_EQ(offered.value(groupsEn.excludeFilter()), (QStringList{"Japan", "Any"}));

  // Nothing to include, or already including it: the entries and empty categories go.
  MemberPickerInputs bare = in;
  // With neither proxies nor providers left there is nothing an include-all entry could stand for.
  // The groups stay in the inputs, as they do not count for this.
  bare.proxies.clear();
  bare.providers.clear();
  // Both parts of Japan are now present, so picking it would add nothing and it is left out of the
  // filters.
  bare.origin.filter = QStringLiteral("JP`Tokyo");
  offered = titlesOf(memberCategories(bare, groupsEn));
  EXPECT_FALSE(offered.contains(groupsEn.autoInclude()));
  EXPECT_FALSE(offered.contains(groupsEn.proxyProviders()));
  EXPECT_FALSE(offered.contains(groupsEn.localProxies()));
  EXPECT_EQ(offered.value(groupsEn.filters()), QStringList{"Any"}) << "every part present: not offered; an empty preset always";
  MemberPickerInputs including = in;
  // The two include-all entries go one by one: including all proxies already removes that entry
  // and leaves the one for providers.
  including.origin.includeAllProxies = true;
  EXPECT_EQ(titlesOf(memberCategories(including, groupsEn)).value(groupsEn.autoInclude()),
            QStringList{groupsEn.allReferencedProxyProviders()});
  // A provider's filters: only the two filter categories.
  MemberPickerInputs provider = in;
  provider.group = false;
  // keys() of a QMap is sorted by key, so the expected order is that of the titles and not the
  // order in which the picker lists its categories.
  EXPECT_EQ(titlesOf(memberCategories(provider, groupsEn)).keys(),
            (QStringList{groupsEn.excludeFilter(), groupsEn.filters()}));

  // The search: every term in the title or subtitle, case aside; nothing found leaves nothing.
  const auto all = memberCategories(in, groupsEn);
  struct Search {
    const char* query;
    QStringList titles;
  };
  // Terms are split at blanks, and each may match in a different text. "url sub" finds the
  // provider by its type in the subtitle and its name in the title. "jp" finds the proxy and then
  // Japan twice, once in each filter category, by the regex in its subtitle.
  for (const Search& s : {Search{"jp", {"jp", "Japan", "Japan"}}, Search{"url sub", {"Sub"}}, Search{"select inn", {"Inner"}},
                          Search{"   ", {}}, Search{"nothing-like-it", {}}}) {
    QStringList found;
    for (const MemberCategory& c : searchMemberCategories(all, SearchQuery(QString::fromUtf8(s.query))))
      for (const MemberPickerEntry& e : c.entries) found << e.title;
    // A blank query leaves the whole list: 5 strategies, 2 include-all entries, 1 proxy, 2 groups,
    // 1 provider and 2 presets in each of the two filter categories make 15, well over 10. The
    // titles given for that case are not compared.
    if (QString::fromUtf8(s.query).trimmed().isEmpty()) EXPECT_GT(found.size(), 10) << "blanks are no search";
    else EXPECT_EQ(found, s.titles) << s.query;
  }

  // Picks land at the ends of their fields; the missing part of a preset only; unpicking all
  // gives the origin back.
  ProxyGroup origin = in.origin;
  // A provider that is already used shows whether a pick adds to the field or replaces it.
  origin.use = QStringList{"Old"};
  // A pick's kind decides the field it is written to: a provider goes to use, a proxy to proxies,
  // a filter to filter, and allProxies only sets a flag. The order across kinds does not matter
  // for the result, as each field is filled on its own.
  const MemberList picks{{MemberKind::provider, "Sub"}, {MemberKind::proxy, "jp"}, {MemberKind::filter, "JP`Tokyo"},
                         {MemberKind::allProxies, "*"}};
  const ProxyGroup picked = pickedGroup(origin, picks);
  EXPECT_EQ(picked.proxies.value_or(QStringList{}), (QStringList{"DIRECT", "hk", "jp"}));
  EXPECT_EQ(picked.use.value_or(QStringList{}), (QStringList{"Old", "Sub"}));
  // The origin's filter is JP and the pick is JP`Tokyo. Only Tokyo is missing, so the result is
  // JP`Tokyo and not JP`JP`Tokyo.
  EXPECT_EQ(picked.filter.value_or(QString()), QStringLiteral("JP`Tokyo"));
  EXPECT_TRUE(picked.includeAllProxies.value_or(false));
  EXPECT_TRUE(pickedGroup(origin, {}) == origin);
  ProxyProviderOptions options;
  options.excludeFilter = QStringLiteral("HK");
  // The parts already there keep their place: HK stays first and only JP is taken from the picked
  // JP`HK, which gives HK`JP.
  EXPECT_EQ(pickedOptions(options, {{MemberKind::excludeFilter, "JP`HK"}}).excludeFilter.value_or(QString()), QStringLiteral("HK`JP"));
}

TEST(ProxyGroupRules, OptionsOfferedByTypeAndStartValues) {
  // Counts how many of all the options apply to a type. The strategy matters for load balancing:
  // left unset it still offers the hash key, so the count is 11, and round robin brings it to 10.
  auto offered = [](GroupType type, std::optional<LoadBalanceStrategy> strategy = std::nullopt) {
    int n = 0;
    for (GroupOption o : groupOptions()) n += groupOptionApplies(o, type, strategy) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(offered(GroupType::Selector), 10);
  EXPECT_EQ(offered(GroupType::URLTest), 10);
  EXPECT_EQ(offered(GroupType::LoadBalance), 11);
  EXPECT_EQ(offered(GroupType::LoadBalance, LoadBalanceStrategy::roundRobin), 10) << "round robin has no hash key";
  EXPECT_EQ(offered(GroupType::Fallback), 9);
  EXPECT_EQ(offered(GroupType::Relay), 9);

  // A selector's add sheet: "Other" first because the empty fallback is addable.
  std::vector<GroupOption> addable;
  // Collects what a selector without any option set could add, in the order of groupOptions(). The
  // two sections below hold 4 and 6 of them, which is the 10 counted above.
  for (GroupOption o : groupOptions())
    if (groupOptionApplies(o, GroupType::Selector, std::nullopt)) addable.push_back(o);
  const auto sections = groupOptionSections(addable, groupsEn);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].first, groupsEn.other());
  EXPECT_EQ(sections[0].second, (std::vector<GroupOption>{GroupOption::emptyFallback, GroupOption::defaultSelected,
                                                          GroupOption::hidden, GroupOption::disableUDP}));
  EXPECT_EQ(sections[1].first, groupsEn.healthCheck());
  EXPECT_EQ(sections[1].second.size(), 6u);

  ProxyGroup g = groupsGroup(1, "G", {});
  // An option is shown because its field has a value, so a fresh group shows none.
  EXPECT_TRUE(shownGroupOptions(g).empty());
  // resetGroupOption returns a changed group rather than changing the one passed in, so each
  // result has to be assigned back before the next call.
  g = resetGroupOption(GroupOption::interval, g);
  g = resetGroupOption(GroupOption::expectedStatus, g);
  g = resetGroupOption(GroupOption::emptyFallback, g);
  EXPECT_EQ(g.interval, 300);
  EXPECT_EQ(g.expectedStatus, QString()) << "an empty text: shown, but not written to the core";
  EXPECT_FALSE(g.definition().contains("expected-status"));
  // Expected status is in the set although its text is empty: what counts is that the field is
  // present. The fields never reset, such as the URL, stay out.
  EXPECT_EQ(shownGroupOptions(g), (std::set<GroupOption>{GroupOption::emptyFallback, GroupOption::interval, GroupOption::expectedStatus}));
  // Clearing makes the field absent again, not zero. That absence is what takes an option out of
  // the shown ones.
  EXPECT_EQ(clearGroupOption(GroupOption::interval, g).interval, std::nullopt);
  EXPECT_EQ(emptyFallbackOf(g), QStringLiteral("COMPATIBLE"));
  // An empty text is a different state from an absent field. Both the reset group above and this
  // one have to end at COMPATIBLE.
  g.emptyFallback = QString();
  EXPECT_EQ(emptyFallbackOf(g), QStringLiteral("COMPATIBLE")) << "present but empty";
  // The text is read as a decimal number whatever zeros stand in front: 0012 is 12, where an octal
  // reading would give 10. Empty text is no number at all and must not turn into 0.
  EXPECT_EQ(wholeNumberOf(QStringLiteral("0012")), 12);
  EXPECT_EQ(wholeNumberOf(QString()), std::nullopt);
  EXPECT_EQ(resetGroupOption(GroupOption::url, g).url, defaultHealthCheckUrl());
  EXPECT_TRUE(defaultHealthCheckUrl().startsWith(QStringLiteral("https://")));
  EXPECT_TRUE(defaultHealthCheckUrl().endsWith(QStringLiteral("/generate_204")));

  // The map's key tells which filter field the error belongs to, and key 1 is reported under the
  // exclude filter's title. The size is asserted before issues[0] is read.
  const auto issues = filterIssuesOf({{1, QStringLiteral("missing )")}}, groupsEn);
  ASSERT_EQ(issues.size(), 1);
  EXPECT_EQ(std::get<InvalidFilterIssue>(issues[0]).name, groupsEn.excludeFilter());
  // Not every issue stops a save: a regex that cannot be parsed does, while a member that cannot
  // be found is reported and may still be saved.
  EXPECT_TRUE(groupIssueBlocksSave(issues[0]));
  EXPECT_FALSE(groupIssueBlocksSave(CustomIssue{MissingProxiesIssue{{"x"}}}));
}

TEST(ProxyGroupsSection, SelectDuplicateReorderAndBack) {
  GroupsRig rig;
  const qint64 id = rig.addCustom();
  // The notifier belongs to the container and not to the section, so this reference can still be
  // used at the end, after the section is deleted.
  auto& groups = rig.c->notifier(state::proxyGroupsProvider(id));
  auto* section = rig.show(new CustomProxyGroupsSection(*rig.c, id, rig.theme));
  ASSERT_NE(section->findChild<QWidget*>(QStringLiteral("proxyGroupEmpty")), nullptr) << "an empty list says so";
  groups.setAll({groupsGroup(31, "A", {"DIRECT"}), groupsGroup(32, "B", {"DIRECT"}), groupsGroup(33, "C", {"DIRECT"})});
  // The section follows the provider by itself. The rows arrive through the event loop, so the
  // test waits for them instead of reading at once.
  ASSERT_TRUE(test::spinUntil([&] { return section->rowCount() == 3; }));

  section->handleDuplicate({31});
  // The wait is on the stored groups and not on the rows, since the next check reads the order in
  // which they were saved.
  ASSERT_TRUE(test::spinUntil([&] { return rig.groups(id).size() == 4; }));
  EXPECT_EQ(rig.groups(id)[1].name, QStringLiteral("A-01")) << "the copy follows its source";

  section->toggleSorting();
  EXPECT_TRUE(section->sorting());
  // With the copy in place the order is A, A-01, B, C, so C is at index 3. Moving it to 0 tests
  // the longest way a row can go in this list.
  section->list()->reorderItem(3, 0);  // C to the top
  ASSERT_TRUE(test::spinUntil([&] { return rig.groups(id).value(0).name == QStringLiteral("C"); }));
  EXPECT_TRUE(section->handleBack()) << "the back action leaves sort mode and stays";
  EXPECT_FALSE(section->sorting());

  section->handleToggleSelected(31);
  section->handleToggleSelected(32);
  EXPECT_EQ(section->selection().size(), 2);
  // Two of four are selected here. Select all completes a partial selection and clears only when
  // everything is already selected, so the same call gives 4 first and 0 after that.
  section->handleSelectAll();
  EXPECT_EQ(section->selection().size(), 4);
  section->handleSelectAll();
  EXPECT_TRUE(section->selection().isEmpty()) << "select all again clears";
  section->handleToggleSelected(32);
  EXPECT_TRUE(section->handleBack());
  EXPECT_TRUE(section->selection().isEmpty());
  // With no sort mode and no selection left, handleBack returns false: the section had nothing to
  // leave, and the back action is up to the caller.
  EXPECT_FALSE(section->handleBack());
  delete section;
  // The copy's and the move's database writes end before the rig (and its database) goes.
  EXPECT_TRUE(test::spinUntil([&] { return groups.pendingWrites() == 0; }));
}

TEST(GroupIconPicker, SourcesSuggestionsAndAddresses) {
  IconSet set;
  set.id = 5;
  set.name = QStringLiteral("Flags");
  set.icons = {IconSetIcon(QStringLiteral("Hong_Kong.png"), QStringLiteral("https://i.test/hk.png")),
               IconSetIcon(QStringLiteral("Japan.png"), QStringLiteral("https://i.test/jp.png"))};
  // One record of each kind: a data: address has no file name to compare with the group's name,
  // while Japan.svg has one that fits.
  const QStringList records{QStringLiteral("data:image/png;base64,AAAA"), QStringLiteral("https://i.test/r/Japan.svg")};
  const auto matches = scoreFor(set.icons, QStringLiteral("Japan"));
  // The suggestions come first under a fixed key, and each icon set follows under its id as text,
  // here "5". The keys are what the initial source is chosen by.
  const auto sources = iconSourcesOf({set}, records, matches, QStringLiteral("Japan"), groupsEn);
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].key, QStringLiteral("recommended"));
  EXPECT_EQ(sources[0].label, groupsEn.recommendedIcons());
  ASSERT_FALSE(sources[0].icons.empty());
  EXPECT_EQ(sources[0].icons.back().url, records[0]) << "data: records are never ranked and come last";
  EXPECT_EQ(iconLabelOf(sources[0].icons.back(), groupsEn), groupsEn.localImage());
  EXPECT_EQ(initialIconSourceKey(sources, QStringLiteral("https://i.test/jp.png")), QStringLiteral("5"))
      << "the set holding the current icon, not the suggestions";
  // Without a current icon there is no set to open at, so the suggestions are the start.
  EXPECT_EQ(initialIconSourceKey(sources, QString()), QStringLiteral("recommended"));
  // A search shows each URL once, under its first source.
  const auto found = searchIconSources(sources, SearchQuery(QStringLiteral("japan")), groupsEn);
  // Counts over every source of the result, because the same address may stand both among the
  // suggestions and in the Flags set.
  int seen = 0;
  for (const auto& s : found)
    for (const auto& i : s.icons) seen += i.url == QStringLiteral("https://i.test/jp.png") ? 1 : 0;
  EXPECT_EQ(seen, 1);
  // Addresses: https or an image data URL only.
  EXPECT_TRUE(isIconAddress(QStringLiteral(" https://i.test/a.png ")));
  EXPECT_TRUE(isIconAddress(QStringLiteral("data:image/svg+xml;base64,PHN2Zy8+")));
  EXPECT_FALSE(isIconAddress(QStringLiteral("http://i.test/a.png")));
  EXPECT_FALSE(isIconAddress(QStringLiteral("ftp://i.test/a.png")));
  EXPECT_FALSE(isIconAddress(QStringLiteral("data:text/html,<b>")));
  // The second value says where an icon comes from: the name of the set that holds it, or else the
  // host of its address. For cdn.test/x/Mine.svg the label is the file name without its ending,
  // "Mine".
  EXPECT_EQ(describeIcon(QStringLiteral("https://i.test/jp.png"), {set}, groupsEn).second, QStringLiteral("Flags"));
  EXPECT_EQ(describeIcon(QStringLiteral("https://cdn.test/x/Mine.svg"), {}, groupsEn),
            (std::pair<QString, std::optional<QString>>{QStringLiteral("Mine"), QStringLiteral("cdn.test")}));
}

// The picker's tiles: the chosen icon carries a 22 px check at its square's top-right corner,
// 4 px out of it; a long press on a recent icon asks to delete it, as a right click does; with
// no icon sets and no recent icons the page shows the icons illustration.
TEST(GroupIconPicker, TheChosenTileIsCheckedAndALongPressAsksToDelete) {
  GroupsRig rig;
  orvia::FakeFrameClock clock;
  // Locals are destroyed in reverse order, so the app and its widgets go first, then this
  // override, then the clock it points to, and the rig with its container and database last.
  orvia::FrameClockOverride override_{clock};
  orvia::OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  config.theme = orvia::ThemeData::create(
      orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))});
  config.followPlatformBrightness = false;
  // Filled by the home builder once the app has built its page. A QPointer turns null when the
  // widget is deleted, so the assert below also catches a home that was built and dropped again.
  QPointer<QWidget> home;
  config.home = [&](QWidget* parent) -> QWidget* { return home = new QWidget(parent); };
  auto app = std::make_unique<orvia::OrviaApp>(config);
  test::installComponentTexts(app.get());
  app->resize(1280, 800);
  // Qt then treats the window as shown, so layouts run and isVisible() is true, but no window
  // appears on the screen.
  app->setAttribute(Qt::WA_DontShowOnScreen);
  app->show();
  clock.pumpUntilIdle();
  ASSERT_TRUE(home);
  // Opens a picker over the home page and waits for its icons. Loading ends through the real event
  // loop while frames advance only when the fake clock is pumped, so the wait has to do both.
  const auto open = [&](const QString& current) {
    auto* picker = new IconPickerView(*rig.c, current, QStringLiteral("Japan"), {}, home);
    picker->resize(home->size());
    picker->show();
    test::spinUntil([&] {
      clock.pump();
      return picker->loaded();
    });
    clock.pumpUntilIdle();
    return picker;
  };
  {
    // This has to come before the record is stored below: with one recent icon in the database the
    // illustration would not be shown.
    IconPickerView* empty = open(QString());
    auto* status = empty->findChild<orvia::NullStatus*>(QStringLiteral("iconSetsEmpty"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->illustration()->subject(), illustrationOf(NullStatusIllustration::icons));
    delete empty;
  }
  const QString url = QStringLiteral("https://i.test/r/Japan.png");
  // Stored before the picker opens, so the icon is among the recent ones it loads, and being the
  // current icon as well it gets the check.
  test::runSync(rig.actions.db->iconRecordsDao().put(url));
  IconPickerView* picker = open(url);
  QWidget* tile = nullptr;
  // The tooltip is the icon's label, the file name without its ending. Only visible tiles count,
  // as a hidden one has no place to measure or press.
  for (QWidget* w : picker->findChildren<QWidget*>(QStringLiteral("iconTile")))
    if (w->isVisible() && w->toolTip() == QStringLiteral("Japan")) tile = w;
  ASSERT_NE(tile, nullptr);
  auto* check = tile->findChild<QWidget*>(QStringLiteral("iconTileCheck"));
  ASSERT_NE(check, nullptr) << "the chosen icon is checked";
  EXPECT_EQ(check->size(), QSize(22, 22));
  const QWidget* square = test::childOf<orvia::Card>(tile);
  ASSERT_NE(square, nullptr);
  // QRect::right() is left plus width minus 1. Both sides use it, so the difference is a true 4
  // px. geometry() is relative to the parent, so the comparison needs both widgets in the same
  // one.
  EXPECT_EQ(check->geometry().right(), square->geometry().right() + 4);
  EXPECT_EQ(check->geometry().top(), square->geometry().top() - 4);
  const auto asked = [&] {
    for (QWidget* w : app->findChildren<QWidget*>())
      if (dynamic_cast<orvia::AlertDialog*>(w)) return true;
    return false;
  };
  // Only a press, with no release: the button stays down while the clock is moved on by hand.
  QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
  for (int i = 0; i < 20; ++i) clock.pump(orvia::milliseconds(16));  // 320 ms: not yet
  EXPECT_FALSE(asked());
  // Another 20 frames of 16 ms make 640 ms in all, so the long press must fire somewhere between
  // 320 and 640 ms.
  for (int i = 0; i < 20; ++i) clock.pump(orvia::milliseconds(16));
  QApplication::processEvents();
  EXPECT_TRUE(asked()) << "a long press asks to delete the recent icon";
  QTest::mouseRelease(tile, Qt::LeftButton, {}, tile->rect().center());
  delete picker;
}

TEST(ProviderOptions, StartValuesAndTheProfileEntry) {
  ProxyProviderOptions o;
  EXPECT_TRUE(shownProviderOptions(o).empty());
  o = resetProviderOption(ProviderOption::url, o);
  o = resetProviderOption(ProviderOption::interval, o);
  o = resetProviderOption(ProviderOption::udp, o);
  EXPECT_EQ(o.healthCheck.url, defaultHealthCheckUrl());
  EXPECT_EQ(o.healthCheck.interval, 300);
  const Json def = o.definition();
  // Nothing above switched the health check on by itself; setting its URL and interval is enough
  // for the definition to enable it.
  EXPECT_EQ(def["health-check"]["enable"], true);
  EXPECT_EQ(QString::fromStdString(def["health-check"]["url"].get<std::string>()), defaultHealthCheckUrl());
  // Each comparison adds 0 or 1, so these are the numbers of options per section title. An option
  // moved to another section changes two of them.
  int health = 0, name = 0, connection = 0;
  for (ProviderOption p : providerOptions()) {
    const QString s = providerOptionSection(p, groupsEn);
    health += s == groupsEn.healthCheck();
    name += s == groupsEn.name();
    connection += s == groupsEn.connection();
  }
  EXPECT_EQ(health, 5);
  EXPECT_EQ(name, 2);
  EXPECT_EQ(connection, 3);
  Profile p = Profile::custom(QStringLiteral("x"));
  p.overrides.proxyProviders.insert(QStringLiteral("a"), o);
  p.overrides.proxyProviders.insert(QStringLiteral("b"), o);
  // The profile passed in stays as it was, with a before b, and is used again below. Writing
  // options for a puts its entry at the end, so the order in the returned profile is b, a.
  const Profile moved = withProviderOptions(p, QStringLiteral("a"), o);
  EXPECT_EQ(moved.overrides.proxyProviders.entries().back().first, QStringLiteral("a"));
  const Profile cleared = withProviderOptions(p, QStringLiteral("a"), ProxyProviderOptions{});
  EXPECT_FALSE(cleared.overrides.proxyProviders.contains(QStringLiteral("a"))) << "empty options remove the entry";
}

// A setting's row folds away where it stood when removed, and a setting added unfolds at its
// place.
TEST(ProviderOptions, RowsThatEnterOrLeaveAreAnimated) {
  GroupsRig rig;
  const qint64 id = rig.addCustom();
  // Passing false keeps animations on within this test. With them off a row would be gone at once
  // and there would be no half-folded state to check.
  orvia::ScopedAnimationsDisabled moving{false};
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override_{clock};
  ProxyProviderOptions options;
  options.healthCheck.url = defaultHealthCheckUrl();
  options.healthCheck.interval = 300;
  // A child container replaces only the options provider and leaves the rest to the rig's
  // container. It has to outlive the view, which is why the view is deleted by hand at the end.
  auto scope = std::make_shared<state::Container>(*rig.c, std::vector<state::Override>{state::proxyProviderOptionsProvider.overrideWithValue(options)});
  auto* view = rig.show(new ProxyProviderOptionsView(*scope, id, QStringLiteral("Airport"), {}, rig.theme));
  clock.pumpUntilIdle();
  auto* section = view->findChild<orvia::AnimatedSection*>(QStringLiteral("providerOptionsSection"));
  ASSERT_NE(section, nullptr);
  orvia::AnimatedEntries* entries = section->entries();
  // A row's key is built from the option's enum number, so it stays the same when other rows come
  // or go. That is how the list tells a removed row from one that only moved.
  const QString url = QStringLiteral("option:") + QString::number(int(ProviderOption::url));
  const QString interval = QStringLiteral("option:") + QString::number(int(ProviderOption::interval));
  const QString timeout = QStringLiteral("option:") + QString::number(int(ProviderOption::timeout));
  EXPECT_EQ(entries->shownKeys(), (std::vector<QString>{url, interval, QStringLiteral("add")}));
  view->handleRemoveOption(ProviderOption::url);
  // One frame lets the list take in the removal and start the transition. The 100 ms after it land
  // in the middle of the fold, where the value is strictly between 0 and 1.
  clock.pump(orvia::milliseconds(16));
  ASSERT_NE(entries->transitionOf(url), nullptr) << "the removed row is still there, leaving";
  EXPECT_TRUE(entries->transitionOf(url)->leaving());
  clock.pump(orvia::milliseconds(100));
  EXPECT_GT(entries->transitionOf(url)->value(), 0.0);
  EXPECT_LT(entries->transitionOf(url)->value(), 1.0) << "folding, not gone at once";
  clock.pumpUntilIdle();
  QApplication::processEvents();
  // Only after the animation has ended does the key leave the list. Until then a leaving row still
  // counts as shown.
  EXPECT_EQ(entries->shownKeys(), (std::vector<QString>{interval, QStringLiteral("add")}));
  view->handleAddedOption(ProviderOption::timeout);
  clock.pump(orvia::milliseconds(100));
  ASSERT_NE(entries->transitionOf(timeout), nullptr);
  EXPECT_FALSE(entries->transitionOf(timeout)->leaving());
  EXPECT_LT(entries->transitionOf(timeout)->value(), 1.0) << "unfolding at its place";
  // The new row goes between interval and the add row rather than to the end, and its key is
  // listed from the start of the unfolding.
  EXPECT_EQ(entries->shownKeys(), (std::vector<QString>{interval, timeout, QStringLiteral("add")}));
  clock.pumpUntilIdle();
  delete view;
}

TEST(ProxyGroupScreens, RenderInLightAndDarkAtDesktopMiddleAndPhoneWidths) {
  for (bool dark : {false, true}) {
    // Two themes by three widths make six rounds. Each has its own rig, so no groups, proxies or
    // selection carry over from one round to the next.
    for (QSize size : {QSize(1280, 800), QSize(720, 800), QSize(400, 800)}) {
      GroupsRig rig(size, dark);
      const qint64 id = rig.addCustom();
      rig.addProxies({"hk", "jp", "sg"});
      auto& groups = rig.c->notifier(state::proxyGroupsProvider(id));
      // "Gone" is neither an added proxy nor a group, so the screens also have to draw a member
      // that cannot be found.
      ProxyGroup best = groupsGroup(41, "Best", {"sg", "hk", "Gone"}, GroupType::URLTest);
      best.filter = QStringLiteral("HK|JP");
      best.excludeFilter = QStringLiteral("expire");
      best.memberLayout = QStringList{"proxy", "excludeFilter"};
      best.interval = 300;
      best.tolerance = 50;
      // The icon is carried in the address itself, so drawing it needs no network.
      best.icon = QStringLiteral("data:image/svg+xml;base64,") +
                  QString::fromLatin1(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><circle cx='5' cy='5' r='4' fill='#e44'/></svg>").toBase64());
      // Best is second in this list, and the editor below picks it up as index 1 of the stored
      // groups. A change of order here would open the editor on another group.
      groups.setAll({groupsGroup(42, "Proxy", {"Best", "DIRECT", "jp"}), best, groupsGroup(43, "Fallback", {"jp"}, GroupType::Fallback)});
      // Waits for the writes as well as for the three groups, so the screens read a settled list.
      test::spinUntil([&] { return groups.pendingWrites() == 0 && rig.groups(id).size() == 3; });
      // Gives endings such as _dark_400, so each round's pictures get names of their own.
      const QString suffix = QStringLiteral("_%1_%2").arg(dark ? "dark" : "light").arg(size.width());

      auto* view = rig.show(new CustomProfileView(*rig.c, id, false, rig.theme));
      test::spinUntil([&] { return view->groupsShown() && view->groups()->rowCount() == 3; });
      rig.shoot(QStringLiteral("proxy_groups") + suffix);
      delete view;

      auto scope = std::make_shared<state::Container>(*rig.c, std::vector<state::Override>{state::proxyGroupProvider.overrideWithValue(rig.groups(id)[1])});
      auto* editor = rig.show(new EditProxyGroupView(*scope, id, rig.theme));
      rig.shoot(QStringLiteral("group_editor") + suffix);
      delete editor;

      auto* picker = rig.show(new MemberPicker(*scope, id, true, rig.theme));
      rig.shoot(QStringLiteral("member_picker") + suffix);
      // Categories start folded, so two are opened to get their rows into the picture. jp is not
      // yet a member of Best, which leaves it free to be picked.
      picker->toggleCategory(groupsEn.localProxies());
      picker->toggleCategory(groupsEn.filters());
      picker->handleToggle(GroupMember{MemberKind::proxy, QStringLiteral("jp")});
      rig.shoot(QStringLiteral("member_picker_open") + suffix);
      delete picker;

      auto* icons = rig.show(new IconPickerView(*rig.c, best.icon.value_or(QString()), QStringLiteral("Best"), {}, rig.theme));
      rig.shoot(QStringLiteral("icon_picker") + suffix);
      delete icons;

      ProxyProviderOptions options;
      options.filter = QStringLiteral("HK`JP");
      options.healthCheck.url = defaultHealthCheckUrl();
      options.healthCheck.interval = 300;
      // A setting that is present with the value false, as opposed to one left unset.
      options.proxyOverride.udp = false;
      auto providerScope =
          std::make_shared<state::Container>(*rig.c, std::vector<state::Override>{state::proxyProviderOptionsProvider.overrideWithValue(options)});
      auto* provider = rig.show(new ProxyProviderOptionsView(*providerScope, id, QStringLiteral("Airport"), {}, rig.theme));
      rig.shoot(QStringLiteral("provider_options") + suffix);
      delete provider;
    }
  }
}

}  // namespace veldra

namespace veldra {

using namespace groups_test;

// Without a search the picker's categories start folded and open by their headers; a search
// opens them all. Filter presets show their regex in the monospace filter style, and a pick
// checks its row where the list stands.
TEST(MemberPickerPage, FoldedCategoriesMonospaceFiltersAndAPickKeepsThePlace) {
  // A low window, so that the 24 proxies are far taller than the list and there is room to scroll
  // by 150 px later on.
  GroupsRig rig(QSize(440, 520));
  const qint64 id = rig.addCustom();
  QStringList names;
  // Names run from node00 to node23. The padding makes the search below exact: "node1" fits node10
  // to node19, ten names, where an unpadded node1 would be an eleventh.
  for (int i = 0; i < 24; ++i) names << QStringLiteral("node%1").arg(i, 2, 10, QLatin1Char('0'));
  rig.addProxies(names);
  ProxyGroup start;
  // This group is not stored by the test and reaches the picker only through the override. It has
  // no members, so every proxy is still on offer.
  start.id = -1;
  start.profileId = id;
  start.name = QStringLiteral("G");
  auto scope = std::make_shared<state::Container>(*rig.c, std::vector<state::Override>{state::proxyGroupProvider.overrideWithValue(start)});
  auto* picker = rig.show(new MemberPicker(*scope, id, true, rig.theme));
  // Rows dropped by a rebuild may still wait for deleteLater, so the deferred deletes are run
  // before looking; otherwise old rows could be counted. isVisible() is also true for a row
  // scrolled out of view, so this tells which rows are unfolded, not which can be seen.
  auto shownEntries = [&] {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<ListItem*> out;
    for (QWidget* w : picker->findChildren<QWidget*>(QStringLiteral("memberEntry")))
      if (w->isVisible()) out.push_back(static_cast<ListItem*>(w));
    return out;
  };
  const auto categories = picker->shownCategories();
  ASSERT_GE(categories.size(), 3u);
  for (const auto& c : categories) EXPECT_FALSE(picker->isOpen(c.title)) << c.title.toStdString();
  EXPECT_TRUE(shownEntries().empty()) << "every category starts folded";
  EXPECT_EQ(picker->findChildren<QWidget*>(QStringLiteral("memberCategoryHeader")).size(), qsizetype(categories.size()));

  picker->handleSearch(QStringLiteral("node1"));
  EXPECT_TRUE(picker->isOpen(groupsEn.localProxies())) << "a search opens every category";
  EXPECT_EQ(shownEntries().size(), 10u);
  EXPECT_TRUE(picker->findChildren<QWidget*>(QStringLiteral("memberCategoryHeader")).isEmpty()) << "and none can fold";
  // Ending the search folds the categories again, which the next toggle relies on: it has to open
  // the filters, not close them.
  picker->handleSearch(QString());

  picker->toggleCategory(groupsEn.filters());
  const auto filterRows = shownEntries();
  ASSERT_FALSE(filterRows.empty());
  for (ListItem* row : filterRows) {
    bool monospace = false;
    // Recognises the drawn regex by its traits: a direct child of the row's content, not a QLabel,
    // whose tooltip and accessible name are the same non-empty text.
    for (QWidget* w : row->findChildren<QWidget*>())
      monospace = monospace || (!w->accessibleName().isEmpty() && !qobject_cast<QLabel*>(w) && w->toolTip() == w->accessibleName() &&
                                w != row && w->parentWidget() == row->row());
    EXPECT_TRUE(monospace) << row->accessibleName().toStdString() << ": its regex drawn as a filter";
  }
  // The filters are folded first, so the rows read next are those of the local proxies alone.
  picker->toggleCategory(groupsEn.filters());
  picker->toggleCategory(groupsEn.localProxies());
  const auto proxyRows = shownEntries();
  ASSERT_GE(proxyRows.size(), 10u) << "opened by its header";

  QScrollArea* area = nullptr;
  for (QWidget* w : picker->findChildren<QWidget*>())
    if (auto* a = qobject_cast<QScrollArea*>(w); a && a->isVisible()) area = a;
  ASSERT_NE(area, nullptr);
  // A scroll bar clamps its value to the maximum. If the content were shorter, 150 would not be
  // reached and the later comparison would say nothing about the pick.
  ASSERT_GT(area->verticalScrollBar()->maximum(), 150);
  area->verticalScrollBar()->setValue(150);
  QApplication::processEvents();
  ListItem* row = nullptr;
  // The rows are looked up again after scrolling. The first one lying wholly inside the viewport
  // is taken, so nothing needs to scroll to bring the picked row into view.
  for (ListItem* r : shownEntries()) {
    const int top = r->mapTo(area->viewport(), QPoint(0, 0)).y();
    if (!row && top > 0 && top + r->height() < area->viewport()->height()) row = r;
  }
  ASSERT_NE(row, nullptr);
  row->tap();
  QApplication::processEvents();
  EXPECT_EQ(area->verticalScrollBar()->value(), 150) << "a pick keeps the scroll position";
  // The same ListItem is read after the pick, so the page has to update the row in place. A
  // rebuilt list would also risk losing the scroll position checked above.
  EXPECT_TRUE(row->config().selected);
  EXPECT_NE(dynamic_cast<orvia::SelectionCheck*>(row->row()->trailing()), nullptr);
  EXPECT_EQ(picker->selected().size(), 1);
  delete picker;
}

}  // namespace veldra
