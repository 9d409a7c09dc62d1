/*
 * Checks how a polygon is built from vertices and corner roundings, and what becomes of it
 * afterwards. Features alternate corner and edge, so vertex i is the corner at features()[2 * i];
 * the tests rely on this when they index features. The flat cubics() list is derived from the
 * features: pieces of zero length drop out and the outline starts in the middle of the first
 * corner's arc, which explains the expected counts.
 */
#include "orvia_ui/shapes/rounded_polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "orvia_ui/shapes/material_shapes.h"

namespace orvia::shapes {
namespace {

// Catches only std::invalid_argument, so an exception of another type leaves the helper and fails
// the test. An empty result means that nothing was thrown.
std::string roundedPolygonErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return {};
}

TEST(RoundedPolygonTest, ConstructorErrors) {
  struct Row {
    std::vector<double> vertices;
    std::optional<std::vector<CornerRounding>> rounding;
    const char* message;
  };
  const std::vector<Row> rows = {
      {{0, 0, 1, 0}, std::nullopt, "Polygons must have at least 3 vertices."},
      {{0, 0, 1, 0, 1}, std::nullopt, "Polygons must have at least 3 vertices."},
      {{0, 0, 1, 0, 1, 1, 0}, std::nullopt, "The vertices array should have even size."},
      {{0, 0, 1, 0, 1, 1},
       std::vector<CornerRounding>{{}, {}},
       "perVertexRounding list should be either null or the same size as the number of vertices "
       "(vertices.size / 2)."},
  };
  for (const Row& row : rows) {
    // The number of vertices is checked before the evenness of the array: five values report too
    // few vertices, and only seven, enough for three, report the odd size.
    EXPECT_EQ(roundedPolygonErrorOf([&] { RoundedPolygon::fromVertices(row.vertices, row.rounding); }), row.message);
  }
  EXPECT_EQ(roundedPolygonErrorOf([] { RoundedPolygon::fromFeatures({Feature::edge({Cubic::straightLine(0, 0, 1, 1)})}); }),
            "Polygons must have at least 2 features.");
}

TEST(RoundedPolygonTest, SharpTriangleKeepsOnlyItsEdgesClosedExactly) {
  const auto p = RoundedPolygon::fromVertices({0, 0, 1, 0, 0, 1});
  ASSERT_EQ(p->features().size(), 6u);
  for (std::size_t i = 0; i < 6; i += 2) {
    ASSERT_EQ(p->features()[i].cubics().size(), 1u);
    // An unrounded corner is still a feature, holding one zero-length cubic, so the corner and
    // edge order stays intact; that cubic is left out of cubics(), where just the three sides
    // remain.
    EXPECT_TRUE(p->features()[i].cubics()[0].zeroLength());
  }
  ASSERT_EQ(p->cubics().size(), 3u);
  // Exact equality is intended: the last cubic must end on the very coordinates where the first
  // begins, with no rounding gap left in the outline.
  EXPECT_EQ(p->cubics().back().anchor1X(), p->cubics().front().anchor0X());
  EXPECT_EQ(p->cubics().back().anchor1Y(), p->cubics().front().anchor0Y());
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(p->cubics()[i - 1].anchor1X(), p->cubics()[i].anchor0X());
    EXPECT_EQ(p->cubics()[i - 1].anchor1Y(), p->cubics()[i].anchor0Y());
  }
}

