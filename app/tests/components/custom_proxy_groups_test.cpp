// The proxy groups of the custom profile editor: copies' names, the options table, the group
// editor driven like a user (members, filter, options, reorder, save, reload), the section's
// modes, the member picker, the icon picker and a provider's options, over a real container,
// database and theme.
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
#include "views/profiles/lazy_row_list.h"
#include "views/profiles/provider_options_view.h"

namespace veldra {
namespace {

const AppLocalizations groupsEn;

CustomProxy groupsProxy(qint64 id, const QString& name) {
  CustomProxy p;
  p.id = id;
  p.definition = Json{{"name", name.toStdString()}, {"type", "ss"}, {"server", "s.test"}, {"port", 443}};
  return p;
}

ProxyGroup groupsGroup(qint64 id, const QString& name, QStringList members, GroupType type = GroupType::Selector) {
  ProxyGroup g;
  g.id = id;
  g.name = name;
  g.type = type;
  g.proxies = std::move(members);
  return g;
}

struct GroupsRig {
  test::ActionsRig actions;
  orvia::ScopedAnimationsDisabled still;
  std::shared_ptr<state::Container> c;
  orvia::Theme* theme = nullptr;
  Lifetime keep;

  explicit GroupsRig(QSize size = QSize(1280, 800), bool dark = false) {
    c = actions.container;
    const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                 orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    test::installComponentTexts(theme);
    orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    theme->resize(size);
    theme->setAutoFillBackground(true);
    QPalette pal = theme->palette();
    pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
    theme->setPalette(pal);
  }
  ~GroupsRig() {
    delete theme;
    keep.end();
    settle();
    try {
      test::runSync(c->notifier(actions::setupActionProvider).applyProfile(true));
    } catch (...) {
    }
  }
  void settle() {
    test::spinUntil([&] { return c->notifier(state::profilesProvider).pendingWrites() == 0; }, 5000);
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
  }
  qint64 addCustom() {
    const qint64 id = c->notifier(actions::profilesActionProvider).addCustomProfile(QStringLiteral("Groups"));
    settle();
    auto none = [](const auto&, const auto&) {};
    keep += c->listen(state::proxyGroupsProvider(id), none, false);
    keep += c->listen(state::customProfileDataProvider(id), none, false);
    keep += c->listen(state::customProfileIssuesProvider(id), none, false);
    keep += c->listen(state::customProxiesProvider, none, false);
    keep += c->listen(state::profileProvider(id), none, false);
    test::spinUntil([&] {
      return c->read(state::customProfileDataProvider(id)).has_value() &&
             c->read(state::proxyGroupsProvider(id)).valueOrNull().has_value();
    });
    return id;
  }
  void addProxies(const QStringList& names) {
    state::CustomProxyList list;
    qint64 n = 7000;
    for (const QString& name : names) list.push_back(groupsProxy(++n, name));
    auto& proxies = c->notifier(state::customProxiesProvider);
    proxies.putAll(list);
    test::spinUntil([&] { return proxies.pendingWrites() == 0 && c->read(state::customProxiesProvider).valueOrNull().value_or(state::CustomProxyList{}).size() == names.size(); });
  }
  template <typename W>
  W* show(W* widget) {
    theme->setChild(widget);
    theme->show();
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
    return widget;
  }
  void shoot(const QString& name) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    EXPECT_TRUE(theme->grab().toImage().save(dir + QStringLiteral("/") + name + QStringLiteral(".png")));
  }
  QList<ProxyGroup> groups(qint64 id) {
    return c->read(state::proxyGroupsProvider(id)).valueOrNull().value_or(QList<ProxyGroup>{});
  }
};

// The shown widget under `root` of type T named `name` (the screens are not Q_OBJECT, so
// findChild<T> cannot tell their types apart; a rebuilt form's old rows are hidden).
template <typename T>
T* named(QWidget* root, const QString& name) {
  QApplication::processEvents();  // rows added to a shown page show from the event loop
  for (QWidget* w : root->findChildren<QWidget*>(name))
    if (auto* t = dynamic_cast<T*>(w); t && w->isVisible()) return t;
  return nullptr;
}

// Key presses into a kit text field found by name, each press sent to the field shown now: the
// form may rebuild between presses and hand the keyboard to the new field of the same name.
// `replace` selects the field's text first, as Ctrl+A would.
void typeInto(QWidget* root, const QString& name, const QString& text, bool replace = false) {
  auto field = [&] { return named<orvia::TextField>(root, name); };
  ASSERT_NE(field(), nullptr) << name.toStdString();
  field()->editor()->setFocus(Qt::OtherFocusReason);
  if (replace) QTest::keyClick(field()->editor(), Qt::Key_A, Qt::ControlModifier);
  for (const QChar ch : text) {
    ASSERT_NE(field(), nullptr) << name.toStdString();
    QTest::keyClicks(field()->editor(), QString(ch));
    QApplication::processEvents();
  }
}

QString fieldText(QWidget* root, const QString& name) {
  auto* f = named<orvia::TextField>(root, name);
  return f ? f->text() : QStringLiteral("<none>");
}

QStringList definitionList(const Json& definition, const char* key) {
  QStringList out;
  if (!definition.contains(key)) return out;
  for (const auto& v : definition[key]) out.push_back(QString::fromStdString(v.get<std::string>()));
  return out;
}

}  // namespace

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
    EXPECT_EQ(duplicateGroupName(QString::fromUtf8(k.name), QSet<QString>(k.taken.begin(), k.taken.end())),
              QString::fromUtf8(k.expected))
        << k.name;
  }
  QSet<QString> ninetyNine{QStringLiteral("B")};
  for (int n = 1; n <= 99; ++n) ninetyNine.insert(QStringLiteral("B-%1").arg(n, 2, 10, QLatin1Char('0')));
  EXPECT_EQ(duplicateGroupName(QStringLiteral("B"), ninetyNine), QStringLiteral("B-100")) << "no padding past 99";

  // Copies avoid local proxy names and each other; only the listed ids are copied.
  CustomProfileData data;
  data.proxies = QStringList{"Auto-01"};
  const QList<ProxyGroup> groups{groupsGroup(1, "Auto", {"DIRECT"}), groupsGroup(2, "Auto-02", {"DIRECT"}),
                                 groupsGroup(3, "Other", {"DIRECT"})};
  const auto copies = proxyGroupCopies(groups, data, {1, 2});
  ASSERT_EQ(copies.size(), 2);
  EXPECT_EQ(copies.value(1).name, QStringLiteral("Auto-03"));
  EXPECT_EQ(copies.value(2).name, QStringLiteral("Auto-04"));
  EXPECT_NE(copies.value(1).id, 1);
  EXPECT_EQ(copies.value(1).proxies, groups[0].proxies);
}

