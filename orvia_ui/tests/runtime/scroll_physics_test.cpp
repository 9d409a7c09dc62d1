// Scroll behaviour and physics.
#include "orvia_ui/runtime/scroll_physics.h"

#include <QWheelEvent>

#include <algorithm>

#include <gtest/gtest.h>

#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/runtime/scroll_behavior.h"
#include "orvia_ui/runtime/scroll_position.h"

namespace orvia {
namespace {

// Exercises scrolling from the bottom up. Bare physics objects are first asked about one
// ScrollMetrics snapshot, with no clock involved. Later a ScrollPosition takes such physics and is
// driven by drags, wheel events and jumps, while a FakeFrameClock advances only when a test pumps
// it. Listeners record what the position reports on the way, so the tests can check the path as
// well as the resting place. This helper builds a snapshot whose range starts at 0; tests that
// need an offset below the start fill in ScrollMetrics themselves.
ScrollMetrics metrics(double pixels, double max, double viewport = 500) {
  return ScrollMetrics{pixels, 0, max, viewport, 1};
}

// The same physics with a tolerance velocity of 1.
class UnitTolerancePhysics : public NextClampingScrollPhysics {
 public:
  using NextClampingScrollPhysics::NextClampingScrollPhysics;
  // The metrics are ignored so that the fling threshold is a known number: the speed of 0.5 used
  // below falls under 1.0, and 800 lies well above it.
  Tolerance toleranceFor(const ScrollMetrics&) const override { return Tolerance{1e-3, 1e-3, 1.0}; }
};

// Two conditions decide the base behaviour: the axis must be vertical and the platform a desktop
// one. showBar drops only the platform condition, so a horizontal list on Android still gets no
// bar.
TEST(ScrollBehaviorTest, ScrollbarsAndIndicatorsByPlatform) {
  const auto base = ScrollBehavior::base();
  EXPECT_TRUE(base.wantsScrollbar(AxisDirection::down, TargetPlatform::windows));
  EXPECT_TRUE(base.wantsScrollbar(AxisDirection::up, TargetPlatform::linux));
  EXPECT_FALSE(base.wantsScrollbar(AxisDirection::right, TargetPlatform::windows));
  EXPECT_FALSE(base.wantsScrollbar(AxisDirection::down, TargetPlatform::android));
  EXPECT_TRUE(ScrollBehavior::showBar().wantsScrollbar(AxisDirection::down, TargetPlatform::android));
  EXPECT_FALSE(ScrollBehavior::showBar().wantsScrollbar(AxisDirection::left, TargetPlatform::android));
  EXPECT_FALSE(ScrollBehavior::hiddenBar().wantsScrollbar(AxisDirection::down, TargetPlatform::windows));
  EXPECT_EQ(base.overscrollIndicator(TargetPlatform::android), OverscrollIndicator::stretch);
  EXPECT_EQ(base.overscrollIndicator(TargetPlatform::fuchsia), OverscrollIndicator::glow);
  EXPECT_EQ(base.overscrollIndicator(TargetPlatform::windows), OverscrollIndicator::none);
  EXPECT_EQ(ScrollBehavior::dragDevices().size(), 6u);
  // Different arguments to base count as a change, while swapping base for showBar does not,
  // although the two answer differently about scrollbars on Android.
  EXPECT_TRUE(ScrollBehavior::base({0, 8, 0, 8}).updateShouldNotify(base));
  EXPECT_FALSE(ScrollBehavior::showBar().updateShouldNotify(base));
}

TEST(ScrollPhysicsTest, NextClampingPutsAnOutOfRangeOffsetOnTheEdgeAtOnce) {
  const NextClampingScrollPhysics next;
  // The offset is 300 past the end and the speed is 0. Being out of range is enough to get a
  // simulation here, even though a slow release inside the range creates none.
  auto sim = next.createBallisticSimulation(metrics(1300, 1000), 0);
  ASSERT_TRUE(sim);
  // Time 0 is the value that matters: had the simulation started at 1300, one frame would show the
  // empty space past the end.
  EXPECT_EQ(sim->x(0), 1000.0);
  EXPECT_EQ(sim->x(0.016), 1000.0);
  // The platform's clamping physics springs back from where it stood instead.
  const ClampingScrollPhysics clamping;
  auto springBack = clamping.createBallisticSimulation(metrics(1300, 1000), 0);
  EXPECT_EQ(springBack->x(0), 1300.0);
  // Below the start: the start edge.
  EXPECT_EQ(next.createBallisticSimulation(ScrollMetrics{-40, 0, 1000, 500, 1}, 300)->x(0), 0.0);
}

// A null simulation means there is nothing to animate. Callers have to expect it both for a speed
// under the tolerance and for a fling that points out of the range from its edge.
TEST(ScrollPhysicsTest, SlowFlingsAndFlingsIntoTheEdgeCreateNothing) {
  const UnitTolerancePhysics physics;
  EXPECT_FALSE(physics.createBallisticSimulation(metrics(500, 1000), 0.5));
  // Already at the end, with a positive speed that leads further out. The next line mirrors this
  // at the start with a negative speed.
  EXPECT_FALSE(physics.createBallisticSimulation(metrics(1000, 1000), 800));
  EXPECT_FALSE(physics.createBallisticSimulation(metrics(0, 1000), -800));
  auto fling = physics.createBallisticSimulation(metrics(500, 1000), 800);
  ASSERT_TRUE(fling);
  EXPECT_EQ(fling->x(0), 500.0);
  EXPECT_NEAR(fling->dx(0), 800.0, 1.0);
  EXPECT_GT(fling->x(0.2), 500.0);
}

// The result is the part of the requested offset that is refused, signed by direction. Asking for
// 1010 with an end of 1000 gives 10, and 1010 - 10 leaves the position on the edge.
TEST(ScrollPhysicsTest, ClampingBoundaryConditions) {
  const ClampingScrollPhysics c;
  EXPECT_EQ(c.applyBoundaryConditions(metrics(0, 1000), -10), -10.0);      // underscroll
  EXPECT_EQ(c.applyBoundaryConditions(metrics(1000, 1000), 1010), 10.0);   // overscroll
  // Only the part beyond the edge is refused, not the whole move: going from 5 to -10 is a step of
  // -15, yet the answer is -10, so the remaining 5 pixels are still travelled.
  EXPECT_EQ(c.applyBoundaryConditions(metrics(5, 1000), -10), -10.0);      // hit the top
  EXPECT_EQ(c.applyBoundaryConditions(metrics(995, 1000), 1010), 10.0);    // hit the bottom
  EXPECT_EQ(c.applyBoundaryConditions(metrics(500, 1000), 600), 0.0);
}

TEST(ScrollPhysicsTest, FollowEndKeepsAFollowedListAtItsEnd) {
  bool follow = true;
  // The callback is asked on each adjustment, so flipping the flag later changes the answer
  // without building new physics. It captures by reference, so the flag has to outlive the physics
  // object.
  const FollowEndScrollPhysics physics([&]() { return follow; });
  EXPECT_TRUE(FollowEndScrollPhysics::isAtEnd(metrics(1000, 1000)));
  // One pixel short already counts as having left the end.
  EXPECT_FALSE(FollowEndScrollPhysics::isAtEnd(metrics(999, 1000)));
  // Rows appended while at the end: the new end.
  EXPECT_EQ(physics.adjustPositionForNewDimensions(metrics(1000, 1000), metrics(1000, 1200), false, 0), 1200.0);
  // Scrolled up by one pixel: the view stays.
  EXPECT_EQ(physics.adjustPositionForNewDimensions(metrics(999, 1000), metrics(999, 1200), false, 0), 999.0);
  // With following off, the same growth from 1000 to 1200 leaves the offset at 1000, although it
  // was at the end before.
  follow = false;
  EXPECT_EQ(physics.adjustPositionForNewDimensions(metrics(1000, 1000), metrics(1000, 1200), false, 0), 1000.0);
  // applyTo keeps the callback and chains the ancestor.
  auto chained = physics.applyTo(std::make_shared<BouncingScrollPhysics>());
  ASSERT_TRUE(chained->parent());
  // Turned on after applyTo has run: the chained copy can only give 1300 below if it consults the
  // same callback rather than an answer stored earlier.
  follow = true;
  EXPECT_EQ(chained->adjustPositionForNewDimensions(metrics(1000, 1000), metrics(1000, 1300), false, 0), 1300.0);
}

TEST(ScrollPhysicsTest, BouncingResistsAndSpringsBack) {
  const BouncingScrollPhysics b;
  // Inside the range the finger is followed one to one.
  EXPECT_EQ(b.applyPhysicsToUserOffset(metrics(500, 1000), 30), 30.0);
  // A positive drag offset lowers the scroll offset, so this pulls further away from the start,
  // which is already 50 pixels behind. The content still moves, but by less than 30 × 0.52 = 15.6.
  const double out = b.applyPhysicsToUserOffset(ScrollMetrics{-50, 0, 1000, 500, 1}, 30);
  EXPECT_GT(out, 0.0);
  EXPECT_LT(out, 30.0 * 0.52);
  // Speed 0 still needs a simulation because the offset lies outside the range; five seconds later
  // it must have come back to the start edge.
  auto sim = b.createBallisticSimulation(ScrollMetrics{-50, 0, 1000, 500, 1}, 0);
  ASSERT_TRUE(sim);
  EXPECT_NEAR(sim->x(5.0), 0.0, 0.01);
  // A hard fling past the end comes back to the end.
  auto fling = b.createBallisticSimulation(metrics(950, 1000), 3000);
  double peak = 0;
  // Declared outside the loop because the time at which the fling finished is used again
  // afterwards to read its resting place.
  double t = 0;
  // Samples every 10 ms and gives up after 10 s, so a simulation that never reports done fails the
  // checks below instead of hanging the test.
  for (; t < 10 && !fling->isDone(t); t += 0.01) peak = std::max(peak, fling->x(t));
  EXPECT_GT(peak, 1000.0);
  EXPECT_NEAR(fling->x(t), 1000.0, 1.0);
  // A result of 0 refuses nothing, which is what lets the macOS default travel past the edge; the
  // Windows default pushes back.
  EXPECT_EQ(defaultScrollPhysics(TargetPlatform::macOS)->applyBoundaryConditions(metrics(0, 10), -5), 0.0);
  EXPECT_NE(defaultScrollPhysics(TargetPlatform::windows)->applyBoundaryConditions(metrics(0, 10), -5), 0.0);
}

class ScrollPositionTest : public ::testing::Test {
 protected:
  // A member rather than a local, so it outlives the positions and subscriptions that the test
  // bodies create on it.
  FakeFrameClock clock_;
};

TEST_F(ScrollPositionTest, RemovedRowsSettleOnTheEdgeInTheFirstFrame) {
  ScrollPosition position(clock_, std::make_shared<NextClampingScrollPhysics>());
  // The arguments are the viewport, the start and the end of the range, so 1300 is valid now and
  // becomes 300 too far once the end drops to 1000.
  position.applyDimensions(500, 0, 2000);
  position.jumpTo(1300);
  EXPECT_EQ(position.pixels(), 1300.0);
  // Declared before the subscription and therefore destroyed after it, so the callback never
  // writes to a dead vector.
  std::vector<double> seen;
  auto sub = position.listen([&]() { seen.push_back(position.pixels()); });
  position.applyDimensions(500, 0, 1000);  // rows removed
  // Has to stop the test, since front() on an empty vector is undefined.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 1000.0);  // never animates back from 1300
  clock_.pumpUntilIdle();
  EXPECT_EQ(position.pixels(), 1000.0);
  // Checking each recorded value also catches a detour that starts and ends on the edge.
  for (double v : seen) EXPECT_EQ(v, 1000.0);
}

TEST_F(ScrollPositionTest, DragThenFlingDeceleratesAndClampsAtTheEnd) {
  ScrollPosition position(clock_, std::make_shared<ClampingScrollPhysics>());
  position.applyDimensions(500, 0, 3000);
  std::vector<ScrollNotification::Kind> kinds;
  auto sub = position.listenNotifications([&](const ScrollNotification& n) { kinds.push_back(n.kind); });
  position.beginDrag();
  // Finger movement and offset have opposite signs: -100 raises the offset from 0 to 100. The
  // release speed below follows the same convention.
  position.updateDrag(-100);  // finger moves up: content scrolls toward the end
  EXPECT_EQ(position.pixels(), 100.0);
  EXPECT_EQ(position.userScrollDirection(), ScrollDirection::reverse);
  position.endDrag(-4000);  // finger released moving up fast
  EXPECT_EQ(position.activity(), ScrollPosition::Activity::ballistic);
  double last = position.pixels();
  int frames = 0;
  // pump() returns false once no frame is wanted, which ends the loop. The frame cap only guards
  // against a fling that never stops.
  while (clock_.pump() && frames < 1000) {
    // Clamping physics may slow down but never turn back, so the offset must not fall from one
    // frame to the next.
    EXPECT_GE(position.pixels(), last);
    last = position.pixels();
    ++frames;
  }
  EXPECT_GT(position.pixels(), 500.0);
  EXPECT_LE(position.pixels(), 3000.0);
  EXPECT_EQ(position.activity(), ScrollPosition::Activity::idle);
  EXPECT_EQ(kinds.front(), ScrollNotification::Kind::start);
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), ScrollNotification::Kind::end), kinds.end());

  // A fling far past the end stops at the end and goes idle.
  position.beginDrag();
  position.endDrag(-8000);
  clock_.pumpUntilIdle();
  EXPECT_LE(position.pixels(), 3000.0);
  position.beginDrag();
  // Wherever the fling came to rest in the range, 5000 more pixels lead past 3000, so the clamp is
  // certain to be reached.
  position.updateDrag(-5000);
  EXPECT_EQ(position.pixels(), 3000.0);  // clamped
  position.endDrag(0);
}