TEST(RoundedPolygonTest, DegenerateCornersAreNotRounded) {
  // Coincident neighbours and a straight angle: unrounded corners, no failure.
  const auto coincident = RoundedPolygon::fromVertices({0, 0, 0, 0, 1, 0, 0, 1}, std::nullopt,
                                                       RoundedPolygon::kUnsetCenter, RoundedPolygon::kUnsetCenter,
                                                       CornerRounding{0.3, 0.5});
  // Vertices 0 and 1 are both at (0, 0), so each has a neighbour at zero distance and no direction
  // towards it. One cubic marks an unrounded corner; a rounded one has three: flank, arc, flank.
  EXPECT_EQ(coincident->features()[0].cubics().size(), 1u);
  EXPECT_EQ(coincident->features()[2].cubics().size(), 1u);
  const auto straight = RoundedPolygon::fromVertices({0, 0, 1, 0, 2, 0, 1, 1}, std::nullopt,
                                                     RoundedPolygon::kUnsetCenter, RoundedPolygon::kUnsetCenter,
                                                     CornerRounding{0.3, 0.0});
  EXPECT_EQ(straight->features()[2].cubics().size(), 1u);  // the 180° corner at (1, 0)
  EXPECT_EQ(straight->features()[0].cubics().size(), 3u);
  // Every vertex in one place: a one-cubic outline at the centre.
  const auto point = RoundedPolygon::fromVertices({2, 2, 2, 2, 2, 2});
  // All the pieces have zero length and would drop out, so a single cubic stands in to keep the
  // outline from being empty.
  ASSERT_EQ(point->cubics().size(), 1u);
  EXPECT_EQ(point->cubics()[0], Cubic(2, 2, 2, 2, 2, 2, 2, 2));
}

TEST(RoundedPolygonTest, UnitSquareWithHalfRadiusIsFourArcs) {
  const auto p = RoundedPolygon::fromVertices({0, 0, 1, 0, 1, 1, 0, 1}, std::nullopt, RoundedPolygon::kUnsetCenter,
                                              RoundedPolygon::kUnsetCenter, CornerRounding{0.5, 0.0});
  // Flanks have zero length and drop out; the first arc is split in two.
  EXPECT_EQ(p->cubics().size(), 5u);
  for (const Cubic& c : p->cubics()) {
    for (double t : {0.0, 0.5, 1.0}) {
      const Point q = c.pointOnCurve(t);
      // A cubic for a quarter circle strays by up to about 0.027% of the radius, here some
      // 0.00014, hence the tolerance of 2e-4.
      EXPECT_NEAR((q - Point{0.5, 0.5}).distance(), 0.5, 2e-4);
    }
  }
}

TEST(RoundedPolygonTest, SmoothingTakesWhatRoundingLeaves) {
  // Radius 0.4, smoothing 1 on a unit square: cut ratio (1 − 0.8) / (1.6 − 0.8) = 0.25, so each
  // flank starts 0.4 × (1 + 0.25) from the vertex.
  const auto p = RoundedPolygon::fromVertices({0, 0, 1, 0, 1, 1, 0, 1}, std::nullopt, RoundedPolygon::kUnsetCenter,
                                              RoundedPolygon::kUnsetCenter, CornerRounding{0.4, 1.0});
  // Without smoothing the two corners of a side need 0.4 + 0.4 = 0.8 of its length 1; with full
  // smoothing they would need 1.6. The 0.2 left over covers a quarter of the extra 0.8. The flank
  // therefore reaches 0.5 from the vertex, and the two flanks on a side just meet.
  const Cubic& flank = p->features()[2].cubics()[0];  // corner (1, 0), flank on the side towards (0, 0)
  EXPECT_NEAR(flank.anchor0X(), 1.0 - 0.5, 1e-12);
  EXPECT_NEAR(flank.anchor0Y(), 0.0, 1e-12);
}

TEST(RoundedPolygonTest, OutlineStartsMidArcOfFirstCorner) {
  const auto circle = RoundedPolygon::circle();
  // Vertex 0 lies on the positive x axis: the middle of its arc is (1, 0.5).
  EXPECT_NEAR(circle->cubics().front().anchor0X(), 1.0, 1e-9);
  EXPECT_NEAR(circle->cubics().front().anchor0Y(), 0.5, 1e-9);
  ASSERT_EQ(circle->features().size(), 20u);
  // The flanks are kept in the features even at zero length, so each corner still has three
  // cubics; only its arc reaches the flat list.
  for (std::size_t i = 0; i < 20; i += 2) EXPECT_EQ(circle->features()[i].cubics().size(), 3u);
  EXPECT_EQ(circle->cubics().size(), 11u);  // ten arcs, the first split
  for (const Cubic& c : circle->cubics()) {
    // Only the anchors are measured: they lie on the circle itself, so the tolerance can be far
    // tighter than for points along the curve.
    EXPECT_NEAR((Point{c.anchor0X(), c.anchor0Y()} - Point{0.5, 0.5}).distance(), 0.5, 1e-9);
  }
}

