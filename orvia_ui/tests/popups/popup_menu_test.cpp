// Menus inside their popup route: keyboard traversal over the enabled rows, Enter, Escape and
// the back action folding submenus first, toggling rows, and the level chain.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QScrollBar>
#include <QScrollArea>

#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/press/press_region.h"
#include "orvia_ui/popups/popup_menu_lazy.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/popups/popup_route.h"
#include "orvia_ui/popups/text_menu_popup.h"
#include "orvia_ui/textinput/text_selection_menu.h"
#include "orvia_ui/tests/popups/popups_test_support.h"

namespace orvia {
namespace {

using popuptest::PopupHarness;

// Actions land in `ran` in the order they run, so one comparison checks which ran, how often and
// in what order. The closure from `record` keeps a bare pointer to the probe, so the probe has to
// stay in place for as long as an item can still be chosen.
struct MenuProbe {
  std::vector<QString> ran;
  std::function<void()> record(QString name) {
    return [this, name]() { ran.push_back(name); };
  }
};

// Gives null both when nothing has the focus and when the focused widget is something other than a
// menu row, because a dynamic_cast of null is null. Callers that dereference the result must check
// it first.
PopupMenuRow* focusedMenuRow() { return dynamic_cast<PopupMenuRow*>(QApplication::focusWidget()); }

// An empty string stands for "no row focused", so a lost focus shows up as a failed label
// comparison and not as a crash.
QString focusedLabel() {
  PopupMenuRow* row = focusedMenuRow();
  return row ? row->item()->label : QString();
}

using popuptest::OpenMenu;
using popuptest::openMenuOn;

TEST(PopupMenuTest, ArrowsSkipDisabledRowsAndEnterChoosesAfterTheMenuCloses) {
  PopupHarness h;
  MenuProbe probe;
  auto items = std::vector<PopupMenuItemPtr>{
      PopupMenuItem::make({.label = "Copy", .onSelected = probe.record("copy")}),
      PopupMenuItem::make({.label = "Paste"}),  // no action: disabled
      PopupMenuItem::make({.label = "Delete", .onSelected = probe.record("delete"), .destructive = true}),
  };
  // The menu is open and settled far enough here for its first enabled row to hold the focus,
  // which the key clicks below depend on: they go straight to the focus widget.
  OpenMenu m = openMenuOn(h, items);
  ASSERT_NE(m.menu, nullptr);
  EXPECT_EQ(focusedLabel(), "Copy");
  // The focus widget is looked up again for each key, since the previous key may have moved the
  // focus to another row. Paste lies between the two labels but has no action, so one Down goes
  // from Copy to Delete.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(focusedLabel(), "Delete");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // the end: stays
  EXPECT_EQ(focusedLabel(), "Delete");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_EQ(focusedLabel(), "Copy");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // The action has run by the time the key click returns, before a further frame is pumped. The
  // route's depth is read after `settle`, because the closing animation has to play out before the
  // route leaves the navigator.
  EXPECT_EQ(probe.ran, std::vector<QString>{"copy"});
  h.settle();
  EXPECT_EQ(h.navigator->depth(), 1);
}

TEST(PopupMenuTest, ASubmenuOpensWithEnterAndEachBackActionFoldsOneLevel) {
  PopupHarness h;
  MenuProbe probe;
  // The tree is built from the inside out, since an item receives its children when it is made:
  // Leaf inside Deeper, Deeper inside Share. Share's second child has no action and so serves as
  // the disabled row to skip.
  auto deeper = PopupMenuItem::make({.label = "Deeper", .children = {PopupMenuItem::make({.label = "Leaf", .onSelected = probe.record("leaf")})}});
  auto share = PopupMenuItem::make({.label = "Share",
                                    .children = {PopupMenuItem::make({.label = "Mail", .onSelected = probe.record("mail")}),
                                                 PopupMenuItem::make({.label = "Link"}), deeper}});
  OpenMenu m = openMenuOn(h, {PopupMenuItem::make({.label = "Open", .onSelected = probe.record("open")}), share});
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(focusedLabel(), "Share");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // The step is recorded as soon as Enter is handled, while the card still has to unfold. The
  // focus is checked after `settle`, once the unfold value has reached 1.
  ASSERT_EQ(m.menu->steps().size(), 1u);
  EXPECT_TRUE(m.route->unfolded());
  EXPECT_FALSE(m.route->platter());
  h.settle();
  EXPECT_DOUBLE_EQ(m.menu->unfoldValue(), 1.0);
  EXPECT_EQ(focusedLabel(), "Mail");
  // The covered root rows take no focus; the disabled row is skipped.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(focusedLabel(), "Deeper");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  h.settle();
  ASSERT_EQ(m.menu->steps().size(), 2u);
  EXPECT_EQ(focusedLabel(), "Leaf");
  // The chain holds the root plus one level per step, so two steps give three levels.
  EXPECT_EQ(m.menu->levels().size(), 3u);

  // Escape is the back action: the deepest submenu folds, then the next, then the menu closes.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  // Folding starts at once, but the step stays in the list while its card shrinks. That is why the
  // step count is read after `settle`; the focus has then gone back to the row that opened the
  // submenu.
  EXPECT_TRUE(m.menu->isFolding());
  h.settle();
  EXPECT_EQ(m.menu->steps().size(), 1u);
  EXPECT_EQ(focusedLabel(), "Deeper");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  h.settle();
  EXPECT_TRUE(m.menu->steps().empty());
  EXPECT_EQ(focusedLabel(), "Share");
  // Submenus are steps inside one menu and not routes of their own: the depth is still 2, the page
  // and the menu, after two submenus have come and gone. The last Escape is the one that takes it
  // to 1.
  EXPECT_EQ(h.navigator->depth(), 2);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  h.settle();
  EXPECT_EQ(h.navigator->depth(), 1);
  EXPECT_TRUE(probe.ran.empty());
}

TEST(PopupMenuTest, TheHeaderRowFoldsAndTappingItDuringTheFoldOpensItAgain) {
  PopupHarness h;
  auto sub = PopupMenuItem::make({.label = "More", .children = {PopupMenuItem::make({.label = "A", .onSelected = [] {}})}});
  OpenMenu m = openMenuOn(h, {sub});
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  h.settle();
  // A submenu's level begins with its header row, which stands for the parent item and carries
  // index -1 in place of a position among the children. The children follow it, so the first child
  // is at position 1 of `rowsOf(1)`.
  auto header = m.menu->rowsOf(1).front();
  ASSERT_EQ(header->index(), -1);
  header->activate();
  EXPECT_TRUE(m.menu->isFolding());
  // These frames add up to 116 ms, which leaves the fold part way. With a full `settle` the step
  // would be gone and there would be no header left to tap.
  h.clock.pump(milliseconds(16));
  h.clock.pump(milliseconds(100));
  const double mid = m.menu->unfoldValue();
  EXPECT_LT(mid, 1.0);
  // The header is fetched anew instead of reusing `header`, so the test does not depend on the
  // same row widget living through the start of the fold.
  m.menu->rowsOf(1).front()->activate();  // during the fold: springs open again
  EXPECT_FALSE(m.menu->isFolding());
  h.settle();
  EXPECT_EQ(m.menu->steps().size(), 1u);
  EXPECT_DOUBLE_EQ(m.menu->unfoldValue(), 1.0);
}

TEST(PopupMenuTest, AnUnfoldingCardIsHitOnlyInsideItsCurrentRectangle) {
  PopupHarness h;
  std::vector<PopupMenuItemPtr> children;
  for (const char* label : {"A", "B", "C", "D"}) children.push_back(PopupMenuItem::make({.label = label, .onSelected = [] {}}));
  auto sub = PopupMenuItem::make({.label = "More", .children = children});
  OpenMenu m = openMenuOn(h, {PopupMenuItem::make({.label = "Open", .onSelected = [] {}}), sub});
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // Two short frames keep the card in the first half of its unfolding. The asserts below hold it
  // strictly between 0 and 0.5, so that some rows lie outside the growing rectangle while the card
  // is already there to be hit.
  h.clock.pump(milliseconds(16));
  h.clock.pump(milliseconds(16));
  const QRectF grown = m.menu->cardRect(1);
  ASSERT_GT(m.menu->unfoldValue(), 0.0);
  ASSERT_LT(m.menu->unfoldValue(), 0.5);
  int nearOutside = 0;
  for (PopupMenuRow* row : m.menu->rowsOf(1)) {
    // The row's centre is taken in menu coordinates, the space `cardRect` uses, and turned into a
    // global point for `rowAt`. Rows already lie at their places in the card while its rectangle
    // is still growing, so a centre can fall outside it.
    const QPointF local = QRectF(row->mapTo(m.menu, QPoint(0, 0)), QSizeF(row->size())).center();
    PopupMenuRow* hit = m.menu->rowAt(m.menu->mapToGlobal(local));
    if (grown.contains(local)) {
      EXPECT_EQ(hit, row) << row->item()->label.toStdString();
    } else {
      // Counts the rows that miss the rectangle with a centre less than 40 px below its lower
      // edge. If there were none, the test would pass on distant rows alone and show nothing about
      // the edge itself.
      if (local.y() - grown.bottom() < 40) ++nearOutside;
      // What lies beneath is the covered root card, whose rows ignore pointers.
      EXPECT_EQ(hit, nullptr) << row->item()->label.toStdString();
    }
  }
  EXPECT_GT(nearOutside, 0);  // rows just past the growing edge are the ones a loose hit area catches
  h.settle();  // fully open: every row is hit again
  for (PopupMenuRow* row : m.menu->rowsOf(1)) {
    const QPointF local = QRectF(row->mapTo(m.menu, QPoint(0, 0)), QSizeF(row->size())).center();
    EXPECT_EQ(m.menu->rowAt(m.menu->mapToGlobal(local)), row) << row->item()->label.toStdString();
  }
}

TEST(PopupMenuTest, ACarriedPressSwellsTheWholeStackAndTheTopCardIsFoundWhereItShows) {
  PopupHarness h;
  MenuProbe probe;
  auto sub = PopupMenuItem::make({.label = "More",
                                  .children = {PopupMenuItem::make({.label = "A", .onSelected = probe.record("a")}),
                                               PopupMenuItem::make({.label = "B", .onSelected = probe.record("b")})}});
  OpenMenu m = openMenuOn(h, {PopupMenuItem::make({.label = "Open", .onSelected = [] {}}), sub});
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  h.settle();
  // With the plate still up a press would not swell the menu, so the test makes sure that the
  // opening is over before it relies on the lift.
  ASSERT_FALSE(m.route->platter());
  QPointer<ElasticPress> press = m.menu->elasticPress();  // goes with the menu once chosen
  ASSERT_NE(press, nullptr);
  // The press keeps the popup's box; the menu reaches past it by the press's overflow.
  const int overhang = press->overflow();
  EXPECT_GT(overhang, 0);
  EXPECT_EQ(m.route->overhang(), overhang);
  EXPECT_EQ(press->layoutGeometry(), m.menu->rect().adjusted(overhang, overhang, -overhang, -overhang));
  EXPECT_EQ(press->geometry(), m.menu->rect());
  // The root card is already scaled down because the submenu covers it. The value is kept to show
  // later that the swell is a transform on top and leaves the card's own scale alone.
  const double coveredScale = m.menu->cardScale(0);
  EXPECT_LT(coveredScale, 1.0);
  PopupMenuRow* b = m.menu->rowsOf(1).back();
  ASSERT_EQ(b->item()->label, "B");
  QWidget* box = m.menu->parentWidget();
  // `topCardIn()` hands back a function, which is then asked for the top card in the coordinates
  // of the menu's parent. The result before the press is the reference for the growth checked
  // below, so it has to be read before `slide`.
  const QRectF still = *m.route->topCardIn()(box);
  const QPointF onB = b->mapToGlobal(b->rect().center());
  m.route->carriedPress().slide(onB);
  for (int i = 0; i < 25; ++i) h.clock.pump(milliseconds(16));  // frame by frame, as the press spring runs
  EXPECT_GT(press->lift(), 0.1);
  EXPECT_TRUE(press->isTransformed());
  EXPECT_EQ(m.menu->pressedRow(), b);  // rows are still hit where they lie
  // A row is found where it shows, near its swollen edges too.
  QWidget* stage = press->content();
  for (PopupMenuRow* row : m.menu->rowsOf(1)) {
    // The points lie 2 px inside the row's upper and lower edge, where the swell's shift matters
    // most. A hit test that ignored the transform could land on the neighbouring row there and
    // still be right in the middle.
    for (double y : {2.0, row->height() - 2.0}) {
      const QPointF laid(row->mapTo(stage, QPointF(row->width() / 2.0, y)));
      // This goes the way the painting does: from the laid-out point in the stage, through the
      // current transform, to the screen. `rowAt` has to undo the same transform to come back to
      // the row.
      const QPointF shown = stage->mapToGlobal(press->currentTransform().map(laid));
      EXPECT_EQ(m.menu->rowAt(shown), row) << row->item()->label.toStdString() << " at " << y;
    }
  }
  EXPECT_DOUBLE_EQ(m.menu->cardScale(0), coveredScale);  // the swell comes on top of the cover
  const QRectF swollen = *m.route->topCardIn()(box);
  EXPECT_GT(swollen.width(), still.width());
  EXPECT_GT(swollen.height(), still.height());
  // `currentTransform` works in the coordinates of the press's content, while `cardRect` is in
  // those of the menu. The card is therefore moved by the menu's origin as seen from the content,
  // then transformed, and `at` below brings the result into the parent's coordinates.
  const QRectF painted = press->currentTransform().mapRect(
      m.menu->cardRect(1).translated(QPointF(press->content()->mapFrom(m.menu, QPoint(0, 0)))));
  const QPointF at(press->content()->mapTo(box, QPoint(0, 0)));
  EXPECT_NEAR(swollen.left(), painted.left() + at.x(), 0.5);
  EXPECT_NEAR(swollen.top(), painted.top() + at.y(), 0.5);
  m.route->carriedPress().release(onB);
  h.settle();
  EXPECT_EQ(probe.ran, std::vector<QString>{"b"});
  // Choosing B closes the menu and may destroy the press with it, so the lift is read only if the
  // guarded pointer still holds.
  if (press) EXPECT_DOUBLE_EQ(press->lift(), 0.0);
}

TEST(PopupMenuTest, HoldingASubmenuRowOpensItAndItsReleaseChoosesNothing) {
  PopupHarness h;
  MenuProbe probe;
  auto sub = PopupMenuItem::make({.label = "Move to", .children = {PopupMenuItem::make({.label = "Top", .onSelected = probe.record("top")})}});
  OpenMenu m = openMenuOn(h, {PopupMenuItem::make({.label = "Edit", .onSelected = probe.record("edit")}), sub});
  PopupMenuRow* row = m.menu->rowsOf(0)[1];
  popuptest::popupMouse(row, QEvent::MouseButtonPress, QPointF(20, 10));
  // The hold is measured on the pumped frame clock. After this first frame, 300 ms are not enough
  // to open the submenu and a further 120 ms are, so the delay ends between 300 and 420 ms.
  h.clock.pump();
  h.clock.pump(milliseconds(300));
  EXPECT_TRUE(m.menu->steps().empty());
  h.clock.pump(milliseconds(120));
  ASSERT_EQ(m.menu->steps().size(), 1u);
  // The release goes to the root row that took the press, although the submenu now lies over it.
  // It must neither fold the submenu again nor run an action: the hold has used up the press.
  popuptest::popupMouse(row, QEvent::MouseButtonRelease, QPointF(20, 10));
  h.settle();
  EXPECT_EQ(m.menu->steps().size(), 1u);
  EXPECT_TRUE(probe.ran.empty());
  // A quick click on a plain row chooses it.
  PopupMenuRow* top = m.menu->rowsOf(1)[1];
  // The press and release follow each other with no frame between them, so the hold cannot fire.
  // `top` is taken from position 1 because position 0 of the submenu is its header.
  popuptest::popupMouse(top, QEvent::MouseButtonPress, QPointF(20, 10));
  popuptest::popupMouse(top, QEvent::MouseButtonRelease, QPointF(20, 10));
  EXPECT_EQ(probe.ran, std::vector<QString>{"top"});
}

TEST(PopupMenuTest, AKeepsOpenRowTogglesItsCheckAndStaysOpen) {
  PopupHarness h;
  int runs = 0;
  auto wrap = PopupMenuItem::make({.label = "Wrap lines", .onSelected = [&runs] { ++runs; }, .checked = false, .keepsOpen = true});
  auto plain = PopupMenuItem::make({.label = "Plain", .onSelected = [] {}, .keepsOpen = true});
  OpenMenu m = openMenuOn(h, {wrap, plain});
  // The check state is asked of the menu for the given item. Each activation flips it and runs the
  // action as well: unchecked, then checked with `runs` at 1, then unchecked with `runs` at 2.
  EXPECT_FALSE(m.menu->isChecked(*wrap));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(m.menu->isChecked(*wrap));
  EXPECT_EQ(runs, 1);
  // A depth of 2 means that the menu is still up. The second Return below relies on this too, as
  // it needs the row to have kept its focus.
  EXPECT_EQ(h.navigator->depth(), 2);
  AccessibleNode storage;
  const AccessibleNode* node = accessibleNodeOf(m.menu->rowsOf(0)[0], storage);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->checkable);
  EXPECT_TRUE(node->checked);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(m.menu->isChecked(*wrap));
  EXPECT_EQ(runs, 2);
  // An item without a check state never reports one, even once toggled.
  m.menu->rowsOf(0)[1]->activate();
  // The node is read again after the activation, as the earlier pointer describes another row. The
  // item was made without a check state, and being toggled does not give it one.
  node = accessibleNodeOf(m.menu->rowsOf(0)[1], storage);
  EXPECT_FALSE(node->checkable);
}

TEST(PopupMenuTest, ARowWithoutActionIsDimmedAndDoesNothing) {
  PopupHarness h;
  OpenMenu m = openMenuOn(h, {PopupMenuItem::make({.label = "One"}), PopupMenuItem::make({.label = "Two"})});
  for (PopupMenuRow* row : m.menu->rowsOf(0)) {
    EXPECT_FALSE(row->enabled());
    EXPECT_EQ(row->focusPolicy(), Qt::NoFocus);
    // `activate` is called directly, since a row without focus would not receive the key. The row
    // itself has to refuse, whichever way the activation reaches it, and the unchanged depth below
    // shows that nothing was chosen.
    row->activate();
  }
  h.settle();
  EXPECT_EQ(h.navigator->depth(), 2);
}

// A list one row longer than the visible count (a language list of eight) shows every row
// whole, built either way; one more row and it peeks half a row and scrolls.
TEST(PopupMenuTest, AListOneRowLongerThanTheVisibleCountShowsWhole) {
  // Without a visible count the rows are built eagerly, with 7 they come from the lazy list. Both
  // ways have to arrive at the same height.
  for (const std::optional<int> visible : {std::optional<int>(), std::optional<int>(7)}) {
    for (const int count : {8, 9}) {
      PopupHarness h(QSize(800, 900));
      std::vector<PopupMenuItemPtr> items;
      for (int i = 0; i < count; ++i) items.push_back(PopupMenuItem::make({.label = QStringLiteral("Language %1").arg(i), .onSelected = [] {}}));
      OpenMenu m = openMenuOn(h, items, QRectF(600, 40, 40, 40), visible);
      const double extent = m.menu->rowExtent();
      // Eight rows measure 8 extents plus 16 px of card padding. The ninth makes the card smaller,
      // not larger: 7.5 extents plus the same 16 px, so that the half row hints at more below.
      EXPECT_NEAR(m.menu->rootCardHeight(), (count == 8 ? 8 : 7.5) * extent + 16, 1.0) << count << (visible ? " lazy" : "");
    }
  }
}

TEST(PopupMenuTest, ALongRootCardShowsSevenAndAHalfRowsAndRevealsTheCheckedOne) {
  for (int checked : {1, 15, 29}) {
    PopupHarness h(QSize(800, 900));
    std::vector<PopupMenuItemPtr> items;
    for (int i = 0; i < 30; ++i) {
      items.push_back(PopupMenuItem::make({.label = QStringLiteral("Node %1").arg(i), .onSelected = [] {}, .checked = i == checked}));
    }
    OpenMenu m = openMenuOn(h, items, QRectF(600, 40, 40, 40));
    const double extent = m.menu->rowExtent();
    EXPECT_NEAR(m.menu->rootCardHeight(), 7.5 * extent + 16, 1.0) << checked;
    // An eager root has a widget for every item, so the checked index can be used directly as the
    // position in `rowsOf(0)`. A lazy list has to be asked through `rowOf` instead.
    PopupMenuRow* row = m.menu->rowsOf(0)[static_cast<std::size_t>(checked)];
    const int offset = m.menu->rootScrollOffset();
    const double shownTop = row->y() - offset;  // within the scrolled column
    if (checked == 1) {
      EXPECT_EQ(offset, 0);
    } else if (checked == 29) {
      // Thirty rows less the 7.5 shown leave 22.5 rows to scroll. Item 29 therefore comes to rest
      // 29 - 22.5 = 6.5 rows below the top, as the last whole row.
      EXPECT_NEAR(shownTop, 6.5 * extent, 1.0);  // scrolled to the end
    } else {
      // The row sits at 3/6.5 of the space left over beside it. With a row one extent high that
      // space is 6.5 extents, so its top is 3 extents down and the offset for item 15 is 12 rows.
      // Item 1 would need an offset of -2 rows and is held at 0.
      EXPECT_NEAR(shownTop, 3.0 / 6.5 * (7.5 * extent - row->height()), 1.0);  // about 46 %
    }
  }
}

TEST(PopupMenuTest, KeyboardUseStartsAtTheCheckedRowAndALongRootCardKeepsTheFocusInSight) {
  PopupHarness h(QSize(800, 900));
  std::vector<PopupMenuItemPtr> items;
  for (int i = 0; i < 30; ++i) {
    items.push_back(PopupMenuItem::make({.label = QStringLiteral("Node %1").arg(i), .onSelected = [] {}, .checked = i == 15}));
  }
  openMenuOn(h, items, QRectF(600, 40, 40, 40));
  EXPECT_EQ(focusedLabel(), "Node 15");
  // Walks up from the focused row to the scroll area around it and checks that the row lies wholly
  // inside the viewport. With no focused row or no scroll area the answer is false, so a lost
  // focus counts as out of sight.
  auto inSight = [&]() {
    PopupMenuRow* row = focusedMenuRow();
    QScrollArea* scroll = nullptr;
    for (QWidget* w = row; w && !scroll; w = w->parentWidget()) scroll = qobject_cast<QScrollArea*>(w);
    if (!scroll) return false;
    const int top = row->mapTo(scroll->viewport(), QPoint(0, 0)).y();
    return top >= 0 && top + row->height() <= scroll->viewport()->height();
  };
  // The two runs build on each other: 12 steps down from the checked item 15 reach 27, and 25
  // steps up from there reach 2. Both leave the part of the list shown before, so the card has to
  // scroll along with the focus.
  for (auto [key, presses, label] : {std::tuple{Qt::Key_Down, 12, "Node 27"}, std::tuple{Qt::Key_Up, 25, "Node 2"}}) {
    for (int i = 0; i < presses; ++i) popuptest::popupKey(h.host.get(), key);
    EXPECT_EQ(focusedLabel(), label);
    EXPECT_TRUE(inSight()) << label;
  }
}

// A scroll of the root list takes over from a press on one of its rows: the press chooses nothing.
TEST(PopupMenuTest, AScrollOfTheRootListCancelsARowPress) {
  for (bool lazy : {false, true}) {
    // The run without a scroll is the counterpart: the same press and release must choose Node 2
    // there. Otherwise the scrolled run could pass merely because the events never reach the row.
    for (bool scrolled : {false, true}) {
      SCOPED_TRACE(testing::Message() << "lazy " << lazy << " scrolled " << scrolled);
      PopupHarness h(QSize(800, 900));
      MenuProbe probe;
      std::vector<PopupMenuItemPtr> items;
      for (int i = 0; i < 30; ++i) {
        const QString label = QStringLiteral("Node %1").arg(i);
        items.push_back(PopupMenuItem::make({.label = label, .onSelected = probe.record(label)}));
      }
      OpenMenu m = openMenuOn(h, items, QRectF(600, 40, 40, 40), lazy ? std::optional<int>(7) : std::nullopt);
      // Makes sure that the requested way of building is really in use, as the two kinds of root
      // are scrolled through different objects below.
      ASSERT_EQ(m.menu->lazyRoot() != nullptr, lazy);
      PopupMenuRow* row = m.menu->rowsOf(0)[2];
      ASSERT_EQ(row->item()->label, "Node 2");
      const QPointF at(20, row->height() / 2.0);
      popuptest::popupMouse(row, QEvent::MouseButtonPress, at);
      if (scrolled) {
        if (lazy) {
          // Two rows of scrolling bring row 2 to the top of the viewport. It is still one of the
          // rows shown, so the lazy list keeps its widget and the release below has a live target.
          m.menu->lazyRoot()->position().jumpTo(2 * m.menu->rowExtent());
        } else {
          QScrollArea* scroll = nullptr;
          for (QWidget* w = row; w && !scroll; w = w->parentWidget()) scroll = qobject_cast<QScrollArea*>(w);
          ASSERT_NE(scroll, nullptr);
          QScrollBar* bar = scroll->verticalScrollBar();
          // The scroll bar counts in whole pixels, so the extent is cut to an integer before it is
          // doubled. The exact distance does not matter here, just that the list moves under the
          // press.
          bar->setValue(bar->value() + 2 * static_cast<int>(m.menu->rowExtent()));
        }
        h.settle();
      }
      QPointer<PopupMenu> menu = m.menu;  // a choice closes it
      popuptest::popupMouse(row, QEvent::MouseButtonRelease, at);
      h.settle();
      EXPECT_EQ(probe.ran, scrolled ? std::vector<QString>{} : std::vector<QString>{"Node 2"});
      if (menu) EXPECT_EQ(menu->pressedRow(), nullptr);
    }
  }
}

TEST(PopupMenuTest, ASubmenuOpenedFromAScrolledRootCardStartsOverItsRow) {
  PopupHarness h(QSize(800, 900));
  std::vector<PopupMenuItemPtr> items;
  for (int i = 0; i < 30; ++i) {
    // Item 20 is checked so that the menu opens scrolled: its row is placed 3 rows down, which
    // makes the offset 17 rows. Item 22 then shows 5 rows below the top, well inside the 7.5 rows
    // in view.
    PopupMenuItem item{.label = QStringLiteral("Node %1").arg(i), .onSelected = [] {}, .checked = i == 20};
    if (i == 22) item.children = {PopupMenuItem::make({.label = "Leaf", .onSelected = [] {}})};
    items.push_back(PopupMenuItem::make(std::move(item)));
  }
  OpenMenu m = openMenuOn(h, items);
  const int offset = m.menu->rootScrollOffset();
  ASSERT_GT(offset, 0);
  // Measured in the popup's box: the menu widget around it also holds room for the swell.
  QWidget* box = m.menu->elasticPress()->content();
  PopupMenuRow* row = m.menu->rowsOf(0)[22];
  // Taken before the push, because the root card is rebuilt by it. After that `row` must not be
  // used again, and the checks below fetch row 22 from the menu anew.
  const double rowTop = row->mapTo(box, QPoint(0, 0)).y();
  m.menu->push(22, row);
  h.settle();
  ASSERT_EQ(m.menu->steps().size(), 1u);
  // The rebuilt root card stays where it was scrolled to, under the submenu's header.
  EXPECT_EQ(m.menu->rootScrollOffset(), offset);
  // Both the rebuilt root row and the submenu's header have to lie where the row was before. A
  // root that fell back to the top would put row 22 far below, 22 rows down instead of 5.
  EXPECT_NEAR(m.menu->rowsOf(0)[22]->mapTo(box, QPoint(0, 0)).y(), rowTop, 1.0);
  EXPECT_NEAR(m.menu->rowsOf(1).front()->mapTo(box, QPoint(0, 0)).y(), rowTop, 1.0);
}

TEST(PopupMenuTest, ALazyRootListStartsWithItsCheckedItemAsTheFourthVisibleRow) {
  // (checked item, expected offset in rows): none and the first three stay unscrolled, the last
  // four scroll to the end (30 rows less the 7.5 shown).
  const std::vector<std::pair<int, double>> cases = {{-1, 0}, {1, 0}, {3, 0}, {4, 1}, {15, 12}, {25, 22}, {26, 22.5}, {29, 22.5}};
  for (const auto& [checked, rows] : cases) {
    PopupHarness h(QSize(800, 900));
    std::vector<PopupMenuItemPtr> items;
    for (int i = 0; i < 30; ++i) {
      items.push_back(PopupMenuItem::make({.label = QStringLiteral("Node %1").arg(i), .onSelected = [] {}, .checked = i == checked}));
    }
    OpenMenu m = openMenuOn(h, items, QRectF(600, 40, 40, 40), 7);
    ASSERT_TRUE(m.menu->buildsLazily(0));
    const double extent = m.menu->rowExtent();
    EXPECT_NEAR(m.menu->rootCardHeight(), 7.5 * extent + 16, 1.0) << checked;
    // The expected offset is the checked index less 3, held between 0 and 22.5 rows: item 15 gives
    // 12 and item 25 gives 22, while item 26 would give 23 and stops at 22.5.
    EXPECT_NEAR(m.menu->rootScrollOffset(), rows * extent, 1.0) << checked;
    if (checked >= 0) {
      // Rows are placed within the list's viewport.
      PopupMenuRow* row = m.menu->lazyRoot()->rowOf(checked);
      ASSERT_NE(row, nullptr) << checked;
      EXPECT_NEAR(row->height(), extent, 1.0);
      // Just the items whose offset is not held at an end have their row exactly 3 extents down.
      // Item 26, for example, ends up 26 - 22.5 = 3.5 rows below the top.
      if (checked > 3 && checked < 26) EXPECT_NEAR(row->y(), 3 * extent, 1.0) << checked;
    }
  }
}

TEST(PopupMenuTest, OnlyARootOfPlainItemsWithAVisibleCountIsLazyAndAShortOneIsExactlyItsRows) {
  PopupHarness h;
  std::vector<PopupMenuItemPtr> three;
  for (const char* label : {"One", "Two", "Three"}) three.push_back(PopupMenuItem::make({.label = label, .onSelected = [] {}}));
  OpenMenu lazy = openMenuOn(h, three, QRectF(600, 40, 40, 40), 7);
  ASSERT_TRUE(lazy.menu->buildsLazily(0));
  // A list shorter than the visible count is not padded out to it: three rows give 3 extents plus
  // 16 px, with no half row and nothing to scroll.
  EXPECT_NEAR(lazy.menu->rootCardHeight(), 3 * lazy.menu->rowExtent() + 16, 1.0);
  EXPECT_EQ(lazy.menu->rootScrollOffset(), 0);
  // A label longer than the card allows keeps the root card at its 280 px limit.
  PopupHarness wide;
  OpenMenu longMenu = openMenuOn(wide, {PopupMenuItem::make({.label = QString(80, QLatin1Char('W')), .onSelected = [] {}})},
                                 QRectF(600, 40, 40, 40), 7);
  EXPECT_NEAR(longMenu.menu->cardRect(0).width(), 280, 1.0);

  const auto plain = [] { return PopupMenuItem::make({.label = "Plain", .onSelected = [] {}}); };
  // Four menus that have to be built eagerly: one without a visible count, and three with a count
  // of 7 in which a single item has a subtitle, a section or children. One such item is enough to
  // rule out the lazy list for the whole root.
  const std::vector<std::pair<std::vector<PopupMenuItemPtr>, std::optional<int>>> eager = {
      {{plain(), plain()}, std::nullopt},
      {{plain(), PopupMenuItem::make({.label = "Sub", .subtitle = QString("Note")})}, 7},
      {{plain(), PopupMenuItem::make({.label = "Titled", .section = PopupMenuSection{QString("Part")}})}, 7},
      {{plain(), PopupMenuItem::make({.label = "More", .children = {plain()}})}, 7},
  };
  for (std::size_t i = 0; i < eager.size(); ++i) {
    // The menu is made without a route or a parent, so the choice between lazy and eager has to
    // follow from the constructor's arguments alone.
    PopupMenu menu(eager[i].first, eager[i].second);
    EXPECT_FALSE(menu.buildsLazily(0)) << i;
  }
}

TEST(PopupMenuTest, TheLazyWidthAddsCheckAndGlyphRoomAndStopsAtTheRootLimit) {
  TextStyle style;
  style.fontSize = 15;
  const QString shortLabel = QStringLiteral("Short");
  const QString longLabel = QString(40, QLatin1Char('W'));
  const QString longerLabel = QString(60, QLatin1Char('W'));
  const double shortWidth = widthOf(shortLabel, style, nullptr);
  const double longWidth = widthOf(longLabel, style, nullptr);
  // The early stop further down needs a label that reaches the limit by itself. With another font
  // 40 letters might be too narrow, and this assert reports that here instead of letting a later
  // comparison fail.
  ASSERT_GT(24 + longWidth, 264.0);
  const auto item = [](QString label, std::optional<bool> checked = std::nullopt, GlyphPtr glyph = nullptr) {
    return PopupMenuItem::make({.label = label, .glyph = glyph, .checked = checked});
  };
  EXPECT_DOUBLE_EQ(PopupMenu::lazyWidthOf({item(shortLabel)}, style), 24 + shortWidth);
  // An item that can be checked but is not gets the same width as a plain one. Room for the mark
  // is added for a checked item, where the base is 20 and the mark takes 24, so 44 px plus the
  // label.
  EXPECT_DOUBLE_EQ(PopupMenu::lazyWidthOf({item(shortLabel, false)}, style), 24 + shortWidth);
  EXPECT_DOUBLE_EQ(PopupMenu::lazyWidthOf({item(shortLabel, true)}, style), 20 + shortWidth + 24);
  EXPECT_DOUBLE_EQ(PopupMenu::lazyWidthOf({item(shortLabel, std::nullopt, Glyphs::check())}, style), 24 + 32 + shortWidth);
  // The widest row wins, wherever it is, until a row reaches the limit: later rows are not read.
  EXPECT_DOUBLE_EQ(PopupMenu::lazyWidthOf({item(shortLabel), item(shortLabel + shortLabel)}, style),
                   24 + widthOf(shortLabel + shortLabel, style, nullptr));
  // The second label is the wider one, yet the width of the first is expected: `longLabel` already
  // exceeds the limit, so the search ends there. The result is thus not cut down to the limit
  // itself.
  EXPECT_DOUBLE_EQ(PopupMenu::lazyWidthOf({item(longLabel), item(longerLabel)}, style), 24 + longWidth);
  // The shared cache keeps answering the same once it has been emptied.
  std::vector<PopupMenuItemPtr> many;
  for (int i = 0; i < 1100; ++i) many.push_back(item(QString::number(i)));
  // Called for its effect on the cache alone, hence the unused result. The 1100 labels are all
  // different, so each of them needs an entry of its own.
  PopupMenu::lazyWidthOf(many, style);
  EXPECT_DOUBLE_EQ(PopupMenu::lazyWidthOf({item(shortLabel, true)}, style), 20 + shortWidth + 24);
}

// The first column holding ink in the row's face, right of `from`.
int firstInkColumn(PopupMenuRow* row, int from) {
  QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels. Without the clear, leftovers in memory could count as
  // ink.
  image.fill(Qt::transparent);
  row->render(&image);
  for (int x = from; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      // The threshold passes over faint pixels, such as the soft edges of a letter or a light tint
      // behind the row, and stops at the first clearly painted column.
      if (qAlpha(image.pixel(x, y)) > 160) return x;
    }
  }
  return -1;
}

