// Edge cases of the spring motion value, on the fake frame clock.
#include "orvia_ui/runtime/spring_motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace orvia {
namespace {

// Drives SpringMotion frame by frame on a fake clock and compares what it reports with the spring
// equation and with SpringSimulation sampled at the same times. A motion starts with springTo,
// advances only when the clock is pumped and stops asking for frames once it rests. The first
// frame after springTo counts as time zero, so n frames cover n - 1 steps; several tests depend on
// this. The remaining tests need no clock and check rubberBand, the named springs and the three
// damping cases directly.
class SpringMotionTest : public ::testing::Test {
 protected:
  // Passing false keeps animations on for the test's lifetime, which these tests need because they
  // watch motion spread over many frames.
  ScopedAnimationsDisabled enabled_{false};
  FakeFrameClock clock_;

  // Frames until the spring rests, pumping `step` apart; -1 when it does not within 10 s.
  int framesToSettle(SpringMotion& spring, Duration step = Duration(16666)) {
    // The limit counts frames, not time: 599 frames last about 10 s at the default step, but only
    // about 0.6 s when a caller passes 1 ms.
    for (int i = 1; i < 600; ++i) {
      clock_.pump(step);
      // Checked after the pump, so the returned count includes the frame on which the spring came
      // to rest.
      if (!spring.isMoving()) return i;
    }
    return -1;
  }
};

TEST_F(SpringMotionTest, SettlesByItsOwnToleranceRuleOnTheTarget) {
  SpringMotion spring(clock_, 0.0);
  std::vector<double> values;
  auto sub = spring.listen([&]() { values.push_back(spring.value()); });
  spring.springTo(springs::press(), 100.0);
  ASSERT_TRUE(spring.tolerance());
  EXPECT_EQ(spring.tolerance()->distance, 0.001);
  // The velocity tolerance is derived from the distance: sqrt(k/m) times 0.001. With k = 311 and
  // mass 1 this is about 0.0176.
  EXPECT_NEAR(spring.tolerance()->velocity, std::sqrt(311.0) * 0.001, 1e-15);

  const int frames = framesToSettle(spring);
  ASSERT_GT(frames, 0);
  EXPECT_EQ(spring.value(), 100.0);  // exactly the target once done
  // One notification per frame, the final one included, and none from springTo itself.
  EXPECT_EQ(static_cast<int>(values.size()), frames);
  EXPECT_FALSE(clock_.frameRequested());

  // The same simulation, sampled at the same times: not done one frame earlier, done now.
  const Tolerance tol{0.001, 0.001, std::sqrt(311.0) * 0.001};
  const SpringSimulation sim(springs::press(), 0.0, 100.0, 0.0, tol);
  // The first frame is time zero, so 31 frames, for instance, would cover 30 × 0.016666 s.
  const double settleTime = (frames - 1) * 0.016666;
  EXPECT_TRUE(sim.isDone(settleTime));
  EXPECT_FALSE(sim.isDone(settleTime - 0.016666));
  // Before it is done the value is the raw solution, never snapped early.
  EXPECT_NEAR(values[values.size() - 2], sim.x(settleTime - 0.016666), 1e-9);
  // The last value but one is close to the target yet not equal to it, which shows that the snap
  // happens on the final frame alone.
  EXPECT_NE(values[values.size() - 2], 100.0);
}

TEST_F(SpringMotionTest, ALargerRestSettlesSooner) {
  // With rest 0.003 the spring settles sooner than with the default 0.001, and its
  // velocity tolerance is sqrt(k/m) × 0.003.
  SpringMotion fine(clock_, 0.0);
  fine.springTo(springs::jelly(), 1.0);
  const int fineFrames = framesToSettle(fine);
  // The third argument is the rest distance. The first spring has settled by now, so sharing the
  // clock does not mix the two counts.
  SpringMotion coarse(clock_, 0.0, 0.003);
  coarse.springTo(springs::jelly(), 1.0);
  ASSERT_TRUE(coarse.tolerance());
  // k is 100 and the mass 1, so the tolerance is 10 × 0.003 = 0.03.
  EXPECT_NEAR(coarse.tolerance()->velocity, std::sqrt(100.0) * 0.003, 1e-15);
  const int coarseFrames = framesToSettle(coarse);
  ASSERT_GT(fineFrames, 0);
  ASSERT_GT(coarseFrames, 0);
  EXPECT_LT(coarseFrames, fineFrames);
}

TEST_F(SpringMotionTest, RetargetingMidFlightKeepsPositionAndVelocityContinuous) {
  SpringMotion spring(clock_, 0.0);
  // A short step keeps the finite difference taken further down close to the true slope.
  const Duration step = milliseconds(1);
  spring.springTo(springs::travel(), 10.0);
  for (int i = 0; i < 120; ++i) clock_.pump(step);
  const double valueBefore = spring.value();
  const double velocityBefore = spring.velocity();
  // Continuity would hold trivially for a spring that hardly moves, so the test insists on real
  // speed first.
  ASSERT_GT(velocityBefore, 1.0);
  // Retarget between frames (a pointer event): nothing jumps.
  spring.springTo(springs::hover(), -5.0);
  EXPECT_EQ(spring.value(), valueBefore);
  EXPECT_NEAR(spring.velocity(), velocityBefore, 1e-9);
  EXPECT_EQ(spring.target(), -5.0);
  EXPECT_EQ(spring.destination(), -5.0);
  // The next sample continues with the same slope: the finite difference across the retarget
  // is the old velocity plus half a step of the new spring's pull (no kink).
  const double pull = spring.acceleration();
  // The spring equation: stiffness times the distance to the target, minus damping times velocity.
  // Dividing by the mass is left out because the mass is 1.
  EXPECT_NEAR(pull, (springs::hover().stiffness * (-5.0 - valueBefore) - springs::hover().damping * velocityBefore),
              1e-6);
  clock_.pump(step);
  const double slope = (spring.value() - valueBefore) / 0.001;
  // Over one step the average velocity is v + a × dt / 2; the 0.5 % margin covers the change in
  // acceleration within the step.
  EXPECT_NEAR(slope, velocityBefore + pull * 0.001 / 2, std::abs(velocityBefore) * 0.005);
  EXPECT_EQ(framesToSettle(spring, step) > 0, true);
  EXPECT_EQ(spring.value(), -5.0);
}

TEST_F(SpringMotionTest, RetargetFromAListenerStartsAtTheTickBeingDelivered) {
  SpringMotion spring(clock_, 0.0);
  bool retargeted = false;
  auto sub = spring.listen([&]() {
    // The flag limits this to one retarget. Without it, each later tick that is still above 5
    // would start the spring again from inside its own notification.
    if (!retargeted && spring.value() > 5.0) {
      retargeted = true;
      spring.springTo(springs::press(), 0.0);
    }
  });
  spring.springTo(springs::press(), 10.0);
  const int frames = framesToSettle(spring);
  EXPECT_TRUE(retargeted);
  EXPECT_GT(frames, 0);
  // The second target wins: had the outer tick carried on with the old motion, the spring would
  // rest at 10.
  EXPECT_EQ(spring.value(), 0.0);
}

TEST_F(SpringMotionTest, SpringToTheValueAtRestIsDoneOnTheFirstTick) {
  SpringMotion spring(clock_, 3.0);
  int notified = 0;
  auto sub = spring.listen([&]() { ++notified; });
  spring.springTo(springs::press(), 3.0);
  EXPECT_EQ(notified, 0);  // springTo itself does not notify
  // Even with no distance to cover, the motion is finished by a frame and not inside springTo, so
  // listeners hear of it exactly once.
  EXPECT_TRUE(clock_.pump());
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(spring.value(), 3.0);
  EXPECT_FALSE(spring.isMoving());
  EXPECT_FALSE(clock_.frameRequested());
}

TEST_F(SpringMotionTest, JumpToNotifiesEvenWhenUnchangedAndStopsMotion) {
  SpringMotion spring(clock_, 1.0);
  int notified = 0;
  auto sub = spring.listen([&]() { ++notified; });
  spring.jumpTo(1.0);
  EXPECT_EQ(notified, 1);
  spring.springTo(springs::press(), 5.0);
  clock_.pump();
  // The second frame is the first with elapsed time, so the spring is truly under way when jumpTo
  // interrupts it.
  clock_.pump();
  EXPECT_TRUE(spring.isMoving());
  spring.jumpTo(2.0);
  EXPECT_FALSE(spring.isMoving());
  EXPECT_EQ(spring.value(), 2.0);
  // The jump also withdraws the frame that the spring had asked for.
  EXPECT_FALSE(clock_.frameRequested());
}

TEST_F(SpringMotionTest, VelocityAndAccelerationAreZeroAtRestAndFollowTheSpringWhileMoving) {
  SpringMotion spring(clock_, 0.0);
  EXPECT_EQ(spring.velocity(), 0.0);
  EXPECT_EQ(spring.acceleration(), 0.0);
  spring.springTo(springs::press(), 1.0);
  clock_.pump();
  clock_.pump();
  clock_.pump();
  const auto& d = springs::press();
  EXPECT_NE(spring.velocity(), 0.0);
  EXPECT_NEAR(spring.acceleration(),
              (d.stiffness * (1.0 - spring.value()) - d.damping * spring.velocity()) / d.mass, 1e-9);
}

TEST_F(SpringMotionTest, DestinationIsTheValueAtRest) {
  SpringMotion spring(clock_, 4.0);
  EXPECT_EQ(spring.destination(), 4.0);
  // target() stays 0 when no spring was ever started, even though the value is 4. Code that wants
  // to know where the value will end up has to ask destination().
  EXPECT_EQ(spring.target(), 0.0);
}

TEST(RubberBandTest, OddBoundedAndZeroAtZero) {
  EXPECT_EQ(rubberBand(0, 0.35), 0.0);
  // The range runs up to 1e300 so that overflow in an intermediate product would show; the result
  // must stay strictly below the limit of 0.35.
  for (double x : {0.01, 0.5, 3.0, 1e6, 1e300}) {
    EXPECT_EQ(rubberBand(-x, 0.35), -rubberBand(x, 0.35));
    EXPECT_LT(rubberBand(x, 0.35), 0.35);
    EXPECT_GT(rubberBand(x, 0.35), 0.0);
  }
  EXPECT_NEAR(rubberBand(1e-6, 1.0) / 1e-6, 0.55, 1e-5);  // slope 0.55 near 0
}

TEST(NamedSpringsTest, StiffnessAndDampingFollowTheTable) {
  struct Row { const SpringDescription& d; double k; double c; double ratio; };
  const Row rows[] = {
      {springs::press(), 311, 20.915337817018397, 0.593},
      {springs::track(), 2741.5568, 104.7198, 1},
      {springs::follow(), 1024, 57.6, 0.9},
      {springs::travel(), 246.7401, 26.7035, 0.85},
      {springs::lift(), 631.6547, 50.2655, 1},
      {springs::hover(), 584.0003, 39.6324, 0.82},
      {springs::fade(), 986.9604, 62.8319, 1},
      {springs::settle(), 157.9137, 17.0903, 0.68},
      {springs::glowIn(), 3947.8418, 125.6637, 1},
      {springs::glowOut(), 157.9137, 25.1327, 1},
      {springs::jelly(), 100, 8, 0.4},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.d.mass, 1.0);
    EXPECT_NEAR(r.d.stiffness, r.k, 1e-4);
    // The expected values are rounded, hence the absolute margin of 1e-4.
    EXPECT_NEAR(r.d.damping, r.c, 1e-4);
    // The ratio is c / (2 × sqrt(k × m)); for jelly that is 8 / (2 × 10) = 0.4.
    EXPECT_NEAR(r.d.dampingRatio(), r.ratio, 1e-3);
  }
}

