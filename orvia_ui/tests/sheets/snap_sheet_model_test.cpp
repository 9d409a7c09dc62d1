// The snap sheet model: stops, keyboard and short-content rules, the detent reached from a
// release, the rubber band, dragging out below the lowest stop and the settle spring.
#include <gtest/gtest.h>

#include <cmath>

#include "orvia_ui/sheets/sheet.h"
#include "orvia_ui/tests/sheets/sheet_test_support.h"

namespace orvia {
namespace {

using sheettest::FakeSheetRoute;

// The clock and the route are declared before the model because the model is built on both, so
// they also outlive it. The constructor begins a layout of an 800 px high viewport but does not
// end it: a test that reads the overhang has to call endLayout itself.
struct ModelRig {
  FakeFrameClock clock;
  FakeSheetRoute route;
  SheetModel model;
  explicit ModelRig(SheetModelOptions o = {}, double width = 0, double keyboard = 0)
      : model(route, clock, std::move(o)) {
    model.beginLayout(800, width, keyboard);
  }
};

// The stops are fractions of the viewport height: 0.5625 × 800 = 450 and 0.9 × 800 = 720. A fresh
// model stands at the lowest stop, so it is not open yet.
TEST(SnapSheetModel, StopsTopAndStretchRoomOfAnEightHundredPixelViewport) {
  ModelRig rig;
  const auto stops = rig.model.stops();
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_DOUBLE_EQ(stops[0], 450);
  EXPECT_DOUBLE_EQ(stops[1], 720);
  EXPECT_DOUBLE_EQ(rig.model.top(), 720);
  EXPECT_DOUBLE_EQ(rig.model.stretchExtent(), 70);
  EXPECT_DOUBLE_EQ(rig.model.height(), 450);
  EXPECT_FALSE(rig.model.isOpen());
}

TEST(SnapSheetModel, ShortContentAndTheKeyboardKnee) {
  struct Case {
    double keyboard;
    double expectedStop;
  };
  // A 300 px content in a 450 px room leaves 150 of slack: a 100 px keyboard hardly lifts the
  // sheet ((100 − 150 + 75)² / 300 ≈ 2.08), a 300 px one lifts it by 150.
  for (const Case c : {Case{0, 450}, Case{100, 450 + 625.0 / 300 - 100}, Case{300, 300}}) {
    ModelRig rig(SheetModelOptions{{0.5625, 0.9}, true, false, false}, 0, c.keyboard);
    rig.model.setContentLimit(300);
    const auto stops = rig.model.stops();
    // Both stops are expected at the same height, because the 300 px content brings the 720 stop
    // down onto the lower one. The keyboard's own height is taken off: 100 px gives 450 + 2.08 −
    // 100 ≈ 352.08, and 300 px gives 450 + 150 − 300 = 300.
    EXPECT_NEAR(stops[0], c.expectedStop, 1e-9) << c.keyboard;
    EXPECT_NEAR(stops[1], c.expectedStop, 1e-9) << c.keyboard;
  }
}

// With a single stop there is no lower one to measure progress from, so the reach is already 1 at
// rest and stays 1 when a finger lands.
TEST(SnapSheetModel, OneDetentReachesOneOnlyAtItsStop) {
  ModelRig rig(SheetModelOptions{{0.9}, false, false, false});
  EXPECT_DOUBLE_EQ(rig.model.reach(), 1.0);
  rig.model.fingerDown();
  rig.model.dragBy(-30, true);  // below the only stop: slides the route out instead
  EXPECT_DOUBLE_EQ(rig.model.height(), 720);
  EXPECT_LT(rig.route.value, 1.0);
  ModelRig low(SheetModelOptions{{0.9}, false, false, false});
  low.model.fingerDown();
  EXPECT_DOUBLE_EQ(low.model.reach(), 1.0);
}

// A plain settle and a spring back from outside can both end at detent 0; only the count of
// restores tells them apart, hence the separate flag.
struct ReleaseCase {
  const char* name;
  double drag;      // pointer-free drag from the lowest stop, up positive
  double velocity;  // release velocity, up positive
  int detent;       // -1: the sheet closes
  bool restores;    // the presentation springs back in
};

class SnapSheetRelease : public ::testing::TestWithParam<ReleaseCase> {};

// Viewport 800 × 0 wide (scale 1): stops 450 and 720, lowest total height B = 450.
TEST_P(SnapSheetRelease, ReachesTheNearestCandidate) {
  const ReleaseCase c = GetParam();
  ModelRig rig;
  // The finger goes down before any drag, as in a real gesture; the drag then starts from 450, so
  // 170 stands for a height of 620.
  rig.model.fingerDown();
  rig.model.dragBy(c.drag, true);
  rig.model.dragEnd(c.velocity);
  EXPECT_EQ(rig.route.closes, c.detent < 0 ? 1 : 0) << c.name;
  EXPECT_EQ(rig.route.restores, c.restores ? 1 : 0) << c.name;
  // The fake route only counts a close and never finishes one, so there is a resting place to
  // check only when a stop was expected.
  if (c.detent >= 0) {
    rig.clock.pumpUntilIdle();
    ASSERT_TRUE(rig.model.isResting()) << c.name;
    EXPECT_EQ(*rig.model.stopIndex(), c.detent) << c.name;
    // The comparison is exact on purpose: the spring has to end on the stop itself, not merely
    // near it.
    EXPECT_DOUBLE_EQ(rig.model.height(), rig.model.stops()[std::size_t(c.detent)]) << c.name;
  }
}

// Distance decides without a throw: 135 stops at 585, exactly midway, and the tie goes down, while
// 620 is 100 from the top and 170 from the bottom, so it goes up. Below the lowest stop the share
// slid out counts: 250 / 450 is past half and closes, 45 / 450 springs back. A throw up saves even
// 300 / 450. The case names become test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapSheetRelease,
    ::testing::Values(
        ReleaseCase{"halfway_still_goes_to_the_lower_stop", 135, 0, 0, false},
        ReleaseCase{"nearer_the_top_still", 170, 0, 1, false},
        ReleaseCase{"below_the_top_thrown_up", 170, 1000, 1, false},
        ReleaseCase{"low_thrown_down_settles_low", 50, -1000, 0, false},
        ReleaseCase{"top_thrown_down_hard_closes", 270, -7500, -1, false},
        ReleaseCase{"lowest_thrown_down_closes", 0, -5000, -1, false},
        ReleaseCase{"slid_out_past_half_closes", -250, 0, -1, false},
        ReleaseCase{"slid_out_a_little_springs_back", -45, 0, 0, true},
        ReleaseCase{"slid_out_and_thrown_up_springs_back", -300, 2000, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SnapSheetModel, AThrowTowardTheTopSettlesOnASofterSpring) {
  ModelRig rig;
  rig.model.fingerDown();
  rig.model.dragBy(170, true);  // 100 below the top stop
  rig.model.dragEnd(1000);
  // The pointer looks into the model's current activity, so it is read before the clock is pumped
  // and the settle gives way to resting.
  const auto* s = std::get_if<SheetModel::Settling>(&rig.model.activity());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->index, 1);
  EXPECT_NEAR(s->damping, 0.8, 1e-12);
  EXPECT_NEAR(s->velocity, 1000, 1e-9);
  EXPECT_TRUE(rig.model.settlingNow());
  rig.clock.pumpUntilIdle();
  EXPECT_TRUE(rig.model.isOpen());
  EXPECT_FALSE(rig.model.settlingNow());
}

TEST(SnapSheetModel, LaunchRuleIgnoresThrowsAwayFromTheTarget) {
  // The target lies 100 px up while the throw goes down, so its speed is dropped and the sheet
  // starts from standstill without bounce.
  const SheetLaunch away = sheetLaunch(true, 100, -500);
  EXPECT_DOUBLE_EQ(away.damping, 1);
  EXPECT_DOUBLE_EQ(away.velocity, 0);
  const SheetLaunch hard = sheetLaunch(false, 10, 1e6);
  EXPECT_DOUBLE_EQ(hard.damping, 1);
  EXPECT_NEAR(hard.velocity, SheetSpring::kOmega * 10, 1e-9);  // capped at the natural speed
}

TEST(SnapSheetModel, HandleRubberBandsContentStopsAtTheTop) {
  ModelRig rig(SheetModelOptions{{0.5625, 0.9}, false, false, true});
  rig.model.fingerDown();
  EXPECT_DOUBLE_EQ(rig.model.dragBy(200, true), 200);
  // The stretch nears 70 px but never gets there: for 200 px, 0.55 × 200 / 70 ≈ 1.571, and 70 × (1
  // − 1 / 2.571) ≈ 42.8, so the height is about 762.8. The drag still counts as used in full.
  const double band = 70 * (1 - 1 / (1 + 0.55 * 200 / 70));
  EXPECT_NEAR(rig.model.height(), 720 + band, 1e-9);
  EXPECT_LT(rig.model.height(), 720 + 70);
  rig.model.dragEnd(0);
  rig.clock.pumpUntilIdle();
  ModelRig content(SheetModelOptions{{0.5625, 0.9}, false, false, true});
  content.model.fingerDown();
  EXPECT_DOUBLE_EQ(content.model.dragBy(200, false), 0);  // the rest goes to the content
  EXPECT_DOUBLE_EQ(content.model.height(), 720);
}

TEST(SnapSheetModel, DraggingOutMovesThePresentationAndBackInFirst) {
  ModelRig rig;
  rig.model.fingerDown();
  rig.model.dragBy(-45, true);
  // Out below the lowest stop the drag is measured against that stop's height: 45 / 450 = 0.1,
  // which leaves 0.9 of the presentation.
  EXPECT_NEAR(rig.route.value, 0.9, 1e-12);
  EXPECT_NEAR(rig.model.overhang(), 0, 1e-12);  // published at the end of a layout
  rig.model.endLayout(0);
  EXPECT_NEAR(rig.model.overhang(), 45, 1e-9);
  // The way back first refills the presentation and leaves the height at 450; only the next 10 px
  // raise the sheet.
  rig.model.dragBy(45, true);
  EXPECT_NEAR(rig.route.value, 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(rig.model.height(), 450);
  rig.model.dragBy(10, true);
  EXPECT_DOUBLE_EQ(rig.model.height(), 460);
}

TEST(SnapSheetModel, WheelStepsOneStopAndStaysAtTheTop) {
  ModelRig rig;
  rig.model.settleTowards(1);
  rig.clock.pumpUntilIdle();
  EXPECT_EQ(*rig.model.stopIndex(), 1);
  rig.model.settleTowards(1);
  // No frame is pumped in between: a step past the last stop must not even start a settle.
  EXPECT_TRUE(rig.model.isResting());
  rig.model.settleTowards(-1);
  rig.clock.pumpUntilIdle();
  EXPECT_EQ(*rig.model.stopIndex(), 0);
}

TEST(SnapSheetModel, StopFreezesASettle) {
  ModelRig rig;
  rig.model.settleTowards(1);
  // Two frames carry the sheet off 450 but not yet to 720, so the stop lands in mid-flight;
  // pumping on afterwards shows that no spring is left running.
  rig.clock.pump();
  rig.clock.pump();
  const double h = rig.model.height();
  rig.model.stop();
  ASSERT_TRUE(rig.model.isHolding());
  rig.clock.pumpUntilIdle();
  EXPECT_DOUBLE_EQ(rig.model.height(), h);
  EXPECT_GT(h, 450);
  EXPECT_LT(h, 720);
}

// With square display corners the first radius stays 28 while the second grows from 0 to 28 with
// the second argument. With 20 px corners both start at 20 and the second grows to 38. A display
// radius of 50 is held to 38 for both.
TEST(SheetRadius, FollowsTheDisplayCorners) {
  EXPECT_EQ(floatingSheetRadius(0, 0), (SheetRadius{28, 0}));
  EXPECT_EQ(floatingSheetRadius(0, 1), (SheetRadius{28, 28}));
  EXPECT_EQ(floatingSheetRadius(20, 0), (SheetRadius{20, 20}));
  EXPECT_EQ(floatingSheetRadius(20, 1), (SheetRadius{20, 38}));
  EXPECT_EQ(floatingSheetRadius(50, 0.5), (SheetRadius{38, 38}));
}

}  // namespace
}  // namespace orvia
