/*
 * Checks the easing curves as plain functions from progress to value, then the spring-based curve
 * and the small frame-interval helpers. Exact comparisons guard the ends of a curve, and
 * tolerances are kept for values that come out of a numeric solution.
 */
#include "orvia_ui/runtime/curves.h"

#include <gtest/gtest.h>

#include "orvia_ui/runtime/motion.h"

namespace orvia {
namespace {

TEST(CurvesTest, EveryNamedCurveIsExactAtItsEnds) {
  for (const Curve* c : {&curves::linear(), &curves::ease(), &curves::easeIn(), &curves::easeOut(),
                         &curves::easeInOut(), &curves::fastOutSlowIn(), &curves::easeOutBack(),
                         &curves::decelerate(), &curves::easeInOutCubic()}) {
    EXPECT_EQ(c->transform(0.0), 0.0);
    EXPECT_EQ(c->transform(1.0), 1.0);
    // Progress outside 0 to 1 is clamped: -3 gives the start value and 4 the end value.
    EXPECT_EQ(c->transform(-3.0), 0.0);
    EXPECT_EQ(c->transform(4.0), 1.0);
  }
}

TEST(CurvesTest, CubicSolvesForX) {
  // easeInOut is symmetric: 0.5 → 0.5; ease at 0.5 is known to be about 0.8024.
  EXPECT_NEAR(curves::easeInOut().transform(0.5), 0.5, 1e-4);
  EXPECT_NEAR(curves::ease().transform(0.5), 0.8024, 1e-3);
  EXPECT_NEAR(curves::linear().transform(0.3), 0.3, 0);
  EXPECT_GT(curves::easeOutBack().transform(0.8), 1.0);  // overshoots
}

TEST(CurvesTest, FlippedAndInterval) {
  const Curve flipped = curves::easeIn().flipped();
  // Flipping mirrors both axes, so the flipped curve at 0.3 is one minus the original at 0.7.
  EXPECT_NEAR(flipped.transform(0.3), 1.0 - curves::easeIn().transform(0.7), 1e-12);
  const Curve interval = Curve::interval(0.25, 0.75);
  EXPECT_EQ(interval.transform(0.2), 0.0);
  // Inside the interval progress is rescaled: (0.5 - 0.25) / (0.75 - 0.25) = 0.5. Before it the
  // curve holds 0, after it 1.
  EXPECT_EQ(interval.transform(0.5), 0.5);
  EXPECT_EQ(interval.transform(0.8), 1.0);
  EXPECT_EQ(Curve::threshold(0.5).transform(0.49), 0.0);
  // The threshold itself already belongs to the upper side of the step.
  EXPECT_EQ(Curve::threshold(0.5).transform(0.5), 1.0);
}

TEST(CurvesTest, SpringCurveEndsExactlyAndKeepsTheOvershoot) {
  // Exactly 0 at 0 and exactly 1 at 1, even when the spring has not settled.
  const Curve droplet = springCurve(dropletSpring(), 0.45);
  EXPECT_EQ(droplet.transform(0.0), 0.0);
  EXPECT_EQ(droplet.transform(1.0), 1.0);
  const SpringCurve raw(SpringDescription{1, 300, 30}, 0.45);
  EXPECT_EQ(raw.transformInternal(0.0), 0.0);
  // At 1 the sum x(d) + (1 - x(d)) may carry a rounding error, so the raw curve is compared within
  // a few units in the last place, while transform above must be exact.
  EXPECT_DOUBLE_EQ(raw.transformInternal(1.0), 1.0);
  // The edit menu's bouncier spring overshoots 1 somewhere before the end.
  const Curve bouncy = springCurve(SpringDescription{1, 522.9, 38.87}, 0.405);
  double peak = 0;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, bouncy.transform(i / 100.0));
  EXPECT_GE(peak, 1.0);
  // value = x(d·t) + (1 − x(d))·t
  const SpringSimulation sim(dropletSpring(), 0, 1, 0);
  const double t = 0.37;
  // The spring is cut off after 0.45 s, and what it still lacks there is spread linearly over t,
  // so the curve meets 1 without a jump.
  EXPECT_NEAR(droplet.transform(t), sim.x(0.45 * t) + (1 - sim.x(0.45)) * t, 1e-12);
}

TEST(CurvesTest, DropletSpringAndFrameInterval) {
  EXPECT_EQ(dropletSpring().mass, 1.0);
  EXPECT_EQ(dropletSpring().stiffness, 165.0);
  EXPECT_EQ(dropletSpring().damping, 20.55237212586421);
  // The ratio is damping / (2 * sqrt(stiffness * mass)): 20.552 / (2 * 12.845) = 0.8, a slightly
  // underdamped spring.
  EXPECT_NEAR(dropletSpring().dampingRatio(), 0.8, 1e-12);
  // Intervals are whole microseconds, rounded down: 1000000 / 60 = 16666.67 becomes 16666. A zero
  // or negative rate, or a null argument, gives a zero interval.
  EXPECT_EQ(frameIntervalForRate(60), Duration(16666));
  EXPECT_EQ(frameIntervalForRate(120), Duration(8333));
  EXPECT_EQ(frameIntervalForRate(0), Duration(0));
  EXPECT_EQ(frameIntervalForRate(-5), Duration(0));
  EXPECT_EQ(frameIntervalOf(nullptr), Duration(0));
}

}  // namespace
}  // namespace orvia
