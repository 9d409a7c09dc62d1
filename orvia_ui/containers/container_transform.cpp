/*
 * Computes the frames of a closed view and its page as functions of progress t, where 0 is the
 * closed shape and 1 the open one, and of a drag offset. A drag yields a scale and a centre, which
 * draggedZoomFrame turns into a frame. After a dismissing drag, ContainerDragDismiss starts from
 * such a transform and integrates it towards a moving target, and dismissZoomFrame combines its
 * scale and centre with the shape at the current progress.
 */
#include "orvia_ui/containers/container_transform.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace orvia {

namespace {
double lerpOf(double a, double b, double t) { return a + (b - a) * t; }
QPointF lerpOf(QPointF a, QPointF b, double t) { return a + (b - a) * t; }
QRectF around(QPointF centre, double w, double h) { return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h); }
// Rubber band: it starts at 0.55 of the pull and approaches w without reaching it, so 400 with w =
// 400 gives about 142. The sign of x is lost, so callers put it back; w must not be 0.
double bandOf(double x, double w) { return (1 - 1 / (std::abs(x) * 0.55 / w + 1)) * w; }
}  // namespace

// Each edge moves on its own, so the size changes along with the place. Applied to `from` itself
// with f = 1, it gives `to`.
ZoomFrame ZoomFrame::movedBy(const ZoomFrame& from, const ZoomFrame& to, double f) const {
  ZoomFrame out = *this;
  out.rect = QRectF(QPointF(rect.left() + (to.rect.left() - from.rect.left()) * f,
                            rect.top() + (to.rect.top() - from.rect.top()) * f),
                    QPointF(rect.right() + (to.rect.right() - from.rect.right()) * f,
                            rect.bottom() + (to.rect.bottom() - from.rect.bottom()) * f));
  out.radius = radius + (to.radius - from.radius) * f;
  out.shadowBlur = shadowBlur + (to.shadowBlur - from.shadowBlur) * f;
  out.shadowDrop = shadowDrop + (to.shadowDrop - from.shadowDrop) * f;
  return out;
}

ZoomFrame closingZoomFrame(QRectF closed, QRectF open, double rc, double ro, double t) {
  ZoomFrame f;
  f.rect = QRectF(QPointF(lerpOf(closed.left(), open.left(), t), lerpOf(closed.top(), open.top(), t)),
                  QPointF(lerpOf(closed.right(), open.right(), t), lerpOf(closed.bottom(), open.bottom(), t)));
  // Clamped because t can leave 0..1 when a spring overshoots: radii 0 and 20 at t = -0.05 would
  // give -1. The edges and shadow do follow the overshoot.
  f.radius = lerpOf(rc, ro, std::clamp(t, 0.0, 1.0));
  f.shadowBlur = lerpOf(3, 40, t);
  f.shadowDrop = lerpOf(-3, 10, t);
  return f;
}

ZoomFrame openingZoomFrame(QRectF closed, QRectF open, double rc, double ro, double t) {
  // A zero width would make k zero or undefined, and k is a divisor below.
  if (closed.width() <= 0 || open.width() <= 0) return closingZoomFrame(closed, open, rc, ro, t);
  const double k = closed.width() / open.width();
  const double s = lerpOf(k, 1, t);
  const QPointF centre = lerpOf(closed.center(), open.center(), t);
  // The height is in unscaled page units, hence the division by k. Closed 100 × 50 and open 400 ×
  // 800 give k = 0.25: at t = 0, h = 200 and s = 0.25 restore 100 × 50; at t = 0.5, h = 500 and s
  // = 0.625 give 250 × 312.5.
  const double h = lerpOf(closed.height() / k, open.height(), t);
  ZoomFrame f;
  f.rect = around(centre, open.width() * s, h * s);
  f.radius = lerpOf(rc / k, ro, t) * s;
  f.shadowBlur = lerpOf(3 / k, 40, t) * s;
  f.shadowDrop = lerpOf(-3 / k, 10, t) * s;
  return f;
}

