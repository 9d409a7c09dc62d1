/*
 * Computes the dock's sizes and turns pointer input into item positions, as plain functions with
 * no shared state. Positions are counted in items: 0 is the first item's centre, and 1.5 lies
 * midway between the second and third. dockLayout supplies the pitch that converts pixels to that
 * scale.
 */
#include "orvia_ui/dock/dock_geometry.h"

#include <algorithm>
#include <cmath>

#include "orvia_ui/runtime/spring_motion.h"

namespace orvia {

DockLayout dockLayout(double inner, int count) {
  if (count < 2) return DockLayout{4, inner, inner - 8};
  const double slot = (inner - 8) / count;
  if (slot + 8 >= 84) return DockLayout{4, slot + 8, slot};
  // Narrow slots keep a lens of up to 84 that overlaps its neighbours. The inset puts it flush
  // with both ends: inner 308 with 5 items gives pitch 56, inset 14, and centres from 42 to 266.
  const double lens = std::min(inner, 84.0);
  const double pitch = (inner - lens) / (count - 1);
  return DockLayout{(lens - pitch) / 2, lens, pitch};
}

double dockHeightOf(double textScale) { return 10 * textScale + 52; }
double dockBottomMarginOf(double viewBottomPadding) { return std::max(viewBottomPadding, 21.0); }
double dockInsetOf(double textScale, double viewBottomPadding) {
  return dockHeightOf(textScale) + dockBottomMarginOf(viewBottomPadding);
}

std::optional<double> dockMaxBarWidth(int count) {
  if (count < 5) return 86.0 * count + 16;
  return std::nullopt;
}

double dockBarWidth(double dockWidth, int count) {
  const double room = std::max(0.0, dockWidth - 2 * kDockSideMargin);
  const auto cap = dockMaxBarWidth(count);
  return cap ? std::min(room, *cap) : room;
}

double dockLabelScale(double pitch, double widest) {
  const double room = pitch - 4;
  if (widest > room) return std::max(room / widest, 0.9);
  return 1.0;
}

QRectF dockLensRect(double height, double lift, double pitch, double position, double jelly, double lensWidth) {
  // Positive jelly widens the lens and flattens it about the same centre: 0.1 makes it 10% wider
  // and 14% lower.
  const double w = (lensWidth + 16 * lift) * (1 + jelly);
  const double left = (position + 0.5) * pitch - w / 2;
  const double h = (height + 16 * lift) * (1 - 1.4 * jelly);
  return QRectF(left, (height - h) / 2, w, h);
}

int dockLastIndex(int count) { return std::max(count - 1, 0); }

double dockPositionAt(double localX, double barWidth, int count, bool rightToLeft) {
  const double x = rightToLeft ? barWidth - localX : localX;
  const DockLayout layout = dockLayout(barWidth - 8, count);
  if (layout.pitch <= 0) return 0;
  // The 4 is half of the 8 taken off barWidth. With width 360 and 4 items the pitch is 86, so x 51
  // gives 0.
  const double p = (x - 4 - layout.inset) / layout.pitch - 0.5;
  const double last = dockLastIndex(count);
  if (p < 0) return rubberBand(p, 0.35);
  if (p > last) return last + rubberBand(p - last, 0.35);
  return p;
}

int dockIndexAt(double position, int count) {
  const long rounded = std::lround(position);  // halves away from zero
  return static_cast<int>(std::clamp<long>(rounded, 0, dockLastIndex(count)));
}

double dockLeanAt(double position, int count) {
  const int i = dockIndexAt(position, count);
  return i + (position - i) * 0.2;
}

double dockJellyTarget(double velocity, double acceleration) {
  const double sign = velocity > 0 ? 1.0 : (velocity < 0 ? -1.0 : 0.0);
  // Counts only acceleration against the motion, so speeding up adds nothing. The target stays
  // between -0.15 and 0.2.
  const double braking = std::max(0.0, -acceleration * sign);
  return 0.2 * std::tanh(std::abs(velocity) / 3) - 0.15 * std::tanh(braking / 25);
}

int dockFlingTarget(double lensDestination, double velocityPxPerSecond, double pitch, int pointed, int count,
                    bool rightToLeft) {
  if (pitch <= 0) return pointed;
  const double s = rightToLeft ? -1.0 : 1.0;
  int q = static_cast<int>(std::lround(lensDestination + velocityPxPerSecond / pitch * s * 0.1));
  // A fling reaches at most one item from the pointed one; the dock's ends are applied last, so
  // they win. At pitch 80, 800 px/s adds one item.
  q = std::clamp(q, pointed - 1, pointed + 1);
  return std::clamp(q, 0, dockLastIndex(count));
}

double dockParallaxTarget(std::optional<double> hoverAt, int index) {
  const double d = hoverAt ? *hoverAt - index : 0.0;
  return std::abs(d) > 0.5 ? 0.0 : d * 0.1;
}

std::optional<QPointF> hitSlopSpine(QPointF point, QSizeF size, bool slopInside, bool hitsInside) {
  const QRectF bounds(QPointF(0, 0), size);
  if (bounds.contains(point)) {
    if (hitsInside) return point;
    if (!slopInside) return std::nullopt;
  }
  if (size.width() <= 0 || size.height() <= 0) return std::nullopt;
  if (!bounds.adjusted(-kDockSlop, -kDockSlop, kDockSlop, kDockSlop).contains(point)) return std::nullopt;
  const double s = std::min(size.width(), size.height());
  // The spine is the middle line shortened by half the smaller side at each end: in a 100 by 40
  // box, (95, -3) becomes (80, 20).
  const double lo = s / 2, hi = size.width() - s / 2;
  return QPointF(lo <= hi ? std::clamp(point.x(), lo, hi) : size.width() / 2, size.height() / 2);
}

}  // namespace orvia