TEST_F(ScrollPositionTest, MouseWheelJumpsClampedAndTrackpadFlings) {
  ScrollPosition position(clock_, std::make_shared<ClampingScrollPhysics>());
  position.applyDimensions(500, 0, 1000);
  WheelScrollInput wheel(position);
  const QPointF at(10, 10);
  QWheelEvent down(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  EXPECT_TRUE(wheel.handle(down));
  EXPECT_EQ(position.pixels(), 60.0);  // 3 lines of 20
  EXPECT_FALSE(clock_.frameRequested()) << "a wheel notch is a jump, not an animation";
  // Ten notches at once ask for 10 × 60 = 600 pixels toward the start, but only 60 are available,
  // so the jump stops at 0.
  QWheelEvent up(at, at, QPoint(), QPoint(0, 1200), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  wheel.handle(up);
  EXPECT_EQ(position.pixels(), 0.0);
  // The same event again finds the position at the start already, and handle reports false because
  // nothing moved.
  EXPECT_FALSE(wheel.handle(up));

  // A trackpad: begin, pixel updates, end with speed → a fling.
  ulong ms = 1000;
  // Advances the event time by 8 ms per call. Updates of 16 pixels thus amount to 2000 pixels per
  // second; without distinct timestamps there would be no speed to fling with.
  auto pad = [&](Qt::ScrollPhase phase, int dy) {
    QWheelEvent e(at, at, QPoint(0, dy), QPoint(0, dy * 2), Qt::NoButton, Qt::NoModifier, phase, false);
    e.setTimestamp(ms);
    ms += 8;
    wheel.handle(e);
  };
  pad(Qt::ScrollBegin, 0);
  for (int i = 0; i < 8; ++i) pad(Qt::ScrollUpdate, -16);
  // Eight updates of 16 pixels, applied directly while the fingers are down.
  EXPECT_EQ(position.pixels(), 128.0);
  // The closing event carries no movement of its own, so the speed of the fling has to come from
  // the updates before it.
  pad(Qt::ScrollEnd, 0);
  EXPECT_EQ(position.activity(), ScrollPosition::Activity::ballistic);
  clock_.pumpUntilIdle();
  EXPECT_GT(position.pixels(), 128.0);
}

// The "by user" flag of each notification belongs to the move that sends it: a jump after a
// drag is the program's, a wheel notch after an animation is the user's.
TEST_F(ScrollPositionTest, NotificationsSayWhetherTheUserMoved) {
  ScrollPosition position(clock_, std::make_shared<ClampingScrollPhysics>());
  position.applyDimensions(500, 0, 1000);
  std::vector<std::pair<ScrollNotification::Kind, bool>> seen;
  auto sub = position.listenNotifications([&](const ScrollNotification& n) {
    // Start and end notifications are left out because only the flag on actual moves is under
    // test.
    if (n.kind == ScrollNotification::Kind::update) seen.emplace_back(n.kind, n.byUser);
  });
  // all_of is true for an empty list, so the emptiness check is what makes a missing notification
  // fail. Clearing the list means each call judges only the moves made since the previous call.
  const auto updatesBy = [&](bool byUser) {
    const bool all = !seen.empty() && std::all_of(seen.begin(), seen.end(), [&](const auto& s) { return s.second == byUser; });
    seen.clear();
    return all;
  };
  position.beginDrag();
  position.updateDrag(-100);
  position.endDrag(0);
  // Lets anything still running after the release finish, so its updates are counted with the drag
  // and not with the jump that follows.
  clock_.pumpUntilIdle();
  EXPECT_TRUE(updatesBy(true));
  position.jumpTo(300);
  EXPECT_TRUE(updatesBy(false));
  position.animateTo(500, milliseconds(100));
  clock_.pumpUntilIdle();
  EXPECT_TRUE(updatesBy(false));
  WheelScrollInput wheel(position);
  const QPointF at(10, 10);
  QWheelEvent down(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  ASSERT_TRUE(wheel.handle(down));
  EXPECT_TRUE(updatesBy(true));
  position.jumpTo(0);
  EXPECT_TRUE(updatesBy(false));
}

TEST_F(ScrollPositionTest, ScrollToEndWatcher) {
  bool follow = true;
  ScrollPosition position(clock_, std::make_shared<FollowEndScrollPhysics>([&]() { return follow; }));
  position.applyDimensions(500, 0, 1000);
  position.jumpTo(1000);
  int left = 0, reached = 0;
  // The callbacks write the flag that the physics reads, closing the loop: leaving the end stops
  // the offset from following growth, and reaching it starts that again.
  ScrollToEndWatcher watcher(position, clock_, true, [&]() { ++left; follow = false; }, [&]() { ++reached; follow = true; });
  // Rows appended while followed: still at the end.
  position.applyDimensions(500, 0, 1100);
  EXPECT_EQ(position.pixels(), 1100.0);
  // Dragging toward the start leaves the end at once.
  position.beginDrag();
  position.updateDrag(40);
  // Reported while the drag is still in progress, before endDrag. The offset is now 1100 - 40 =
  // 1060.
  EXPECT_EQ(left, 1);
  position.endDrag(0);
  clock_.pumpUntilIdle();
  // The watcher keeps its own following state, separate from the flag read by the physics, so it
  // has to be told as well.
  watcher.setFollowing(false);
  // Appending after the user scrolled up keeps the view.
  position.applyDimensions(500, 0, 1300);
  EXPECT_EQ(position.pixels(), 1060.0);
  // A scroll that ends exactly at the end while not following reaches it.
  position.beginDrag();
  // Moves 240 pixels from 1060, which lands exactly on the new end of 1300. Stopping a pixel short
  // would not count as the end.
  position.updateDrag(-240);
  position.endDrag(0);
  EXPECT_EQ(reached, 1);
  // Switching following on jumps to the end after the frame.
  position.jumpTo(500);
  watcher.setFollowing(true);
  // The jump is deferred: the old offset stays until the requested frame has run.
  EXPECT_EQ(position.pixels(), 500.0);
  EXPECT_TRUE(clock_.frameRequested());
  clock_.pump();
  EXPECT_EQ(position.pixels(), 1300.0);
}

TEST_F(ScrollPositionTest, AnimateToAndWatcherDestroyedBeforeItsJump) {
  ScrollPosition position(clock_, std::make_shared<ClampingScrollPhysics>());
  position.applyDimensions(500, 0, 1000);
  position.animateTo(400, milliseconds(100));
  // The first frame only fixes the start time, so the 50 ms pumped next are half of the 100 ms and
  // give 200 of 400.
  clock_.pump();
  clock_.pump(milliseconds(50));
  EXPECT_NEAR(position.pixels(), 200.0, 1e-9);
  clock_.pumpUntilIdle();
  EXPECT_EQ(position.pixels(), 400.0);
  {
    ScrollToEndWatcher watcher(position, clock_, false, nullptr, nullptr);
    // Queues a jump to the end, then the watcher is destroyed before any frame runs. The pump
    // after the block must neither touch the dead watcher nor move the offset from 400 to 1000.
    watcher.setFollowing(true);
  }
  clock_.pump();
  EXPECT_EQ(position.pixels(), 400.0);
}

}  // namespace
}  // namespace orvia
