// The side sheet dragged back by its panel, and what assistive technology is told about it.
#include <gtest/gtest.h>

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/sheets/side_sheet.h"
#include "orvia_ui/tests/sheets/sheet_test_support.h"

namespace orvia {
namespace {

using sheettest::SheetHarness;

struct SideDragRig {
  SheetHarness h{QSize(1200, 800)};
  RouteFuture<QVariant> result;
  ModalSideSheetRoute* side = nullptr;
  quint64 ms = 1000;
  SideDragRig() {
    result = showModalSideSheet(
        h.navigator->current()->page(), [](QWidget* parent) { return new QLabel(QStringLiteral("panel"), parent); },
        std::nullopt, QColor(0, 0, 0, 80));
    side = dynamic_cast<ModalSideSheetRoute*>(h.navigator->current());
    h.settle();
  }
  QWidget* content() const { return side->viewport()->content(); }
  // A drag on the panel's content to the right by `distance` px in 10 px steps, one per frame,
  // released slowly (no fling) when `release` is set.
  // The pointer stays where it is on screen while the panel moves under it.
  void send(QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
    const QPointF local = content()->mapFromGlobal(global);
    QMouseEvent event(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    event.setTimestamp(ms);
    QApplication::sendEvent(content(), &event);
  }
  QPointF start;
  void drag(double distance, bool release) {
    start = content()->mapToGlobal(QPointF(100, 300));
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (double x = 10; x <= distance; x += 10) {
      ms += 16;
      send(QEvent::MouseMove, start + QPointF(x, 0), Qt::LeftButton);
      h.clock.pump(milliseconds(16));
    }
    for (int i = 0; i < 30; ++i) h.clock.pump(milliseconds(16));
    if (release) releaseAt(start + QPointF(distance, 0));
  }
  void releaseAt(QPointF global) {
    ms += 400;  // a slow release: no fling
    send(QEvent::MouseButtonRelease, global, Qt::NoButton);
    h.settle();
  }
};

TEST(SideSheetDrag, ThePanelFollowsTheFingerAndReturnsShortOfTheMiddle) {
  SideDragRig rig;
  ASSERT_NE(rig.side, nullptr);
  ASSERT_EQ(rig.side->viewport()->panel()->x(), 720);
  rig.drag(160, false);
  EXPECT_TRUE(rig.side->dragBackActive());
  // Followed linearly over the panel's width (less the pan slop).
  const int x = rig.side->viewport()->panel()->x();
  EXPECT_GT(x, 720 + 120);
  EXPECT_LE(x, 720 + 160);
  rig.releaseAt(rig.start + QPointF(160, 0));
  EXPECT_FALSE(rig.result.isDone());
  EXPECT_EQ(rig.side->viewport()->panel()->x(), 720);
}

TEST(SideSheetDrag, PastTheMiddleTheSheetCloses) {
  SideDragRig rig;
  rig.drag(300, true);
  EXPECT_TRUE(rig.result.isDone());
  EXPECT_EQ(rig.h.navigator->depth(), 1);
}

TEST(SideSheetAccessibility, TheBarrierClosesAndThePanelNamesTheRoute) {
  SideDragRig rig;
  AccessibleNode storage;
  const AccessibleNode* barrier = accessibleNodeOf(rig.side->viewport(), storage);
  ASSERT_NE(barrier, nullptr);
  EXPECT_EQ(barrier->name, QStringLiteral("Close"));
  EXPECT_TRUE(barrier->actions.contains(QAccessibleActionInterface::pressAction()));
  AccessibleNode panelStorage;
  const AccessibleNode* panel = accessibleNodeOf(rig.side->viewport()->panel(), panelStorage);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->role, QAccessible::Dialog);
  EXPECT_EQ(panel->name, QStringLiteral("Dialog"));
  auto* source = dynamic_cast<AccessibleSource*>(rig.side->viewport());
  ASSERT_NE(source, nullptr);
  source->accessibleAction(QAccessibleActionInterface::pressAction());
  rig.h.settle();
  EXPECT_TRUE(rig.result.isDone());
}

}  // namespace
}  // namespace orvia