// A group's members section alone in a page's scroll column, over an edited copy of `group`.
struct MembersOnPage {
  state::Container scope;
  orvia::ScrollColumn* column;
  MembersSection* section;
  MembersOnPage(GroupsRig& rig, qint64 id, const ProxyGroup& group)
      : scope(*rig.c, {state::proxyGroupProvider.overrideWithValue(group)}),
        column(new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.top = 0, .bottom = 0, .sides = 16})),
        section(new MembersSection(scope, id, true)) {
    column->add(section);
    rig.show(column);
  }
  ~MembersOnPage() { delete column; }
  QStringList proxies() { return scope.read(state::proxyGroupProvider).proxies.value_or(QStringList{}); }
};

TEST(GroupMembersList, DropPlacesAndMemberKeys) {
  LazyRowList list(nullptr);
  list.setRows(5, [](std::size_t) { return new QWidget; }, [](std::size_t i) { return QString::number(i); }, true);
  const int e = list.rowExtent();
  struct Case {
    std::size_t index;
    double centre;  // the lifted row's centre
    std::size_t drop;
  };
  for (const Case& c : {Case{0, e * 0.5, 0}, Case{0, e * 1.6, 1}, Case{0, e * 4.9, 4}, Case{2, e * 0.4, 0},
                        Case{2, e * 2.5, 2}, Case{4, -50, 0}, Case{4, e * 20.0, 4}, Case{1, e * 2.6, 2}})
    EXPECT_EQ(list.dropIndexAt(c.index, c.centre), c.drop) << c.index << " at " << c.centre;
  // Repeats of one member get their own keys; kinds with the same name differ.
  const MemberList members{{MemberKind::proxy, "a"}, {MemberKind::proxy, "a"}, {MemberKind::filter, "a"}, {MemberKind::proxy, "b"}};
  const QStringList keys = memberKeys(members);
  EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 4);
  EXPECT_EQ(memberKeys(MemberList{members[1], members[0]}), memberKeys(MemberList{members[0], members[1]}));
}