TEST(PopupMenuTest, LabelsOfRowsWithoutAGlyphLineUpWithThoseBesideAGlyph) {
  PopupHarness h;
  auto items = std::vector<PopupMenuItemPtr>{
      PopupMenuItem::make({.label = "Copy", .glyph = Glyphs::check(), .onSelected = [] {}}),
      PopupMenuItem::make({.label = "Copy", .onSelected = [] {}}),
  };
  OpenMenu m = openMenuOn(h, items);
  ASSERT_NE(m.menu, nullptr);
  const auto rows = m.menu->rowsOf(0);
  ASSERT_EQ(rows.size(), 2u);
  // Past the glyph's 20 px column: the same label starts at the same place in both rows.
  const int withGlyph = firstInkColumn(rows[0], 12 + 20 + 4);
  // The scan of the row with the glyph began at column 36, past the 12 px margin and the 20 px
  // glyph, so it finds the label and not the glyph. This row has no glyph and is read from column
  // 0: ink before the reserved column would be found.
  const int without = firstInkColumn(rows[1], 0);
  // The label is expected at 12 + 32 = 44, less 2 px of slack. This also catches the -1 of an
  // empty row, which would otherwise match another -1 in the comparison below.
  EXPECT_GE(without, 12 + 32 - 2);
  EXPECT_EQ(without, withGlyph);
  // A lazily built root reserves the column as well.
  TextStyle style;
  style.fontSize = 15;
  const auto plain = PopupMenuItem::make({.label = "A longer label"});
  const auto marked = PopupMenuItem::make({.label = "A", .glyph = Glyphs::check()});
  // The glyph belongs to the short item, while the width comes from the long one. The 32 px are
  // still added, because a single glyph anywhere in the root shifts the labels of all rows.
  EXPECT_DOUBLE_EQ(PopupMenu::lazyWidthOf({plain, marked}, style), 24 + 32 + widthOf("A longer label", style, nullptr));
}