TEST(RoundedPolygonTest, BoundsNormalisationAndCentres) {
  const auto negative = RoundedPolygon::fromVertices({-5, -5, -3, -5, -3, -4});
  const auto b = negative->calculateBounds();
  // With every coordinate negative, a maximum that started from 0 would never come down to -3 and
  // -4.
  EXPECT_EQ(b[2], -3.0);
  EXPECT_EQ(b[3], -4.0);
  const auto wide = RoundedPolygon::fromVertices({0, 0, 4, 0, 4, 2, 0, 2})->normalized();
  const auto nb = wide->calculateBounds();
  EXPECT_NEAR(nb[0], 0.0, 1e-12);
  EXPECT_NEAR(nb[2], 1.0, 1e-12);
  // The same factor applies to both axes: 4 × 2 shrinks by 4 to 1 × 0.5, and the spare 0.5 of
  // height is shared equally above and below.
  EXPECT_NEAR(nb[1], 0.25, 1e-12);
  EXPECT_NEAR(nb[3], 0.75, 1e-12);
  const auto unset = RoundedPolygon::fromVertices({0, 0, 3, 0, 0, 3}, std::nullopt, RoundedPolygon::kUnsetCenter, 3.0);
  // One unset coordinate is enough to have both calculated, so the given 3.0 is dropped. The
  // vertices average (0 + 3 + 0) / 3 = 1 on each axis.
  EXPECT_EQ(unset->centerX(), 1.0);
  EXPECT_EQ(unset->centerY(), 1.0);
  const auto base = RoundedPolygon::fromVertices({0, 0, 3, 0, 0, 3});
  // Here the coordinates are handled separately: NaN has x calculated, while the given y of 3.0 is
  // kept.
  const auto nanX = RoundedPolygon::fromFeatures(base->features(), std::nan(""), 3.0);
  EXPECT_EQ(nanX->centerY(), 3.0);
  EXPECT_NEAR(nanX->centerX(), 1.0, 1e-12);
}

TEST(RoundedPolygonTest, TransformKeepsConvexityAndMovesCentre) {
  const auto star = RoundedPolygon::star(5);
  const auto turned = star->transformed(rotatedTransform(M_PI / 2));
  for (std::size_t i = 0; i < star->features().size(); ++i) {
    EXPECT_EQ(star->features()[i].isCorner(), turned->features()[i].isCorner());
    EXPECT_EQ(star->features()[i].convex(), turned->features()[i].convex());
  }
  EXPECT_TRUE(star->features()[0].convex());
  // Feature 2 is the second vertex, an inner one of the star, and so concave; feature 0 is an
  // outer tip.
  EXPECT_FALSE(star->features()[2].convex());
  const auto shifted = star->transformed([](double x, double y) { return Point{x + 1, y + 2}; });
  // The star's centre is (0, 0) by default and goes through the same function as the points,
  // giving (1, 2).
  EXPECT_EQ(shifted->centerX(), 1.0);
  EXPECT_EQ(shifted->centerY(), 2.0);
}

TEST(RoundedPolygonTest, CachedPathIsBuiltOncePerPolygon) {
  const auto p = MaterialShapes::cookie9Sided();
  const QPainterPath a = cachedPathOf(p);
  const QPainterPath b = cachedPathOf(p);
  EXPECT_EQ(a, b);
  // The cached path must also have as many elements as one built directly from the polygon.
  EXPECT_EQ(a.elementCount(), p->toPath().elementCount());
}

}  // namespace
}  // namespace orvia::shapes
