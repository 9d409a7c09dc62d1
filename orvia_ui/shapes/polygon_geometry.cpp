/*
 * These are the geometric primitives under the shape library: unit vectors, linear interpolation,
 * and cubic Bézier segments that can be built, split, reversed, bounded and mapped. Each operation
 * returns a new value and leaves its operands alone, so segments can be shared between outlines.
 * Point transforms enter through Feature, which passes them to its cubics, which apply them to
 * their four points. Splitting relies on pointOnCurve for the joint, so both halves meet at the
 * same coordinates.
 */
#include "orvia_ui/shapes/polygon_geometry.h"

#include <algorithm>
#include <cmath>

namespace orvia::shapes {

double Point::distance() const { return std::sqrt(x * x + y * y); }

Point Point::getDirection() const {
  const double d = distance();
  return {x / d, y / d};
}

Point directionVector(double x, double y) {
  const double d = std::sqrt(x * x + y * y);
  return {x / d, y / d};
}

Point directionVectorFromAngle(double angle) { return {std::cos(angle), std::sin(angle)}; }

Point interpolate(Point a, Point b, double t) { return a * (1.0 - t) + b * t; }
double interpolate(double a, double b, double t) { return a * (1.0 - t) + b * t; }

Cubic Cubic::fromPoints(Point a0, Point c0, Point c1, Point a1) {
  return Cubic(a0.x, a0.y, c0.x, c0.y, c1.x, c1.y, a1.x, a1.y);
}

// Controls at one and two thirds make the point move evenly with t: from x = 0 to x = 3 the
// controls are 1 and 2, and t = 0.5 gives 1.5.
Cubic Cubic::straightLine(double x0, double y0, double x1, double y1) {
  return Cubic(x0, y0, interpolate(x0, x1, 1.0 / 3.0), interpolate(y0, y1, 1.0 / 3.0),
               interpolate(x0, x1, 2.0 / 3.0), interpolate(y0, y1, 2.0 / 3.0), x1, y1);
}

Cubic Cubic::circularArc(double centerX, double centerY, double x0, double y0, double x1, double y1) {
  const Point p0d = directionVector(x0 - centerX, y0 - centerY);
  const Point p1d = directionVector(x1 - centerX, y1 - centerY);
  const Point rotatedP0 = p0d.rotate90();
  const Point rotatedP1 = p1d.rotate90();
  // The sign tells on which side of the start radius the end lies, so the handles point along the
  // shorter way round in either direction.
  const bool positive = rotatedP0.dot({x1 - centerX, y1 - centerY}) >= 0.0;
  const double cosa = p0d.dot(p1d);
  // Below roughly 2.6 degrees a chord is close enough, and returning here keeps the division by 1
  // - cosa away from zero.
  if (cosa > 0.999) return straightLine(x0, y0, x1, y1);
  // 4/3 · tan(θ/4) · r, written through the cosine of θ.
  const double r = Point{x0 - centerX, y0 - centerY}.distance();
  // For a quarter turn cosa is 0, so k is r · 4/3 · (1.4142 - 1), about 0.5523 r.
  const double k = r * 4.0 / 3.0 * (std::sqrt(2.0 * (1.0 - cosa)) - std::sqrt(1.0 - cosa * cosa)) / (1.0 - cosa) *
                   (positive ? 1.0 : -1.0);
  return Cubic(x0, y0, x0 + rotatedP0.x * k, y0 + rotatedP0.y * k, x1 - rotatedP1.x * k, y1 - rotatedP1.y * k, x1, y1);
}

bool Cubic::zeroLength() const {
  return std::abs(p_[0] - p_[6]) < kDistanceEpsilon && std::abs(p_[1] - p_[7]) < kDistanceEpsilon;
}

Point Cubic::pointOnCurve(double t) const {
  const double u = 1.0 - t;
  const double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
  return {p_[0] * a + p_[2] * b + p_[4] * c + p_[6] * d, p_[1] * a + p_[3] * b + p_[5] * c + p_[7] * d};
}

std::pair<Cubic, Cubic> Cubic::split(double t) const {
  const double u = 1.0 - t;
  const Point pt = pointOnCurve(t);
  const Cubic first(p_[0], p_[1], p_[0] * u + p_[2] * t, p_[1] * u + p_[3] * t,
                    p_[0] * u * u + p_[2] * 2 * u * t + p_[4] * t * t,
                    p_[1] * u * u + p_[3] * 2 * u * t + p_[5] * t * t, pt.x, pt.y);
  const Cubic second(pt.x, pt.y, p_[2] * u * u + p_[4] * 2 * u * t + p_[6] * t * t,
                     p_[3] * u * u + p_[5] * 2 * u * t + p_[7] * t * t, p_[4] * u + p_[6] * t,
                     p_[5] * u + p_[7] * t, p_[6], p_[7]);
  return {first, second};
}

Cubic Cubic::reverse() const { return Cubic(p_[6], p_[7], p_[4], p_[5], p_[2], p_[3], p_[0], p_[1]); }

Cubic Cubic::transformed(const PointTransformer& f) const {
  std::array<double, 8> moved = p_;
  for (std::size_t i = 0; i < 8; i += 2) {
    const Point q = f(moved[i], moved[i + 1]);
    moved[i] = q.x;
    moved[i + 1] = q.y;
  }
  return Cubic(moved);
}

void Cubic::calculateBounds(std::array<double, 4>& bounds) const {
  if (zeroLength()) {
    bounds = {p_[0], p_[1], p_[0], p_[1]};
    return;
  }
  // A Bézier curve stays inside the hull of its four points, so this box contains the curve but
  // can be larger than it.
  bounds = {std::min({p_[0], p_[2], p_[4], p_[6]}), std::min({p_[1], p_[3], p_[5], p_[7]}),
            std::max({p_[0], p_[2], p_[4], p_[6]}), std::max({p_[1], p_[3], p_[5], p_[7]})};
}

Cubic Cubic::withEnd(double x, double y) const {
  std::array<double, 8> q = p_;
  q[6] = x;
  q[7] = y;
  return Cubic(q);
}

Feature Feature::transformed(const PointTransformer& f) const {
  std::vector<Cubic> moved;
  moved.reserve(cubics_.size());
  for (const Cubic& c : cubics_) moved.push_back(c.transformed(f));
  return Feature(std::move(moved), corner_, convex_);
}

}  // namespace orvia::shapes