// A group of 2,000 members in a page's scroll column: only the rows near the view are built;
// scrolling builds the rows it reaches and drops the ones it leaves; a move and a removal keep
// the built rows of the members that stay, and a row dragged by the pointer drops where it is
// let go.
TEST(GroupMembersList, BuildsTheRowsNearTheViewAndKeepsThemThroughMovesAndDrags) {
  GroupsRig rig;
  const qint64 id = rig.addCustom();
  ProxyGroup big = groupsGroup(1, "Big", {});
  QStringList names;
  for (int i = 0; i < 2000; ++i) names << QStringLiteral("node-%1").arg(i);
  big.proxies = names;
  MembersOnPage page(rig, id, big);
  auto proxies = [&] { return page.proxies(); };
  orvia::ScrollColumn* column = page.column;
  MembersSection* section = page.section;
  LazyRowList* list = section->list();
  ASSERT_EQ(list->rowCount(), 2000u);
  ASSERT_TRUE(test::spinUntil([&] { return list->rowAt(0) != nullptr; }));
  EXPECT_LT(list->builtRowCount(), 60u) << "only the rows near the view";
  EXPECT_EQ(list->rowAt(1999), nullptr);
  EXPECT_EQ(list->height(), 2000 * list->rowExtent()) << "the list is as tall as all its rows";
  auto rowsShowTheirMembers = [&] {
    const QStringList now = proxies();
    int checked = 0;
    for (std::size_t i = 0; i < list->rowCount(); ++i)
      if (QWidget* row = list->rowAt(i)) {
        EXPECT_EQ(row->toolTip(), now.value(qsizetype(i))) << i;
        EXPECT_EQ(row->parentWidget()->geometry().top(), int(i) * list->rowExtent()) << i;
        ++checked;
      }
    return checked;
  };
  EXPECT_GT(rowsShowTheirMembers(), 8);

  QScrollBar* bar = column->verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_TRUE(test::spinUntil([&] { return list->rowAt(1999) != nullptr; }));
  EXPECT_EQ(list->rowAt(0), nullptr) << "rows far above the view are dropped";
  EXPECT_LT(list->builtRowCount(), 60u);

  QPointer<QWidget> moved = list->rowAt(1990);
  ASSERT_NE(moved, nullptr);
  list->reorderItem(1990, 1995);
  ASSERT_TRUE(test::spinUntil([&] { return proxies().value(1995) == QStringLiteral("node-1990"); }));
  EXPECT_EQ(list->rowAt(1995), moved.data()) << "the moved row is kept, not built again";
  EXPECT_GT(rowsShowTheirMembers(), 8);
  QPointer<QWidget> last = list->rowAt(1999);
  section->handleRemove({MemberKind::proxy, QStringLiteral("node-1999")});
  ASSERT_TRUE(test::spinUntil([&] { return list->rowCount() == 1999u && last.isNull(); }));
  EXPECT_EQ(list->rowAt(1995), moved.data());
  EXPECT_GT(rowsShowTheirMembers(), 8);

  // Lifted by the mouse, pulled two rows up and let go.
  const QString dragged = proxies().value(1996);
  QWidget* row = list->rowAt(1996);
  ASSERT_NE(row, nullptr);
  const QPointF at = row->mapToGlobal(QPointF(row->rect().center()));
  const QPointF to = at - QPointF(0, 2 * list->rowExtent());
  using Pointer = orvia::PointerEvent;
  list->startItemDragReorder(1996, Pointer{.type = Pointer::Type::down, .position = at});
  list->reorderPointer(Pointer{.type = Pointer::Type::move, .position = at - QPointF(0, 6)});
  list->reorderPointer(Pointer{.type = Pointer::Type::move, .position = to});
  EXPECT_EQ(row->parentWidget()->geometry().top(), 1994 * list->rowExtent()) << "the lifted row follows";
  list->reorderPointer(Pointer{.type = Pointer::Type::up, .position = to});
  ASSERT_TRUE(test::spinUntil([&] { return proxies().value(1994) == dragged; }));
  EXPECT_EQ(proxies().size(), 1999);
  EXPECT_GT(rowsShowTheirMembers(), 8);

  // The keyboard: a row's handle taken with Space moves it down twice and keeps the focus.
  const QString keyed = proxies().value(1990);
  orvia::SortHandle* handle = nullptr;
  for (QWidget* w : list->rowAt(1990)->findChildren<QWidget*>())
    if (auto* h = dynamic_cast<orvia::SortHandle*>(w)) handle = h;
  ASSERT_NE(handle, nullptr);
  handle->setFocus(Qt::OtherFocusReason);
  // Keys go to the window's focus child: under a display without a window manager the test
  // window need not become the active one.
  auto focused = [&] { return column->window()->focusWidget(); };
  ASSERT_EQ(focused(), handle);
  QTest::keyClick(focused(), Qt::Key_Space);
  QTest::keyClick(focused(), Qt::Key_Down);
  ASSERT_NE(focused(), nullptr);
  QTest::keyClick(focused(), Qt::Key_Down);
  ASSERT_TRUE(test::spinUntil([&] { return proxies().value(1992) == keyed; }));
  ASSERT_NE(list->rowAt(1992), nullptr);
  EXPECT_TRUE(list->rowAt(1992)->isAncestorOf(focused())) << "the focus goes with the row";
  EXPECT_GT(rowsShowTheirMembers(), 8);
}

