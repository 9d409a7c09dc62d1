// The proxy group editor driven like a user: members, filter, options, save and reload, and the
// issues that refuse a save.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTest>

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
#include "orvia_ui/frame/view_scope.h"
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

TEST(ProxyGroupEditor, UrlTestGroupWithOrderedMembersFilterAndOptionsSavesAndReadsBack) {
  GroupsRig rig;
  const qint64 id = rig.addCustom();
  rig.addProxies({"hk", "jp", "sg"});
  auto& groups = rig.c->notifier(state::proxyGroupsProvider(id));
  groups.setAll({groupsGroup(11, "Uses", {"hk", "jp", "sg"})});  // makes the proxies named
  test::spinUntil([&] { return groups.pendingWrites() == 0 && rig.groups(id).size() == 1; });

  ProxyGroup start;
  start.id = -1;
  start.profileId = id;
  auto scope = std::make_shared<state::Container>(*rig.c, std::vector<state::Override>{state::proxyGroupProvider.overrideWithValue(start)});
  auto* editor = rig.show(new EditProxyGroupView(*scope, id, rig.theme));
  EXPECT_TRUE(editor->isNew());
  EXPECT_TRUE(editor->shownIssues().isEmpty()) << "a new group holds back the empty name and the missing members";

  // The name, typed; a comma cannot be typed.
  typeInto(editor, QStringLiteral("groupNameField"), QStringLiteral("Auto,Best"));
  EXPECT_EQ(editor->group().name, QStringLiteral("AutoBest"));
  EXPECT_EQ(fieldText(editor, QStringLiteral("groupNameField")), QStringLiteral("AutoBest"));
  editor->update([](ProxyGroup g) {
    g.type = GroupType::URLTest;
    return g;
  });
  // Three members picked in the picker, found by typing into its search field; then a filter
  // and an exclude filter.
  auto* pickerPage = rig.show(new MemberPicker(*scope, id, true, rig.theme));
  Scaffold* pickerScaffold = nullptr;
  for (QWidget* w : pickerPage->findChildren<QWidget*>())
    if ((pickerScaffold = dynamic_cast<Scaffold*>(w))) break;
  ASSERT_NE(pickerScaffold, nullptr);
  pickerScaffold->handleToSearch();
  ASSERT_NE(pickerScaffold->searchField(), nullptr) << "eleven candidates offer the search";
  // The bar may be rebuilt with the matches: each press goes to the field shown now.
  auto search = [&] { return pickerScaffold->searchField()->field()->editor(); };
  auto typeSearch = [&](const QString& text) {
    for (const QChar ch : text) QTest::keyClicks(search(), QString(ch));
  };
  typeSearch(QStringLiteral("jp"));
  MemberPicker& picker = *pickerPage;
  ASSERT_GE(picker.shownCategories().size(), 1u);
  EXPECT_EQ(picker.shownCategories()[0].title, groupsEn.localProxies()) << "then the Japan preset filters";
  QTest::keyClick(search(), Qt::Key_A, Qt::ControlModifier);
  typeSearch(QStringLiteral("uses"));
  ASSERT_EQ(picker.shownCategories().size(), 1u);
  EXPECT_EQ(picker.shownCategories()[0].title, groupsEn.proxyGroup());
  EXPECT_EQ(picker.shownCategories()[0].entries.value(0).subtitle, QStringLiteral("select")) << "member groups by their wire type";
  QTest::keyClick(search(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(search(), Qt::Key_Backspace);
  EXPECT_GE(picker.shownCategories().size(), 3u) << "an emptied search shows every category";
  for (const char* name : {"hk", "jp", "sg"}) picker.handleToggle({MemberKind::proxy, QString::fromUtf8(name)});
  EXPECT_EQ(editor->group().proxies, (QStringList{"hk", "jp", "sg"}));
  rig.show(editor);
  delete pickerPage;
  editor->update([](ProxyGroup g) {
    g.filter = QStringLiteral("HK|JP");
    g.excludeFilter = QStringLiteral("expire");
    return g;
  });
  // Options: interval and tolerance through the add sheet's pick, their numbers typed (only
  // digits get in).
  editor->handleAddedOption(GroupOption::interval);
  editor->handleAddedOption(GroupOption::tolerance);
  EXPECT_EQ(editor->group().tolerance, 0);
  EXPECT_EQ(editor->group().interval, 300);
  typeInto(editor, QStringLiteral("option:%1").arg(int(GroupOption::tolerance)), QStringLiteral("50"), true);
  typeInto(editor, QStringLiteral("option:%1").arg(int(GroupOption::interval)), QStringLiteral("-1x20"), true);
  EXPECT_EQ(editor->group().tolerance, 50);
  EXPECT_EQ(editor->group().interval, 120);
  EXPECT_EQ(fieldText(editor, QStringLiteral("option:%1").arg(int(GroupOption::interval))), QStringLiteral("120"));

  // Reorder in the members list: sg to the top, the exclude filter above the first proxy.
  auto* members = named<MembersSection>(editor, QStringLiteral("groupMembersSection"));
  ASSERT_NE(members, nullptr);
  ASSERT_EQ(members->members().size(), 5);
  QPointer<QWidget> sgRow = members->list()->rowAt(2);
  members->list()->reorderItem(2, 0);  // the column's drop: sg, hk, jp, f, x
  members = named<MembersSection>(editor, QStringLiteral("groupMembersSection"));
  ASSERT_NE(members, nullptr);
  members->list()->reorderItem(4, 1);  // sg, x, hk, jp, f
  const MemberList ordered{{MemberKind::proxy, "sg"}, {MemberKind::excludeFilter, "expire"}, {MemberKind::proxy, "hk"},
                           {MemberKind::proxy, "jp"}, {MemberKind::filter, "HK|JP"}};
  EXPECT_EQ(GroupMembers::membersOf(editor->group()), ordered);
  // The rows moved with the data, the moved row itself kept (not built again).
  EXPECT_EQ(members->list()->rowAt(0), sgRow.data());
  QStringList shownOrder;
  for (std::size_t i = 0; i < members->list()->rowCount(); ++i) shownOrder << members->list()->rowAt(i)->accessibleName();
  EXPECT_EQ(shownOrder, (QStringList{"sg", "expire", "hk", "jp", "HK|JP"}));

  ASSERT_TRUE(test::runSync(editor->saveProxyGroup()));
  rig.settle();
  test::spinUntil([&] { return groups.pendingWrites() == 0 && rig.groups(id).size() == 2; });
  const QList<ProxyGroup> stored = rig.groups(id);
  ASSERT_EQ(stored.size(), 2);
  EXPECT_EQ(stored[1].name, QStringLiteral("AutoBest")) << "a new group goes after the last";
  EXPECT_NE(stored[1].id, -1);
  // The core definition, as the compiled configuration carries it.
  const Json def = stored[1].definition();
  EXPECT_EQ(QString::fromStdString(def["type"].get<std::string>()), QStringLiteral("url-test"));
  EXPECT_EQ(definitionList(def, "proxies"), (QStringList{"sg", "hk", "jp"}));
  EXPECT_EQ(def["interval"], 120);
  EXPECT_EQ(def["tolerance"], 50);
  EXPECT_EQ(QString::fromStdString(def["filter"].get<std::string>()), QStringLiteral("HK|JP"));
  EXPECT_EQ(QString::fromStdString(def["exclude-filter"].get<std::string>()), QStringLiteral("expire"));
  EXPECT_FALSE(def.contains("memberLayout"));
  // Read again from the database: the ordering fields bring the same order back.
  const auto rows = test::runSync(rig.c->read(state::databaseProvider)->proxyGroupsDao().query(id).get());
  QList<ProxyGroup> reloaded;
  for (const auto& row : rows) reloaded << toProxyGroup(row);
  ASSERT_EQ(reloaded.size(), 2);
  EXPECT_EQ(GroupMembers::membersOf(reloaded[1]), ordered);
  delete editor;
}

TEST(ProxyGroupEditor, BadInputIsShownAndRefusesTheSave) {
  GroupsRig rig;
  const qint64 id = rig.addCustom();
  rig.addProxies({"hk"});
  auto& groups = rig.c->notifier(state::proxyGroupsProvider(id));
  groups.setAll({groupsGroup(21, "Taken", {"hk", "Gone"})});
  test::spinUntil([&] { return groups.pendingWrites() == 0 && rig.groups(id).size() == 1; });

  ProxyGroup start;
  start.id = -1;
  start.profileId = id;
  auto scope = std::make_shared<state::Container>(*rig.c, std::vector<state::Override>{state::proxyGroupProvider.overrideWithValue(start)});
  auto* editor = rig.show(new EditProxyGroupView(*scope, id, rig.theme));
  // Saving an empty new group shows the held-back issues and marks the name row.
  test::runSync(editor->handleSave());
  EXPECT_FALSE(editor->isNew() && editor->shownIssues().isEmpty());
  bool empty = false, noSource = false;
  for (const CustomIssue& i : editor->shownIssues()) {
    empty = empty || std::holds_alternative<EmptyNameIssue>(i);
    noSource = noSource || std::holds_alternative<NoProxySourceIssue>(i);
  }
  EXPECT_TRUE(empty);
  EXPECT_TRUE(noSource);
  ASSERT_NE(editor->nameRow(), nullptr);
  EXPECT_TRUE(editor->nameRow()->invalid());
  EXPECT_EQ(rig.groups(id).size(), 1) << "nothing stored";
  // A duplicate or reserved name, typed, blocks; the typed text stays in the field.
  editor->update([](ProxyGroup g) {
    g.proxies = QStringList{"hk"};
    return g;
  });
  for (const char* name : {"Taken", "hk", "DIRECT"}) {
    typeInto(editor, QStringLiteral("groupNameField"), QString::fromUtf8(name), true);
    EXPECT_EQ(editor->group().name, QString::fromUtf8(name));
    EXPECT_FALSE(test::runSync(editor->saveProxyGroup())) << name;
    EXPECT_TRUE(editor->nameRow()->invalid()) << name;
    EXPECT_EQ(fieldText(editor, QStringLiteral("groupNameField")), QString::fromUtf8(name)) << name;
  }
  // Past 64 characters nothing more gets in.
  typeInto(editor, QStringLiteral("groupNameField"), QString(70, QLatin1Char('n')), true);
  EXPECT_EQ(editor->group().name.size(), 64);
  // A missing member is shown but does not block.
  typeInto(editor, QStringLiteral("groupNameField"), QStringLiteral("Fine"), true);
  EXPECT_FALSE(editor->nameRow()->invalid());
  editor->update([](ProxyGroup g) {
    g.proxies = QStringList{"hk", "Gone"};
    return g;
  });
  auto* members = named<MembersSection>(editor, QStringLiteral("groupMembersSection"));
  ASSERT_NE(members, nullptr);
  EXPECT_NE(named<InfoMessageButton>(members, QStringLiteral("memberInvalidTip")), nullptr);
  EXPECT_TRUE(test::runSync(editor->saveProxyGroup()));
  delete editor;
}

// In a profile whose groups and members reach the worker's threshold the save's group check
// runs in a worker: its blocking issues still refuse the save, and a sound group is stored.
TEST(ProxyGroupEditor, ALargeProfilesSaveIsCheckedInAWorkerAndStillRefuses) {
  GroupsRig rig;
  const qint64 id = rig.addCustom();
  rig.addProxies({"hk"});
  QStringList many;
  for (int i = 0; i < kBackgroundCheckWork; ++i) many << QStringLiteral("hk");
  auto& groups = rig.c->notifier(state::proxyGroupsProvider(id));
  groups.setAll({groupsGroup(21, "Big", many)});
  ASSERT_TRUE(test::spinUntil([&] { return groups.pendingWrites() == 0 && rig.groups(id).size() == 1; }));
  ASSERT_TRUE(test::spinUntil([&] { return rig.c->read(state::customProfileDataProvider(id)).has_value(); }));
  ASSERT_GE(groupWorkOf(*rig.c->read(state::customProfileDataProvider(id))), kBackgroundCheckWork);

  ProxyGroup start = groupsGroup(-1, "Big", {"hk"});
  start.profileId = id;
  auto scope = std::make_shared<state::Container>(*rig.c, std::vector<state::Override>{state::proxyGroupProvider.overrideWithValue(start)});
  auto* editor = rig.show(new EditProxyGroupView(*scope, id, rig.theme));
  EXPECT_FALSE(test::runSync(editor->saveProxyGroup())) << "the name is taken";
  EXPECT_EQ(rig.groups(id).size(), 1);
  editor->update([](ProxyGroup g) {
    g.name = QStringLiteral("DIRECT");
    return g;
  });
  EXPECT_FALSE(test::runSync(editor->saveProxyGroup())) << "a built-in name";
  editor->update([](ProxyGroup g) {
    g.name = QStringLiteral("Fine");
    g.proxies = QStringList{"hk", "Big"};
    return g;
  });
  EXPECT_TRUE(test::runSync(editor->saveProxyGroup()));
  EXPECT_TRUE(test::spinUntil([&] { return rig.groups(id).size() == 2; }));
  delete editor;
}

// The test interval is a whole number of seconds, at least 1: a typed zero stays in the field,
// is marked beside it and refuses the save with the reason; a valid one clears the mark.
TEST(ProxyGroupEditor, AnIntervalOfZeroIsMarkedBesideItsFieldAndRefusesTheSave) {
  GroupsRig rig;
  const qint64 id = rig.addCustom();
  rig.addProxies({"hk"});
  auto scope = std::make_shared<state::Container>(
      *rig.c, std::vector<state::Override>{state::proxyGroupProvider.overrideWithValue(groupsGroup(-1, "Timed", {"hk"}, GroupType::URLTest))});
  auto* editor = rig.show(new EditProxyGroupView(*scope, id, rig.theme));
  editor->handleAddedOption(GroupOption::interval);
  const QString field = QStringLiteral("option:") + QString::number(int(GroupOption::interval));
  const QString tip = QStringLiteral("optionIssue:") + QString::number(int(GroupOption::interval));
  const QString row = QStringLiteral("optionRow:") + QString::number(int(GroupOption::interval));
  EXPECT_EQ(fieldText(editor, field), QStringLiteral("300"));
  EXPECT_EQ(named<InfoMessageButton>(editor, tip), nullptr);
  struct Case {
    const char* typed;
    std::optional<qint64> stored;
    bool refused;
  };
  for (const Case& c : {Case{"0", 0, true}, Case{"000", 0, true}, Case{"1", 1, false}, Case{"0030", 30, false},
                        Case{"", std::nullopt, false}, Case{"0", 0, true}}) {
    SCOPED_TRACE(c.typed);
    if (*c.typed) typeInto(editor, field, QString::fromUtf8(c.typed), true);
    else {
      typeInto(editor, field, QString(), true);
      QTest::keyClick(named<orvia::TextField>(editor, field)->editor(), Qt::Key_Backspace);
      QApplication::processEvents();
    }
    EXPECT_EQ(editor->group().interval, c.stored);
    EXPECT_EQ(fieldText(editor, field), QString::fromUtf8(c.typed)) << "the typed text stays";
    auto* shown = named<InfoMessageButton>(editor, tip);
    auto* formRow = named<FormRow>(editor, row);
    ASSERT_NE(formRow, nullptr);
    EXPECT_EQ(formRow->invalid(), c.refused);
    if (c.refused) {
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->message(), groupsEn.numberRangeTip(groupsEn.testInterval(), "1", "9999999999"));
    } else {
      EXPECT_EQ(shown, nullptr);
    }
    EXPECT_EQ(intervalMessage(c.stored, groupsEn).isEmpty(), !c.refused);
  }
  EXPECT_FALSE(test::runSync(editor->saveProxyGroup()));
  EXPECT_TRUE(rig.groups(id).isEmpty()) << "nothing stored";
  typeInto(editor, field, QStringLiteral("60"), true);
  EXPECT_TRUE(test::runSync(editor->saveProxyGroup()));
  ASSERT_EQ(rig.groups(id).size(), 1);
  EXPECT_EQ(rig.groups(id).front().interval, std::optional<qint64>(60));
  delete editor;
}

// The core's filter check: asked 400 ms after the last change, and only while the core is
// connected. A refused filter is shown and refuses the save; with no connected core, or a check
// that fails, nothing is shown and the save goes through at once.
TEST(ProxyGroupEditor, FiltersAreCheckedByTheConnectedCoreAndASaveNeverWaitsOnAMissingOne) {
  GroupsRig rig;
  const qint64 id = rig.addCustom();
  rig.addProxies({"hk"});
  bool failing = false;
  rig.actions.scripted.answer = [&failing](CoreMethod method, const Json& args) -> Json {
    if (method != CoreMethod::filterValidate) return test::ScriptedCore::defaultAnswer(method);
    if (failing) throw std::runtime_error("core went away");
    Json out = Json::array();
    const Json& filters = args["filters"];
    for (std::size_t i = 0; i < filters.size(); ++i)
      if (filters[i].get<std::string>().find('(') != std::string::npos)
        out.push_back(Json{{"index", i}, {"message", "missing closing )"}});
    return out;
  };
  auto asked = [&](const QString& text) {
    int n = 0;
    for (const auto& call : rig.actions.scripted.calls)
      if (call.method == CoreMethod::filterValidate && call.arguments.dump().find(text.toStdString()) != std::string::npos) ++n;
    return n;
  };
  auto none = [](const auto&, const auto&) {};
  rig.keep += rig.c->listen(state::coreStatusProvider, none, false);
  auto& groups = rig.c->notifier(state::proxyGroupsProvider(id));

  ProxyGroup start = groupsGroup(-1, "Checked", {"hk"});
  start.profileId = id;
  auto scope = std::make_shared<state::Container>(*rig.c, std::vector<state::Override>{state::proxyGroupProvider.overrideWithValue(start)});
  auto* editor = rig.show(new EditProxyGroupView(*scope, id, rig.theme));
  auto setFilters = [&](const char* filter, const char* exclude) {
    editor->update([&](ProxyGroup g) {
      g.filter = *filter ? std::optional<QString>(QString::fromUtf8(filter)) : std::nullopt;
      g.excludeFilter = *exclude ? std::optional<QString>(QString::fromUtf8(exclude)) : std::nullopt;
      return g;
    });
  };

  // No core connected: a broken filter is not asked about and the save goes through.
  setFilters("HK(", "");
  QElapsedTimer took;
  took.start();
  EXPECT_TRUE(test::runSync(editor->saveProxyGroup()));
  EXPECT_LT(took.elapsed(), 2000);
  EXPECT_EQ(asked(QStringLiteral("HK(")), 0);
  EXPECT_TRUE(editor->filterIssues().isEmpty());
  ASSERT_TRUE(test::spinUntil([&] { return groups.pendingWrites() == 0 && rig.groups(id).size() == 1; }));

  // Connected: the check follows the typing by 400 ms; a filter cleared within that time is
  // never asked about.
  rig.c->notifier(state::coreStatusProvider).setState(CoreStatus::connected);
  setFilters("JP(", "");
  setFilters("", "");
  took.restart();  // before the change: the form rebuilds after asking, which takes a while
  setFilters("", "old(");
  ASSERT_TRUE(test::spinUntil([&] { return editor->filterIssues().contains(1); }, 4000));
  EXPECT_GE(took.elapsed(), 350);
  EXPECT_EQ(asked(QStringLiteral("JP(")), 0);
  EXPECT_EQ(asked(QStringLiteral("old(")), 1);
  EXPECT_FALSE(editor->filterIssues().contains(0));
  bool shown = false;
  for (const CustomIssue& i : editor->shownIssues())
    shown = shown || (std::holds_alternative<InvalidFilterIssue>(i) && std::get<InvalidFilterIssue>(i).name == groupsEn.excludeFilter());
  EXPECT_TRUE(shown) << "named by its row: the exclude filter";
  // The save asks again and is refused; nothing is stored and the edit stays.
  EXPECT_FALSE(test::runSync(editor->saveProxyGroup()));
  EXPECT_EQ(editor->group().excludeFilter, QStringLiteral("old("));
  EXPECT_EQ(rig.groups(id).value(0).excludeFilter, std::nullopt);
  EXPECT_EQ(rig.groups(id).value(0).filter, QStringLiteral("HK("));

  // A check that fails shows nothing and does not block.
  failing = true;
  setFilters("", "bad(");
  ASSERT_TRUE(test::spinUntil([&] { return asked(QStringLiteral("bad(")) == 1 && editor->filterIssues().isEmpty(); }, 4000));
  EXPECT_TRUE(test::runSync(editor->saveProxyGroup()));
  ASSERT_TRUE(test::spinUntil([&] { return groups.pendingWrites() == 0 && rig.groups(id).value(0).excludeFilter == QStringLiteral("bad("); }));
  delete editor;
}

}  // namespace veldra
