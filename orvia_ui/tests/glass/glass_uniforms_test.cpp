/*
 * Checks the flat number lists that describe a glass pane and the placement of the backdrop
 * capture behind it. Corner curves, rim, goo slots and outline profile are tested on their own,
 * and glassFloats is tested for packing a pane into 281 floats whose indices are fixed. The
 * placement tests follow how blur, pixel ratio and size choose a resolution and a sigma, and when
 * an earlier placement is reused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "orvia_ui/glass/glass_uniforms.h"

namespace orvia {
namespace {

TEST(GlassUniforms, OctantFitExamplesAndEmptyOctant) {
  const auto [n1, m1] = shapes::superellipseOctantFit(1.5);
  EXPECT_DOUBLE_EQ(n1, 2.0);
  EXPECT_NEAR(m1, 1 - 1 / 1.13276676, 1e-9);
  const auto [n6, m6] = shapes::superellipseOctantFit(6);
  EXPECT_NEAR(n6, 7.989837349, 1e-8);
  EXPECT_NEAR(m6, 1 - 1 / 3.503011395, 1e-8);
  const auto empty = glassCornerCurve(50, 20, 0.0005);
  for (double v : empty) EXPECT_EQ(v, 0.0);
  const auto curve = glassCornerCurve(50, 20, 10);
  const auto w = shapes::superellipseOctant(50, 10), h = shapes::superellipseOctant(20, 10);
  EXPECT_EQ(curve[0], w.n);
  EXPECT_EQ(curve[4], h.n);
  EXPECT_EQ(curve[8], w.center.x);
  EXPECT_EQ(curve[11], h.center.y);
}

TEST(GlassUniforms, RimTurnsOfAWidePane) {
  // Half the pane is 100 by 30. The first knot lies 1.53 radii, 45.9, in from the corner along the
  // top edge, and atan2 takes x first, so angles run from the vertical axis towards the side.
  const auto turns = rimTurns(QSizeF(200, 60), 30);
  ASSERT_EQ(turns.size(), 8u);
  EXPECT_EQ(turns[0], std::make_pair(0.0, 1.0));
  EXPECT_NEAR(turns[1].first, std::atan2(100 - 45.9, 30), 1e-12);
  EXPECT_NEAR(turns[1].first, 1.0645, 1e-4);
  EXPECT_NEAR(turns[2].first, 1.1659, 1e-4);
  EXPECT_NEAR(turns[3].first, 1.3440, 1e-4);
  // Half the height equals the radius, so no straight side is left and the last four knots all
  // fall on the quarter turn.
  for (int i = 4; i < 8; ++i) EXPECT_DOUBLE_EQ(turns[static_cast<std::size_t>(i)].first, std::numbers::pi / 2);
  const auto stops = rimSweepStops(QSizeF(200, 60), 30);
  ASSERT_EQ(stops.size(), 29u);
  EXPECT_DOUBLE_EQ(stops.front().first, 0.0);
  EXPECT_DOUBLE_EQ(stops.back().first, 1.0);
  for (std::size_t i = 1; i < stops.size(); ++i) EXPECT_LE(stops[i - 1].first, stops[i].first + 1e-12);

  const auto u = rimUniforms(LiquidGlassRim{0, 0, 0, 0.5}, QSizeF(200, 60), 80);  // radius clamped to 30
  ASSERT_EQ(u.size(), 40u);
  EXPECT_NEAR(u[1], 1.0645, 1e-4);
  EXPECT_DOUBLE_EQ(u[8], 0.5);
  EXPECT_DOUBLE_EQ(u[9], 0.68 * 0.5);
  // Each group of three cuts one span into thirds: 0 to 1, 1 to 3, 3 to 5. The last group has no
  // length and repeats 5.
  const double depths[] = {1.0 / 3, 2.0 / 3, 1, 5.0 / 3, 7.0 / 3, 3, 11.0 / 3, 13.0 / 3, 5, 5, 5, 5};
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(u[static_cast<std::size_t>(16 + k)], depths[k], 1e-12);
  EXPECT_DOUBLE_EQ(u[28], 1.0);
  EXPECT_DOUBLE_EQ(u[36], 0.035);
  EXPECT_DOUBLE_EQ(u[39], 0.0);
  // 1.53 radii reach past half the width: the first knot lies at angle 0.
  EXPECT_EQ(rimTurns(QSizeF(40, 100), 20)[1].first, 0.0);
  // A negative radius counts as 0: every knot sits at the corner's angle.
  EXPECT_DOUBLE_EQ(glassRoundOf(QSizeF(100, 40), -3), 0.0);
  EXPECT_DOUBLE_EQ(rimTurns(QSizeF(100, 40), 0)[1].first, std::atan2(50.0, 20.0));
}

TEST(GlassUniforms, GooSlotsOfThreeRects) {
  LiquidGlassGoo goo;
  goo.rects = {QRectF(0, 0, 80, 40), QRectF(84, 0, 60, 40), QRectF(150, 0, 40, 40)};
  goo.blends = {0, 1};
  const auto v = gooUniforms(goo);
  ASSERT_EQ(v.size(), 68u);
  // Six slots of four numbers come first, then the count at 24 and the blends from 25, one fewer
  // than the rects. Unused slots must be zero. The trailing comments give the index in the full
  // float list, where goo data starts at 213: 213 + 24 = 237.
  EXPECT_DOUBLE_EQ(v[0], 40);
  EXPECT_DOUBLE_EQ(v[2], 40);
  EXPECT_DOUBLE_EQ(v[24], 3);       // index 237
  EXPECT_DOUBLE_EQ(v[25], 0);       // 238
  EXPECT_DOUBLE_EQ(v[26], 1);       // 239
  for (int i : {27, 28, 29, 30, 31}) EXPECT_EQ(v[static_cast<std::size_t>(i)], 0.0);
  for (int i = 12; i < 24; ++i) EXPECT_EQ(v[static_cast<std::size_t>(i)], 0.0);  // slots 3..5
  for (int i = 44; i < 56; ++i) EXPECT_EQ(v[static_cast<std::size_t>(i)], 0.0);
  const auto o = shapes::superellipseOctant(40, 20);
  EXPECT_EQ(v[32], o.n);
  EXPECT_EQ(v[56], o.center.x);
}

TEST(GlassUniforms, FloatListByPaneKind) {
  GlassPaneGeometry corner;
  corner.rect = QRectF(10, 20, 120, 40);
  corner.radii = {20, 20, 20, 20};
  GlassCaptureBlock block;
  block.veil = Color{0.5, 1, 0, 0};
  const LiquidGlassStyle style = LiquidGlassStyle::neutral();
  const auto f = glassFloats(QSize(64, 32), corner, block, style);
  ASSERT_EQ(f.size(), 281u);
  EXPECT_EQ(f[0], 64.0f);
  EXPECT_EQ(f[2], -10.0f);
  EXPECT_EQ(f[3], -20.0f);
  EXPECT_EQ(f[4], 1.0f);
  EXPECT_EQ(f[18], 1.0f);  // the neutral haze block: 0, 0, 1, 1, ...
  EXPECT_EQ(f[24], 0.0f);
  EXPECT_EQ(f[25], 1.0f);
  EXPECT_EQ(f[28], 0.5f);
  EXPECT_EQ(f[29], 120.0f);
  EXPECT_EQ(f[33], 20.0f);
  EXPECT_EQ(f[85], 60.0f);
  EXPECT_EQ(f[107], 0.0f);
  // f[108] tells the pane kind: 0 for corners, 1 for an outline, 2 for goo. The corner pane leaves
  // the profile and goo ranges after it at zero.
  EXPECT_EQ(f[108], 0.0f);
  for (int i = 109; i <= 280; ++i) EXPECT_EQ(f[static_cast<std::size_t>(i)], 0.0f) << i;

  GlassPaneGeometry outline = corner;
  outline.radii = {};
  outline.kind = GlassOutlineKind::outline;
  outline.profile = std::vector<double>(64, 7.0);
  const auto fo = glassFloats(QSize(64, 32), outline, block, style);
  EXPECT_EQ(fo[108], 1.0f);
  EXPECT_EQ(fo[109], 7.0f);
  for (int i = 33; i <= 84; ++i) EXPECT_EQ(fo[static_cast<std::size_t>(i)], 0.0f);
  // Copied from the outline pane, so it still carries the profile of 7.0; the kind must keep that
  // out of f[109].
  GlassPaneGeometry goo = outline;
  goo.kind = GlassOutlineKind::goo;
  goo.goo = std::vector<double>(68, 2.0);
  const auto fg = glassFloats(QSize(64, 32), goo, block, style);
  EXPECT_EQ(fg[108], 2.0f);
  EXPECT_EQ(fg[109], 0.0f);
  EXPECT_EQ(fg[213], 2.0f);
}

TEST(GlassUniforms, ProfileOfACircle) {
  QPainterPath circle;
  circle.addEllipse(QPointF(50, 50), 30, 30);
  const auto bins = liquidGlassProfile(circle, QPointF(50, 50));
  ASSERT_EQ(bins.size(), 64u);
  for (double d : bins) EXPECT_NEAR(d, 30, 0.2);
}

TEST(GlassUniforms, PlacementExamples) {
  struct Case {
    double blur, dpr, side;
    int factor;
    double texels, radius, sigma;
  };
  // texels is the pixel ratio divided by the factor, 2 / 8 = 0.25 in the third row. The radius is
  // blur × texels, 16 × 0.25 = 4, but at least 0.5, as the last row shows. Once the factor exceeds
  // 1, sigma is sqrt(radius² − 0.25), here sqrt(15.75) = 3.9686. The last row needs factor 3: at
  // factor 2 its side would be 3000 × 0.75 = 2250 texels, above 2048.
  const Case cases[] = {{2.5, 2, 100, 2, 1, 2.5, std::sqrt(6.0)},
                        {2.5, 1, 100, 1, 1, 2.5, 2.5},
                        {16, 2, 100, 8, 0.25, 4, 3.9686},
                        {0, 1.5, 3000, 3, 0.5, 0.5, 0}};
  for (const Case& c : cases) {
    LiquidGlassStyle style = LiquidGlassStyle::neutral();
    style.blur = c.blur;
    style.refraction = 0;
    GlassPlacementInput in;
    in.device = QRectF(0, 0, c.side, c.side);
    in.bounds = QRectF(-10000, -10000, 20000, 20000);
    in.devicePixelRatio = c.dpr;
    const auto p = placeGlassCapture(in, style);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->factor, c.factor);
    EXPECT_DOUBLE_EQ(p->texels, c.texels);
    EXPECT_NEAR(p->blurTexels, c.radius, 1e-9);
    EXPECT_NEAR(p->sigma, c.sigma, 1e-4);
    EXPECT_LE(p->texelSize.width(), 2048);
  }
  // The CPU frost's floor: blur 2.5 at ratio 2 captured at factor 4 (0.5 texels per unit).
  {
    GlassPlacementInput in;
    in.device = QRectF(0, 0, 100, 100);
    in.bounds = QRectF(-1000, -1000, 2000, 2000);
    in.devicePixelRatio = 2;
    in.minimumFactor = 4;
    const auto p = placeGlassCapture(in, LiquidGlassStyle::regularLight());
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->factor, 4);
    EXPECT_DOUBLE_EQ(p->texels, 0.5);
    EXPECT_NEAR(p->sigma, std::sqrt(1.25 * 1.25 - 0.25), 1e-12);
  }
  GlassPlacementInput outside;
  outside.device = QRectF(500, 500, 10, 10);
  outside.bounds = QRectF(0, 0, 100, 100);
  EXPECT_FALSE(placeGlassCapture(outside, LiquidGlassStyle::neutral()).has_value());
  outside.device = QRectF(5, 5, 0, 10);
  EXPECT_FALSE(placeGlassCapture(outside, LiquidGlassStyle::neutral()).has_value());
}

TEST(GlassUniforms, QualityAndSteadyFrost) {
  LiquidGlassStyle pill = LiquidGlassStyle::pillLight();
  // Standard quality folds the haze into the single blur: pill light goes in with blur 0, haze
  // 0.72 and hazeBlur 15.6.
  const auto standard = glassCaptureStyle(pill, LiquidGlassQuality::standard, false, 1);
  EXPECT_DOUBLE_EQ(standard.blur, 15.6);
  EXPECT_DOUBLE_EQ(standard.haze, 0);
  EXPECT_DOUBLE_EQ(standard.hazeBlur, 0);
  EXPECT_EQ(glassCaptureStyle(pill, LiquidGlassQuality::ultra, false, 1), pill);
  LiquidGlassStyle regular = LiquidGlassStyle::regularLight();
  EXPECT_DOUBLE_EQ(glassCaptureStyle(regular, LiquidGlassQuality::ultra, true, 2).blur, 1.25);
}

TEST(GlassUniforms, OpticsMatrix) {
  const auto m = glassOptics(1, 1);
  // Rows are five wide, so the diagonal sits at 0, 6, 12 and 18, and neutral settings give the
  // identity.
  EXPECT_NEAR(m[0], 1, 1e-12);
  EXPECT_NEAR(m[1], 0, 1e-12);
  EXPECT_NEAR(m[6], 1, 1e-12);
  EXPECT_EQ(m[18], 1);
  const auto grey = glassOptics(0, 2);
  // At saturation 0 the channels take the same luminance weights, so red's 0.2126, doubled by
  // brightness, stands in both the first and the second row.
  EXPECT_NEAR(grey[0], 0.2126 * 2, 1e-12);
  EXPECT_NEAR(grey[5], 0.2126 * 2, 1e-12);
}

}  // namespace
TEST(GlassUniforms, WholeTexelShift) {
  struct Case {
    QTransform transform;
    double texels;
    QPointF shift;
  };
  QTransform rotated;
  rotated.rotate(10);
  rotated.translate(10.3, 0);
  // The shift is round(offset × texels) / texels − offset, divided by the transform's scale. In
  // the third case 3.1 × 2 = 6.2 rounds to 6, which is 3.0, so y moves by −0.1. In the fourth,
  // 10.3 goes to 10.5 and the 0.2 is halved by the scale of 2.
  const Case cases[] = {
      {QTransform::fromTranslate(10.3, 0), 2, QPointF(0.2, 0)},   // origin on texel 21, not 20.6
      {QTransform::fromTranslate(10.25, 0), 2, QPointF(0.25, 0)},  // a half rounds away from zero
      {QTransform::fromTranslate(-10.25, 3.1), 2, QPointF(-0.25, -0.1)},
      {QTransform(2, 0, 0, 2, 10.3, 0), 2, QPointF(0.1, 0)},       // in the content's own units
      {rotated, 2, QPointF(0, 0)},
      {QTransform::fromTranslate(12, 7), 0.5, QPointF(0, 1)},  // 3.5 texels rounds to 4
  };
  for (const auto& c : cases) {
    const QPointF shift = glassWholeTexelShift(c.transform, c.texels);
    EXPECT_NEAR(shift.x(), c.shift.x(), 1e-9) << c.transform.dx();
    EXPECT_NEAR(shift.y(), c.shift.y(), 1e-9) << c.transform.dy();
  }
}

TEST(GlassUniforms, HeldPlacementIsKeptWhileThePaneMovesInsideIt) {
  GlassPlacementInput in;
  in.device = QRectF(100, 100, 60, 30);
  in.hold = QRectF(40, 100, 200, 30);
  in.bounds = QRectF(0, 0, 400, 300);
  in.devicePixelRatio = 2;
  const LiquidGlassStyle style = LiquidGlassStyle::regularLight();
  const auto first = placeGlassCapture(in, style);
  ASSERT_TRUE(first);
  // Feeding the last result back in, with the hold unchanged, lets the placement survive: the pane
  // now spans 160 to 220, inside the held 40 to 240.
  in.previous = first;
  in.device = QRectF(160, 100, 60, 30);
  const auto moved = placeGlassCapture(in, style);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->region, first->region);
  EXPECT_EQ(moved->texelSize, first->texelSize);
  // Out of the held area: a new placement.
  in.device = QRectF(300, 100, 60, 30);
  in.hold = QRectF(260, 100, 120, 30);
  const auto away = placeGlassCapture(in, style);
  ASSERT_TRUE(away);
  EXPECT_NE(away->region, first->region);
  // The kept record serves only at the same resolution and a blur within 90..100 % of its own.
  in.device = QRectF(160, 100, 60, 30);
  in.hold = QRectF(40, 100, 200, 30);
  struct KeptCase {
    double texelScale, sigmaScale;
    bool kept;
  };
  // The kept blur may be a little stronger than needed, not weaker: at 1.05 the wanted sigma is 95
  // % of it and it stays, at 1.2 it is 83 % and at 0.5 it is 200 %, so both are replaced.
  for (const auto& c : {KeptCase{1, 1, true}, KeptCase{1, 1.05, true}, KeptCase{1, 1.2, false},
                        KeptCase{1, 0.5, false}, KeptCase{2, 1, false}}) {
    GlassPlacement kept = *first;
    kept.texels *= c.texelScale;
    kept.sigma *= c.sigmaScale;
    in.previous = kept;
    const auto placed = placeGlassCapture(in, style);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->sigma == kept.sigma && placed->texels == kept.texels, c.kept) << c.sigmaScale << " " << c.texelScale;
  }
  // Puts the matching record back, so that the missing hold is the only reason for a new
  // placement.
  in.previous = first;
  // Without a hold the previous record is ignored.
  in.hold.reset();
  EXPECT_NE(placeGlassCapture(in, style)->region, first->region);
}

}  // namespace orvia
