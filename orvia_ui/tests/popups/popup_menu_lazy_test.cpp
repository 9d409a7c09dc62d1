// A long flat menu with a visible count makes rows only near its viewport: it opens on its
// checked item, makes and drops rows as it scrolls, and keyboard, carried press, hit testing,
// accessibility and rebuilds work on the rows it has.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QWheelEvent>

#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/popups/popup_menu_lazy.h"
#include "orvia_ui/popups/popup_route.h"
#include "orvia_ui/runtime/scroll_position.h"
#include "orvia_ui/tests/popups/popups_test_support.h"

namespace orvia {
namespace {

using popuptest::PopupHarness;

struct LazyMenu {
  AnchoredPopupRoute* route = nullptr;
  PopupMenu* menu = nullptr;
  PopupMenuLazyList* list = nullptr;
};

// `count` items "Node i"; the checked one is `checked`; items for which `disabled` holds have no action.
std::vector<PopupMenuItemPtr> nodes(int count, int checked, std::vector<QString>* ran = nullptr,
                                    std::function<bool(int)> disabled = {}) {
  std::vector<PopupMenuItemPtr> items;
  for (int i = 0; i < count; ++i) {
    const QString label = QStringLiteral("Node %1").arg(i);
    std::function<void()> action;
    if (!disabled || !disabled(i)) action = [ran, label]() {
      if (ran) ran->push_back(label);
    };
    items.push_back(PopupMenuItem::make({.label = label, .onSelected = action, .checked = i == checked}));
  }
  return items;
}

LazyMenu openLazy(PopupHarness& h, std::vector<PopupMenuItemPtr> items, int visible = 7) {
  const popuptest::OpenMenu m = popuptest::openMenuOn(h, std::move(items), QRectF(600, 40, 40, 40), visible);
  return LazyMenu{m.route, m.menu, m.menu->lazyRoot()};
}

// Row widgets that exist under the menu once dropped rows are gone.
int madeRows(const PopupMenu* menu) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int count = 0;
  for (QWidget* w : menu->findChildren<QWidget*>()) count += dynamic_cast<PopupMenuRow*>(w) != nullptr;
  return count;
}

// A row's top inside the list's viewport.
int shownTop(const LazyMenu& m, int index) {
  PopupMenuRow* row = m.list->rowOf(index);
  return row ? row->y() : -1000000;
}

QPointF globalCentreOf(const QWidget* w) { return QPointF(w->mapToGlobal(w->rect().center())); }

TEST(PopupMenuLazyTest, AThousandItemsOpenOnTheCheckedOneWithOnlyTheRowsNearTheViewport) {
  PopupHarness h(QSize(800, 900));
  LazyMenu m = openLazy(h, nodes(1000, 500));
  ASSERT_NE(m.list, nullptr);
  const double e = m.menu->rowExtent();
  EXPECT_NEAR(m.menu->rootCardHeight(), 7.5 * e + 16, 1.0);
  // The scroll range is the whole list; the checked item is the fourth row shown.
  EXPECT_NEAR(m.list->position().metrics().maxScrollExtent, 1000 * e - m.list->height(), 1.0);
  EXPECT_NEAR(m.menu->rootScrollOffset(), 497 * e, 1.0);
  EXPECT_NEAR(shownTop(m, 500), 3 * e, 1.0);
  EXPECT_NEAR(m.list->rowOf(500)->height(), e, 1.0);
  // The 7.5 rows shown and one either side; keyboard use starts at the checked row.
  const int made = madeRows(m.menu);
  EXPECT_GE(made, 9);
  EXPECT_LE(made, 11);
  EXPECT_EQ(static_cast<int>(m.menu->rowsOf(0).size()), made);
  EXPECT_EQ(m.list->rowOf(0), nullptr);
  EXPECT_TRUE(m.list->rowOf(500)->hasFocus());
  // A screen reader finds the made rows with their names and check states.
  QAccessibleInterface* checked = QAccessible::queryAccessibleInterface(m.list->rowOf(500));
  ASSERT_NE(checked, nullptr);
  EXPECT_EQ(checked->text(QAccessible::Name), QStringLiteral("Node 500"));
  EXPECT_TRUE(checked->state().checkable);
  EXPECT_TRUE(checked->state().checked);
}

TEST(PopupMenuLazyTest, ScrollingMakesTheRowsThatComeIntoViewAndDropsTheFarOnes) {
  PopupHarness h(QSize(800, 900));
  LazyMenu m = openLazy(h, nodes(1000, 500));
  const double e = m.menu->rowExtent();
  // A wheel notch moves three lines of 20 px.
  const QPointF at(m.list->width() / 2.0, m.list->height() / 2.0);
  QWheelEvent wheel(at, m.list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
  QApplication::sendEvent(m.list, &wheel);
  EXPECT_NEAR(m.menu->rootScrollOffset(), 497 * e + 60, 1.0);

  m.list->position().jumpTo(900 * e);
  h.settle();
  EXPECT_EQ(m.list->rowOf(498), nullptr);
  ASSERT_NE(m.list->rowOf(500), nullptr);  // the focused row is kept out of view
  EXPECT_TRUE(m.list->rowOf(500)->hasFocus());
  ASSERT_NE(m.list->rowOf(903), nullptr);
  EXPECT_NEAR(shownTop(m, 903), 3 * e, 1.0);
  EXPECT_LE(madeRows(m.menu), 12);
  // Rows tile the viewport without gaps, the one above and below included.
  const auto rows = m.menu->rowsOf(0);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i]->index() == rows[i - 1]->index() + 1) EXPECT_EQ(rows[i]->y(), rows[i - 1]->geometry().bottom() + 1);
  }
  // The end of the list is as far as it goes.
  m.list->position().jumpTo(5000 * e);
  h.settle();
  EXPECT_NEAR(m.menu->rootScrollOffset(), 1000 * e - m.list->height(), 1.0);
  EXPECT_NE(m.list->rowOf(999), nullptr);
  EXPECT_LE(madeRows(m.menu), 12);
}