TEST(PopupMenuTest, LevelsEndWhereTheStepsNoLongerMatchTheItems) {
  // The leaf is used twice, as the first root item and as the only child of the group. Index 0
  // therefore names an item without children on both levels, which the cases below use to end the
  // chain.
  auto leaf = PopupMenuItem::make({.label = "Leaf", .onSelected = [] {}});
  auto group = PopupMenuItem::make({.label = "Group", .children = {leaf}});
  const std::vector<PopupMenuItemPtr> items{leaf, group};
  struct Case {
    std::vector<MenuStep> steps;
    std::size_t levels;
  } cases[] = {
      {{}, 1},
      {{MenuStep{1, 50, 40, 180}}, 2},
      {{MenuStep{5, 0, 0, 160}}, 1},                          // index beyond the items
      {{MenuStep{0, 0, 0, 160}}, 1},                          // no children there
      {{MenuStep{1, 50, 40, 180}, MenuStep{0, 0, 0, 160}}, 2},  // the second level ends the chain
  };
  // The root is counted too, so a step that cannot be followed still leaves one level. In the last
  // case the first step opens the group and the second meets the leaf, which gives two levels
  // instead of three.
  for (const Case& c : cases) EXPECT_EQ(resolveMenuLevels(items, c.steps).size(), c.levels);
  const auto levels = resolveMenuLevels(items, {MenuStep{1, 50, 40, 120}});
  EXPECT_DOUBLE_EQ(levels[1].top, 42);
  EXPECT_DOUBLE_EQ(levels[1].fromWidth, 160);  // at least the root's minimum
  // The step's width of 120 is first raised to 160, and the submenu's minimum is taken from the
  // raised value: 160 * 1.12 = 179.2, not 120 * 1.12 = 134.4.
  EXPECT_DOUBLE_EQ(levels[1].minWidth, 160 * 1.12);
  EXPECT_DOUBLE_EQ(levels[1].maxWidth, 280);
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

TEST(TextMenuPopupTest, ASelectionMenuOpensAsAKitPopupWithItsDisabledRows) {
  popuptest::PopupHarness h;
  // This sets a presenter shared by the whole process, which `presentTextMenu` then uses. The
  // empty presenter at the end of the test takes it away again, so that later tests do not open
  // menus through it.
  installPopupTextMenus();
  int copied = 0;
  TextMenuRequest request;
  request.host = h.home;
  request.globalAnchor = h.home->mapToGlobal(QPoint(100, 120));
  // Paste has an action but is marked as not enabled. Its row must come out disabled because of
  // that flag, whereas in a plain menu a missing action does the same.
  request.items = {TextMenuItem{TextMenuAction::copy, QStringLiteral("Copy"), nullptr, true, [&] { ++copied; }},
                   TextMenuItem{TextMenuAction::paste, QStringLiteral("Paste"), nullptr, false, [] {}}};
  Route* before = h.navigator->current();
  presentTextMenu(request);
  h.settle();
  auto* route = dynamic_cast<AnchoredPopupRoute*>(h.navigator->current());
  ASSERT_NE(route, nullptr);
  EXPECT_NE(h.navigator->current(), before);
  // The request gives the anchor in global coordinates. The route has to bring it back into its
  // own space, where it is the point (100, 120) the test started from.
  EXPECT_EQ(route->anchorRect().topLeft(), QPointF(100, 120));
  PopupMenu* menu = nullptr;
  for (QWidget* w : route->page()->findChildren<QWidget*>()) {
    if (!menu) menu = dynamic_cast<PopupMenu*>(w);
  }
  ASSERT_NE(menu, nullptr);
  const std::vector<PopupMenuRow*> rows = menu->rowsOf(0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0]->enabled());
  EXPECT_FALSE(rows[1]->enabled());
  setTextMenuPresenter({});
}

