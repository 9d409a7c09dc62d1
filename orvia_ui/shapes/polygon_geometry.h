#pragma once
// The shape library's primitives: points, cubic Bézier segments, corner roundings and features
// (a corner's or an edge's run of cubics). Everything is an immutable 64-bit value; geometry is
// moved only through point transforms. The distance tolerance is 1e-5 throughout.

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace orvia::shapes {

inline constexpr double kDistanceEpsilon = 1e-5;
inline constexpr double kProgressEpsilon = 1e-6;

struct Point {
  double x = 0.0;
  double y = 0.0;

  Point operator-(Point o) const { return {x - o.x, y - o.y}; }
  Point operator+(Point o) const { return {x + o.x, y + o.y}; }
  Point operator*(double k) const { return {x * k, y * k}; }
  Point operator/(double k) const { return {x / k, y / k}; }
  bool operator==(const Point&) const = default;

  double dot(Point o) const { return x * o.x + y * o.y; }
  double distance() const;
  double distanceSquared() const { return x * x + y * y; }
  // A unit vector; never called on a zero vector.
  Point getDirection() const;
  Point rotate90() const { return {-y, x}; }
  Point transformed(const std::function<Point(double, double)>& f) const { return f(x, y); }
};

// Any function from (x, y) to a new point: rotation, normalisation, the catalogue's turns.
using PointTransformer = std::function<Point(double x, double y)>;

Point directionVector(double x, double y);
Point directionVectorFromAngle(double angle);
Point interpolate(Point a, Point b, double t);
double interpolate(double a, double b, double t);

// One cubic Bézier: anchor 0, control 0, control 1, anchor 1, as eight reals in that order.
class Cubic {
 public:
  Cubic() = default;
  explicit Cubic(const std::array<double, 8>& points) : p_(points) {}
  Cubic(double a0x, double a0y, double c0x, double c0y, double c1x, double c1y, double a1x, double a1y)
      : p_{a0x, a0y, c0x, c0y, c1x, c1y, a1x, a1y} {}

  static Cubic fromPoints(Point anchor0, Point control0, Point control1, Point anchor1);
  static Cubic straightLine(double x0, double y0, double x1, double y1);
  static Cubic circularArc(double centerX, double centerY, double x0, double y0, double x1, double y1);

  const std::array<double, 8>& points() const { return p_; }
  double operator[](int i) const { return p_[static_cast<std::size_t>(i)]; }
  double anchor0X() const { return p_[0]; }
  double anchor0Y() const { return p_[1]; }
  double control0X() const { return p_[2]; }
  double control0Y() const { return p_[3]; }
  double control1X() const { return p_[4]; }
  double control1Y() const { return p_[5]; }
  double anchor1X() const { return p_[6]; }
  double anchor1Y() const { return p_[7]; }

  bool zeroLength() const;
  Point pointOnCurve(double t) const;
  std::pair<Cubic, Cubic> split(double t) const;
  Cubic reverse() const;
  Cubic transformed(const PointTransformer& f) const;
  // The box of the four points (minimum x, minimum y, maximum x, maximum y); a zero-length cubic
  // gives its anchor 0 four times.
  void calculateBounds(std::array<double, 4>& bounds) const;
  // A copy ending at (x, y) instead.
  Cubic withEnd(double x, double y) const;

  bool operator==(const Cubic&) const = default;

 private:
  std::array<double, 8> p_{};
};

struct CornerRounding {
  double radius = 0.0;
  double smoothing = 0.0;
  bool operator==(const CornerRounding&) const = default;
};

// A run of consecutive cubics of an outline: the rounding of one vertex (a corner, convex or
// not) or the straight side between two corners (an edge).
class Feature {
 public:
  static Feature corner(std::vector<Cubic> cubics, bool convex) { return Feature(std::move(cubics), true, convex); }
  static Feature edge(std::vector<Cubic> cubics) { return Feature(std::move(cubics), false, false); }

  const std::vector<Cubic>& cubics() const { return cubics_; }
  bool isCorner() const { return corner_; }
  bool isEdge() const { return !corner_; }
  // Fixed when the corner is made; carried unchanged through transforms.
  bool convex() const { return convex_; }
  Feature transformed(const PointTransformer& f) const;

 private:
  Feature(std::vector<Cubic> cubics, bool corner, bool convex)
      : cubics_(std::move(cubics)), corner_(corner), convex_(convex) {}
  std::vector<Cubic> cubics_;
  bool corner_;
  bool convex_;
};

}  // namespace orvia::shapes