// A members section on a page with animations on and the frames stepped by hand.
struct MovingMembers {
  GroupsRig rig;
  orvia::ScopedAnimationsDisabled moving{false};
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride overrideClock{clock};
  MembersOnPage page;
  explicit MovingMembers(QStringList members) : page(rig, rig.addCustom(), groupsGroup(1, "G", std::move(members))) {}
  LazyRowList* list() const { return page.section->list(); }
  int topOfRow(std::size_t i) const { return list()->rowAt(i)->parentWidget()->geometry().top(); }
  int heightOfRow(std::size_t i) const { return list()->rowAt(i)->parentWidget()->height(); }
  void frames(int ms) {
    for (int t = 0; t < ms; t += 10) clock.pump(orvia::milliseconds(10));
  }
};

// A removed row folds away over 300 ms at its place while the rows below rise into the space,
// then it is gone; a second removal and a move while one row still leaves; and the keyboard
// staying on a row that stays when its row's remove button removes it.
TEST(GroupMembersList, RemovedRowsFoldAwayAndTheRowsBelowRise) {
  MovingMembers m({"a", "b", "c", "d", "e"});
  GroupsRig& rig = m.rig;
  orvia::FakeFrameClock& clock = m.clock;
  MembersOnPage& page = m.page;
  auto proxies = [&] { return page.proxies(); };
  orvia::ScrollColumn* column = page.column;
  MembersSection* section = page.section;
  LazyRowList* list = section->list();
  ASSERT_TRUE(test::spinUntil([&] { return list->rowAt(4) != nullptr; }));
  const int e = list->rowExtent();
  auto shownNames = [&] {
    QStringList out;
    for (const GroupMember& m : section->shownEntries()) out << m.name;
    return out;
  };

  section->handleRemove({MemberKind::proxy, QStringLiteral("b")});
  EXPECT_EQ(proxies(), (QStringList{"a", "c", "d", "e"})) << "the edited value loses it at once";
  EXPECT_EQ(shownNames(), (QStringList{"a", "b", "c", "d", "e"})) << "the row stays while it leaves";
  EXPECT_TRUE(section->isLeaving(1));
  m.frames(150);
  EXPECT_GT(m.topOfRow(2), e) << "half way the row below has risen part of the way";
  EXPECT_LT(m.topOfRow(2), 2 * e);
  EXPECT_EQ(m.topOfRow(2), m.topOfRow(1) + m.heightOfRow(1));
  EXPECT_LT(list->height(), 5 * e);
  rig.shoot(QStringLiteral("members_row_leaving"));

  // A second removal and a move while "b" still leaves: the move counts only the rows that stay.
  section->handleRemove({MemberKind::proxy, QStringLiteral("d")});
  section->handleReorder(4, 2);  // "e" dropped between "b" (leaving) and "c"
  EXPECT_EQ(proxies(), (QStringList{"a", "e", "c"}));
  m.frames(170);
  EXPECT_FALSE(shownNames().contains("b")) << "gone once its 300 ms are over";
  EXPECT_TRUE(shownNames().contains("d")) << "the later removal still runs";
  clock.pumpUntilIdle(orvia::milliseconds(10));
  EXPECT_EQ(shownNames(), (QStringList{"a", "e", "c"}));
  ASSERT_EQ(list->rowCount(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_NE(list->rowAt(i), nullptr);
    EXPECT_EQ(list->rowAt(i)->toolTip(), proxies()[qsizetype(i)]);
    EXPECT_EQ(m.topOfRow(i), int(i) * e) << i;
    EXPECT_EQ(m.heightOfRow(i), e) << i;
  }
  EXPECT_EQ(list->height(), 3 * e);

  // The keyboard: the remove button of "e" takes Space; the row that rises into its place has
  // the focus, and the last removal hands it to the add row.
  auto focused = [&] { return column->window()->focusWidget(); };
  auto removeButtonOf = [&](std::size_t i) -> QWidget* {
    for (QWidget* w : list->rowAt(i)->findChildren<QWidget*>())
      if (auto* b = dynamic_cast<EntryButton*>(w)) return b->button();
    return nullptr;
  };
  ASSERT_NE(removeButtonOf(1), nullptr);
  removeButtonOf(1)->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(focused(), removeButtonOf(1));
  QTest::keyClick(focused(), Qt::Key_Space);
  ASSERT_TRUE(test::spinUntil([&] { return proxies() == QStringList{"a", "c"}; }));
  ASSERT_NE(focused(), nullptr);
  EXPECT_TRUE(list->rowAt(2)->isAncestorOf(focused())) << "on \"c\", which rises into the place";
  clock.pumpUntilIdle(orvia::milliseconds(10));
  ASSERT_NE(focused(), nullptr);
  EXPECT_TRUE(list->rowAt(1)->isAncestorOf(focused()));
  for (int left = 2; left > 0; --left) {
    removeButtonOf(0)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(focused(), Qt::Key_Space);
    ASSERT_TRUE(test::spinUntil([&] { return proxies().size() == left - 1; }));
    clock.pumpUntilIdle(orvia::milliseconds(10));
  }
  EXPECT_EQ(list->rowCount(), 0u);
  auto* add = named<QWidget>(column, QStringLiteral("addMembersRow"));
  ASSERT_NE(focused(), nullptr);
  EXPECT_TRUE(focused() == add || add->isAncestorOf(focused()));
}

// A member added between others unfolds over 300 ms while the rows below move down, one added
// at the end pushes the add row down, a row removed while it still unfolds folds back from
// where it stands, and once open an arrived row is an ordinary row that keeps the keyboard.
TEST(GroupMembersList, AddedRowsUnfoldAndTheRowsBelowMoveDown) {
  MovingMembers m({"a", "b", "c"});
  GroupsRig& rig = m.rig;
  orvia::FakeFrameClock& clock = m.clock;
  MembersOnPage& page = m.page;
  MembersSection* section = page.section;
  LazyRowList* list = section->list();
  ASSERT_TRUE(test::spinUntil([&] { return list->rowAt(2) != nullptr; }));
  auto* add = named<QWidget>(page.column, QStringLiteral("addMembersRow"));
  const int e = list->rowExtent();
  auto setMembers = [&](QStringList members) {
    page.scope.notifier(state::proxyGroupProvider).update([&](ProxyGroup g) {
      g.proxies = members;
      return g;
    });
  };
  const int addTop = add->geometry().top();

  setMembers({"a", "x", "b", "c"});
  ASSERT_EQ(list->rowCount(), 4u);
  EXPECT_FALSE(section->isLeaving(1));
  EXPECT_LT(m.heightOfRow(1), e / 4) << "the new row starts closed";
  EXPECT_LT(m.topOfRow(2), e + e / 4) << "and the rows below have not moved yet";
  m.frames(150);
  EXPECT_GT(m.heightOfRow(1), 0);
  EXPECT_LT(m.heightOfRow(1), e);
  EXPECT_GT(m.topOfRow(2), e) << "half way the rows below have moved down part of the way";
  EXPECT_LT(m.topOfRow(2), 2 * e);
  EXPECT_EQ(m.topOfRow(2), m.topOfRow(1) + m.heightOfRow(1));
  EXPECT_EQ(m.topOfRow(3), m.topOfRow(2) + e);
  EXPECT_GT(list->height(), 3 * e);
  EXPECT_LT(list->height(), 4 * e);
  m.frames(60);  // open far enough to fade in
  rig.shoot(QStringLiteral("members_row_arriving"));
  clock.pumpUntilIdle(orvia::milliseconds(10));
  ASSERT_TRUE(test::spinUntil([&] { return list->rowAt(1) && list->rowAt(1)->toolTip() == QStringLiteral("x"); }))
      << "an open row is built again as a plain row";
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(m.topOfRow(i), int(i) * e) << i;
    EXPECT_EQ(m.heightOfRow(i), e) << i;
  }
  EXPECT_EQ(list->height(), 4 * e);
  ASSERT_TRUE(test::spinUntil([&] { return add->geometry().top() == addTop + e; }));

  // At the end: the add row below moves down with the unfold.
  setMembers({"a", "x", "b", "c", "y"});
  m.frames(150);
  // The page lays its rows out after the frame.
  EXPECT_TRUE(test::spinUntil([&] { return add->geometry().top() == addTop + e + m.heightOfRow(4); }));
  EXPECT_GT(m.heightOfRow(4), 0);
  EXPECT_LT(m.heightOfRow(4), e);
  // Taken out again half way: it folds back from where it stands and is then gone.
  const int half = m.heightOfRow(4);
  setMembers({"a", "x", "b", "c"});
  EXPECT_TRUE(section->isLeaving(4));
  clock.pump(orvia::milliseconds(10));
  EXPECT_LE(m.heightOfRow(4), half);
  EXPECT_GT(m.heightOfRow(4), 0) << "not started again from the full height";
  clock.pumpUntilIdle(orvia::milliseconds(10));
  ASSERT_TRUE(test::spinUntil([&] { return section->shownEntries().size() == 4; }));
  ASSERT_TRUE(test::spinUntil([&] { return add->geometry().top() == addTop + e; }));

  // The keyboard reaches an arriving row, and keeps it when the row turns plain.
  setMembers({"a", "x", "b", "c", "z"});
  m.frames(200);
  QWidget* handle = nullptr;
  for (QWidget* w : list->rowAt(4)->findChildren<QWidget*>())
    if (dynamic_cast<orvia::SortHandle*>(w)) handle = w;
  ASSERT_NE(handle, nullptr);
  handle->setFocus(Qt::OtherFocusReason);
  auto focused = [&] { return page.column->window()->focusWidget(); };
  ASSERT_EQ(focused(), handle);
  clock.pumpUntilIdle(orvia::milliseconds(10));
  ASSERT_TRUE(test::spinUntil([&] { return list->rowAt(4) && list->rowAt(4)->toolTip() == QStringLiteral("z"); }));
  ASSERT_NE(focused(), nullptr);
  EXPECT_TRUE(list->rowAt(4)->isAncestorOf(focused()));
}

