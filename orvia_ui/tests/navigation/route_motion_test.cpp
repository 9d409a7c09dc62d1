// Route facts that screens and bar items follow: the bar-item record of card routes, parked
// data updates while a route moves, and focus given back after a drag that sprang back.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "orvia_ui/navigation/route_motion_hold.h"
#include "orvia_ui/tests/navigation/nav_test_support.h"

namespace orvia {
namespace {

using navtest::NavHarness;

// Drives card routes through pushes, pops and drags, and checks what follows them: bar items, held
// data updates, keyboard focus and the cache extent of a list page. Each test builds its own
// harness, steps frames with h.clock.pump() and runs motions to their end with h.settle(). Checks
// made between those two calls catch the state in mid-motion, so the number and place of the pumps
// matter.
TEST(BarItemsTest, HasComeByStatus) {
  struct Case {
    AnimationStatus status;
    double value;
    // The answer turns at the very start of a motion, not midway: forward has come at 0.01
    // already, and reverse has gone at 0.99 already.
    bool come;
  } cases[] = {
      {AnimationStatus::dismissed, 0.0, false}, {AnimationStatus::forward, 0.0, false},
      {AnimationStatus::forward, 0.01, true},   {AnimationStatus::reverse, 1.0, true},
      {AnimationStatus::reverse, 0.99, false},  {AnimationStatus::completed, 1.0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(hasCome(c.status, c.value), c.come) << toString(c.status) << " " << c.value;
}

TEST(BarItemsTest, PushAndPopMoveTheItemsOfBothPages) {
  NavHarness h;
  auto* home = dynamic_cast<CardPageRoute*>(h.navigator->current());
  // A default BarItemState is the resting state of the page on top: home has it here and after the
  // pop, second has it once its push settles.
  EXPECT_EQ(home->barItems(), BarItemState{});
  int homeChanges = 0;
  Subscription sub = home->listenBarItems([&]() { ++homeChanges; });
  h.navigator->push(h.card(QStringLiteral("second")));
  auto* second = dynamic_cast<CardPageRoute*>(h.navigator->current());
  EXPECT_TRUE(second->barItems().moving);
  EXPECT_FALSE(second->barItems().shown);  // value still 0
  // These frames take the value off 0, which flips both pages together: second has come, and home
  // is gone though still moving.
  h.clock.pump();
  h.clock.pump();
  EXPECT_TRUE(second->barItems().shown);
  EXPECT_TRUE(home->barItems().moving);
  EXPECT_FALSE(home->barItems().shown);
  // Counted after the flip, so the next frame moves the value but must not call the listener.
  const int changes = homeChanges;
  h.clock.pump();  // another tick that changes no field
  EXPECT_EQ(homeChanges, changes);
  h.settle();
  EXPECT_EQ(second->barItems(), BarItemState{});
  EXPECT_FALSE(home->barItems().moving);
  EXPECT_FALSE(home->barItems().shown);
  h.navigator->pop();
  h.clock.pump();
  EXPECT_TRUE(home->barItems().shown);  // the route above dropped below 1
  EXPECT_FALSE(second->barItems().shown);
  h.settle();
  EXPECT_EQ(home->barItems(), BarItemState{});
}

TEST(RouteMotionHoldTest, UpdatesWaitForThePushAndOnlyTheLastRuns) {
  NavHarness h;
  h.navigator->push(h.card(QStringLiteral("feed")));
  auto* hold = new RouteMotionHold(h.navigator->current()->page());
  QStringList ran;
  hold->showFirstContent([&]() { ran << QStringLiteral("first"); });  // held push: not underway yet
  EXPECT_EQ(ran, QStringList{QStringLiteral("first")});
  // Each call replaces the parked update, so a and b are dropped and c runs once. The name is
  // captured by value because the closure runs after the loop variable is gone.
  for (const char* name : {"a", "b", "c"}) hold->updateWhenRouteSettled([&ran, name]() { ran << QString::fromLatin1(name); });
  EXPECT_TRUE(hold->hasParked());
  h.clock.pump();
  h.clock.pump();
  EXPECT_EQ(ran.size(), 1);
  h.settle();
  EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("c")}));
  // With the route at rest the update runs inside the call; no frame is pumped before the check.
  hold->updateWhenRouteSettled([&]() { ran << QStringLiteral("at rest"); });
  EXPECT_EQ(ran.last(), QStringLiteral("at rest"));
}

TEST(RouteMotionHoldTest, ADragBackParksUpdatesWithoutAnyAnimation) {
  NavHarness h;
  h.navigator->push(h.card(QStringLiteral("feed")));
  h.settle();
  Route* route = h.navigator->current();
  auto* hold = new RouteMotionHold(route->page());
  // The route has settled, so the gesture alone is what parks the update.
  h.navigator->startUserGesture();
  int ran = 0;
  hold->updateWhenRouteSettled([&]() { ++ran; });
  EXPECT_EQ(ran, 0);
  h.navigator->stopUserGesture();
  h.settle();
  EXPECT_EQ(ran, 1);
}

TEST(RouteMotionHoldTest, NothingAnimatesGivesUpAfter500Milliseconds) {
  NavHarness h;
  // This one repeats without end, so quiet can finish just by giving up. An allowance of 1 covers
  // it, which is why besidesOne is done at once.
  AnimationController endless(h.clock, milliseconds(1000));
  endless.repeat();
  RouteFuture<bool> quiet = whenNothingAnimates(h.clock);
  RouteFuture<bool> besidesOne = whenNothingAnimates(h.clock, 1);
  EXPECT_TRUE(besidesOne.isDone());
  int frames = 0;
  // The cap of 100 frames makes a wait that never ends fail instead of hanging.
  while (!quiet.isDone() && frames < 100) {
    h.clock.pump();
    ++frames;
  }
  EXPECT_TRUE(quiet.isDone());
  // 500 ms over 29 to 32 frames is about 17.2 to 15.6 ms a frame.
  EXPECT_GE(frames, 29);
  EXPECT_LE(frames, 32);
}

TEST(DragBackFocusTest, FocusComesBackAfterTheRouteSpringsBack) {
  NavHarness h;
  h.navigator->push(std::make_unique<CardPageRoute>([](QWidget* parent) {
    auto* page = new QWidget(parent);
    (new QLineEdit(page))->setObjectName(QStringLiteral("field"));
    return page;
  }));
  h.settle();
  Route* route = h.navigator->current();
  auto* field = route->page()->findChild<QLineEdit*>(QStringLiteral("field"));
  // It sits in the host and not in the route's page, so focusing it takes focus out of the route.
  auto* outside = new QLineEdit(h.host.get());
  h.host->hide();  // a window the offscreen platform can activate
  h.host->setAttribute(Qt::WA_DontShowOnScreen, false);
  h.host->show();
  h.host->activateWindow();
  (void)QTest::qWaitForWindowActive(h.host.get(), 1000);
  field->setFocus();
  if (QApplication::focusWidget() != field) GTEST_SKIP() << "no focus on this platform";
  route->startDragBack(QPointF(), QSizeF(400, 600));
  route->updateDragBack(QPointF(40, 0));
  // Focus moves away in mid-drag, after field was recorded as the focused widget.
  outside->setFocus();
  // Released after 40 of 400, the drag springs back instead of popping.
  route->endDragBack(QPointF());
  h.settle();
  EXPECT_EQ(QApplication::focusWidget(), field);
}


TEST(ArrivalCacheExtentTest, ZeroWhileArrivingThenTheDefault) {
  NavHarness h;
  std::vector<std::optional<double>> extents;
  ArrivalCacheExtentBuilder* builder = nullptr;
  h.navigator->push(std::make_unique<CardPageRoute>([&](QWidget* parent) {
    builder = new ArrivalCacheExtentBuilder(
        [&extents](std::optional<double> extent, QWidget* p) {
          extents.push_back(extent);
          return new QWidget(p);
        },
        parent);
    return builder;
  }));
  // The push builds the page at once, so one extent is recorded before any frame.
  ASSERT_EQ(extents.size(), 1u);
  EXPECT_EQ(extents[0], std::optional<double>(0.0));
  for (int i = 0; i < 10; ++i) h.clock.pump();
  EXPECT_EQ(extents.size(), 1u);  // still arriving
  h.settle();
  ASSERT_EQ(extents.size(), 2u);
  EXPECT_EQ(extents[1], std::nullopt);
  EXPECT_TRUE(builder->widened());
}

TEST(ArrivalCacheExtentTest, AnimationElsewhereHoldsTheWideningAtMost500Milliseconds) {
  NavHarness h;
  h.clock.setRefreshInterval(milliseconds(10));
  // An empty callback is enough: a running ticker counts as animation even though nothing in the
  // route moves.
  Ticker elsewhere(h.clock, [](Duration) {});
  elsewhere.start();
  std::vector<std::optional<double>> extents;
  auto* builder = new ArrivalCacheExtentBuilder(
      [&extents](std::optional<double> extent, QWidget* p) {
        extents.push_back(extent);
        return new QWidget(p);
      },
      h.navigator->current()->page());
  // The page is at rest already, so the ticker is what delays the widening. At 10 ms a frame, the
  // upper bound of 540 allows four frames past the limit.
  const Duration start = h.clock.now();
  while (!builder->widened() && h.clock.now() - start < milliseconds(2000)) h.clock.pump();
  EXPECT_TRUE(builder->widened());
  EXPECT_GE(h.clock.now() - start, milliseconds(500));
  EXPECT_LE(h.clock.now() - start, milliseconds(540));
  EXPECT_EQ(extents.front(), std::optional<double>(0.0));
  elsewhere.stop();
}

}  // namespace
}  // namespace orvia