// A fade through the container's colour: the closed view is gone before the page shows, so
// the two never stand ghosted over each other (a cross-fade left both texts half visible).
double containerOpenOpacity(double value, bool completed) {
  // Nothing shows up to 0.3, half at 0.55, and all from 0.8 on.
  return completed ? 1.0 : std::clamp((value - 0.3) / 0.5, 0.0, 1.0);
}
double containerClosedOpacity(double value, bool completed) {
  return completed ? 0.0 : std::clamp(1 - value / 0.3, 0.0, 1.0);
}

// Not clamped: a drag against the axis is negative and one past 60 % of the extent exceeds 1. On
// an 800 high page, 240 down is 0.5.
double containerDragProgress(QPointF offset, DragAxis axis, QSizeF size) {
  const double extent = axis == DragAxis::vertical ? size.height() : size.width();
  return extent > 0 ? alongAxis(offset, axis) / (0.6 * extent) : 0.0;
}

QPointF containerDragTarget(QPointF offset, DragAxis axis, QSizeF size) {
  const double e = 0.6 * (axis == DragAxis::vertical ? size.height() : size.width());
  const double w = size.width();
  if (w <= 0) return QPointF();
  double a = alongAxis(offset, axis);
  const double c = acrossAxis(offset, axis);
  if (a >= 0) {
    // The band starts from 0 at the limit, so the motion has no jump there. It is measured by the
    // width even on the vertical axis: on a 400 × 800 page a drag of 880 down lands at about 622.
    if (a > e) a = e + bandOf(a - e, w);
  } else {
    a = -bandOf(a, w);
  }
  const double across = (c > 0 ? 1 : (c < 0 ? -1 : 0)) * bandOf(c, w);
  return onAxes(a, across, axis);
}

bool containerDragPops(QPointF offset, QPointF velocity, DragAxis axis) {
  // The velocity is signed, so flinging back can cancel a long drag: 200 with a velocity of -600
  // counts as 140 and stays.
  return alongAxis(offset + 0.1 * velocity, axis) >= 150;
}

DraggedTransform containerDraggedTransform(QSizeF size, QPointF dragOffset, QPointF dragOrigin, DragAxis axis,
                                           bool rightToLeft) {
  const double p = containerDragProgress(dragOffset, axis, size);
  const double s = 1 - 0.4 * p;
  const QPointF c(size.width() / 2, size.height() / 2);
  const QPointF onScreen = rightToLeft ? QPointF(-dragOffset.x(), dragOffset.y()) : dragOffset;
  // The last term keeps the grabbed point under the pointer while the page shrinks. On a 400 × 800
  // page grabbed at (300, 400) and dragged 240 down, s is 0.8 and the centre (220, 640), which
  // puts the grabbed point at (300, 640).
  return DraggedTransform{s, c + onScreen + (dragOrigin - c) * (1 - s)};
}

ZoomFrame draggedZoomFrame(QSizeF size, const DraggedTransform& dragged) {
  ZoomFrame f;
  f.rect = around(dragged.centre, size.width() * dragged.scale, size.height() * dragged.scale);
  f.radius = 0;
  // At scale 1 the shadow equals that of the fully open frame, so a drag begins without a jump.
  f.shadowBlur = 40 * dragged.scale;
  f.shadowDrop = 10 * dragged.scale;
  return f;
}

ZoomFrame dismissZoomFrame(QRectF closed, QSizeF size, double rc, double ro, double t, double scale, QPointF centre) {
  // At t = 0 with the scale at k, the frame has exactly the closed size; without a usable width k
  // falls back to 1.
  const double k = closed.width() > 0 && size.width() > 0 ? closed.width() / size.width() : 1.0;
  const double h = lerpOf(closed.height() / k, size.height(), t);
  ZoomFrame f;
  f.rect = around(centre, size.width() * scale, h * scale);
  f.radius = lerpOf(rc / k, ro, t) * scale;
  f.shadowBlur = lerpOf(3 / k, 40, t) * scale;
  f.shadowDrop = lerpOf(-3 / k, 10, t) * scale;
  return f;
}