// What the member picker offers and what a pick writes: never the group itself nor what it
// already holds, the include-all entries only when there is something to include, presets by
// their missing parts, the search over titles and subtitles, and picks added at the ends.
TEST(MemberPickerRules, CategoriesSearchAndPicks) {
  MemberPickerInputs in;
  in.origin = groupsGroup(1, "Auto", {"DIRECT", "hk"});
  in.proxies = {groupsProxy(1, "hk"), groupsProxy(2, "jp")};
  in.groups = {in.origin, groupsGroup(2, "Outer", {"Auto"}), groupsGroup(3, "Inner", {"jp"})};
  in.providers = {QStringLiteral("Sub")};
  in.providerTypes = {{QStringLiteral("Sub"), QStringLiteral("URL")}};
  in.presets = {Filter{QStringLiteral("Japan"), QStringLiteral("JP`Tokyo")}, Filter{QStringLiteral("Any"), QString()}};
  in.origin.filter = QStringLiteral("JP");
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
  bare.proxies.clear();
  bare.providers.clear();
  bare.origin.filter = QStringLiteral("JP`Tokyo");
  offered = titlesOf(memberCategories(bare, groupsEn));
  EXPECT_FALSE(offered.contains(groupsEn.autoInclude()));
  EXPECT_FALSE(offered.contains(groupsEn.proxyProviders()));
  EXPECT_FALSE(offered.contains(groupsEn.localProxies()));
  EXPECT_EQ(offered.value(groupsEn.filters()), QStringList{"Any"}) << "every part present: not offered; an empty preset always";
  MemberPickerInputs including = in;
  including.origin.includeAllProxies = true;
  EXPECT_EQ(titlesOf(memberCategories(including, groupsEn)).value(groupsEn.autoInclude()),
            QStringList{groupsEn.allReferencedProxyProviders()});
  // A provider's filters: only the two filter categories.
  MemberPickerInputs provider = in;
  provider.group = false;
  EXPECT_EQ(titlesOf(memberCategories(provider, groupsEn)).keys(),
            (QStringList{groupsEn.excludeFilter(), groupsEn.filters()}));

  // The search: every term in the title or subtitle, case aside; nothing found leaves nothing.
  const auto all = memberCategories(in, groupsEn);
  struct Search {
    const char* query;
    QStringList titles;
  };
  for (const Search& s : {Search{"jp", {"jp", "Japan", "Japan"}}, Search{"url sub", {"Sub"}}, Search{"select inn", {"Inner"}},
                          Search{"   ", {}}, Search{"nothing-like-it", {}}}) {
    QStringList found;
    for (const MemberCategory& c : searchMemberCategories(all, SearchQuery(QString::fromUtf8(s.query))))
      for (const MemberPickerEntry& e : c.entries) found << e.title;
    if (QString::fromUtf8(s.query).trimmed().isEmpty()) EXPECT_GT(found.size(), 10) << "blanks are no search";
    else EXPECT_EQ(found, s.titles) << s.query;
  }

  // Picks land at the ends of their fields; the missing part of a preset only; unpicking all
  // gives the origin back.
  ProxyGroup origin = in.origin;
  origin.use = QStringList{"Old"};
  const MemberList picks{{MemberKind::provider, "Sub"}, {MemberKind::proxy, "jp"}, {MemberKind::filter, "JP`Tokyo"},
                         {MemberKind::allProxies, "*"}};
  const ProxyGroup picked = pickedGroup(origin, picks);
  EXPECT_EQ(picked.proxies.value_or(QStringList{}), (QStringList{"DIRECT", "hk", "jp"}));
  EXPECT_EQ(picked.use.value_or(QStringList{}), (QStringList{"Old", "Sub"}));
  EXPECT_EQ(picked.filter.value_or(QString()), QStringLiteral("JP`Tokyo"));
  EXPECT_TRUE(picked.includeAllProxies.value_or(false));
  EXPECT_TRUE(pickedGroup(origin, {}) == origin);
  ProxyProviderOptions options;
  options.excludeFilter = QStringLiteral("HK");
  EXPECT_EQ(pickedOptions(options, {{MemberKind::excludeFilter, "JP`HK"}}).excludeFilter.value_or(QString()), QStringLiteral("HK`JP"));
}

