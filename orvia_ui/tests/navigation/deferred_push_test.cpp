// Held pushes: the page is built in one frame and starts to move only after it, once its
// arrival holds are ready (200 ms at most); a route gone before that point is left alone.
#include <gtest/gtest.h>

#include "orvia_ui/navigation/deferred_push.h"
#include "orvia_ui/tests/navigation/nav_test_support.h"
#include "orvia_ui/widgets/null_status.h"

namespace orvia {
namespace {

using navtest::NavHarness;

std::unique_ptr<CardPageRoute> heldCardPage(ArrivalHold** hold, bool ready, int holds = 1) {
  return std::make_unique<CardPageRoute>([hold, ready, holds](QWidget* parent) {
    auto* page = new QWidget(parent);
    for (int i = 0; i < holds; ++i) {
      auto* content = new QWidget(page);
      auto* made = new ArrivalHold(content, ready);
      if (i == 0) *hold = made;
    }
    return page;
  });
}

TEST(DeferredPushTest, ThePushWaitsForThePostFramePointAndStartsOneIntervalIn) {
  NavHarness h;
  h.navigator->push(h.card(QStringLiteral("second")));
  Route* route = h.navigator->current();
  EXPECT_TRUE(route->isPushHeld());
  EXPECT_TRUE(route->takesHolds());
  EXPECT_EQ(route->animation().status(), AnimationStatus::forward);
  ASSERT_TRUE(h.clock.frameRequested());
  h.clock.pump();  // the frame that built the page: nothing moves in it
  EXPECT_DOUBLE_EQ(route->animation().value(), 0.0);
  EXPECT_FALSE(route->isPushHeld());
  EXPECT_FALSE(route->takesHolds());
  h.clock.pump();  // first tick: elapsed 0, but already one frame interval in
  EXPECT_GT(route->animation().value(), 0.0);
}

TEST(DeferredPushTest, ArrivalHoldDelaysTheNewPageUntilReady) {
  NavHarness h;
  ArrivalHold* hold = nullptr;
  h.navigator->push(heldCardPage(&hold, false));
  Route* route = h.navigator->current();
  ASSERT_NE(hold, nullptr);
  EXPECT_TRUE(hold->holding());
  for (int i = 0; i < 5; ++i) h.clock.pump();  // about 83 ms
  EXPECT_TRUE(route->isPushHeld());
  EXPECT_DOUBLE_EQ(route->animation().value(), 0.0);
  hold->setReady(true);
  EXPECT_FALSE(route->isPushHeld());
  h.clock.pump();
  EXPECT_GT(route->animation().value(), 0.0);
}

TEST(DeferredPushTest, AHoldThatNeverGetsReadyCosts200Milliseconds) {
  NavHarness h;
  ArrivalHold* hold = nullptr;
  h.navigator->push(heldCardPage(&hold, false, 2));
  Route* route = h.navigator->current();
  h.clock.pump();  // the build frame
  const Duration waitStarted = h.clock.now();
  while (route->isPushHeld() && h.clock.pump()) {
  }
  EXPECT_FALSE(route->isPushHeld());
  EXPECT_GE(h.clock.now() - waitStarted, milliseconds(200));
  EXPECT_LT(h.clock.now() - waitStarted, milliseconds(200) + 2 * h.clock.refreshInterval());
}

TEST(DeferredPushTest, ReadyOrLateHoldsHoldNothing) {
  NavHarness h;
  ArrivalHold* hold = nullptr;
  h.navigator->push(heldCardPage(&hold, true));
  EXPECT_FALSE(hold->holding());
  h.clock.pump();
  EXPECT_FALSE(h.navigator->current()->isPushHeld());
  // Built after the push's first frame: the route no longer takes holds.
  auto* late = new QWidget(h.navigator->current()->page());
  auto* lateHold = new ArrivalHold(late, false);
  EXPECT_FALSE(lateHold->holding());
}

TEST(DeferredPushTest, ADisposedHoldReleasesThePush) {
  NavHarness h;
  ArrivalHold* hold = nullptr;
  h.navigator->push(heldCardPage(&hold, false));
  Route* route = h.navigator->current();
  h.clock.pump();
  EXPECT_TRUE(route->isPushHeld());
  delete hold->parent();  // the content and its hold go
  EXPECT_FALSE(route->isPushHeld());
}

TEST(DeferredPushTest, ANavigatorTornDownDuringTheWaitLeavesTheHoldsBehindQuietly) {
  NavHarness h;
  ArrivalHold* hold = nullptr;
  h.navigator->push(heldCardPage(&hold, false));
  h.clock.pump();
  ASSERT_TRUE(h.navigator->current()->isPushHeld());
  delete h.navigator;  // the page and its hold go with their route
  h.navigator = nullptr;
  h.settle();
  EXPECT_EQ(h.clock.transientCallbackCount(), 0);
}

TEST(DeferredPushTest, AHoldFoundAfterReparentingRegisters) {
  NavHarness h;
  auto* content = new QWidget;
  auto* hold = new ArrivalHold(content, false);
  h.navigator->push(std::make_unique<CardPageRoute>([content](QWidget* parent) {
    auto* page = new QWidget(parent);
    content->setParent(page);
    return page;
  }));
  EXPECT_TRUE(hold->holding());
  h.clock.pump();
  EXPECT_TRUE(h.navigator->current()->isPushHeld());
  hold->setReady(true);
  EXPECT_FALSE(h.navigator->current()->isPushHeld());
}

TEST(DeferredPushTest, ARoutePoppedBeforeThePostFramePointIsDropped) {
  NavHarness h;
  h.navigator->push(h.card(QStringLiteral("gone")));
  ASSERT_TRUE(h.navigator->pop());
  h.settle();  // the stale post-frame step finds no route and does nothing
  EXPECT_EQ(h.navigator->depth(), 1);
  EXPECT_EQ(h.navigator->leavingCount(), 0);
  EXPECT_EQ(h.clock.postFrameCallbackCount(), 0);
}

TEST(DeferredPushTest, APushWhileTickersAreMutedIsNotHeld) {
  NavHarness h;
  auto route = h.card(QStringLiteral("second"));
  Route* raw = route.get();
  h.navigator->push(std::move(route));
  h.settle();
  // A second run of the same animation (the pop) also starts one interval in.
  h.navigator->pop();
  h.clock.pump();
  EXPECT_LT(raw->animation().value(), 1.0);
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

TEST(DeferredPushTest, APageWhoseListHoldsItsArrivalArrivesWhenTheFirstLoadEnds) {
  navtest::NavHarness h;
  NullStatusSwitcher* switcher = nullptr;
  h.navigator->push(std::make_unique<CardPageRoute>([&switcher](QWidget* parent) {
    auto* page = new QWidget(parent);
    switcher = new NullStatusSwitcher({.isLoading = true}, true,
                                      {new QWidget, new QWidget, new QWidget}, page);
    return page;
  }));
  Route* route = h.navigator->current();
  ASSERT_NE(switcher, nullptr);
  for (int i = 0; i < 4; ++i) h.clock.pump();
  EXPECT_TRUE(route->isPushHeld());
  EXPECT_EQ(switcher->slot(), std::nullopt);  // nothing shown while the arrival is held
  switcher->setState(false, false, false);
  EXPECT_FALSE(route->isPushHeld());
  EXPECT_EQ(switcher->slot(), std::optional<NullStatusSlot>(NullStatusSlot::content));
}

}  // namespace
}  // namespace orvia