// The text menu with one Copy action, shown well above the text the tests press beside it.
void presentCopyMenuAbove(popuptest::PopupHarness& h) {
  TextMenuRequest request;
  request.host = h.home;
  request.globalAnchor = h.home->mapToGlobal(QPoint(400, 120));
  request.items = {TextMenuItem{TextMenuAction::copy, QStringLiteral("Copy"), nullptr, true, [] {}}};
  presentTextMenu(request);
  h.settle();
}

// The desktop menu is not modal: a press in the text beside it closes it and still reaches the
// text, so one click places the caret.
TEST(TextMenuPopupTest, APressBesideTheMenuClosesItAndReachesTheText) {
  popuptest::PopupHarness h;
  installPopupTextMenus();
  int textPresses = 0;
  auto* text = new PressRegion(PressRegionConfig{.onPressed = [&textPresses] { ++textPresses; }}, nullptr, h.home);
  text->setGeometry(20, 500, 200, 40);
  text->show();
  presentCopyMenuAbove(h);
  ASSERT_EQ(h.navigator->depth(), 2);
  // The menu's route covers the page, but the point (60, 520) must still find the text below it.
  // It is the same point as (40, 20) in the text, which is pressed next.
  ASSERT_EQ(h.host->childAt(QPoint(60, 520)), text);
  popuptest::popupMouse(text, QEvent::MouseButtonPress, QPointF(40, 20));
  popuptest::popupMouse(text, QEvent::MouseButtonRelease, QPointF(40, 20));
  h.settle();
  EXPECT_EQ(h.navigator->depth(), 1);
  // Exactly one press: 0 would mean that the menu swallowed the click when it closed, 2 that the
  // click was passed on in addition to its normal delivery.
  EXPECT_EQ(textPresses, 1);
  setTextMenuPresenter({});
}