TEST(ProxyGroupRules, OptionsOfferedByTypeAndStartValues) {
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
  EXPECT_TRUE(shownGroupOptions(g).empty());
  g = resetGroupOption(GroupOption::interval, g);
  g = resetGroupOption(GroupOption::expectedStatus, g);
  g = resetGroupOption(GroupOption::emptyFallback, g);
  EXPECT_EQ(g.interval, 300);
  EXPECT_EQ(g.expectedStatus, QString()) << "an empty text: shown, but not written to the core";
  EXPECT_FALSE(g.definition().contains("expected-status"));
  EXPECT_EQ(shownGroupOptions(g), (std::set<GroupOption>{GroupOption::emptyFallback, GroupOption::interval, GroupOption::expectedStatus}));
  EXPECT_EQ(clearGroupOption(GroupOption::interval, g).interval, std::nullopt);
  EXPECT_EQ(emptyFallbackOf(g), QStringLiteral("COMPATIBLE"));
  g.emptyFallback = QString();
  EXPECT_EQ(emptyFallbackOf(g), QStringLiteral("COMPATIBLE")) << "present but empty";
  EXPECT_EQ(wholeNumberOf(QStringLiteral("0012")), 12);
  EXPECT_EQ(wholeNumberOf(QString()), std::nullopt);
  EXPECT_EQ(resetGroupOption(GroupOption::url, g).url, defaultHealthCheckUrl());
  EXPECT_TRUE(defaultHealthCheckUrl().startsWith(QStringLiteral("https://")));
  EXPECT_TRUE(defaultHealthCheckUrl().endsWith(QStringLiteral("/generate_204")));

  const auto issues = filterIssuesOf({{1, QStringLiteral("missing )")}}, groupsEn);
  ASSERT_EQ(issues.size(), 1);
  EXPECT_EQ(std::get<InvalidFilterIssue>(issues[0]).name, groupsEn.excludeFilter());
  EXPECT_TRUE(groupIssueBlocksSave(issues[0]));
  EXPECT_FALSE(groupIssueBlocksSave(CustomIssue{MissingProxiesIssue{{"x"}}}));
}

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
  for (std::size_t i = 0; i < members->list()->rowCount(); ++i) shownOrder << members->list()->rowAt(i)->toolTip();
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

