// The virtualised list of widget rows: only the rows near the view exist as widgets, each at
// its own measured height; any row can be reached, rows that leave are deleted, and rows given
// anew replace the old ones, unless they come with keys: then a row whose key stays is kept.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/lists/widget_list_view.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace orvia {
namespace {

struct WidgetRowsRig {
  explicit WidgetRowsRig(std::size_t count) : override(clock) {
    view.resize(320, 300);
    view.setRows(
        count,
        [this](std::size_t i) {
          ++made;
          auto* row = new QLabel(QStringLiteral("row %1").arg(i));
          row->setObjectName(QStringLiteral("row-%1").arg(i));
          row->setFixedHeight(i % 3 == 0 ? 60 : 30);  // rows of two heights, estimated at 40
          return row;
        },
        40);
    view.show();
    settle();
  }
  void settle() {
    for (int i = 0; i < 4; ++i) {
      view.placeNow();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  int widgets() const { return int(view.findChildren<QLabel*>().size()); }
  QLabel* row(std::size_t i) const { return view.findChild<QLabel*>(QStringLiteral("row-%1").arg(i)); }
  FakeFrameClock clock;
  FrameClockOverride override;
  WidgetListView view;
  int made = 0;
};

TEST(WidgetListView, OnlyTheRowsNearTheViewExistAndEachIsReachable) {
  WidgetRowsRig rig(5000);
  EXPECT_EQ(rig.view.rowCount(), 5000u);
  ASSERT_NE(rig.row(0), nullptr);
  EXPECT_TRUE(rig.row(0)->isVisible());
  EXPECT_EQ(rig.row(0)->geometry(), QRect(0, 0, 320, 60));
  EXPECT_EQ(rig.row(1)->geometry(), QRect(0, 60, 320, 30));
  EXPECT_LT(rig.widgets(), 40) << "a screenful and the cache window, not 5,000";
  // The last row, by a jump to the end of the measured extent.
  for (int i = 0; i < 10 && !(rig.row(4999) && rig.row(4999)->isVisible()); ++i) {
    rig.view.position().jumpTo(rig.view.position().metrics().maxScrollExtent);
    rig.settle();
  }
  ASSERT_NE(rig.row(4999), nullptr);
  EXPECT_TRUE(rig.row(4999)->isVisible());
  EXPECT_EQ(rig.row(4999)->geometry().bottom(), 299) << "the last row ends at the view's bottom";
  EXPECT_EQ(rig.row(0), nullptr) << "rows that left the window are deleted";
  EXPECT_LT(rig.widgets(), 40);
  // A row in the middle, through the list's controller.
  rig.view.controller().jumpToItem(2500, rig.view.position());
  rig.settle();
  ASSERT_NE(rig.row(2500), nullptr);
  EXPECT_TRUE(rig.row(2500)->isVisible());
  for (QLabel* label : rig.view.findChildren<QLabel*>()) {
    if (!label->isVisible()) continue;
    EXPECT_TRUE(label->geometry().intersects(rig.view.rect())) << label->objectName().toStdString() << " shown out of sight";
  }
}

TEST(WidgetListView, NewRowsReplaceTheOld) {
  WidgetRowsRig rig(100);
  rig.view.setRows(2, [](std::size_t i) { return new QLabel(QStringLiteral("new %1").arg(i)); }, 30);
  rig.settle();
  EXPECT_EQ(rig.view.rowCount(), 2u);
  EXPECT_EQ(rig.row(0), nullptr);
  EXPECT_EQ(rig.view.builtRows().size(), 2u);
  rig.view.setRows(0, {}, 30);
  rig.settle();
  EXPECT_TRUE(rig.view.builtRows().empty());
  EXPECT_EQ(rig.widgets(), 0);
}

// Rows given with keys keep their widgets, with what was typed and the keyboard, across an
// update that inserts, removes and moves rows; only the new keys are built, and the rows that
// left are deleted. The same keys given without keys are all built anew.
TEST(WidgetListView, KeyedRowsAreKeptAcrossUpdates) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  FocusRoot page;
  page.resize(320, 300);
  WidgetListView& view = *new WidgetListView(&page);
  view.resize(320, 300);
  QStringList keys;
  QStringList built;  // the keys built since the last look
  const auto build = [&](std::size_t i) -> QWidget* {
    built << keys[qsizetype(i)];
    auto* row = new QLineEdit;
    row->setObjectName(keys[qsizetype(i)]);
    row->setFixedHeight(30);
    return row;
  };
  const auto keyOf = [&](std::size_t i) { return keys[qsizetype(i)]; };
  const auto settle = [&] {
    for (int i = 0; i < 4; ++i) {
      view.placeNow();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  };
  const auto row = [&](const QString& key) { return view.findChild<QLineEdit*>(key); };
  const auto alive = [&] {
    QStringList out;
    for (QWidget* w : view.builtRows()) out << w->objectName();
    return out;
  };
  for (char c = 'a'; c <= 'z'; ++c) keys << QString(QChar(c));
  view.setRows(std::size_t(keys.size()), build, keyOf, 30);
  page.show();
  settle();
  QPointer<QLineEdit> a = row("a"), c = row("c"), e = row("e"), b = row("b");
  ASSERT_TRUE(a && c && e && b);
  c->setText(QStringLiteral("typed"));
  c->setFocus(Qt::TabFocusReason);
  const QStringList before = alive();
  built.clear();
  // A new row on top, "b" gone, "e" moved above "c".
  keys = QStringList{"new", "a", "e", "c", "d"};
  for (char k = 'f'; k <= 'z'; ++k) keys << QString(QChar(k));
  view.setRows(std::size_t(keys.size()), build, keyOf, 30);
  settle();
  EXPECT_TRUE(built.contains(QStringLiteral("new")));
  for (const QString& key : std::as_const(built)) EXPECT_FALSE(before.contains(key)) << key.toStdString() << " built again";
  EXPECT_EQ(row("c"), c.data()) << "the kept row is the same widget";
  EXPECT_EQ(row("e"), e.data());
  EXPECT_EQ(row("a"), a.data());
  EXPECT_TRUE(b.isNull()) << "the row that left is deleted";
  ASSERT_TRUE(a && c && e);
  EXPECT_EQ(c->text(), QStringLiteral("typed"));
  EXPECT_EQ(page.focusWidget(), c.data()) << "the keyboard stays on its row";
  EXPECT_EQ(view.rowOf(a), std::optional<std::size_t>(1));
  EXPECT_EQ(view.rowOf(e), std::optional<std::size_t>(2));
  EXPECT_EQ(view.rowOf(c), std::optional<std::size_t>(3));
  EXPECT_EQ(a->y(), 0) << "the row at the top stays where it was";
  EXPECT_EQ(e->y(), 30);
  EXPECT_EQ(c->y(), 60);
  ASSERT_NE(row("new"), nullptr);
  // A key listed twice: its first row keeps the widget, the later one is a row of its own.
  keys[4] = QStringLiteral("c");
  built.clear();
  view.setRows(std::size_t(keys.size()), build, keyOf, 30);
  settle();
  EXPECT_EQ(built, QStringList{"c"}) << "only the later \"c\" is built";
  EXPECT_EQ(view.rowWidget(3), c.data());
  ASSERT_NE(view.rowWidget(4), nullptr);
  EXPECT_NE(view.rowWidget(4), c.data());
  EXPECT_EQ(view.findChildren<QLineEdit*>(QStringLiteral("d")).size(), 0);
  // Without keys every row is built anew.
  std::vector<QPointer<QWidget>> old;
  for (QWidget* w : view.builtRows()) old.emplace_back(w);
  view.setRows(std::size_t(keys.size()), build, 30);
  settle();
  for (const QPointer<QWidget>& w : old) EXPECT_TRUE(w.isNull());
  EXPECT_FALSE(view.builtRows().empty());
}

// A row whose size hint changes (it folds, its text wraps anew) is measured again, and the
// rows below it move.
TEST(WidgetListView, ARowWhoseSizeHintChangesIsMeasuredAgain) {
  WidgetRowsRig rig(50);
  QLabel* first = rig.row(0);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(rig.row(1)->y(), 60);
  first->setFixedHeight(20);
  first->updateGeometry();  // as a widget whose hint changes does: the view hears of it
  QCoreApplication::sendPostedEvents(&rig.view, QEvent::LayoutRequest);
  rig.settle();
  EXPECT_EQ(rig.row(0), first) << "the row is kept, not rebuilt";
  EXPECT_EQ(first->height(), 20);
  EXPECT_EQ(rig.row(1)->y(), 20);
}

// The keyboard goes from a row's control to the next row's (Down, Tab) or the one before (Up,
// Shift+Tab), building and scrolling it into view; rows with no control are passed over, and
// at the last row the key is left to the page. Page Down and Page Up scroll a view's height.
TEST(WidgetListView, KeysMoveTheFocusAcrossRowsBeyondTheView) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  // The page around the list: the keys the list leaves reach it.
  struct PageKeys : QObject {
    int downs = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Down) ++downs;
      return false;
    }
  } pageKeys;
  // The window's focus root: Tab's order is its coordinator's, which asks the list first.
  FocusRoot page;
  page.resize(320, 300);
  page.installEventFilter(&pageKeys);
  WidgetListView& view = *new WidgetListView(&page);
  view.resize(320, 300);
  const std::size_t count = 60;
  view.setRows(
      count,
      [](std::size_t i) -> QWidget* {
        if (i % 10 == 5) return new QLabel(QStringLiteral("header %1").arg(i));  // no control
        // A control that leaves the arrows alone (a button would move the focus itself).
        auto* b = new QWidget;
        b->setObjectName(QStringLiteral("row-%1").arg(i));
        b->setFixedHeight(50);
        b->setFocusPolicy(Qt::StrongFocus);
        return b;
      },
      50);
  page.show();
  view.placeNow();
  const auto focused = [&] { return page.focusWidget(); };
  const auto shownWhole = [&](QWidget* w) {
    return w && w->isVisible() && w->geometry().top() >= 0 && w->geometry().bottom() < view.height();
  };
  auto* last = view.findChild<QWidget*>(QStringLiteral("row-5"));
  EXPECT_EQ(last, nullptr) << "row 5 is a header";
  auto* row4 = view.findChild<QWidget*>(QStringLiteral("row-4"));
  ASSERT_NE(row4, nullptr);
  row4->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(focused(), row4);
  QTest::keyClick(focused(), Qt::Key_Down);
  ASSERT_NE(focused(), nullptr);
  EXPECT_EQ(focused()->objectName(), QStringLiteral("row-6")) << "past the header";
  EXPECT_TRUE(shownWhole(focused())) << "scrolled into view";
  for (int i = 0; i < 3; ++i) QTest::keyClick(focused(), Qt::Key_Tab);
  EXPECT_EQ(focused()->objectName(), QStringLiteral("row-9"));
  EXPECT_TRUE(shownWhole(focused()));
  QTest::keyClick(focused(), Qt::Key_Up);
  QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focused()->objectName(), QStringLiteral("row-7"));
  EXPECT_TRUE(shownWhole(focused()));
  // Page Down and Page Up move the list a view at a time.
  const double at = view.position().pixels();
  QTest::keyClick(focused(), Qt::Key_PageDown);
  EXPECT_DOUBLE_EQ(view.position().pixels(), at + 300);
  QTest::keyClick(focused(), Qt::Key_PageUp);
  EXPECT_DOUBLE_EQ(view.position().pixels(), at);
  // The far end: every row is reached by the keys, the last one included.
  for (int i = 0; i < 80 && focused()->objectName() != QStringLiteral("row-59"); ++i) QTest::keyClick(focused(), Qt::Key_Down);
  EXPECT_EQ(focused()->objectName(), QStringLiteral("row-59"));
  EXPECT_TRUE(shownWhole(focused()));
  EXPECT_EQ(pageKeys.downs, 0) << "the list took every key that moved the focus";
  QTest::keyClick(focused(), Qt::Key_Down);
  EXPECT_EQ(pageKeys.downs, 1) << "past the last row the page's traversal goes on";
  EXPECT_EQ(focused()->objectName(), QStringLiteral("row-59"));
}

}  // namespace
}  // namespace orvia