// Not only a mouse press: a finger put down beside the menu (on a widget that takes touches
// itself, so no mouse press follows) or a trackpad gesture starting there closes it too.
TEST(TextMenuPopupTest, AFingerOrAGestureBesideTheMenuClosesIt) {
  const QPointingDevice* touch = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
  const QPointingDevice* pad = QTest::createTouchDevice(QInputDevice::DeviceType::TouchPad);
  const QPointF local(40, 20);
  struct Case {
    const char* name;
    std::function<void(QWidget*)> send;
  };
  const std::vector<Case> cases = {
      {"finger down",
       [&](QWidget* w) {
         const QPointF global = w->mapToGlobal(local);
         QTouchEvent down(QEvent::TouchBegin, touch, Qt::NoModifier,
                          {QEventPoint(1, QEventPoint::State::Pressed, w->window()->mapFromGlobal(global), global)});
         // The event is sent straight to the widget, which skips the step in which Qt may turn an
         // unhandled touch into a mouse press. The menu must therefore react to the touch itself.
         QApplication::sendEvent(w, &down);
       }},
      {"trackpad gesture start",
       [&](QWidget* w) {
         const QPointF global = w->mapToGlobal(local);
         // A gesture with two fingers and the value 0: its mere start has to close the menu,
         // before it has zoomed or scrolled anything.
         QNativeGestureEvent begin(Qt::BeginNativeGesture, pad, 2, local, w->window()->mapFromGlobal(global), global, 0,
                                   QPointF());
         QApplication::sendEvent(w, &begin);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    popuptest::PopupHarness h;
    installPopupTextMenus();
    auto* text = new QWidget(h.home);
    text->setAttribute(Qt::WA_AcceptTouchEvents);
    text->setGeometry(20, 500, 200, 40);
    text->show();
    presentCopyMenuAbove(h);
    ASSERT_EQ(h.navigator->depth(), 2);
    c.send(text);
    h.settle();
    EXPECT_EQ(h.navigator->depth(), 1);
    // Reset inside the loop, as each case has a harness of its own and installs the presenter
    // afresh.
    setTextMenuPresenter({});
  }
}

// A plain red page, so that anything else on the grab is the popup.
class RedPage : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(230, 20, 20)); }
};