TEST(PopupMenuLazyTest, ArrowKeysScrollToRowsBelowTheMadeOnesAndEnterChoosesTheFocusedOne) {
  PopupHarness h(QSize(800, 900));
  std::vector<QString> ran;
  // Every tenth item is disabled and skipped.
  LazyMenu m = openLazy(h, nodes(1000, -1, &ran, [](int i) { return i % 10 == 5; }));
  const double e = m.menu->rowExtent();
  EXPECT_EQ(m.menu->rootScrollOffset(), 0);
  auto focused = []() { return dynamic_cast<PopupMenuRow*>(QApplication::focusWidget()); };
  ASSERT_NE(focused(), nullptr);
  EXPECT_EQ(focused()->index(), 0);
  for (int i = 0; i < 60; ++i) popuptest::popupKey(h.host.get(), Qt::Key_Down);
  // 60 steps from row 0 over the enabled rows land on 67 (5, 15, ... 65 skipped).
  ASSERT_NE(focused(), nullptr);
  EXPECT_EQ(focused()->index(), 67);
  // The focused row is shown whole at the bottom of the viewport.
  EXPECT_NEAR(m.menu->rootScrollOffset(), 68 * e - m.list->height(), 1.0);
  EXPECT_GE(focused()->y(), 0);
  EXPECT_LE(focused()->geometry().bottom(), m.list->height());
  EXPECT_LE(madeRows(m.menu), 12);
  // Up over a disabled row, past the top of the viewport.
  for (int i = 0; i < 8; ++i) popuptest::popupKey(h.host.get(), Qt::Key_Up);
  ASSERT_NE(focused(), nullptr);
  EXPECT_EQ(focused()->index(), 58);
  EXPECT_EQ(focused()->y(), 0);
  popuptest::popupKey(h.host.get(), Qt::Key_Return);
  h.settle();
  EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("Node 58")});
  EXPECT_EQ(h.navigator->depth(), 1);
}

TEST(PopupMenuLazyTest, ACarriedPressOnAScrolledListFindsAndChoosesTheRowUnderThePointer) {
  PopupHarness h(QSize(800, 900));
  std::vector<QString> ran;
  LazyMenu m = openLazy(h, nodes(1000, 500, &ran));
  ASSERT_NE(m.list->rowOf(502), nullptr);
  const QPointF over502 = globalCentreOf(m.list->rowOf(502));
  ASSERT_NE(m.menu->rowAt(over502), nullptr);
  EXPECT_EQ(m.menu->rowAt(over502)->index(), 502);
  // Padding above the list finds nothing, not the row made above the viewport.
  EXPECT_EQ(m.menu->rowAt(QPointF(m.list->mapToGlobal(QPoint(m.list->width() / 2, -3)))), nullptr);

  CarriedPress& carried = m.route->carriedPress();
  ASSERT_TRUE(carried.slide);
  carried.slide(over502);
  ASSERT_NE(m.menu->pressedRow(), nullptr);
  EXPECT_EQ(m.menu->pressedRow()->index(), 502);
  // A scroll of the list clears the highlight (the row under the pointer changed).
  m.list->position().jumpTo(700 * m.menu->rowExtent());
  h.settle();
  EXPECT_EQ(m.menu->pressedRow(), nullptr);
  // Sliding on highlights the row under the pointer now; released there, it is chosen.
  const QPointF over703 = globalCentreOf(m.list->rowOf(703));
  carried.slide(over703);
  EXPECT_EQ(m.menu->pressedRow()->index(), 703);
  carried.release(over703);
  h.settle();
  EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("Node 703")});
}

TEST(PopupMenuLazyTest, AThemeChangeKeepsTheOffsetTheFocusAndTheFewRows) {
  PopupHarness h(QSize(800, 900));
  LazyMenu m = openLazy(h, nodes(1000, 500));
  for (int i = 0; i < 3; ++i) popuptest::popupKey(h.host.get(), Qt::Key_Down);  // from the checked row
  m.list->position().jumpTo(800 * m.menu->rowExtent());
  h.settle();
  const int offset = m.menu->rootScrollOffset();
  h.host->setData(ThemeData::create({.brightness = Brightness::dark}));
  h.settle();
  PopupMenuLazyList* rebuilt = m.menu->lazyRoot();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(m.menu->rootScrollOffset(), offset);
  EXPECT_NE(rebuilt->rowOf(803), nullptr);
  EXPECT_LE(madeRows(m.menu), 12);
  auto* focused = dynamic_cast<PopupMenuRow*>(QApplication::focusWidget());
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->index(), 503);
  EXPECT_TRUE(rebuilt->isAncestorOf(focused));
}

}  // namespace
}  // namespace orvia