TEST(ProxyGroupsSection, SelectDuplicateReorderAndBack) {
  GroupsRig rig;
  const qint64 id = rig.addCustom();
  auto& groups = rig.c->notifier(state::proxyGroupsProvider(id));
  auto* section = rig.show(new CustomProxyGroupsSection(*rig.c, id, rig.theme));
  ASSERT_NE(section->findChild<QWidget*>(QStringLiteral("proxyGroupEmpty")), nullptr) << "an empty list says so";
  groups.setAll({groupsGroup(31, "A", {"DIRECT"}), groupsGroup(32, "B", {"DIRECT"}), groupsGroup(33, "C", {"DIRECT"})});
  ASSERT_TRUE(test::spinUntil([&] { return section->rowCount() == 3; }));

  section->handleDuplicate({31});
  ASSERT_TRUE(test::spinUntil([&] { return rig.groups(id).size() == 4; }));
  EXPECT_EQ(rig.groups(id)[1].name, QStringLiteral("A-01")) << "the copy follows its source";

  section->toggleSorting();
  EXPECT_TRUE(section->sorting());
  section->list()->reorderItem(3, 0);  // C to the top
  ASSERT_TRUE(test::spinUntil([&] { return rig.groups(id).value(0).name == QStringLiteral("C"); }));
  EXPECT_TRUE(section->handleBack()) << "the back action leaves sort mode and stays";
  EXPECT_FALSE(section->sorting());

  section->handleToggleSelected(31);
  section->handleToggleSelected(32);
  EXPECT_EQ(section->selection().size(), 2);
  section->handleSelectAll();
  EXPECT_EQ(section->selection().size(), 4);
  section->handleSelectAll();
  EXPECT_TRUE(section->selection().isEmpty()) << "select all again clears";
  section->handleToggleSelected(32);
  EXPECT_TRUE(section->handleBack());
  EXPECT_TRUE(section->selection().isEmpty());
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
  const QStringList records{QStringLiteral("data:image/png;base64,AAAA"), QStringLiteral("https://i.test/r/Japan.svg")};
  const auto matches = scoreFor(set.icons, QStringLiteral("Japan"));
  const auto sources = iconSourcesOf({set}, records, matches, QStringLiteral("Japan"), groupsEn);
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].key, QStringLiteral("recommended"));
  EXPECT_EQ(sources[0].label, groupsEn.recommendedIcons());
  ASSERT_FALSE(sources[0].icons.empty());
  EXPECT_EQ(sources[0].icons.back().url, records[0]) << "data: records are never ranked and come last";
  EXPECT_EQ(iconLabelOf(sources[0].icons.back(), groupsEn), groupsEn.localImage());
  EXPECT_EQ(initialIconSourceKey(sources, QStringLiteral("https://i.test/jp.png")), QStringLiteral("5"))
      << "the set holding the current icon, not the suggestions";
  EXPECT_EQ(initialIconSourceKey(sources, QString()), QStringLiteral("recommended"));
  // A search shows each URL once, under its first source.
  const auto found = searchIconSources(sources, SearchQuery(QStringLiteral("japan")), groupsEn);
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
  EXPECT_EQ(describeIcon(QStringLiteral("https://i.test/jp.png"), {set}, groupsEn).second, QStringLiteral("Flags"));
  EXPECT_EQ(describeIcon(QStringLiteral("https://cdn.test/x/Mine.svg"), {}, groupsEn),
            (std::pair<QString, std::optional<QString>>{QStringLiteral("Mine"), QStringLiteral("cdn.test")}));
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
  EXPECT_EQ(def["health-check"]["enable"], true);
  EXPECT_EQ(QString::fromStdString(def["health-check"]["url"].get<std::string>()), defaultHealthCheckUrl());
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
  const Profile moved = withProviderOptions(p, QStringLiteral("a"), o);
  EXPECT_EQ(moved.overrides.proxyProviders.entries().back().first, QStringLiteral("a"));
  const Profile cleared = withProviderOptions(p, QStringLiteral("a"), ProxyProviderOptions{});
  EXPECT_FALSE(cleared.overrides.proxyProviders.contains(QStringLiteral("a"))) << "empty options remove the entry";
}

}  // namespace veldra