// The page, possibly under the menu's soft shadow.
bool isPageRed(QColor c) { return c.red() > c.green() + 80 && c.red() > c.blue() + 80; }

TEST(PopupMenuTest, ASwollenMenuPaintsPastItsBoxWhilePlacementAndMaskKeepTheBox) {
  for (bool modal : {true, false}) {
    SCOPED_TRACE(modal);
    PopupHarness h;
    auto* page = new RedPage(h.home);
    page->setGeometry(h.home->rect());
    page->show();
    PopupMenu* menu = nullptr;
    auto route = std::make_unique<AnchoredPopupRoute>(
        [] { return std::optional<QRectF>(QRectF(300, 200, 40, 40)); }, QStringLiteral("Close"),
        [&menu](QWidget* parent) -> QWidget* {
          std::vector<PopupMenuItemPtr> items;
          for (const char* label : {"Copy", "Rename", "Move", "Delete"}) {
            items.push_back(PopupMenuItem::make({.label = label, .onSelected = [] {}}));
          }
          menu = new PopupMenu(items, std::nullopt, parent);
          return menu;
        },
        PopupPlacement::belowPoint, PopupRouteOptions{.modal = modal});
    AnchoredPopupRoute* raw = route.get();
    h.navigator->push(std::move(route));
    h.settle();
    ASSERT_FALSE(raw->platter());
    ElasticPress* press = menu->elasticPress();
    // The box is in navigator coordinates, as are the points derived from it below. Points for
    // `childAt` are mapped to the host first.
    const QRect box = raw->popupRect().toRect();
    // The box is where the content's own box lies; the overhang only adds room around it.
    EXPECT_EQ(press->layoutGeometry().translated(menu->mapTo(h.navigator, QPoint(0, 0))), box);
    const QPoint mid = box.center();
    const std::vector<QPoint> beyond = {QPoint(mid.x(), box.top() - 3), QPoint(mid.x(), box.bottom() + 3),
                                        QPoint(box.left() - 3, mid.y()), QPoint(box.right() + 3, mid.y())};
    QImage still = h.host->grab().toImage();
    // The test for red compares channels, so a shadow does not spoil it: the page at half strength
    // is about (115, 10, 10), and red still leads by 105 where 80 is needed. The menu's surface
    // has no such lead.
    for (QPoint at : beyond) EXPECT_TRUE(isPageRed(still.pixelColor(at))) << at.x() << "," << at.y();
    // Outside a non-modal popup's box, presses reach the page (a modal one takes them to dismiss).
    auto pageTakes = [&](QPoint at) {
      QWidget* hit = h.host->childAt(h.navigator->mapTo(h.host.get(), at));
      return hit == page;
    };
    const int overhang = raw->overhang();
    // Keeps the outer test point apart from the near ones. With an overhang of 9 px `ring` would
    // be 7 px above the box, still farther out than the points at 3 px.
    ASSERT_GT(overhang, 8);
    const QPoint ring(mid.x(), box.top() - overhang + 2);  // room for the swell, never painted
    if (!modal) {
      for (QPoint at : beyond) EXPECT_TRUE(pageTakes(at)) << at.x() << "," << at.y();
      EXPECT_TRUE(pageTakes(ring));
    }

    PopupMenuRow* row = menu->rowsOf(0)[1];
    const QPointF on = row->mapToGlobal(QRectF(row->rect()).center());
    raw->carriedPress().slide(on);
    // Twenty-five frames of 16 ms give the press spring 400 ms to grow. The carried press is not
    // released meanwhile, so the menu stays swollen for the grab.
    for (int i = 0; i < 25; ++i) h.clock.pump(milliseconds(16));
    ASSERT_TRUE(press->isTransformed());
    // The painted area is worked out from the transform and not from a fixed growth: the box at
    // the content's origin is transformed there and then moved to navigator coordinates.
    const QRectF painted = press->currentTransform()
                               .mapRect(QRectF(QPointF(0, 0), QSizeF(box.size())))
                               .translated(QPointF(press->content()->mapTo(h.navigator, QPoint(0, 0))));
    QImage swollen = h.host->grab().toImage();
    int checked = 0;
    for (QPoint at : beyond) {
      // The inset of 1 px leaves out the blended edge, where the page still shows through. Points
      // the swell does not reach are passed over, which is why the number of points really checked
      // is tested afterwards.
      if (!painted.adjusted(1, 1, -1, -1).contains(at)) continue;
      ++checked;
      EXPECT_FALSE(isPageRed(swollen.pixelColor(at))) << at.x() << "," << at.y();
    }
    EXPECT_GE(checked, 2);  // the swell reaches past at least two sides
    EXPECT_EQ(raw->popupRect().toRect(), box);  // placement does not move
    if (!modal) {
      // The swollen menu takes presses where it paints, and only there.
      for (QPoint at : beyond) {
        if (painted.adjusted(1, 1, -1, -1).contains(at)) EXPECT_FALSE(pageTakes(at)) << at.x() << "," << at.y();
      }
      // Confirms that the outer point is still clear of the paint. Without it the next check could
      // fail for a good reason, a swell that really reaches that far.
      ASSERT_FALSE(painted.contains(ring));
      EXPECT_TRUE(pageTakes(ring));
    }
    // The release chooses the row and closes the menu, so `menu`, `press` and `raw` must not be
    // used after `settle`. The checks that follow look at the page alone.
    raw->carriedPress().release(on);
    h.settle();
    if (!modal) {
      for (QPoint at : beyond) EXPECT_TRUE(pageTakes(at)) << at.x() << "," << at.y();
    }
  }
}

