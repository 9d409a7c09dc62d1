#include <gtest/gtest.h>

#include "orvia_ui/glass/goo_outline.h"

namespace orvia {
namespace {

struct GooCase {
  const char* name;
  double gap;
  double lift;
  bool neck;    // the pills melt: a neck joins their fields
  bool filled;  // the neck closes the gap on the axis
};

TEST(GooOutline, ApartTouchingAndPressedPills) {
  const GooCase cases[] = {
      {"apart: gap 10, none pressed", 10, 0, false, false},
      {"apart: gap exactly 8", 8, 0, false, false},
      {"close: gap 6 reaches out, open in the middle", 6, 0, true, false},
      {"close: gap 2", 2, 0, true, true},
      {"touching: gap 0", 0, 0, true, true},
      {"pressed: gap 6 closes under lift 1", 6, 1, true, true},
      {"pressed: gap 12 melts under lift 1", 12, 1, true, false},
      {"pressed half: gap 14 stays apart (k = 12)", 14, 0.5, false, false},
  };
  for (const GooCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QRectF a(0, 0, 80, 40), b(80 + c.gap, 0, 80, 40);
    const auto items = gooRows({{b, c.lift}, {a, 0}});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].rect, a);
    const auto blends = gooBlends(items);
    ASSERT_EQ(blends.size(), 1u);
    EXPECT_DOUBLE_EQ(blends[0], 8 + 8 * c.lift);
    const QPainterPath neck = gooNeck(a, b, blends[0]);
    EXPECT_EQ(!neck.isEmpty(), c.neck);
    const QPainterPath outline = gooOutline({a, b}, blends);
    const QPointF middle(80 + c.gap / 2, 20);
    EXPECT_EQ(outline.contains(middle), c.filled);
    // The pills themselves are always inside; far above the gap never is.
    EXPECT_TRUE(outline.contains(QPointF(40, 20)));
    EXPECT_TRUE(outline.contains(QPointF(120 + c.gap, 20)));
    EXPECT_FALSE(outline.contains(QPointF(80 + c.gap / 2, -6)));
    if (c.neck && !c.filled) {
      // Open in the middle, the fields still reach towards each other beyond the bare pills.
      EXPECT_GT(neck.boundingRect().right(), a.right());
      EXPECT_LT(neck.boundingRect().left(), b.left());
    }
    if (c.neck && c.gap > 0) {
      // The neck is narrower than the pills: its top lies below the pills' top edge.
      EXPECT_FALSE(outline.contains(QPointF(middle.x(), 1)));
    }
  }
}

TEST(GooOutline, RowsAndBlendRadii) {
  // Vertical centre 10 below the row's first item, heights 40 and 30: joins (10 < 15).
  const auto joined = gooRows({{QRectF(0, 0, 80, 40), 0}, {QRectF(100, 15, 80, 30), 0}});
  EXPECT_DOUBLE_EQ(gooBlends(joined)[0], 8);
  // At 15 below it starts a new row: blend 0 even though they are neighbours in the list.
  const auto apart = gooRows({{QRectF(0, 0, 80, 40), 0}, {QRectF(100, 20, 80, 30), 0}});
  EXPECT_DOUBLE_EQ(gooBlends(apart)[0], 0);
  // Rows are concatenated top to bottom, each sorted by horizontal centre; empty ones dropped.
  const auto rows = gooRows({{QRectF(200, 60, 40, 40), 0}, {QRectF(0, 60, 40, 40), 0}, {QRectF(100, 0, 40, 40), 0},
                             {QRectF(0, 0, 0, 40), 0}});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].rect.left(), 100);
  EXPECT_EQ(rows[1].rect.left(), 0);
  EXPECT_EQ(rows[2].rect.left(), 200);
  EXPECT_TRUE(gooNeck(QRectF(0, 0, 40, 40), QRectF(44, 0, 40, 40), 0).isEmpty());
}

TEST(GooOutline, DistancesAndSmoothMin) {
  const QRectF pill(0, 0, 100, 40);
  EXPECT_NEAR(gooPillDistance(QPointF(50, 20), pill), -20, 1e-12);
  EXPECT_NEAR(gooPillDistance(QPointF(50, -5), pill), 5, 1e-12);
  EXPECT_NEAR(gooPillDistance(QPointF(-5, 20), pill), 5, 1e-12);
  EXPECT_NEAR(gooSmoothMin(3, 10, 4), 3, 1e-12);
  EXPECT_LT(gooSmoothMin(1, 1, 4), 1);
}

TEST(GooOutline, PairOutlineSwallowsAndBridges) {
  const QRectF card(0, 0, 200, 120);
  const QRectF inner(80, 40, 40, 20);
  EXPECT_GE(gooPairDepth(card, inner, 16, 8), 0);
  const QPainterPath swallowed = gooPairOutline(card, inner, true, 16, 8);
  EXPECT_TRUE(swallowed.contains(QPointF(100, 60)));
  EXPECT_FALSE(swallowed.contains(QPointF(-2, 60)));
  // A pill just below the card melts into it through a bridge.
  const QRectF below(80, 124, 40, 24);
  const QPainterPath joined = gooPairOutline(card, below, false, 16, 12);
  EXPECT_TRUE(joined.contains(QPointF(100, 122)));
  EXPECT_TRUE(joined.contains(QPointF(100, 140)));
  EXPECT_FALSE(joined.contains(QPointF(10, 140)));
  const QPainterPath noBlend = gooPairOutline(card, below, false, 16, 0);
  EXPECT_FALSE(noBlend.contains(QPointF(100, 122)));
}

TEST(GooOutline, DouglasPeucker) {
  const std::vector<QPointF> two{{0, 0}, {5, 5}};
  EXPECT_EQ(douglasPeucker(two, 0.1), two);
  EXPECT_EQ(douglasPeucker({{0, 0}, {1, 0}, {2, 0}}, 0.1), (std::vector<QPointF>{{0, 0}, {2, 0}}));
  EXPECT_EQ(douglasPeucker({{0, 0}, {1, 1}, {2, 0}}, 0.5), (std::vector<QPointF>{{0, 0}, {1, 1}, {2, 0}}));
  EXPECT_EQ(douglasPeucker({{0, 0}, {1, 0.05}, {2, 0}}, 0.05), (std::vector<QPointF>{{0, 0}, {2, 0}}));
}

}  // namespace
}  // namespace orvia