namespace veldra {

TEST(ProxyGroupScreens, RenderInLightAndDarkAtDesktopMiddleAndPhoneWidths) {
  for (bool dark : {false, true}) {
    for (QSize size : {QSize(1280, 800), QSize(720, 800), QSize(400, 800)}) {
      GroupsRig rig(size, dark);
      const qint64 id = rig.addCustom();
      rig.addProxies({"hk", "jp", "sg"});
      auto& groups = rig.c->notifier(state::proxyGroupsProvider(id));
      ProxyGroup best = groupsGroup(41, "Best", {"sg", "hk", "Gone"}, GroupType::URLTest);
      best.filter = QStringLiteral("HK|JP");
      best.excludeFilter = QStringLiteral("expire");
      best.memberLayout = QStringList{"proxy", "excludeFilter"};
      best.interval = 300;
      best.tolerance = 50;
      best.icon = QStringLiteral("data:image/svg+xml;base64,") +
                  QString::fromLatin1(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><circle cx='5' cy='5' r='4' fill='#e44'/></svg>").toBase64());
      groups.setAll({groupsGroup(42, "Proxy", {"Best", "DIRECT", "jp"}), best, groupsGroup(43, "Fallback", {"jp"}, GroupType::Fallback)});
      test::spinUntil([&] { return groups.pendingWrites() == 0 && rig.groups(id).size() == 3; });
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
      delete picker;

      auto* icons = rig.show(new IconPickerView(*rig.c, best.icon.value_or(QString()), QStringLiteral("Best"), {}, rig.theme));
      rig.shoot(QStringLiteral("icon_picker") + suffix);
      delete icons;

      ProxyProviderOptions options;
      options.filter = QStringLiteral("HK`JP");
      options.healthCheck.url = defaultHealthCheckUrl();
      options.healthCheck.interval = 300;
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
