/*
 * Pins down the arithmetic of single cubics: making them from lines and arcs, bounding, splitting,
 * reversing and mapping them. The expected numbers are worked out by hand, with a tolerance where
 * trigonometry or thirds come in.
 */
#include "orvia_ui/shapes/polygon_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvia::shapes {
namespace {

TEST(PolygonGeometryTest, StraightLineOfEqualEndsIsZeroLength) {
  const Cubic c = Cubic::straightLine(2, 3, 2, 3);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c[i], i % 2 == 0 ? 2.0 : 3.0);
  EXPECT_TRUE(c.zeroLength());
}

TEST(PolygonGeometryTest, ZeroLengthLooksAtAnchorsOnly) {
  struct Row {
    double dx, dy;
    bool zero;
  };
  for (const Row& row : {Row{0.0, 0.0, true}, Row{0.000009, 0.0, true}, Row{0.00001, 0.0, false},
                         Row{0.0, 0.00001, false}, Row{0.0, -0.00002, false}}) {
    // The control points lie far from both anchors and must not count. The limit falls between
    // 0.000009 and 0.00001 and applies to the size of the difference, so -0.00002 is not zero
    // length either.
    const Cubic c(1, 1, 50, -40, 30, 90, 1 + row.dx, 1 + row.dy);
    EXPECT_EQ(c.zeroLength(), row.zero) << row.dx << " " << row.dy;
  }
}

TEST(PolygonGeometryTest, BoundsOfZeroLengthCubicIsItsAnchor) {
  std::array<double, 4> b{};
  Cubic(1, 2, 9, 9, -5, -5, 1, 2).calculateBounds(b);
  EXPECT_EQ(b, (std::array<double, 4>{1, 2, 1, 2}));
  // With distinct anchors the box spans all four points: x over 0, 3, -2, 1 and y over 0, -1, 4,
  // 1. The curve itself need not reach that far.
  Cubic(0, 0, 3, -1, -2, 4, 1, 1).calculateBounds(b);
  EXPECT_EQ(b, (std::array<double, 4>{-2, -1, 3, 4}));
}

TEST(PolygonGeometryTest, CircularArcControlDistanceAndNearlyStraightEnds) {
  const Cubic quarter = Cubic::circularArc(0, 0, 1, 0, 0, 1);
  // The control distance for an arc of angle θ is 4/3 · tan(θ/4) times the radius; a quarter turn
  // gives tan(π/8).
  const double k = 4.0 / 3.0 * std::tan(M_PI / 8);
  EXPECT_NEAR(k, 0.5523, 1e-4);
  EXPECT_NEAR(quarter.control0X(), 1.0, 1e-12);
  EXPECT_NEAR(quarter.control0Y(), k, 1e-12);
  EXPECT_NEAR(quarter.control1X(), k, 1e-12);
  EXPECT_NEAR(quarter.control1Y(), 1.0, 1e-12);
  // Negative side: the arc from (0, 1) to (1, 0) turns the other way.
  const Cubic back = Cubic::circularArc(0, 0, 0, 1, 1, 0);
  EXPECT_NEAR(back.control0X(), k, 1e-12);
  EXPECT_NEAR(back.control0Y(), 1.0, 1e-12);
  // Directions with a cosine above 0.999 give the straight line.
  const double a = 0.04;
  // cos(0.04) is about 0.9992, just past the limit.
  const Cubic nearly = Cubic::circularArc(0, 0, 1, 0, std::cos(a), std::sin(a));
  EXPECT_EQ(nearly, Cubic::straightLine(1, 0, std::cos(a), std::sin(a)));
}

TEST(PolygonGeometryTest, SplitReverseAndTransformed) {
  const Cubic line = Cubic::straightLine(0, 0, 4, 2);
  // A straight cubic has its controls at the third points, so the first half, running from 0 to 2
  // in x, has its first control at 2/3.
  const auto [a, b] = line.split(0.5);
  EXPECT_EQ(a.anchor1X(), b.anchor0X());
  EXPECT_EQ(a.anchor1Y(), b.anchor0Y());
  EXPECT_NEAR(a.anchor1X(), 2.0, 1e-12);
  EXPECT_NEAR(a.control0X(), 2.0 / 3.0, 1e-12);  // still a straight third-point cubic
  EXPECT_NEAR(b.control1X(), 4.0 - 2.0 / 3.0, 1e-12);
  const Cubic c(1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(c.reverse().reverse(), c);
  EXPECT_EQ(c.reverse().anchor0X(), 7.0);
  const Cubic moved = c.transformed([](double x, double y) { return Point{x + 10, -y}; });
  EXPECT_EQ(moved, Cubic(11, -2, 13, -4, 15, -6, 17, -8));
  EXPECT_EQ(c, Cubic(1, 2, 3, 4, 5, 6, 7, 8));
  EXPECT_EQ(interpolate(Point{0, 0}, Point{2, 4}, 0.25), (Point{0.5, 1.0}));
}

}  // namespace
}  // namespace orvia::shapes
