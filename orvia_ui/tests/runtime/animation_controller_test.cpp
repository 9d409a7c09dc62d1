/*
 * Drives an AnimationController with hand-pumped frames from a FakeFrameClock and checks its
 * value, status, velocity and whether it still wants a frame. A test starts a motion first and
 * then pumps: the first pump after the start only sets time zero, and later pumps advance the
 * motion by their own length. pumpUntilIdle carries a motion to its end, after which no frame
 * request may remain.
 */
#include "orvia_ui/runtime/animation_controller.h"

#include <gtest/gtest.h>

#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace orvia {
namespace {

class AnimationControllerTest : public ::testing::Test {
 protected:
  // The flag means "disabled", so false keeps animations running. With them disabled a motion
  // would jump to its end and these tests would have no frames to pump.
  ScopedAnimationsDisabled enabled_{false};
  FakeFrameClock clock_;
};

TEST_F(AnimationControllerTest, ForwardRunsOverItsDurationAndCompletes) {
  AnimationController c(clock_, milliseconds(100));
  std::vector<AnimationStatus> statuses;
  auto sub = c.listenStatus([&](AnimationStatus s) { statuses.push_back(s); });
  int changes = 0;
  auto valueSub = c.listen([&]() { ++changes; });
  c.forward();
  EXPECT_EQ(c.status(), AnimationStatus::forward);
  EXPECT_TRUE(clock_.frameRequested());
  clock_.pump(milliseconds(10));  // first frame: elapsed 0
  EXPECT_EQ(c.value(), 0.0);
  clock_.pump(milliseconds(50));
  EXPECT_NEAR(c.value(), 0.5, 1e-9);
  EXPECT_NEAR(c.velocity(), 10.0, 1e-3);  // 1 unit per 100 ms
  clock_.pump(milliseconds(50));
  EXPECT_EQ(c.value(), 1.0);
  // The value is already 1.0 at 100 ms elapsed. Status is checked only after one more frame, so
  // the test does not fix which of the two frames reports completion.
  clock_.pump(milliseconds(16));
  EXPECT_EQ(c.status(), AnimationStatus::completed);
  EXPECT_FALSE(c.isAnimating());
  EXPECT_FALSE(clock_.frameRequested());
  EXPECT_EQ(statuses, (std::vector<AnimationStatus>{AnimationStatus::forward, AnimationStatus::completed}));
  EXPECT_GE(changes, 4);
}

TEST_F(AnimationControllerTest, ReverseUsesTheReverseDurationAndDismisses) {
  // Starting at the upper bound already counts as completed. The way back uses the second
  // duration: 100 of 200 ms leave 0.5, where the first duration would already have reached 0.
  AnimationController c(clock_, {milliseconds(100), milliseconds(200), 0.0, 1.0, 1.0});
  EXPECT_TRUE(c.isCompleted());
  c.reverse();
  clock_.pump();
  clock_.pump(milliseconds(100));
  EXPECT_NEAR(c.value(), 0.5, 1e-9);
  clock_.pumpUntilIdle();
  EXPECT_TRUE(c.isDismissed());
  EXPECT_EQ(c.value(), 0.0);
}

TEST_F(AnimationControllerTest, AnimateToTakesTheShareOfTheDurationAndFollowsTheCurve) {
  AnimationController c(clock_, milliseconds(200));
  c.animateTo(0.5);  // half the range: 100 ms
  clock_.pump();
  clock_.pump(milliseconds(50));
  EXPECT_NEAR(c.value(), 0.25, 1e-9);
  clock_.pumpUntilIdle();
  EXPECT_EQ(c.value(), 0.5);
  EXPECT_EQ(c.status(), AnimationStatus::completed);

  // An explicit duration is used whole, not by share of the range. Halfway through, the curve's
  // output is scaled to the remaining 0.5 and added to the starting 0.5.
  c.animateTo(1.0, milliseconds(100), curves::easeIn());
  clock_.pump();
  clock_.pump(milliseconds(50));
  EXPECT_NEAR(c.value(), 0.5 + 0.5 * curves::easeIn().transform(0.5), 1e-6);
}

TEST_F(AnimationControllerTest, RepeatWithCountStopsAtItsEnd) {
  AnimationController c(clock_, milliseconds(100));
  // The count is in single legs, and true makes every second leg run backwards: up until 100 ms,
  // down until 200 ms. At 150 ms the value is 0.5 again, and the run ends at 0.
  c.repeat(std::nullopt, std::nullopt, true, std::nullopt, 2);
  clock_.pump();
  clock_.pump(milliseconds(50));
  EXPECT_NEAR(c.value(), 0.5, 1e-9);
  clock_.pump(milliseconds(100));
  EXPECT_NEAR(c.value(), 0.5, 1e-9);  // on the way back
  EXPECT_EQ(c.status(), AnimationStatus::reverse);
  const int frames = clock_.pumpUntilIdle();
  EXPECT_LE(frames, 5);
  EXPECT_EQ(c.value(), 0.0);
  EXPECT_FALSE(c.isAnimating());
}

TEST_F(AnimationControllerTest, RepeatForeverRunsUntilStopped) {
  AnimationController c(clock_, milliseconds(100));
  c.repeat();
  // This motion does not go idle by itself, so a fixed number of frames is pumped. stop() must
  // also withdraw the request left by the last tick.
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(clock_.pump());
  c.stop();
  EXPECT_FALSE(clock_.frameRequested());
}

TEST_F(AnimationControllerTest, FlingSettlesAtTheBound) {
  AnimationController c(clock_, milliseconds(100));
  c.fling(1.0);
  const int frames = clock_.pumpUntilIdle();
  // More than two frames shows that the value travelled instead of jumping. The exact comparison
  // below needs the fling to land on the bound itself, not just near it.
  EXPECT_GT(frames, 2);
  EXPECT_EQ(c.value(), 1.0);
  EXPECT_TRUE(c.isCompleted());
  c.fling(-1.0);
  clock_.pumpUntilIdle();
  EXPECT_TRUE(c.isDismissed());
}

TEST_F(AnimationControllerTest, SetValueStopsAndReportsStatus) {
  AnimationController c(clock_, milliseconds(100));
  c.forward();
  clock_.pump();
  c.setValue(1.0);
  EXPECT_FALSE(c.isAnimating());
  EXPECT_TRUE(c.isCompleted());
  EXPECT_EQ(c.velocity(), 0.0);
}

TEST_F(AnimationControllerTest, StatusTextForm) {
  EXPECT_STREQ(toString(AnimationStatus::forward), "AnimationStatus.forward");
}

}  // namespace
}  // namespace orvia