ContainerDragDismiss::ContainerDragDismiss(double fromValue, TargetAt targetAt, DraggedTransform start,
                                           double scaleVelocity, QPointF centreVelocity)
    : spring_(containersprings::morph(), fromValue, 0.0, 0.0, Tolerance{0.001, 0.001, 0.001}),
      targetAt_(std::move(targetAt)),
      scale_(start.scale),
      scaleVelocity_(scaleVelocity),
      centre_(start.centre),
      centreVelocity_(centreVelocity) {}

// Moves the chase forward only: an earlier time leaves scale and centre as they are. The steps are
// capped because the target moves and the integration is approximate; a 16 ms frame takes eight.
void ContainerDragDismiss::advance(double time) {
  const SpringDescription& s = containersprings::chaseScale();
  const SpringDescription& p = containersprings::chasePlace();
  while (time_ < time) {
    const double h = std::min(time - time_, 1.0 / 480);
    time_ += h;
    const DraggedTransform target = targetAt_(spring_.x(time_));
    // The velocity is updated before the position it moves; this order keeps the stepped spring
    // from gaining energy as the reverse would.
    scaleVelocity_ += (-s.stiffness * (scale_ - target.scale) - s.damping * scaleVelocity_) / s.mass * h;
    scale_ += scaleVelocity_ * h;
    centreVelocity_ += (-p.stiffness * (centre_ - target.centre) - p.damping * centreVelocity_) / p.mass * h;
    centre_ += centreVelocity_ * h;
  }
}

// Advances the chase as well, so scale() and centre() belong to the latest time given to x or
// isDone. Call one of these before reading them.
double ContainerDragDismiss::x(double time) {
  advance(time);
  return spring_.x(time);
}

double ContainerDragDismiss::dx(double time) const { return spring_.dx(time); }

bool ContainerDragDismiss::isDone(double time) {
  advance(time);
  const DraggedTransform target = targetAt_(spring_.x(time));
  // The progress may settle while the page still lags behind its target, so distance and speed are
  // both tested; a bouncing spring crosses its target at full speed.
  return spring_.isDone(time) && std::abs(scale_ - target.scale) < 0.0001 && std::abs(scaleVelocity_) < 0.001 &&
         QLineF(centre_, target.centre).length() < 0.05 && QLineF(QPointF(), centreVelocity_).length() < 0.5;
}

namespace containersprings {
// Each spring is built on its first call and kept for the life of the program, so the returned
// references can be held.
const SpringDescription& open() {
  static const SpringDescription s = SpringDescription::fromDurationBounce(0.34, 0);
  return s;
}
double openSpeed() { return open().stiffness * 0.016; }
const SpringDescription& close() {
  static const SpringDescription s = SpringDescription::fromDurationBounce(0.34, 0.08);
  return s;
}
const SpringDescription& morph() {
  static const SpringDescription s = SpringDescription::fromDurationBounce(0.4, 0);
  return s;
}
// Both chase springs bounce, so the scale and the centre can overshoot the closed shape before
// they settle.
const SpringDescription& chaseScale() {
  static const SpringDescription s = SpringDescription::fromDurationBounce(0.42, 0.2);
  return s;
}
const SpringDescription& chasePlace() {
  static const SpringDescription s = SpringDescription::fromDurationBounce(0.45, 0.18);
  return s;
}
const SpringDescription& back() {
  static const SpringDescription s = SpringDescription::fromDurationBounce(0.25, 0);
  return s;
}
const SpringDescription& firstFollow() {
  static const SpringDescription s = SpringDescription::fromDurationBounce(0.2, 0);
  return s;
}
}  // namespace containersprings

}  // namespace orvia
