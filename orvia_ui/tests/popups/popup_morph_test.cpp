/*
 * Checks the numbers behind a popup's motion: how it opens out of its anchor, shrinks away when
 * closed, or folds back into the anchor. Most tests hand plain rectangles and a time to free
 * functions and compare the returned frame, radius, glyph and opacities, so they need no widget or
 * clock. Results are chained as an animation would chain them: the rectangle from popupDropAnchor
 * goes into popupOpeningOf, and the state from popupReturnStartOf goes into popupReturnOf. The
 * last test pushes a real route through the harness, steps its clock and judges the painted
 * pixels.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "orvia_ui/popups/popup_morph.h"
#include "orvia_ui/popups/popup_route.h"
#include "orvia_ui/tests/popups/popups_test_support.h"

namespace orvia {
namespace {

// The second argument is the time of the peak. The curve is exactly 0 at or before time zero and
// below 1 on both sides of the peak, so an amplitude multiplied by it is reached in full only
// there.
TEST(PopupMorphTest, PulsePeaksAtExactlyOneAtItsTime) {
  EXPECT_DOUBLE_EQ(popupPulse(0, 0.098, 3.3), 0);
  EXPECT_DOUBLE_EQ(popupPulse(-1, 0.098, 3.3), 0);
  EXPECT_DOUBLE_EQ(popupPulse(0.098, 0.098, 3.3), 1);
  EXPECT_LT(popupPulse(0.05, 0.098, 3.3), 1);
  EXPECT_LT(popupPulse(0.2, 0.098, 3.3), 1);
}

TEST(PopupMorphTest, ABareIconStartsAsACapsuleOfItsPillAndEndsAsTheBox) {
  const QRectF icon(100, 20, 24, 24);
  // With true the icon is inflated about its own centre (112, 32), by 12 on the left and right and
  // 6 above and below, so 24x24 becomes 48x36. With false it comes back unchanged.
  const QRectF d = popupDropAnchor(icon, true);
  EXPECT_EQ(d, QRectF(88, 14, 48, 36));
  EXPECT_EQ(popupDropAnchor(icon, false), icon);

  const QRectF box(0, 60, 200, 300);
  const PopupOpening start = popupOpeningOf(d, box, 0, false);
  // 36 is the inflated anchor's height and 200 the box's width, so s is 0.0738 and the starting
  // height 14.76. The 12 added to the width is the anchor's 48 minus its 36, giving 26.76. Half
  // the height as radius, 7.38, makes the ends round.
  const double s = 36 * 0.41 / 200;
  EXPECT_NEAR(start.frame.center().x(), d.center().x(), 1e-9);
  EXPECT_NEAR(start.frame.center().y(), d.center().y(), 1e-9);
  // The popup's width squared and scaled, plus the pill's elongation.
  EXPECT_NEAR(start.frame.width(), 200 * s + 12, 1e-9);
  EXPECT_NEAR(start.frame.height(), 200 * s, 1e-9);
  EXPECT_NEAR(start.radius, start.frame.height() / 2, 1e-9);
  EXPECT_FALSE(start.glyph.has_value());

  const PopupOpening end = popupOpeningOf(d, box, kPopupOpenSeconds, false);
  // Half a pixel of slack is allowed because the opening need only have settled visually by
  // kPopupOpenSeconds, not hit the box exactly.
  EXPECT_NEAR(end.frame.left(), box.left(), 0.5);
  EXPECT_NEAR(end.frame.top(), box.top(), 0.5);
  EXPECT_NEAR(end.frame.width(), box.width(), 0.5);
  EXPECT_NEAR(end.frame.height(), box.height(), 0.5);
  EXPECT_NEAR(end.radius, kPopupPlatterRadius, 1);
}

TEST(PopupMorphTest, AContextMenuGrowsOutOfThePoint) {
  // An anchor without size is valid input: the starting scale becomes zero, so frame and radius
  // must be exactly zero rather than the result of a bad division.
  const QRectF point(300, 200, 0, 0);
  const QRectF box(300, 200, 180, 240);
  const PopupOpening start = popupOpeningOf(point, box, 0, false);
  EXPECT_EQ(start.frame.size(), QSizeF(0, 0));
  EXPECT_EQ(start.frame.center(), point.center());
  EXPECT_DOUBLE_EQ(start.radius, 0);
  // Its content is mapped onto the frame at the frame's scale of the box.
  const PopupOpening mid = popupOpeningOf(point, box, 0.05, false);
  const QTransform m = popupContentTransform(mid.frame, mid.frame.width() / box.width(), box);
  EXPECT_NEAR(m.map(box.center()).x(), mid.frame.center().x(), 1e-9);
  EXPECT_NEAR(m.map(box.center()).y(), mid.frame.center().y(), 1e-9);
  EXPECT_NEAR(m.mapRect(box).width(), mid.frame.width(), 1e-9);
  EXPECT_GT(mid.frame.width(), 0);
  EXPECT_LT(mid.frame.width(), box.width());
}

TEST(PopupMorphTest, ACapturedAnchorAddsTheDropletOvershootAndAGlyph) {
  const QRectF anchor(40, 0, 40, 40);
  const QRectF box(0, 70, 200, 200);  // its centre 150 below the anchor's
  const PopupOpening plain = popupOpeningOf(anchor, box, 0.098, false);
  const PopupOpening drop = popupOpeningOf(anchor, box, 0.098, true);
  // The centres lie 150 apart vertically (20 and 170), so the captured drop sits 23 + 18.6 = 41.6
  // lower than the plain one. Taking the difference of two openings at the same time cancels the
  // ordinary travel and leaves only the overshoot.
  EXPECT_NEAR(drop.frame.center().y() - plain.frame.center().y(), 23 + 150 * 0.124, 1e-9);
  ASSERT_TRUE(drop.glyph.has_value());
  EXPECT_LT(drop.glyph->width(), anchor.width());
  EXPECT_EQ(popupOpeningOf(anchor, box, 0, true).glyph, anchor);
}

TEST(PopupMorphTest, ClosingShrinksToEightyPercentAndFadesOverTheRun) {
  // Progress is 1 minus the first value over the second, so 0.25 of 0.5 gives 0.5. A second value
  // of zero counts as finished instead of dividing by zero.
  EXPECT_DOUBLE_EQ(popupDismissProgress(0.5, 0.5), 0);
  EXPECT_DOUBLE_EQ(popupDismissProgress(0.25, 0.5), 0.5);
  EXPECT_DOUBLE_EQ(popupDismissProgress(0, 0.5), 1);
  EXPECT_DOUBLE_EQ(popupDismissProgress(0.1, 0), 1);
  const PopupShrink begin = popupShrinkOf(0);
  const PopupShrink half = popupShrinkOf(0.5);
  const PopupShrink end = popupShrinkOf(1);
  EXPECT_DOUBLE_EQ(begin.scale, 1);
  EXPECT_DOUBLE_EQ(begin.opacity, 1);
  EXPECT_NEAR(end.scale, 0.8, 1e-9);
  EXPECT_NEAR(end.opacity, 0, 1e-9);
  // Ease-out: more than half of the way is done at half the time.
  EXPECT_LT(half.opacity, 0.5);
  // Scale and opacity must share one eased progress: whatever share of the opacity is gone, the
  // same share of the 0.2 shrink is done.
  EXPECT_NEAR(half.scale, 1 - 0.2 * (1 - half.opacity), 1e-9);
}

TEST(PopupMorphTest, TheContentBlurFadesWithTheOpeningAndKicksEarly) {
  // Two parts combine as the root of their squares: a base of 4 that falls to 0 as the opening
  // completes, and a kick of 1.9 that peaks at 0.069. At half progress on the peak that is sqrt(2²
  // + 1.9²), about 2.76.
  EXPECT_NEAR(popupContentBlur(0, 0), 4, 1e-12);
  EXPECT_NEAR(popupContentBlur(1, 0.45), 1.9 * popupPulse(0.45, 0.069, 2.1), 1e-12);
  EXPECT_NEAR(popupContentBlur(0.5, 0.069), std::sqrt(4 + 1.9 * 1.9), 1e-12);
}

// The droplet's geometry at known points of a fold back, from a fully open popup and from one
// dismissed while it was still opening.
TEST(PopupMorphTest, TheFoldBackLandsExactlyOnTheAnchorInHalfASecond) {
  const QRectF anchor(300, 20, 40, 40);
  const QRectF box(160, 12, 180, 240);
  const PopupReturnStart open = popupReturnStartOf(anchor, box, std::nullopt);
  EXPECT_EQ(open.frame, box);
  EXPECT_DOUBLE_EQ(open.radius, kPopupPlatterRadius);
  EXPECT_DOUBLE_EQ(open.content, 1);
  // Without an opening glyph it starts a quarter of the way from the anchor, a quarter its size.
  EXPECT_NEAR(open.glyph.width(), 10, 1e-9);
  EXPECT_NEAR(open.glyph.center().x(), 320 + (250 - 320) * 0.25, 1e-9);

  // Time zero must reproduce the starting state, otherwise the popup would jump on the first frame
  // of the fold.
  const PopupReturn first = popupReturnOf(anchor, open, 0, false);
  EXPECT_NEAR(first.frame.left(), box.left(), 1e-9);
  EXPECT_NEAR(first.frame.width(), box.width(), 1e-9);
  EXPECT_NEAR(first.frame.height(), box.height(), 1e-9);
  EXPECT_NEAR(first.radius, kPopupPlatterRadius, 1e-9);
  EXPECT_DOUBLE_EQ(first.content, 1);
  EXPECT_DOUBLE_EQ(first.platter, 1);
  EXPECT_DOUBLE_EQ(first.smoothing, 0);
  EXPECT_NEAR(first.glyphOpacity, 0.2, 1e-9);

  struct Point {
    double t;
    double merge;
    double smoothing;
    bool contentGone;
  };
  // The samples cover the phases in turn: smoothing half way up with content still visible, full
  // smoothing with content gone, then the shapes merged and smoothing back at 0.
  for (const Point& pt : {Point{0.025, 0, 14, false}, Point{0.1, 0, 28, true}, Point{0.25, 0, 28, true},
                          Point{0.45, 1, 0, true}}) {
    SCOPED_TRACE(pt.t);
    const PopupReturn r = popupReturnOf(anchor, open, pt.t, false);
    EXPECT_NEAR(r.merge, pt.merge, 1e-9);
    EXPECT_NEAR(r.smoothing, pt.smoothing, 1e-9);
    EXPECT_EQ(r.content == 0, pt.contentGone);
    // The platter fades as the droplet advances. The clamp keeps the expected opacity within 0 to
    // 1 even if the spring runs past its target.
    EXPECT_NEAR(r.platter, std::clamp(1 - r.droplet, 0.0, 1.0), 1e-12);
    // The droplet's frame is always a shape between the box and the anchor.
    EXPECT_LE(r.frame.width(), box.width() + 1);
    EXPECT_GE(r.frame.width(), 0);
  }
  // Half way the droplet has travelled most of the way (it is a spring, not a line).
  EXPECT_GT(popupReturnOf(anchor, open, 0.25, false).droplet, 0.5);

  const PopupReturn landed = popupReturnOf(anchor, open, kPopupDismissSeconds, false);
  // The spring only approaches its target, so landing is checked to a hundred-thousandth instead
  // of exactly.
  constexpr double kLanded = 1e-5;
  EXPECT_NEAR(landed.droplet, 1, kLanded);
  EXPECT_NEAR(landed.glyph.left(), anchor.left(), kLanded);
  EXPECT_NEAR(landed.glyph.top(), anchor.top(), kLanded);
  EXPECT_NEAR(landed.glyph.width(), anchor.width(), kLanded);
  EXPECT_NEAR(landed.glyph.height(), anchor.height(), kLanded);
  EXPECT_NEAR(landed.frame.center().x(), anchor.center().x(), kLanded);
  EXPECT_NEAR(landed.frame.center().y(), anchor.center().y(), kLanded);
  // Here the divisor is the box's height, 240, so o is about 0.0683. Width and height both come to
  // 12.3 and the radius to 6.15, which makes the landed droplet a circle on the anchor's centre.
  const double o = 40 * 0.41 / 240;
  EXPECT_NEAR(landed.frame.width(), 180 * o, kLanded);
  EXPECT_NEAR(landed.frame.height(), 180 * o, kLanded);
  EXPECT_NEAR(landed.radius, 90 * o, kLanded);
  EXPECT_NEAR(landed.platter, 0, kLanded);
  EXPECT_DOUBLE_EQ(landed.content, 0);
  EXPECT_NEAR(landed.glyphOpacity, 1, 1e-9);

  // Dismissed while opening: the fold starts from the plate it had reached, content as faded.
  const double openedT = 0.06;
  // The opening is sampled with a captured anchor, so that it carries a glyph to compare with the
  // one the fold starts from.
  const PopupOpening reached = popupOpeningOf(anchor, box, openedT, true);
  const PopupReturnStart early = popupReturnStartOf(anchor, box, openedT);
  EXPECT_EQ(early.frame, reached.frame);
  EXPECT_EQ(early.glyph, *reached.glyph);
  EXPECT_DOUBLE_EQ(early.radius, reached.radius);
  // The opening's progress is clamped before it serves as the content's opacity.
  EXPECT_DOUBLE_EQ(early.content, std::clamp(reached.progress, 0.0, 1.0));
  EXPECT_NEAR(popupReturnOf(anchor, early, 0, false).content, early.content, 1e-12);
  // A bare source's glass returns with the fade it had reached, and leaves as the shapes part.
  EXPECT_NEAR(popupReturnOf(anchor, early, 0, true).glassOpacity, 0.6, 1e-9);
  // The last argument marks a bare source. Only then does the glass fade out near the end; at 0.46
  // it is 0 with the flag and still 1 without it.
  EXPECT_DOUBLE_EQ(popupReturnOf(anchor, open, 0.1, true).glassOpacity, 1);
  EXPECT_DOUBLE_EQ(popupReturnOf(anchor, open, 0.46, true).glassOpacity, 0);
  EXPECT_DOUBLE_EQ(popupReturnOf(anchor, open, 0.46, false).glassOpacity, 1);
}

TEST(PopupMorphTest, TheGlyphShowsOnlyTheAnchorsPartOfAnInflatedDrop) {
  const QRectF icon(100, 20, 24, 24);
  const QRectF drop = popupDropAnchor(icon, true);
  EXPECT_EQ(popupGlyphIn(drop, icon, drop), icon);
  // The frame is the 48x36 drop doubled, so the icon's offset inside it (12, 6) doubles to (24,
  // 12) and its size to 48x48.
  EXPECT_EQ(popupGlyphIn(QRectF(0, 0, 96, 72), icon, drop), QRectF(24, 12, 48, 48));
}

// A popup body painted in one solid colour.
class MorphTestBody : public QWidget {
 public:
  explicit MorphTestBody(QWidget* parent) : QWidget(parent) {}
  QSize sizeHint() const override { return QSize(200, 200); }

 protected:
  // Filling the whole widget makes a red pixel proof that the content reaches that spot.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 0, 0)); }
};

bool isRed(const QImage& image, QPointF at) {
  // The thresholds leave room for slight blending with other layers. The point is used directly as
  // an image pixel.
  const QColor c = image.pixelColor(at.toPoint());
  return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

TEST(PopupMorphTest, TheContentGrowsWithThePlateOutOfThePointAndStandsStillOnceOpen) {
  popuptest::PopupHarness h;
  auto route = std::make_unique<AnchoredPopupRoute>(
      [] { return std::optional<QRectF>(QRectF(100, 100, 0, 0)); }, QStringLiteral("Close"),
      [](QWidget* parent) -> QWidget* { return new MorphTestBody(parent); }, PopupPlacement::belowPoint);
  // Ownership moves to the navigator with the push, so the plain pointer is taken first to ask the
  // route for its rectangle later.
  AnchoredPopupRoute* raw = route.get();
  h.navigator->push(std::move(route));
  // A few steps lay the popup out and start the opening without finishing it; settling here would
  // leave no part-way picture to compare.
  for (int i = 0; i < 3; ++i) h.clock.pump();
  const QRectF box = raw->popupRect();
  ASSERT_FALSE(box.isEmpty());
  // Part-way: the content is shown small around the plate's centre, its far corner still empty.
  const QImage early = h.navigator->grab().toImage();
  const QPointF farCorner = box.bottomRight() - QPointF(6, 6);
  EXPECT_FALSE(isRed(early, farCorner));
  h.settle();
  const QImage open = h.navigator->grab().toImage();
  // The rectangle measured part-way is reused after settling, so this also requires the box itself
  // to stay put while its content grows to fill it.
  EXPECT_TRUE(isRed(open, farCorner));
  EXPECT_TRUE(isRed(open, box.topLeft() + QPointF(6, 6)));
}

}  // namespace
}  // namespace orvia
