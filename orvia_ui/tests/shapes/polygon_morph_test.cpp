/*
 * Follows a morph through its stages: measuring cubics, cutting a measured polygon at a new start,
 * pairing corners, mapping progress between the two outlines, and finally the Morph built from
 * them. Progress is a position along the closed outline, so it wraps from 1 back to 0, and many of
 * the edge cases here sit at that seam. Failures are compared by their exact message text through
 * morphErrorOf.
 */
#include "orvia_ui/shapes/polygon_morph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "orvia_ui/shapes/material_shapes.h"

namespace orvia::shapes {
namespace {

// Returns the message of whatever standard exception `f` throws, or an empty string if it returns
// normally. In the tables below an empty message therefore means that the call must succeed. The
// text is copied into the result before the exception object goes away.
std::string morphErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

TEST(PolygonMorphTest, MeasuredLengths) {
  const LengthMeasurer& m = lengthMeasurer();
  EXPECT_NEAR(m.measureCubic(Cubic::straightLine(0, 0, 3, 0)), 3.0, 1e-12);
  const double arc = m.measureCubic(Cubic::circularArc(0, 0, 1, 0, 0, 1));
  EXPECT_LT(arc, M_PI / 2);
  // Three equal chords of a quarter circle add up to 6 · sin 15° ≈ 1.553, against π/2 ≈ 1.571, a
  // shortfall of about 0.018.
  EXPECT_GT(arc, M_PI / 2 - 0.03);  // three chords fall short of the curve
  const Cubic c = Cubic::circularArc(0, 0, 1, 0, 0, 1);
  EXPECT_EQ(m.findCubicCutPoint(c, 0.0), 0.0);
  // The whole arc measures about 1.55, so a length of 5 is never reached and the cut stays at the
  // end of the curve.
  EXPECT_EQ(m.findCubicCutPoint(c, 5.0), 1.0);
  EXPECT_NEAR(m.findCubicCutPoint(Cubic::straightLine(0, 0, 3, 0), 1.5), 0.5, 1e-12);
}

TEST(PolygonMorphTest, CutAndShiftBounds) {
  const MeasuredPolygon measured = MeasuredPolygon::measurePolygon(*MaterialShapes::cookie6Sided());
  // A cut this close to 0 counts as no cut, so the cubics come back identical, without a sliver
  // split off the first one.
  const MeasuredPolygon same = measured.cutAndShift(0.000005);
  ASSERT_EQ(same.size(), measured.size());
  for (int i = 0; i < same.size(); ++i) EXPECT_EQ(same[i].cubic(), measured[i].cubic());
  EXPECT_EQ(morphErrorOf([&] { measured.cutAndShift(1.5); }), "Cutting point is expected to be between 0 and 1");
  const MeasuredPolygon shifted = measured.cutAndShift(0.3);
  EXPECT_EQ(shifted[0].startOutlineProgress(), 0.0);
  EXPECT_EQ(shifted[shifted.size() - 1].endOutlineProgress(), 1.0);
  for (int i = 1; i < shifted.size(); ++i) {
    // Neighbouring ranges must share the very same number, not just a close one, so that no
    // progress value falls between two cubics. Together with the exact 0 and 1 at the ends, they
    // cover the whole outline.
    EXPECT_EQ(shifted[i - 1].endOutlineProgress(), shifted[i].startOutlineProgress());
    // Cutting must not leave a piece too short to matter.
    EXPECT_GT(shifted[i].endOutlineProgress() - shifted[i].startOutlineProgress(), kDistanceEpsilon);
  }
}

TEST(PolygonMorphTest, ProgressValidationMessages) {
  struct Row {
    std::vector<double> values;
    const char* message;
  };
  const std::vector<Row> rows = {
      {{0.2, 0.9, 0.1, 0.5}, "FloatMapping - Progress wraps more than once: 0.2, 0.9, 0.1, 0.5"},
      {{0.2, 1.0}, "FloatMapping - Progress outside of range: 0.2, 1"},
      {{-0.1, 0.5}, "FloatMapping - Progress outside of range: -0.1, 0.5"},
      {{0.2, 0.200001}, "FloatMapping - Progress repeats a value: 0.2, 0.200001"},
      {{0.0, 0.999999}, "FloatMapping - Progress repeats a value: 0, 0.999999"},
      {{}, "List is empty."},
      {{0.1, 0.6}, ""},
  };
  // Values are checked round the closed outline, including the step from last to first. In 0.2,
  // 0.9, 0.1, 0.5 the progress drops once at 0.9 → 0.1 and again at 0.5 → 0.2, which is one wrap
  // too many. Likewise 0 and 0.999999 are only 0.000001 apart across the seam and count as a
  // repeat.
  for (const Row& row : rows) EXPECT_EQ(morphErrorOf([&] { validateProgress(row.values); }), row.message);
}

TEST(PolygonMorphTest, MeasuringAndMappingErrorMessages) {
  const Cubic line = Cubic::straightLine(0, 0, 1, 0);
  // Two corners of a square; the start side gives both the same progress.
  const RoundedPolygonPtr rectangle = RoundedPolygon::rectangle();  // the features point into it
  const MeasuredPolygon square = MeasuredPolygon::measurePolygon(*rectangle);
  // The corner lists below index the first two features, so the test has to stop here if they do
  // not exist.
  ASSERT_GE(square.features().size(), 2u);
  // These are copies, so changing their progress leaves `square` as measured; their feature
  // pointers still lead into `rectangle`.
  std::vector<ProgressableFeature> twice{square.features()[0], square.features()[1]};
  twice[0].progress = twice[1].progress = 0.25;
  std::vector<ProgressableFeature> apart{square.features()[0], square.features()[1]};
  apart[0].progress = 0.25;
  apart[1].progress = 0.75;
  struct Row {
    const char* what;
    std::function<void()> run;
    const char* message;
  };
  const std::vector<Row> rows = {
      {"range ends before it starts", [&] { MeasuredCubic(line, 0.6, 0.4); },
       "endOutlineProgress is expected to be equal or greater than startOutlineProgress"},
      {"range moved before its start", [&] { MeasuredCubic(line, 0.5, 0.8).updateProgressRange(0.2); },
       "endOutlineProgress is expected to be equal or greater than startOutlineProgress"},
      {"range moved onto its start", [&] { MeasuredCubic(line, 0.5, 0.8).updateProgressRange(0.5); }, ""},
      // Chords too long for a double give no cut parameter.
      {"overflowing length", [] { MeasuredCubic(Cubic::straightLine(0, 0, 1e200, 0), 0, 1).cutAtProgress(0.5); },
       "Cubic cut point is expected to be between 0 and 1."},
      {"ordinary cut", [&] { MeasuredCubic(line, 0, 1).cutAtProgress(0.5); }, ""},
      {"two corners at one progress", [&] { doMapping(twice, apart); },
       "There can't be two features with the same progress."},
      {"corners apart", [&] { doMapping(apart, apart); }, ""},
      {"a single point misses", [] { linearMap({0.3}, {0.6}, 0.5); }, "segmentStartIndex not found."},
      {"no points", [] { linearMap({}, {}, 0.5); }, "segmentStartIndex not found."},
  };
  for (const Row& row : rows) EXPECT_EQ(morphErrorOf(row.run), row.message) << row.what;
}

TEST(PolygonMorphTest, LinearMapOverNarrowSegmentGivesItsMiddle) {
  // The source segment is only 0.0005 wide, so the result is the middle of 0.2 to 0.4.
  // Proportional mapping would give 0.2 + 0.4 × 0.2 = 0.28 instead.
  EXPECT_NEAR(linearMap({0.1, 0.1005, 0.6}, {0.2, 0.4, 0.7}, 0.1002), 0.3, 1e-12);
  EXPECT_NEAR(linearMap({0.0, 0.5}, {0.25, 0.75}, 0.25), 0.5, 1e-12);
  // The wrapping segment: 0.9 → 0.1 maps onto 0.4 → 0.6.
  EXPECT_NEAR(linearMap({0.1, 0.9}, {0.6, 0.4}, 0.0), 0.5, 1e-12);
}

TEST(PolygonMorphTest, NoCornersOfEqualConvexityGiveIdentity) {
  // Two points are needed even without any pair, since a single point gives linearMap no segment
  // to work with.
  const auto mapping = doMapping({}, {});
  ASSERT_EQ(mapping.size(), 2u);
  EXPECT_EQ(mapping[0], (std::pair<double, double>{0.0, 0.0}));
  EXPECT_EQ(mapping[1], (std::pair<double, double>{0.5, 0.5}));
}

TEST(PolygonMorphTest, CircleToStarPairsConvexCornersOnly) {
  const auto& circle = MaterialShapes::circle();
  const auto& star = MaterialShapes::cookie9Sided();
  const MeasuredPolygon a = MeasuredPolygon::measurePolygon(*circle);
  const MeasuredPolygon b = MeasuredPolygon::measurePolygon(*star);
  EXPECT_EQ(a.features().size(), 10u);
  EXPECT_EQ(b.features().size(), 18u);
  const auto mapping = doMapping(a.features(), b.features());
  // Every pair joins convex corners; at most the 9 convex corners of the star are used.
  EXPECT_LE(mapping.size(), 9u);
  EXPECT_GE(mapping.size(), 2u);
  for (const auto& [p1, p2] : mapping) {
    bool convex2 = false;
    // The exact comparison works because the mapping carries each corner's progress through
    // unchanged. A value that belongs to no corner leaves `convex2` false and fails the check.
    for (const auto& f : b.features()) if (f.progress == p2) convex2 = f.feature->convex();
    EXPECT_TRUE(convex2) << p2;
  }
}

TEST(PolygonMorphTest, MorphEndsAreTheTwoOutlines) {
  const auto& start = MaterialShapes::circle();
  const auto& end = MaterialShapes::clover4Leaf();  // 10 corners into 12
  const Morph morph(*start, *end);
  const auto atStart = morph.asCubics(0.0);
  const auto atEnd = morph.asCubics(1.0);
  // Matching the two outlines can cut cubics into more pieces, so the start may have more of them
  // than the circle does, but both ends must have equally many to be blended one to one.
  ASSERT_GE(atStart.size(), start->cubics().size());
  EXPECT_EQ(atStart.size(), atEnd.size());
  // The same curve: every piece of the start lies on the circle.
  for (const Cubic& c : atStart) {
    EXPECT_NEAR((c.pointOnCurve(0.5) - Point{0.5, 0.5}).distance(), 0.5, 1e-3);
  }
  // Closed exactly, consecutive pieces joined.
  for (const auto* list : {&atStart, &atEnd}) {
    EXPECT_EQ(list->back().anchor1X(), list->front().anchor0X());
    for (std::size_t i = 1; i < list->size(); ++i) {
      EXPECT_NEAR((*list)[i - 1].anchor1X(), (*list)[i].anchor0X(), 1e-9);
      EXPECT_NEAR((*list)[i - 1].anchor1Y(), (*list)[i].anchor0Y(), 1e-9);
    }
  }
  // At 1 the pieces lie on the clover's outline: the same area as the clover's own path.
  const QPainterPath ends = morph.toPath(1.0);
  const QPainterPath clover = end->toPath();
  // Samples a 10 × 10 grid from 0.05 to 0.95 in both directions. Comparing what is inside avoids
  // depending on how the morph cut its pieces.
  for (double x = 0.05; x < 1.0; x += 0.1) {
    for (double y = 0.05; y < 1.0; y += 0.1) {
      EXPECT_EQ(ends.contains(QPointF(x, y)), clover.contains(QPointF(x, y))) << x << "," << y;
    }
  }
  // The halfway outline is neither.
  const QPainterPath half = morph.toPath(0.5);
  EXPECT_NE(half, ends);
}

TEST(PolygonMorphTest, CircleMorphCacheKeysOnTheTarget) {
  const auto& target = MaterialShapes::cookie12Sided();
  EXPECT_EQ(circleMorphTo(target).get(), circleMorphTo(target).get());
  const auto other = RoundedPolygon::rectangle();
  EXPECT_NE(circleMorphTo(other).get(), circleMorphTo(target).get());
}

}  // namespace
}  // namespace orvia::shapes
