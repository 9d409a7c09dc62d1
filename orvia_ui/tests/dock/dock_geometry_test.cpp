// The dock's numbers: bar layout, heights and margins, label shrink, lens shape, positions,
// flings and the hit slop around the pill.
#include <gtest/gtest.h>

#include <cmath>

#include "orvia_ui/dock/dock_geometry.h"

namespace orvia {
namespace {

TEST(DockGeometryTest, BarLayoutFollowsSlotCountAndWidth) {
  struct Case {
    double inner;
    int count;
    DockLayout expected;
  } cases[] = {
      {352, 4, {4, 94, 86}},                  // capped bar of four: pitch 86, lens 94
      {250, 5, {21.25, 84, 41.5}},            // narrow: 84 px lens, end lenses touch the edges
      {60, 3, {30, 60, 0}},                   // narrower than a lens: the lens is the inner width
      {100, 1, {4, 100, 92}},                 // one slot: the lens fills the bar
      {100, 0, {4, 100, 92}},
  };
  for (const auto& c : cases) {
    const DockLayout l = dockLayout(c.inner, c.count);
    EXPECT_DOUBLE_EQ(l.inset, c.expected.inset) << c.inner << " " << c.count;
    EXPECT_DOUBLE_EQ(l.lens, c.expected.lens) << c.inner << " " << c.count;
    EXPECT_DOUBLE_EQ(l.pitch, c.expected.pitch) << c.inner << " " << c.count;
  }
  // The end lenses of a narrow bar touch its inner edges exactly.
  const DockLayout narrow = dockLayout(250, 5);
  EXPECT_DOUBLE_EQ(narrow.inset + 0.5 * narrow.pitch - narrow.lens / 2, 0);
  EXPECT_DOUBLE_EQ(narrow.inset + 4.5 * narrow.pitch + narrow.lens / 2, 250);
}

TEST(DockGeometryTest, HeightsMarginsAndBarWidths) {
  EXPECT_DOUBLE_EQ(dockHeightOf(1.0), 62);
  EXPECT_DOUBLE_EQ(dockHeightOf(1.5), 67);
  EXPECT_DOUBLE_EQ(dockBottomMarginOf(0), 21);
  EXPECT_DOUBLE_EQ(dockBottomMarginOf(34), 34);
  EXPECT_DOUBLE_EQ(dockInsetOf(1.0, 10), 83);
  struct Case {
    double dockWidth;
    int count;
    double bar;
  } cases[] = {{800, 4, 360}, {800, 5, 758}, {300, 4, 258}, {800, 0, 16}, {800, 2, 188}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(dockBarWidth(c.dockWidth, c.count), c.bar) << c.count;
}

TEST(DockGeometryTest, LabelsShrinkToNoLessThanNinetyPercent) {
  EXPECT_DOUBLE_EQ(dockLabelScale(86, 50), 1.0);
  EXPECT_NEAR(dockLabelScale(86, 90), 82.0 / 90, 1e-12);
  EXPECT_DOUBLE_EQ(dockLabelScale(86, 120), 0.9);
}

TEST(DockGeometryTest, LensRectangleFromLiftAndJelly) {
  struct Case {
    double lift, jelly;
    QRectF expected;
  } cases[] = {
      {0, 0, QRectF(82, 0, 94, 54)},                           // lensWidth wide, as tall as the content
      {0, 0.2, QRectF(129 - 56.4, 27 - 19.44, 112.8, 38.88)},  // 20 % wider, 28 % flatter
      {0, -0.15, QRectF(129 - 39.95, 27 - 32.67, 79.9, 65.34)},  // 15 % narrower, 21 % taller
      {1, 0, QRectF(74, -8, 110, 70)},                         // lifted: 16 px wider and taller
  };
  for (const auto& c : cases) {
    const QRectF r = dockLensRect(54, c.lift, 86, 1, c.jelly, 94);
    EXPECT_NEAR(r.left(), c.expected.left(), 1e-9);
    EXPECT_NEAR(r.top(), c.expected.top(), 1e-9);
    EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
    EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
  }
}

TEST(DockGeometryTest, PositionsIndicesAndLean) {
  // Bar 360 wide, four slots: pitch 86, inset 4; slot i's centre at 8 + (i + 0.5) × 86.
  EXPECT_DOUBLE_EQ(dockPositionAt(8 + 43, 360, 4, false), 0);
  EXPECT_DOUBLE_EQ(dockPositionAt(8 + 2.5 * 86, 360, 4, false), 2);
  EXPECT_DOUBLE_EQ(dockPositionAt(360 - 8 - 43, 360, 4, true), 0);  // right-to-left: slot 0 at the right
  const double farLeft = dockPositionAt(-500, 360, 4, false);
  EXPECT_LT(farLeft, 0);
  EXPECT_GT(farLeft, -0.35);
  const double farRight = dockPositionAt(5000, 360, 4, false);
  EXPECT_GT(farRight, 3);
  EXPECT_LT(farRight, 3.35);
  EXPECT_EQ(dockIndexAt(2.5, 4), 3);
  EXPECT_EQ(dockIndexAt(1.49, 4), 1);
  EXPECT_EQ(dockIndexAt(-0.3, 4), 0);
  EXPECT_EQ(dockIndexAt(7, 4), 3);
  EXPECT_DOUBLE_EQ(dockLeanAt(1.3, 4), 1.06);
  EXPECT_DOUBLE_EQ(dockParallaxTarget(1.3, 1), 0.03);
  EXPECT_DOUBLE_EQ(dockParallaxTarget(1.6, 1), 0.0);
  EXPECT_DOUBLE_EQ(dockParallaxTarget(std::nullopt, 1), 0.0);
}

TEST(DockGeometryTest, FlingsMoveAtMostOneSlot) {
  struct Case {
    double destination, velocity;
    int pointed;
    bool rtl;
    int expected;
  } cases[] = {
      {1.2, 2000, 1, false, 2},   // far throw, one slot on
      {1.2, 100, 1, false, 1},    // slow: stays
      {1.2, -2000, 1, false, 0},
      {1.2, -2000, 1, true, 2},   // right-to-left flips the direction
      {3.0, 5000, 3, false, 3},   // clamped to the last slot
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dockFlingTarget(c.destination, c.velocity, 86, c.pointed, 4, c.rtl), c.expected) << c.velocity;
  }
}

TEST(DockGeometryTest, JellyStretchesWithSpeedAndSquashesWhenBraking) {
  EXPECT_DOUBLE_EQ(dockJellyTarget(0, 0), 0);
  EXPECT_NEAR(dockJellyTarget(100, 0), 0.2, 1e-6);
  EXPECT_LT(dockJellyTarget(0.01, -1000), -0.149);  // braking hard at a crawl
  EXPECT_DOUBLE_EQ(dockJellyTarget(3, 50), 0.2 * std::tanh(1.0));  // speeding up: no squash
}

TEST(DockGeometryTest, HitSlopLandsOnTheCentreLine) {
  const QSizeF box(100, 40);
  struct Case {
    QPointF point;
    bool slopInside, hitsInside;
    std::optional<QPointF> expected;
  } cases[] = {
      {QPointF(10, 45), false, false, QPointF(20, 20)},   // 5 px below, near the start cap
      {QPointF(50, -7), false, false, QPointF(50, 20)},
      {QPointF(50, -9), false, false, std::nullopt},      // beyond the 8 px slop
      {QPointF(10, 10), false, false, std::nullopt},      // a miss inside stays a miss
      {QPointF(10, 10), true, false, QPointF(20, 20)},    // ... unless the slop takes it
      {QPointF(10, 10), true, true, QPointF(10, 10)},     // a hit inside is unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(hitSlopSpine(c.point, box, c.slopInside, c.hitsInside), c.expected);
  EXPECT_EQ(hitSlopSpine(QPointF(1, 1), QSizeF(0, 40), true, false), std::nullopt);
}

}  // namespace
}  // namespace orvia
