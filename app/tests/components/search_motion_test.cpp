// The search motion's timeline and the scaffold's search geometry.
#include <gtest/gtest.h>

#include "components/scaffold_search.h"
#include "components/search_motion.h"

using namespace veldra;

TEST(SearchMotion, OpeningFromRestDelaysTheGrowthAndAReversalKeepsItsVelocity) {
  SearchMotion motion(nullptr);
  motion.moveTo(true, SearchReturn::group);
  EXPECT_DOUBLE_EQ(motion.move().growthDelay, 0.05);
  EXPECT_EQ(motion.move().growthAt(0.04), 0) << "nothing grows before the delay";
  // At 0.1 s the move is past its 0.05 s delay, so the growth is under way with a positive
  // velocity for the reversal to take over.
  motion.setTime(0.1);
  const double g = motion.move().growthAt(0.1);
  const double v = motion.move().growthVelocityAt(0.1);
  ASSERT_GT(v, 0);
  motion.moveTo(false, SearchReturn::group);
  EXPECT_DOUBLE_EQ(motion.move().growthDelay, 0) << "a reversal in flight is not delayed";
  // The reversed move counts from its own zero, so its values at 0 must match those of the old
  // move at 0.1. A mismatch here would show as a jump or a jerk.
  EXPECT_NEAR(motion.move().growthAt(0), g, 1e-9);
  EXPECT_NEAR(motion.move().growthVelocityAt(0), v, 1e-6);
}

TEST(SearchMotion, ClosingKindsShapeTheBarLayerAndTheFieldGlyph) {
  SearchMotion morph(nullptr);
  morph.jumpTo(true);
  morph.moveTo(false, SearchReturn::morph);
  EXPECT_DOUBLE_EQ(morph.move().at(0.6).barLayer, 1) << "a morph keeps the bar layer until 0.62 s";
  EXPECT_LT(morph.move().at(0.7).barLayer, 1e-9);
  EXPECT_DOUBLE_EQ(morph.move().at(0.33).fieldGlyph, 0);
  EXPECT_GT(morph.move().at(0.40).fieldGlyph, 0);

  SearchMotion droplet(nullptr);
  droplet.jumpTo(true);
  droplet.moveTo(false, SearchReturn::droplet);
  EXPECT_DOUBLE_EQ(droplet.move().at(0.12).barLayer, 0) << "a droplet hides the bar layer by 0.12 s";
}

TEST(SearchMotion, DoneNeedsBothTheLengthAndASettledSpringAndGivesTheExactFrame) {
  SearchMove move;
  move.opening = true;
  move.start = SearchFrame::closed();
  // A settled spring: done only once the length is reached.
  move.growthSpring = std::make_shared<orvia::SpringSimulation>(SearchSprings::search(), 1, 1, 0);
  // The spring rests on its target from the start, so the length alone decides: 0.2 is too early
  // and 0.29 is enough.
  EXPECT_FALSE(move.isDoneAt(0.2));
  EXPECT_TRUE(move.isDoneAt(0.29));
  EXPECT_EQ(move.at(0.29), SearchFrame::open());
  // A spring still moving keeps the move going past its length.
  move.growthSpring = std::make_shared<orvia::SpringSimulation>(orvia::SpringDescription{1, 20, 1}, 0, 1, 0);
  EXPECT_FALSE(move.isDoneAt(0.29));
}

TEST(SearchMotion, AFrameIsComputedOncePerTimeAndMove) {
  SearchMotion motion(nullptr);
  motion.moveTo(true, SearchReturn::group);
  motion.setTime(0.1);
  const SearchFrame* first = &motion.frame();
  // The addresses are compared, not the values: a second call at the same time hands back the same
  // stored frame.
  EXPECT_EQ(first, &motion.frame());
  motion.jumpTo(false);
  EXPECT_EQ(motion.frame(), SearchFrame::closed());
}

TEST(ScaffoldSearch, OriginLiftAndFieldRectangles) {
  // Grouped: the action is the group's first button.
  const auto o = SearchOrigin::of(QRectF(200, 12, 48, 48), QRectF(200, 12, 96, 48), std::nullopt, 48);
  EXPECT_FALSE(o.single);
  EXPECT_EQ(o.from, QRectF(200, 12, 48, 48));
  // The origin shrinks to zero width at its own left edge and keeps its height, so halfway the 48
  // px width is 24.
  EXPECT_EQ(o.to, QRectF(200, 12, 0, 48));
  EXPECT_EQ(o.at(0.5), QRectF(200, 12, 24, 48));
  // The field starts at x 100 and the origin at x 200, which gives 100 - 200 = -100.
  EXPECT_EQ(o.withField(QRectF(100, 12, 48, 48)).toField(), -100);

  // The lift is not one fixed share of the width: 200 px gains 16, while 40 px gains 10.
  EXPECT_DOUBLE_EQ(liftedRect(QRectF(0, 0, 200, 40), 1).width(), 216);
  EXPECT_DOUBLE_EQ(liftedRect(QRectF(0, 0, 40, 40), 1).width(), 50);

  const QRectF wide = barSearchFieldRect(QSizeF(1200, 72), 48, 0, false, false);
  EXPECT_DOUBLE_EQ(wide.width(), 280);
  EXPECT_DOUBLE_EQ(wide.right(), 1200 - 20);
  const QRectF narrow = barSearchFieldRect(QSizeF(400, 72), 48, 0, true, false);
  EXPECT_DOUBLE_EQ(narrow.right(), 400 - 16 - 48 - 12);

  EXPECT_DOUBLE_EQ(DockedSearch::cancelOpacity(0.5), 0);
  EXPECT_DOUBLE_EQ(DockedSearch::cancelOpacity(0.9), 1);
  // The three points fit a straight ramp from 0.5 to 0.9: (0.7 - 0.5) / 0.4 = 0.5.
  EXPECT_NEAR(DockedSearch::cancelOpacity(0.7), 0.5, 1e-9);
}
