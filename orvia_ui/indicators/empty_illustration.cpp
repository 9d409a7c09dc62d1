/*
 * Draws the illustration for one moment x of its entrance, keeping nothing between calls but
 * tables and paths built once on first use. paintIllustration turns x into one pose for the shape
 * and glyph, then takes a separate pose per accent from accentAt, because the accents start one
 * after another. Both pose functions cut x into overlapping windows with phase and ease each
 * window by itself. Painting runs from back to front: shape, glyph, accents. Lengths are fractions
 * of the box's shorter edge, so the picture scales as a whole.
 */
#include "orvia_ui/indicators/empty_illustration.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/shapes/material_shapes.h"
#include "orvia_ui/shapes/polygon_morph.h"
#include "orvia_ui/shapes/rounded_superellipse.h"

namespace orvia {
namespace {

using K = IllustrationAccentKind;

// t is not clamped here: an overshooting curve carries the result past b for a moment, which gives
// the bounce.
double illuLerp(double a, double b, double t) { return a + (b - a) * t; }

// A decaying sine around 1. At t = 0 the sine is -1, so the curve leaves 0 without a jump; just
// before t = 1 the swing is at most 2^-10, about 0.001, so the fixed 1 at the end is not visible
// as a step. A shorter period gives more swings.
double elasticOut(double t, double period) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return 1 + std::pow(2.0, -10 * t) * std::sin((t - period / 4) * 2 * M_PI / period);
}

const Curve& easeOutBackCurve() { return curves::easeOutBack(); }
const Curve& easeInOutCubicCurve() { return curves::easeInOutCubic(); }
const Curve& easeOutCubicCurve() { return curves::easeOutCubic(); }

// Maps the window from..to of x onto 0..1 and eases it; the input is held at 0 before the window
// and at 1 after it. With the window 0.2 to 0.6, x = 0.3 hands 0.25 to the curve. The two bounds
// must differ, as their distance is the divisor.
template <typename F>
double phase(double x, double from, double to, F curve) {
  return curve(std::clamp((x - from) / (to - from), 0.0, 1.0));
}
double phase(double x, double from, double to) { return std::clamp((x - from) / (to - from), 0.0, 1.0); }

// Reach and scale are factors on the accent's distance and size; swing is added to its direction
// from the centre and spin to its own angle, both in radians.
struct AccentPose {
  double reach, swing, scale, spin;
};

// The pose of accent i out of n. Start times are staggered by index, so the number of accents is
// limited by time: with four, the last orbit window runs from 0.6 to 1.0 and just ends at rest,
// while a fifth would still be moving at x = 1.
AccentPose accentAt(IllustrationEntrance e, int i, int n, double x) {
  auto back = [](double t) { return easeOutBackCurve().transform(t); };
  switch (e) {
    case IllustrationEntrance::spin: {
      const double b = 0.4 + 0.08 * i;
      const double s = phase(x, b, b + 0.35, back);
      return {illuLerp(0.7, 1, s), 0, s, (1 - s) * (-M_PI / 4)};
    }
    case IllustrationEntrance::morph: {
      // The stagger counts from the back: of four accents the last starts at 0.45 and the first at
      // 0.66.
      const double b = 0.45 + 0.07 * (n - i - 1);
      const double s = phase(x, b, b + 0.3, back);
      return {1, 0, s, (1 - s) * (-M_PI / 2)};
    }
    case IllustrationEntrance::orbit: {
      const double b = 0.3 + 0.1 * i;
      const double a = phase(x, b, b + 0.4, [](double t) { return easeOutCubicCurve().transform(t); });
      const double s = phase(x, b, b + 0.3, back);
      // The accent starts 126 degrees back along its circle and, with y pointing down, sweeps
      // clockwise into place. Its scale finishes 0.1 earlier than the sweep.
      return {illuLerp(0.55, 1, a), -0.7 * M_PI * (1 - a), s, (1 - a) * (-M_PI / 2)};
    }
  }
  return {1, 0, 1, 0};
}

// One period of a wave, one unit wide. The two curves share a tangent at the origin, so they join
// without a corner; a control point at 0.5 gives a crest of 0.25.
const QPainterPath& wavePath() {
  static const QPainterPath wave = [] {
    QPainterPath p;
    p.moveTo(-0.5, 0);
    p.quadTo(-0.25, -0.5, 0, 0);
    p.quadTo(0.25, 0.5, 0.5, 0);
    return p;
  }();
  return wave;
}

// Paints around the origin at unit size, and the caller's transform sets place, angle and size.
// Pen widths are in the same units and scale along. Round caps and half the pen count towards the
// extent: the plus reaches 0.37 + 0.13 = 0.5, the ring 0.36 + 0.14 = 0.5.
void paintAccent(QPainter& p, K kind, const QColor& full, const QColor& faint) {
  auto stroke = [&](const QPainterPath& path, const QColor& c, double w) {
    p.strokePath(path, QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  };
  QPainterPath path;
  switch (kind) {
    case K::dot:
      path.addEllipse(QPointF(0, 0), 0.5, 0.5);
      p.fillPath(path, full);
      break;
    case K::ring:
      path.addEllipse(QPointF(0, 0), 0.36, 0.36);
      stroke(path, full, 0.28);
      break;
    case K::tile:
      p.fillPath(shapes::roundedSuperellipsePath(QRectF(-0.5, -0.5, 1, 1), 0.3), faint);
      break;
    case K::plus:
      path.moveTo(-0.37, 0);
      path.lineTo(0.37, 0);
      path.moveTo(0, -0.37);
      path.lineTo(0, 0.37);
      stroke(path, full, 0.26);
      break;
    case K::dash:
      path.moveTo(-0.38, 0);
      path.lineTo(0.38, 0);
      stroke(path, faint, 0.24);
      break;
    case K::wave:
      stroke(wavePath(), faint, 0.2);
      break;
  }
}

QColor illuAlpha(QColor c, double f) {
  c.setAlphaF(std::clamp(c.alphaF() * f, 0.0, 1.0));
  return c;
}

}  // namespace

// Each layout has three or four accents, which the start times in accentAt rely on to be done by x
// = 1.
const std::vector<AccentSet>& illustrationAccentSets() {
  static const std::vector<AccentSet> sets{
      {{K::dot, {-0.42, -0.2}, 0.05, 0}, {K::ring, {0.43, 0.12}, 0.075, 0}, {K::tile, {-0.33, 0.35}, 0.12, 0.26}},
      {{K::plus, {0.38, -0.36}, 0.09, 0}, {K::dot, {0.46, -0.1}, 0.04, 0}, {K::dash, {-0.4, 0.3}, 0.12, -0.8},
       {K::ring, {-0.38, -0.36}, 0.06, 0}},
      {{K::wave, {-0.38, -0.38}, 0.15, 0}, {K::dot, {0.4, 0.34}, 0.06, 0}, {K::dot, {0.46, 0.18}, 0.035, 0},
       {K::plus, {-0.43, 0.2}, 0.09, 0.4}},
      {{K::ring, {0.37, -0.37}, 0.1, 0}, {K::dash, {0.42, 0.28}, 0.1, 1.1}, {K::dot, {-0.44, -0.05}, 0.045, 0},
       {K::tile, {-0.38, 0.36}, 0.08, -0.4}},
      {{K::tile, {0.38, -0.36}, 0.11, 0.4}, {K::wave, {-0.36, 0.4}, 0.16, -0.2}, {K::dot, {-0.42, -0.28}, 0.05, 0}},
      {{K::dot, {-0.33, -0.4}, 0.07, 0}, {K::dot, {-0.46, -0.22}, 0.035, 0}, {K::plus, {0.42, 0.3}, 0.09, 0.3},
       {K::dash, {0.38, -0.38}, 0.11, 0.8}},
      {{K::plus, {-0.4, -0.33}, 0.1, 0}, {K::ring, {0.42, 0.33}, 0.085, 0}, {K::wave, {0.36, -0.4}, 0.14, 0.2},
       {K::dot, {-0.44, 0.26}, 0.04, 0}},
      {{K::ring, {-0.36, 0.38}, 0.11, 0}, {K::dot, {0.4, -0.34}, 0.06, 0}, {K::tile, {0.46, -0.12}, 0.06, 0.3},
       {K::dash, {-0.44, -0.2}, 0.1, 1.4}},
  };
  return sets;
}

const std::vector<shapes::RoundedPolygonPtr>& illustrationShapes() {
  static const std::vector<shapes::RoundedPolygonPtr> list{
      shapes::MaterialShapes::circle(), shapes::MaterialShapes::cookie9Sided(), shapes::MaterialShapes::cookie12Sided(),
      shapes::RoundedPolygon::rectangle()};
  return list;
}

const GlyphPtr& searchIllustrationGlyph() { return Glyphs::search(); }

// The values follow the field order of IllustrationPose: three for the shape, four for the glyph.
// An entrance that never morphs reports 1 from the start, which makes the painter take the
// finished polygon.
IllustrationPose illustrationPoseAt(IllustrationEntrance e, double x) {
  auto back = [](double t) { return easeOutBackCurve().transform(t); };
  auto inOut = [](double t) { return easeInOutCubicCurve().transform(t); };
  switch (e) {
    case IllustrationEntrance::orbit:
      return {1, illuLerp(0.3, 1, phase(x, 0, 0.6, [](double t) { return elasticOut(t, 0.6); })), 0,
              phase(x, 0.15, 0.25), phase(x, 0.3, 0.7, inOut), 0,
              phase(x, 0.15, 0.7, [](double t) { return elasticOut(t, 0.5); })};
    case IllustrationEntrance::morph: {
      const double pb = phase(x, 0.2, 0.6, back);
      const double q = phase(x, 0.05, 0.65, inOut);
      return {q, illuLerp(0.5, 1, phase(x, 0.05, 0.55, back)), (1 - q) * M_PI / 2, phase(x, 0.2, 0.35),
              phase(x, 0.3, 0.7, inOut), (1 - pb) * 0.14, illuLerp(0.8, 1, pb)};
    }
    case IllustrationEntrance::spin: {
      const double pb = phase(x, 0, 0.65, back);
      // The added sine is a small pulse of the glyph: it begins at x = 0.55, adds 0.08 at 0.7 and
      // is back to nothing at 0.85.
      return {1, illuLerp(0.6, 1, pb), (1 - pb) * (-M_PI / 3), phase(x, 0.1, 0.3), phase(x, 0.2, 0.6, inOut), 0,
              illuLerp(0.5, 1, phase(x, 0.1, 0.55, back)) + 0.08 * std::sin(M_PI * phase(x, 0.55, 0.85))};
    }
  }
  return {1, 1, 0, 1, 1, 0, 1};
}

void paintIllustration(QPainter& p, const QSizeF& size, const shapes::RoundedPolygonPtr& shape, const Glyph& glyph,
                       const QColor& color, const AccentSet& accents, IllustrationEntrance entrance, double x) {
  const double s = std::min(size.width(), size.height());
  const QPointF c(size.width() / 2, size.height() / 2);
  const IllustrationPose pose = illustrationPoseAt(entrance, x);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The shape: the polygon itself at rest, else the morph out of the circle.
  const QPainterPath path = pose.morph >= 1 ? shapes::cachedPathOf(shape) : shapes::circleMorphTo(shape)->toPath(pose.morph);
  p.save();
  p.translate(c);
  p.rotate(pose.turn * 180 / M_PI);
  p.scale(0.72 * s * pose.scale, 0.72 * s * pose.scale);
  // Applied to the path first, as painter transforms work from the last call back: it moves the
  // point (0.5, 0.5) to the origin, so that scaling and turning pivot there and not at a corner.
  p.translate(-0.5, -0.5);
  p.fillPath(path, illuAlpha(color, 0.15));
  p.restore();
  if (pose.glyphScale > 0) {
    // The glyph grows through its side length, and the translation takes off half of it to stay
    // centred. With s = 200 at rest the side is 80.
    const double side = 0.4 * s * pose.glyphScale;
    p.save();
    p.translate(c + QPointF(0, pose.glyphOffset * s) - QPointF(side / 2, side / 2));
    paintGlyph(p, QSizeF(side, side), glyph, pose.glyphFill, illuAlpha(color, pose.glyphOpacity));
    p.restore();
  }
  const int n = static_cast<int>(accents.size());
  const QColor faint = illuAlpha(color, 0.4);
  for (int i = 0; i < n; ++i) {
    const AccentPose a = accentAt(entrance, i, n, x);
    if (a.scale <= 0) continue;
    const IllustrationAccent& accent = accents[static_cast<std::size_t>(i)];
    // The position is taken apart into direction and distance so that swing can move the accent
    // along a circle and reach along its radius. The offset (-0.42, -0.2) has the length 0.465, or
    // 93 pixels at s = 200.
    const double theta = std::atan2(accent.position.y(), accent.position.x()) + a.swing;
    const double r = std::hypot(accent.position.x(), accent.position.y());
    p.save();
    p.translate(c + QPointF(std::cos(theta), std::sin(theta)) * r * s * a.reach);
    p.rotate((accent.angle + a.spin) * 180 / M_PI);
    p.scale(s * accent.size * a.scale, s * accent.size * a.scale);
    paintAccent(p, accent.kind, color, faint);
    p.restore();
  }
  p.restore();
}

}  // namespace orvia
