// Where anchored popups go: the three placements against anchors near every edge and corner of
// the area, with and without room; the held top-right corner; the caret popup rule.
#include <gtest/gtest.h>

#include "orvia_ui/popups/popup_placement.h"

namespace orvia {
namespace {

struct PlacementCase {
  const char* name;
  PopupPlacement placement;
  QRectF anchor;
  QSizeF popup;
  QPointF expected;
  std::optional<QRectF> avoid = std::nullopt;
  QMarginsF insets = QMarginsF();
};

TEST(PopupPlacementTest, AnchorsNearEveryEdgeAndCorner) {
  const QSizeF area(800, 600);
  const QSizeF menu(200, 300);
  const PlacementCase cases[] = {
      // Over the anchor, right edges aligned, 8 above the anchor's top.
      {"end, centre", PopupPlacement::overAnchorEnd, QRectF(400, 200, 40, 40), menu, QPointF(240, 192)},
      {"end, right edge", PopupPlacement::overAnchorEnd, QRectF(740, 200, 40, 40), menu, QPointF(580, 192)},
      {"end, at the very right", PopupPlacement::overAnchorEnd, QRectF(780, 200, 40, 40), menu, QPointF(584, 192)},
      {"end, left edge: shifted inside the margin", PopupPlacement::overAnchorEnd, QRectF(0, 200, 40, 40), menu,
       QPointF(16, 192)},
      {"start, left edge", PopupPlacement::overAnchorStart, QRectF(20, 200, 40, 40), menu, QPointF(20, 192)},
      {"start, right edge: shifted back", PopupPlacement::overAnchorStart, QRectF(740, 200, 40, 40), menu,
       QPointF(584, 192)},
      // Near the top the over-anchor popup may enter the margin but not the inset.
      {"end, top 10 below the inset", PopupPlacement::overAnchorEnd, QRectF(400, 34, 40, 40), menu, QPointF(240, 26),
       std::nullopt, QMarginsF(0, 24, 0, 0)},
      {"end, top 4 below the inset", PopupPlacement::overAnchorEnd, QRectF(400, 28, 40, 40), menu, QPointF(240, 24),
       std::nullopt, QMarginsF(0, 24, 0, 0)},
      {"end, top-left corner", PopupPlacement::overAnchorEnd, QRectF(0, 0, 40, 40), menu, QPointF(16, 0)},
      {"end, top-right corner", PopupPlacement::overAnchorEnd, QRectF(760, 0, 40, 40), menu, QPointF(584, 0)},
      // No room below: pushed up until its bottom is 16 above the edge.
      {"end, bottom edge", PopupPlacement::overAnchorEnd, QRectF(400, 560, 40, 40), menu, QPointF(240, 284)},
      {"end, bottom-right corner", PopupPlacement::overAnchorEnd, QRectF(760, 560, 40, 40), menu, QPointF(584, 284)},
      {"start, bottom-left corner", PopupPlacement::overAnchorStart, QRectF(0, 560, 40, 40), menu, QPointF(16, 284)},
      // Below a point: below it when there is room, flipped above it when not.
      {"point, room below", PopupPlacement::belowPoint, QRectF(100, 100, 0, 0), menu, QPointF(100, 100)},
      {"point near the bottom flips above", PopupPlacement::belowPoint, QRectF(100, 500, 0, 0), menu, QPointF(100, 200)},
      {"point near the bottom-right corner", PopupPlacement::belowPoint, QRectF(790, 590, 0, 0), menu,
       QPointF(584, 284)},  // flipped to 290, then held 16 above the edge
      {"point at the top-left corner", PopupPlacement::belowPoint, QRectF(0, 0, 0, 0), menu, QPointF(16, 16)},
      {"point with no room either way", PopupPlacement::belowPoint, QRectF(100, 250, 0, 0), QSizeF(200, 500),
       QPointF(100, 84)},
      {"control rectangle, drops below", PopupPlacement::belowPoint, QRectF(300, 40, 120, 40), menu, QPointF(300, 80)},
      {"control rectangle at the bottom flips", PopupPlacement::belowPoint, QRectF(300, 520, 120, 40), menu,
       QPointF(300, 220)},
      // The avoid rectangle: above it when it fits, else below it, else the point rule.
      {"avoid: above", PopupPlacement::belowPoint, QRectF(100, 400, 0, 0), menu, QPointF(100, 52),
       QRectF(0, 360, 800, 60)},
      {"avoid: below", PopupPlacement::belowPoint, QRectF(100, 120, 0, 0), menu, QPointF(100, 168),
       QRectF(0, 100, 800, 60)},
      {"avoid: neither, the point rule", PopupPlacement::belowPoint, QRectF(100, 300, 0, 0), QSizeF(200, 400),
       QPointF(100, 184), QRectF(0, 150, 800, 300)},
  };
  for (const PlacementCase& c : cases) {
    PopupLayoutDelegate delegate{c.anchor, c.insets, c.placement, c.avoid, nullptr};
    EXPECT_EQ(delegate.position(area, c.popup), c.expected) << c.name;
  }
}

TEST(PopupPlacementTest, ConstraintsLeaveTheMarginsFree) {
  PopupLayoutDelegate delegate{QRectF(), QMarginsF(0, 24, 0, 300), PopupPlacement::belowPoint};
  EXPECT_EQ(delegate.maxSize(QSizeF(800, 600)), QSizeF(768, 244));
  EXPECT_EQ(delegate.maxSize(QSizeF(20, 20)), QSizeF(0, 0));
  // A popup taller than the room sits at the lower bound.
  EXPECT_EQ(delegate.position(QSizeF(800, 600), QSizeF(100, 400)).y(), 40);
}

TEST(PopupPlacementTest, ThePinHoldsTheTopRightCornerWhileOnlyTheSizeChanges) {
  PopupPin pin;
  const QSizeF area(800, 600);
  PopupLayoutDelegate delegate{QRectF(500, 100, 40, 40), QMarginsF(), PopupPlacement::overAnchorStart, std::nullopt, &pin};
  EXPECT_EQ(delegate.position(area, QSizeF(200, 200)), QPointF(500, 92));
  // A submenu makes it wider: the right edge and the top stay, it grows to the left.
  EXPECT_EQ(delegate.position(area, QSizeF(260, 300)), QPointF(440, 92));
  // Growing past the margin re-clamps.
  EXPECT_EQ(delegate.position(area, QSizeF(260, 560)), QPointF(440, 24));
  // Another anchor, or another area, places afresh.
  PopupLayoutDelegate moved = delegate;
  moved.anchor = QRectF(100, 100, 40, 40);
  EXPECT_EQ(moved.position(area, QSizeF(260, 300)), QPointF(100, 92));
  EXPECT_EQ(moved.position(QSizeF(900, 600), QSizeF(260, 300)), QPointF(100, 92));
  EXPECT_FALSE(pin.topRightFor(delegate, area).has_value());
}

TEST(PopupPlacementTest, AZeroAnchorIsClampedIntoTheMargin) {
  PopupLayoutDelegate delegate{QRectF(), QMarginsF(), PopupPlacement::overAnchorEnd};
  EXPECT_EQ(delegate.position(QSizeF(800, 600), QSizeF(200, 100)), QPointF(16, 0));
}

TEST(CaretPopupLayoutTest, BelowOrAboveTheCaretInsideTheArea) {
  const QSizeF area(500, 600);
  struct Case {
    const char* name;
    QRectF caret;
    QSizeF popup;
    QMarginsF insets;
    QPointF expected;
  } cases[] = {
      {"room below", QRectF(100, 100, 2, 20), QSizeF(300, 300), QMarginsF(), QPointF(100, 124)},
      {"caret near the bottom goes above", QRectF(100, 570, 2, 20), QSizeF(300, 300), QMarginsF(), QPointF(100, 266)},
      {"near the top stays below, shortened", QRectF(100, 30, 2, 20), QSizeF(300, 400), QMarginsF(0, 10, 0, 0),
       QPointF(100, 54)},
      {"right edge shifts left", QRectF(490, 100, 2, 20), QSizeF(300, 200), QMarginsF(), QPointF(192, 124)},
  };
  for (const Case& c : cases) {
    CaretPopupLayout layout{c.caret, c.insets};
    EXPECT_EQ(layout.position(area, c.popup), c.expected) << c.name;
  }
  CaretPopupLayout top{QRectF(100, 30, 2, 20), QMarginsF(0, 10, 0, 0)};
  EXPECT_EQ(top.maxSize(area).height(), 400);  // 546 below, clamped
  CaretPopupLayout narrow{QRectF(5, 100, 2, 20), QMarginsF(4, 0, 4, 0)};
  EXPECT_EQ(narrow.maxSize(QSizeF(20, 600)).width(), 0);
  EXPECT_EQ(narrow.position(QSizeF(20, 600), QSizeF(0, 100)).x(), 12);
}

}  // namespace
}  // namespace orvia