TEST(PopupMenuTest, APressSwellsTheMenuOnlyOnceThePlateIsGone) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open);
    PopupHarness h;
    PopupMenu* menu = nullptr;
    auto route = std::make_unique<AnchoredPopupRoute>(
        [] { return std::optional<QRectF>(QRectF(300, 200, 40, 40)); }, QStringLiteral("Close"),
        [&menu](QWidget* parent) -> QWidget* {
          menu = new PopupMenu({PopupMenuItem::make({.label = "Copy", .onSelected = [] {}}),
                                PopupMenuItem::make({.label = "Rename", .onSelected = [] {}})},
                               std::nullopt, parent);
          return menu;
        },
        PopupPlacement::belowPoint);
    AnchoredPopupRoute* raw = route.get();
    h.navigator->push(std::move(route));
    if (open) {
      h.settle();
    } else {
      // After 116 ms the popup is still opening and its plate is up, which the assert below
      // confirms. The rows exist already and take the press, so what is missing is the swell and
      // not the event.
      h.clock.pump(milliseconds(16));
      h.clock.pump(milliseconds(100));
    }
    ASSERT_EQ(raw->platter(), !open);
    popuptest::popupMouse(menu->rowsOf(0)[1], QEvent::MouseButtonPress, QPointF(20, 10));
    // Five frames, 80 ms, are enough for a visible swell in the open menu. In the other run the
    // plate has to last through them, as the value is expected to be exactly 0.
    for (int i = 0; i < 5; ++i) h.clock.pump(milliseconds(16));
    if (open) {
      EXPECT_GT(menu->elasticPress()->pressValue(), 0.05);
    } else {
      EXPECT_DOUBLE_EQ(menu->elasticPress()->pressValue(), 0.0);  // the plate still grows: no swell
    }
  }
}

}  // namespace
}  // namespace orvia
