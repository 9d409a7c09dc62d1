// The resizable navigator: each page reports its own content size (width within the bounds
// and height), the box moves between two pages' sizes along pushes, pops and drags back, and a
// resting page that grows resizes the box at once.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "orvia_ui/navigation/navigator_resizable.h"
#include "orvia_ui/tests/navigation/nav_test_support.h"

namespace orvia {
namespace {

using navtest::NavHarness;

// Builds card pages of a fixed height and, optionally, a limited width, which the tests push into
// a NavigatorResizable bounded to 360 by 500. The sheet's size is then read at rest, part of the
// way through a motion, or right after a change with no frame pumped. Heights differ from page to
// page, so the height alone tells which page the box has taken its size from. Motion advances only
// through the harness clock, by single frames or by settling.
std::unique_ptr<CardPageRoute> sizedPage(int maxWidth, int height, QWidget** made = nullptr) {
  // Captures by value because the builder can outlive this call; the variable that made points to
  // must still exist when the builder runs.
  return std::make_unique<CardPageRoute>([=](QWidget* parent) {
    auto* page = new QWidget(parent);
    // Zero leaves the width unlimited, so such a page takes the full 360 of the bounds.
    if (maxWidth > 0) page->setMaximumWidth(maxWidth);
    page->setMinimumHeight(height);
    page->setMaximumHeight(height);
    if (made) *made = page;
    return page;
  });
}

struct SheetRig {
  NavHarness h;
  // Declared after the harness because it is built on the harness's host; it is also destroyed
  // first, which detaches it from that host before the host deletes its children.
  NavigatorResizable sheet{h.host.get()};
  SheetRig() {
    sheet.setBounds(QSize(360, 500));
    sheet.show();
  }
  // Stops after n frames without settling, which leaves a transition part of the way along.
  void frames(int n) {
    for (int i = 0; i < n; ++i) h.clock.pump();
  }
};

TEST(ResizableNavigatorTest, LerpEndIsTheEndThatPassesThroughTheCurrentSize) {
  struct Case {
    QSizeF a, v;
    double t;
    QSizeF end;
  } cases[] = {
      {{100, 100}, {100, 200}, 0.5, {100, 300}},
      {{300, 100}, {200, 150}, 0.25, {-100, 300}},
      {{0, 0}, {50, 50}, 1.0, {50, 50}},
  };
  // The end solves v = a + (end - a) * t, so end = a + (v - a) / t. In the second case the width
  // is 300 + (200 - 300) / 0.25 = -100 and the height 100 + 50 / 0.25 = 300; a negative end is
  // kept, not clamped. At t = 1 the end is v itself.
  for (const auto& c : cases) EXPECT_EQ(RouteSizes::lerpEnd(c.a, c.v, c.t), c.end);
}

TEST(ResizableNavigatorTest, WidthAndHeightFollowThePageOnTop) {
  SheetRig rig;
  rig.sheet.navigator()->push(sizedPage(200, 120));
  // No frame has been pumped yet: the first page sets the size without a transition.
  EXPECT_EQ(rig.sheet.currentSize(), QSizeF(200, 120));
  EXPECT_EQ(rig.sheet.size(), QSize(200, 120));
  rig.sheet.navigator()->push(sizedPage(0, 300));  // no width of its own: all the bounds allow
  rig.frames(8);
  const QSizeF mid = rig.sheet.currentSize();
  EXPECT_GT(mid.width(), 200);
  EXPECT_LT(mid.width(), 360);
  EXPECT_GT(mid.height(), 120);
  EXPECT_LT(mid.height(), 300);
  rig.h.settle();
  EXPECT_EQ(rig.sheet.size(), QSize(360, 300));
  rig.sheet.navigator()->pop();
  rig.frames(8);
  EXPECT_GT(rig.sheet.currentSize().height(), 120);
  EXPECT_LT(rig.sheet.currentSize().height(), 300);
  rig.h.settle();
  EXPECT_EQ(rig.sheet.size(), QSize(200, 120));
}

TEST(ResizableNavigatorTest, AHeldPushKeepsTheStartSizeAndTallPagesAreBounded) {
  SheetRig rig;
  rig.sheet.navigator()->push(sizedPage(0, 100));
  rig.sheet.navigator()->push(sizedPage(0, 900));
  EXPECT_EQ(rig.sheet.currentSize(), QSizeF(360, 100));  // the push waits for its first frame
  rig.h.settle();
  EXPECT_EQ(rig.sheet.currentSize(), QSizeF(360, 500));  // the bounds' height at most
}

// A page with no height of its own (no layout, no size hint: it places its children in
// whatever it gets) takes the bounds' height instead of collapsing the box to nothing; a
// minimum still counts.
TEST(ResizableNavigatorTest, APageWithoutAHeightTakesTheBoundsHeight) {
  SheetRig rig;
  rig.sheet.navigator()->push(std::make_unique<CardPageRoute>([](QWidget* parent) { return new QWidget(parent); }));
  rig.h.settle();
  EXPECT_EQ(rig.sheet.size(), QSize(360, 500));
  rig.sheet.navigator()->push(sizedPage(0, 120));
  rig.h.settle();
  EXPECT_EQ(rig.sheet.size(), QSize(360, 120)) << "a page that reports its height keeps it";
}

TEST(ResizableNavigatorTest, APageThatGrowsReportsItselfAndTheBoxFollowsAtOnce) {
  SheetRig rig;
  QWidget* page = nullptr;
  rig.sheet.navigator()->push(sizedPage(0, 100, &page));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(rig.sheet.height(), 100);
  // The maximum is raised first so that the minimum never exceeds it between the two calls.
  page->setMaximumHeight(240);
  page->setMinimumHeight(240);
  // Delivers the pending events without pumping the clock, so the new height cannot come from an
  // animation.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(rig.sheet.height(), 240);
}

TEST(ResizableNavigatorTest, ADragBackMovesTheSizeAndEndsOnTheOutcome) {
  struct Case {
    const char* name;
    double drag;
    int endHeight;
  } cases[] = {{"springs back", 60, 300}, {"pops", 260, 100}};
  for (const auto& c : cases) {
    SheetRig rig;
    rig.sheet.navigator()->push(sizedPage(0, 100));
    rig.sheet.navigator()->push(sizedPage(0, 300));
    rig.h.settle();
    Route* top = rig.sheet.navigator()->current();
    top->startDragBack(QPointF(10, 10), QSizeF(360, 300));
    top->updateDragBack(QPointF(c.drag, 0));
    rig.h.clock.pumpUntilIdle();
    const double during = rig.sheet.currentHeight();
    EXPECT_LT(during, 300) << c.name;
    EXPECT_GT(during, 100) << c.name;
    top->endDragBack(QPointF());
    rig.h.settle();
    EXPECT_EQ(rig.sheet.height(), c.endHeight) << c.name;
  }
}

TEST(ResizableNavigatorTest, AReplacedPageSetsTheSizeAtOnceOnlyWhenItWasOnTop) {
  SheetRig rig;
  Navigator* nav = rig.sheet.navigator();
  nav->push(sizedPage(0, 100));
  auto second = nav->push(sizedPage(0, 300));
  rig.h.settle();
  // Taken before the replacements, since the second one needs the bottom route itself; the first
  // replaces only the top and leaves this pointer valid.
  Route* below = nav->routeAt(0);
  QVariant handed;
  // The replaced route's future completes with the third argument of replace, not with a pop
  // result.
  second.then([&handed](const QVariant& v) { handed = v; });
  nav->replace(nav->current(), sizedPage(0, 200), QStringLiteral("replaced"));
  EXPECT_EQ(handed.toString(), QStringLiteral("replaced"));
  EXPECT_EQ(nav->depth(), 2);
  EXPECT_EQ(rig.sheet.currentSize(), QSizeF(360, 200)) << "no motion: the new page's size at once";
  EXPECT_FALSE(nav->isMoving());
  nav->replace(below, sizedPage(0, 50));
  EXPECT_EQ(rig.sheet.currentSize(), QSizeF(360, 200)) << "a page below changes nothing";
  // Popping uncovers the page put in below, and only now does its height of 50 count.
  nav->pop();
  rig.h.settle();
  EXPECT_EQ(rig.sheet.currentSize(), QSizeF(360, 50));
}

TEST(ResizableNavigatorTest, RemovingSeveralPagesJumpsOrFollowsThePageStillLeaving) {
  {
    SheetRig rig;
    Navigator* nav = rig.sheet.navigator();
    for (int h : {100, 200, 300, 400}) {
      nav->push(sizedPage(0, h));
      // Each push comes to rest before the next, so no route is still moving when the removal
      // starts.
      rig.h.settle();
    }
    // Both routes are looked up before the call, so the indices refer to the full stack: the pages
    // 300 and 400 high go and the one of 200 is uncovered.
    nav->removeRoutes({nav->routeAt(2), nav->routeAt(3)});
    EXPECT_EQ(nav->depth(), 2);
    EXPECT_EQ(rig.sheet.currentSize(), QSizeF(360, 200)) << "none leaving: the uncovered page at once";
    nav->removeRoutes({nav->routeAt(0), nav->routeAt(1)});
    EXPECT_EQ(nav->depth(), 1) << "the last page stays";
  }
  SheetRig rig;
  Navigator* nav = rig.sheet.navigator();
  for (int h : {100, 200, 300}) {
    nav->push(sizedPage(0, h));
    rig.h.settle();
  }
  // The page of 300 starts leaving towards the one of 200, and four frames leave the box between
  // the two heights.
  nav->pop();
  rig.frames(4);
  const double s0 = rig.sheet.currentSize().height();
  ASSERT_GT(s0, 200);
  ASSERT_LT(s0, 300);
  // Takes away the page the box was heading for while the popped one is still leaving. The target
  // becomes 100, but the height must not jump at the moment of the change.
  nav->removeRoutes({nav->routeAt(1)});
  EXPECT_DOUBLE_EQ(rig.sheet.currentSize().height(), s0) << "continues from where the box is";
  rig.frames(3);
  const double later = rig.sheet.currentSize().height();
  EXPECT_LT(later, s0);
  EXPECT_GT(later, 100) << "along the leaving page, not a jump";
  rig.h.settle();
  EXPECT_EQ(rig.sheet.currentSize(), QSizeF(360, 100));
  EXPECT_EQ(nav->leavingCount(), 0);
}

}  // namespace
}  // namespace orvia
