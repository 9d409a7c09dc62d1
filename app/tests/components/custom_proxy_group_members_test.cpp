// The proxy group editor's members list: drops and member keys, rows built near the view and
// kept through moves and drags, removed rows folding away and added rows unfolding.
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

// A members section on a page with animations on and the frames stepped by hand.
struct MovingMembers {
  GroupsRig rig;
  orvia::ScopedAnimationsDisabled moving{false};
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride overrideClock{clock};
  MembersOnPage page;
  explicit MovingMembers(QStringList members) : page(rig, rig.addCustom(), groupsGroup(1, "G", std::move(members))) {}
  orvia::InlineWidgetList* list() const { return page.section->list(); }
  int topOfRow(std::size_t i) const { return list()->rowAt(i)->parentWidget()->geometry().top(); }
  int heightOfRow(std::size_t i) const { return list()->rowAt(i)->parentWidget()->height(); }
  void frames(int ms) {
    for (int t = 0; t < ms; t += 10) clock.pump(orvia::milliseconds(10));
  }
};

TEST(GroupMembersList, DropPlacesAndMemberKeys) {
  orvia::InlineWidgetList list(nullptr);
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
  orvia::InlineWidgetList* list = section->list();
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
        EXPECT_EQ(row->accessibleName(), now.value(qsizetype(i))) << i;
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
  orvia::InlineWidgetList* list = section->list();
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
    EXPECT_EQ(list->rowAt(i)->accessibleName(), proxies()[qsizetype(i)]);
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
  orvia::InlineWidgetList* list = section->list();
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
  ASSERT_TRUE(test::spinUntil([&] { return list->rowAt(1) && list->rowAt(1)->accessibleName() == QStringLiteral("x"); }))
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
  ASSERT_TRUE(test::spinUntil([&] { return list->rowAt(4) && list->rowAt(4)->accessibleName() == QStringLiteral("z"); }));
  ASSERT_NE(focused(), nullptr);
  EXPECT_TRUE(list->rowAt(4)->isAncestorOf(focused()));
}

}  // namespace veldra
