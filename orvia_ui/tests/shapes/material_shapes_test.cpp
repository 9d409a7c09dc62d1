/*
 * Checks the preset outlines for sharing, placement and vertex layout. The cookies are measured
 * through their bounds and the middle of their first corner, while repeatVertices is called
 * directly on template points, so that vertices can be checked by their distance from the centre
 * (0.5, 0.5) before any rounding is applied.
 */
#include "orvia_ui/shapes/material_shapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvia::shapes {
namespace {

TEST(MaterialShapesTest, ShapesAreMadeOnce) {
  EXPECT_EQ(MaterialShapes::circle().get(), MaterialShapes::circle().get());
  EXPECT_EQ(MaterialShapes::clover4Leaf().get(), MaterialShapes::clover4Leaf().get());
}

TEST(MaterialShapesTest, CookiesPointUpAndFillTheUnitSquare) {
  for (const auto* shape : {&MaterialShapes::cookie9Sided(), &MaterialShapes::cookie12Sided()}) {
    const auto b = (*shape)->calculateBounds();
    // Only the longer side has to reach 1; the shorter one may fall a little below it.
    EXPECT_NEAR(std::max(b[2] - b[0], b[3] - b[1]), 1.0, 1e-12);
    EXPECT_NEAR((b[0] + b[2]) / 2, 0.5, 1e-9);
    EXPECT_NEAR((b[1] + b[3]) / 2, 0.5, 1e-9);
    // The first corner (the first outer vertex) is the top lobe: its arc midpoint is straight up.
    const auto& corner = (*shape)->features()[0].cubics();
    const Point tip = corner[1].pointOnCurve(0.5);
    EXPECT_NEAR(tip.x, 0.5, 1e-9);
    EXPECT_LT(tip.y, 0.1);
  }
  const auto b12 = MaterialShapes::cookie12Sided()->calculateBounds();
  // As wide as high, up to the control points' boxes that the bounds are made of.
  EXPECT_NEAR(b12[2] - b12[0], b12[3] - b12[1], 0.02);
}

TEST(MaterialShapesTest, CloverHasFourSharpInnerVerticesOnTheAxes) {
  const auto repeated = repeatVertices({{{0.5, 0.074}, {}}, {{0.725, -0.099}, {0.476, 0.0}}}, 4, true);
  // Mirroring adds a reflected copy of the second point to each repeat, but none of the first,
  // which lies on the axis: 4 × 3 = 12.
  ASSERT_EQ(repeated.size(), 12u);
  int inner = 0;
  for (const auto& p : repeated) {
    const Point off = p.point - Point{0.5, 0.5};
    if (p.rounding.radius == 0.0) {
      ++inner;
      EXPECT_NEAR(off.distance(), 0.426, 1e-9);
      EXPECT_TRUE(std::abs(off.x) < 1e-9 || std::abs(off.y) < 1e-9);
    } else {
      // (0.725, -0.099) is (0.225, -0.599) from the centre, a distance of about 0.6399.
      EXPECT_NEAR(off.distance(), 0.64, 0.01);
    }
  }
  EXPECT_EQ(inner, 4);
  const auto& clover = MaterialShapes::clover4Leaf();
  int convex = 0, concave = 0;
  for (const auto& f : clover->features()) {
    if (f.isCorner()) (f.convex() ? convex : concave)++;
  }
  EXPECT_EQ(convex, 8);
  EXPECT_EQ(concave, 4);
}

TEST(MaterialShapesTest, Cookie6AlternatesInnerAndOuterVertices) {
  const auto repeated = repeatVertices({{{0.723, 0.884}, {0.394, 0.0}}, {{0.5, 1.099}, {0.398, 0.0}}}, 6, false);
  ASSERT_EQ(repeated.size(), 12u);
  for (std::size_t i = 0; i < repeated.size(); ++i) {
    const double d = (repeated[i].point - Point{0.5, 0.5}).distance();
    // Even entries come from (0.723, 0.884), offset (0.223, 0.384) and so about 0.444 away; odd
    // ones from (0.5, 1.099), 0.599 away.
    EXPECT_NEAR(d, i % 2 == 0 ? 0.444 : 0.599, 0.001);
  }
}

}  // namespace
}  // namespace orvia::shapes