TEST(SpringSimulationTest, ThreeDampingCasesStartWhereTheyShould) {
  // One ratio below 1, one at 1 and one above it, because each case has a solution formula of its
  // own.
  for (double ratio : {0.3, 1.0, 2.5}) {
    const auto d = SpringDescription::withDampingRatio(1.0, 200.0, ratio);
    const SpringSimulation sim(d, 2.0, 5.0, 7.0);
    EXPECT_NEAR(sim.x(0), 2.0, 1e-12);
    EXPECT_NEAR(sim.dx(0), 7.0, 1e-9);
    EXPECT_NEAR(sim.x(10), 5.0, 1e-6);
    // dx is the derivative of x.
    const double t = 0.137, h = 1e-6;
    // The central difference has an error of order h², far below the 1e-4 allowed.
    EXPECT_NEAR(sim.dx(t), (sim.x(t + h) - sim.x(t - h)) / (2 * h), 1e-4);
  }
  // A bounce of 0 has to land exactly on the critical case, not merely near it.
  EXPECT_EQ(SpringSimulation(SpringDescription::fromDurationBounce(0.12, 0), 0, 1, 0).type(),
            SpringType::criticallyDamped);
  EXPECT_EQ(SpringSimulation(springs::jelly(), 0, 1, 0).type(), SpringType::underDamped);
  EXPECT_EQ(SpringSimulation(SpringDescription::withDampingRatio(1, 100, 3), 0, 1, 0).type(),
            SpringType::overDamped);
}

}  // namespace
}  // namespace orvia
