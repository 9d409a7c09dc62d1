/*
 * Paints one frame of each loading indicator from loop values passed in; apart from curves and
 * outlines built once, nothing is kept between frames. The loops are shaped so that the picture at
 * 1 meets the one at 0, which lets the owner restart them without a visible seam. Colours are
 * thinned by multiplying their own alpha, so a translucent colour stays translucent in proportion.
 * Each painter restores the painter state it saved.
 */
#include "orvia_ui/indicators/indicator_painters.h"

#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/shapes/rounded_superellipse.h"

namespace orvia {
namespace {

QColor indicatorAlpha(QColor c, double factor) {
  c.setAlphaF(std::clamp(c.alphaF() * factor, 0.0, 1.0));
  return c;
}

double indicatorLerp(double a, double b, double t) { return a + (b - a) * t; }

// Samples a polar radius at 96 points, 3.75 degrees apart, around the origin. That leaves eight
// points for each of the twelve lobes. The parameter is a plain function pointer, so a lambda
// passed here cannot capture.
QPainterPath relayOutline(double (*radiusOf)(double)) {
  QPainterPath path;
  for (int k = 0; k < 96; ++k) {
    const double theta = k / 96.0 * 2 * M_PI;
    const double r = radiusOf(theta);
    const QPointF q(r * std::cos(theta), r * std::sin(theta));
    if (k == 0) path.moveTo(q);
    else path.lineTo(q);
  }
  path.closeSubpath();
  return path;
}

// The relay's three shapes, built once: a circle, a disc of twelve soft lobes, a squircle.
const std::array<QPainterPath, 3>& relayShapes() {
  static const std::array<QPainterPath, 3> shapes{
      relayOutline([](double) { return 1.0; }),
      relayOutline([](double t) { return 1.0 + 0.055 * std::cos(12 * t); }),
      relayOutline([](double t) {
        // The polar form of |x|^4.5 + |y|^4.5 = 0.92^4.5: the radius is 0.92 on the axes and about
        // 1.12 on the diagonals. The absolute values are needed because a negative base with a
        // fractional exponent gives NaN.
        return 0.92 / std::pow(std::pow(std::abs(std::cos(t)), 4.5) + std::pow(std::abs(std::sin(t)), 4.5), 1 / 4.5);
      })};
  return shapes;
}

}  // namespace

void paintArcIndicator(QPainter& p, const QSizeF& size, double t, const QColor& color, bool disabled) {
  const double s = std::min(size.width(), size.height());
  const double w = std::isnan(s / 9) ? 4.0 : std::clamp(s / 9, 1.5, 4.0);
  // The outer edge of the stroke spans five sixths of the box: with s = 36 the pen is 4 and the
  // radius 13, so 30 in total.
  const double r = (s * 5.0 / 6.0 - w) / 2;
  // Written as a negation so that a NaN radius also leaves here, not just a box too small for its
  // pen.
  if (!(r > 0)) return;
  const QPointF c(size.width() / 2, size.height() / 2);
  const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(indicatorAlpha(color, 0.2), w));
  p.drawEllipse(box);
  // Goes from 0 to 1 and back twice per loop, peaking at t = 0.25 and 0.75.
  const double e = 0.5 - 0.5 * std::cos(4 * M_PI * t);
  if (disabled) {
    p.setPen(QPen(indicatorAlpha(color, e * 0.5 + 0.3), w));
    p.drawEllipse(box);
  } else {
    p.setPen(QPen(color, w, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree counter-clockwise; the arc runs clockwise on screen.
    const double start = (3 * t + 0.14 * e) * 360.0;
    // The arc spans 36 to 223.2 degrees. Its start makes three whole turns per loop, and e is 0 at
    // both ends, so the end of the loop falls on its beginning.
    const double sweep = indicatorLerp(0.1, 0.62, e) * 360.0;
    p.drawArc(box, static_cast<int>(std::lround(-start * 16)), static_cast<int>(std::lround(-sweep * 16)));
  }
  p.restore();
}

void paintRelayIndicator(QPainter& p, const QSizeF& size, double t, double rise, std::optional<double> presence,
                         const QColor& color, bool disabled) {
  const double v = std::min(rise, presence.value_or(1.0));
  const double s = std::min(size.width(), size.height());
  if (s <= 0 || v <= 0) return;
  // Full opacity is reached at a third of the entrance, while the size keeps growing.
  const double o = std::min(3 * v, 1.0);
  static const Curve hop = Curve::cubic(0.3, 0.0, 0.3, 1.0);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(size.width() / 2, size.height() / 2);
  // From here on the units are those of a drawing 160 wide with its origin in the middle; a box of
  // 80 gives half a pixel per unit.
  p.scale(s / 160 * v, s / 160 * v);
  const QColor plinth = indicatorAlpha(color, 0.4 * o);
  for (int i = 0; i < 3; ++i) {
    // Each shape runs a sixth of a cycle behind the one before. The second fmod brings negative
    // results back into 0..1: t = 0.1 with i = 2 gives -0.233, then 0.767.
    const double m = std::fmod(std::fmod(t - i / 6.0, 1.0) + 1.0, 1.0);
    const double x = (i - 1) * 52.0;
    p.fillPath(shapes::roundedSuperellipsePath(QRectF(QPointF(x - 22, 38), QPointF(x + 22, 44)), 3.0), plinth);
    const double pulse = disabled ? (0.5 - 0.5 * std::cos(2 * M_PI * m)) * 0.6 + 0.4 : 1.0;
    double j = 0;
    if (!disabled) {
      // Up in the first quarter of the cycle, down in the second, at rest for the remaining half.
      // As a hop lasts longer than the delay of a sixth, neighbours overlap in the air.
      if (m < 0.25) j = 30 * hop(m / 0.25);
      else if (m < 0.5) j = 30 * (1 - hop(m / 0.25 - 1));
    }
    p.save();
    p.translate(x, 6 - j);
    p.scale(20, 20);
    p.fillPath(relayShapes()[static_cast<std::size_t>(i)], indicatorAlpha(color, o * pulse));
    p.restore();
  }
  p.restore();
}

void paintLoadingBar(QPainter& p, const QSizeF& size, double h, double t, const QColor& color, bool disabled) {
  const double w = size.width();
  if (h <= 0 || w <= 0) return;
  // The colour is at full strength once the bar has a quarter of its height.
  const double a = std::min(4 * h, 1.0);
  const double barHeight = size.height() * h;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRectF(0, 0, w, barHeight), indicatorAlpha(color, 0.2 * a));
  if (disabled) {
    p.fillRect(QRectF(0, 0, w, barHeight), indicatorAlpha(color, a * ((0.5 - 0.5 * std::cos(2 * M_PI * t)) * 0.5 + 0.3)));
    p.restore();
    return;
  }
  static const Curve c1 = Curve::cubic(0.65, 0.8, 0.35, 0.95);
  static const Curve c2 = Curve::cubic(0.15, 0.55, 0.5, 1.0);
  const QColor segmentColor = indicatorAlpha(color, a);
  // Ends are fractions of the width and may lie outside the bar; they are cut to it, and a segment
  // wholly outside paints nothing.
  auto segment = [&](double from, double to) {
    const double l = std::clamp(from, 0.0, 1.0) * w, r = std::clamp(to, 0.0, 1.0) * w;
    if (r <= l) return;
    p.fillPath(shapes::roundedSuperellipsePath(QRectF(l, 0, r - l, barHeight), barHeight / 2), segmentColor);
  };
  const double e1 = c1(std::clamp(t / 0.6, 0.0, 1.0));
  // The first segment starts just left of the bar and ends just right of it, growing from 0.35 to
  // 0.9 of the width.
  segment(indicatorLerp(-0.35, 1, e1), indicatorLerp(0, 1.9, e1));
  const double e2 = c2(std::clamp((t - 0.45) / 0.55, 0.0, 1.0));
  // The second enters at t = 0.45, before the first is done at 0.6, and shrinks from two widths to
  // 0.01. At t = 0 and t = 1 neither is visible.
  segment(indicatorLerp(-2, 1.07, e2), indicatorLerp(0, 1.08, e2));
  p.restore();
}

void paintLinearProgress(QPainter& p, const QSizeF& size, const QColor& trackColor, const QColor& color,
                         std::optional<double> value, double t, bool rtl) {
  const double w = size.width();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Takes fractions from the leading edge and mirrors them for right-to-left: 0.2 to 0.5 of a
  // width of 100 becomes 50 to 80. An empty or reversed span is skipped, which the sweep below
  // relies on before a head starts and after its tail arrives.
  auto pill = [&](const QColor& c, double a, double b) {
    if (b - a <= 0) return;
    const double l = rtl ? (1 - b) * w : a * w, r = rtl ? (1 - a) * w : b * w;
    p.fillPath(shapes::roundedSuperellipsePath(QRectF(l, 0, r - l, size.height()), 1000.0), c);
  };
  pill(trackColor, 0, 1);
  if (value) {
    pill(color, 0, *value);
  } else {
    static const Curve a1 = Curve::interval(0.185, 0.6016666666666667, Curve::cubic(0.4, 0.0, 1.0, 1.0));
    static const Curve b1 = Curve::interval(0.0, 0.4166666666666667, Curve::cubic(0.2, 0.0, 0.8, 1.0));
    static const Curve a2 = Curve::interval(0.7038888888888889, 1.0, Curve::cubic(0.1, 0.0, 0.45, 1.0));
    static const Curve b2 = Curve::interval(0.5555555555555556, 0.8705555555555555, Curve::cubic(0.0, 0.0, 0.65, 1.0));
    // The tail comes first, then the head. The head starts earlier, so the segment opens, and the
    // tail catches up at the far end, so it closes.
    pill(color, a1(t), b1(t));
    pill(color, a2(t), b2(t));
  }
  p.restore();
}

double skeletonPulse(double t) { return 0.75 + 0.25 * std::cos(2 * M_PI * t); }

}  // namespace orvia
