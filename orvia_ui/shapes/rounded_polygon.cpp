/*
 * Rounded polygons are built here from vertices or ready-made features, and turned into closed
 * outlines and Qt paths. Vertices first become corners that state how much of their sides they
 * would like to use; each side then shares out its length, and the corners produce cubics within
 * that allowance. Corner and edge features alternate and go to the constructor, which joins them
 * into one gap-free list of cubics. Transforming maps the features and runs the same constructor
 * again, so features and outline stay in step.
 */
#include "orvia_ui/shapes/rounded_polygon.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "contract/contract.h"

namespace orvia::shapes {
namespace {

// The rounding of one vertex p1 between p0 (previous) and p2 (next); values set once.
class RoundedCorner {
 public:
  // The round cut is the distance from the vertex to where the circle touches the side, r · (1 +
  // cos) / sin. At a right angle it equals r; at 120 degrees it is about 0.577 r. For an almost
  // straight or folded-back corner the sine is near 0 and the cut is set to 0, which leaves the
  // corner unrounded.
  RoundedCorner(Point p0, Point p1, Point p2, CornerRounding rounding) : p0_(p0), p1_(p1), p2_(p2) {
    const Point v01 = p0 - p1, v21 = p2 - p1;
    // Returning early leaves the radius and the cuts at 0, so getCubics yields a bare point and no
    // zero vector is normalised.
    if (v01.distance() == 0.0 || v21.distance() == 0.0) return;  // a side of length 0
    d1_ = v01.getDirection();
    d2_ = v21.getDirection();
    cornerRadius_ = rounding.radius;
    smoothing_ = rounding.smoothing;
    cosAngle_ = d1_.dot(d2_);
    sinAngle_ = std::sqrt(std::max(0.0, 1.0 - cosAngle_ * cosAngle_));
    expectedRoundCut_ = sinAngle_ > 1e-3 ? cornerRadius_ * (cosAngle_ + 1.0) / sinAngle_ : 0.0;
  }

  double expectedRoundCut() const { return expectedRoundCut_; }
  double expectedCut() const { return (1.0 + smoothing_) * expectedRoundCut_; }

  // Gives either one zero-length cubic at the vertex or exactly three: flank, arc, flank, running
  // from the previous side to the next. The RoundedPolygon constructor recognises a rounded first
  // corner by that count of three.
  std::vector<Cubic> getCubics(double allowedCut0, double allowedCut1) const {
    const double allowedCut = std::min(allowedCut0, allowedCut1);
    if (expectedRoundCut_ < kDistanceEpsilon || allowedCut < kDistanceEpsilon || cornerRadius_ < kDistanceEpsilon) {
      return {Cubic::straightLine(p1_.x, p1_.y, p1_.x, p1_.y)};
    }
    // The smaller allowance sets one radius for both sides, while smoothing is worked out for each
    // side by itself.
    const double actualRoundCut = std::min(allowedCut, expectedRoundCut_);
    const double smoothing0 = actualSmoothing(allowedCut0);
    const double smoothing1 = actualSmoothing(allowedCut1);
    // The radius shrinks in proportion to the cut, which keeps the circle tangent to both sides:
    // radius 0.5 with a wanted cut of 0.5 and 0.3 allowed becomes 0.3.
    const double actualR = cornerRadius_ * actualRoundCut / expectedRoundCut_;
    const double centerDistance = std::sqrt(actualR * actualR + actualRoundCut * actualRoundCut);
    // The centre lies on the bisector; its distance is the hypotenuse of the triangle formed by
    // the radius and the cut.
    const Point center = p1_ + ((d1_ + d2_) / 2.0).getDirection() * centerDistance;
    const Point touch0 = p1_ + d1_ * actualRoundCut;
    const Point touch2 = p1_ + d2_ * actualRoundCut;
    const Cubic flanking0 = flankingCurve(actualRoundCut, smoothing0, p0_, touch0, touch2, center, actualR);
    // Both flanks are computed from the side towards the circle, so the second is reversed to keep
    // the run in outline order.
    const Cubic flanking2 = flankingCurve(actualRoundCut, smoothing1, p2_, touch2, touch0, center, actualR).reverse();
    return {flanking0,
            Cubic::circularArc(center.x, center.y, flanking0.anchor1X(), flanking0.anchor1Y(), flanking2.anchor0X(),
                               flanking2.anchor0Y()),
            flanking2};
  }

 private:
  double actualSmoothing(double allowedCut) const {
    if (allowedCut > expectedCut()) return smoothing_;
    // Between the two cuts the smoothing falls off linearly. With smoothing 1, a round cut of 0.28
    // and a full cut of 0.56, an allowance of 0.42 gives 0.14 / 0.28 = 0.5.
    if (allowedCut > expectedRoundCut_) {
      return smoothing_ * (allowedCut - expectedRoundCut_) / (expectedCut() - expectedRoundCut_);
    }
    return 0.0;
  }

  static std::optional<Point> lineIntersection(Point p0, Point d0, Point p1, Point d1) {
    const Point rotatedD1 = d1.rotate90();
    const double den = d0.dot(rotatedD1);
    if (std::abs(den) < kDistanceEpsilon) return std::nullopt;
    const double num = (p1 - p0).dot(rotatedD1);
    // Besides parallel lines, this refuses a crossing so far away that the division would lose its
    // precision.
    if (std::abs(den) < kDistanceEpsilon * std::abs(num)) return std::nullopt;
    return p0 + d0 * (num / den);
  }

  // Eases from the straight side into the circle. More smoothing starts the curve further from the
  // vertex and ends it deeper into the arc. With smoothing 0 both ends fall on the touch point, so
  // the flank has no length and is later dropped from the outline.
  Cubic flankingCurve(double actualRoundCut, double smoothing, Point sideStart, Point touch, Point otherTouch,
                      Point circleCenter, double actualR) const {
    const Point sideDirection = (sideStart - p1_).getDirection();
    const Point curveStart = p1_ + sideDirection * actualRoundCut * (1.0 + smoothing);
    const Point p = interpolate(touch, (touch + otherTouch) / 2.0, smoothing);
    const Point curveEnd = circleCenter + directionVector(p.x - circleCenter.x, p.y - circleCenter.y) * actualR;
    const Point circleTangent = (curveEnd - circleCenter).rotate90();
    // The control point sits where the side meets the circle's tangent, which makes the curve
    // leave and arrive in the right directions. If the lines are parallel, the touch point takes
    // its place.
    const Point anchorEnd = lineIntersection(sideStart, sideDirection, curveEnd, circleTangent).value_or(touch);
    const Point anchorStart = (curveStart + anchorEnd * 2.0) / 3.0;
    return Cubic::fromPoints(curveStart, anchorStart, anchorEnd, curveEnd);
  }

  Point p0_, p1_, p2_;
  Point d1_, d2_;
  double cornerRadius_ = 0.0;
  double smoothing_ = 0.0;
  double cosAngle_ = 0.0;
  double sinAngle_ = 0.0;
  double expectedRoundCut_ = 0.0;
};

std::vector<double> regularVertices(int count, double radius, double cx, double cy) {
  std::vector<double> v;
  for (int j = 0; j < count; ++j) {
    const Point p = directionVectorFromAngle(M_PI / count * 2 * j) * radius;
    v.push_back(p.x + cx);
    v.push_back(p.y + cy);
  }
  return v;
}

// Outer and inner points alternate half a step apart around the origin, so n points give 2n
// vertices.
std::vector<double> starVertices(int n, double radius, double innerRadius) {
  std::vector<double> v;
  for (int j = 0; j < n; ++j) {
    const Point outer = directionVectorFromAngle(M_PI / n * 2 * j) * radius;
    v.push_back(outer.x);
    v.push_back(outer.y);
    const Point inner = directionVectorFromAngle(M_PI / n * (2 * j + 1)) * innerRadius;
    v.push_back(inner.x);
    v.push_back(inner.y);
  }
  return v;
}

}  // namespace

RoundedPolygon::RoundedPolygon(std::vector<Feature> features, Point center)
    : features_(std::move(features)), center_(center) {
  // The outline starts in the middle of the first corner's arc when that corner is rounded.
  std::vector<Cubic> firstSplitStart, firstSplitEnd;
  const bool splitFirst = !features_.empty() && features_[0].cubics().size() == 3;
  if (splitFirst) {
    const auto& c = features_[0].cubics();
    // The halves of the arc are kept apart: the second half opens the outline, and the first half
    // is appended after the last feature.
    auto [start, end] = c[1].split(0.5);
    firstSplitStart = {c[0], start};
    firstSplitEnd = {end, c[2]};
  }
  std::optional<Cubic> first, last;
  // The loop runs one step past the last feature so that the held-back start of the first corner
  // can close the outline.
  for (std::size_t i = 0; i <= features_.size(); ++i) {
    const std::vector<Cubic>* run;
    if (i == 0 && splitFirst) {
      run = &firstSplitEnd;
    } else if (i == features_.size()) {
      if (!splitFirst) break;
      run = &firstSplitStart;
    } else {
      run = &features_[i].cubics();
    }
    for (const Cubic& cubic : *run) {
      // A cubic is stored only when the next one with length turns up, because until then its end
      // may still move over dropped ones. Zero-length cubics ahead of the first kept one are
      // simply skipped; the closing step below bridges them.
      if (!cubic.zeroLength()) {
        if (last) cubics_.push_back(*last);
        last = cubic;
        if (!first) first = cubic;
      } else if (last) {
        // No gap: the kept cubic reaches to where the dropped one ends.
        last = last->withEnd(cubic.anchor1X(), cubic.anchor1Y());
      }
    }
  }
  if (first && last) {
    // Ending on the first cubic's start closes the outline exactly.
    cubics_.push_back(last->withEnd(first->anchor0X(), first->anchor0Y()));
  } else {
    // If nothing has length, a single point at the centre keeps the list non-empty.
    cubics_.push_back(Cubic(center_.x, center_.y, center_.x, center_.y, center_.x, center_.y, center_.x, center_.y));
  }
}

RoundedPolygonPtr RoundedPolygon::fromFeatures(std::vector<Feature> features, double centerX, double centerY) {
  contract::expects<std::invalid_argument>(features.size() >= 2, "Polygons must have at least 2 features.");
  // Each missing coordinate is replaced by the mean of the cubics' start points; one that was
  // given is kept.
  if (std::isnan(centerX) || std::isnan(centerY)) {
    std::vector<double> starts;
    for (const Feature& f : features) {
      for (const Cubic& c : f.cubics()) {
        starts.push_back(c.anchor0X());
        starts.push_back(c.anchor0Y());
      }
    }
    const Point computed = calculateCenter(starts);
    if (std::isnan(centerX)) centerX = computed.x;
    if (std::isnan(centerY)) centerY = computed.y;
  }
  return std::make_shared<const RoundedPolygon>(std::move(features), Point{centerX, centerY});
}

RoundedPolygonPtr RoundedPolygon::fromVertices(const std::vector<double>& vertices,
                                               const std::optional<std::vector<CornerRounding>>& perVertexRounding,
                                               double centerX, double centerY, CornerRounding rounding) {
  contract::expects<std::invalid_argument>(vertices.size() >= 6, "Polygons must have at least 3 vertices.");
  contract::expects<std::invalid_argument>(vertices.size() % 2 == 0, "The vertices array should have even size.");
  contract::expects<std::invalid_argument>(!perVertexRounding || perVertexRounding->size() * 2 == vertices.size(),
                                           "perVertexRounding list should be either null or the same size as the "
                                           "number of vertices (vertices.size / 2).");
  const std::size_t n = vertices.size() / 2;
  // Indices wrap, so i + n - 1 is the previous vertex without going below zero.
  auto vertex = [&](std::size_t i) { return Point{vertices[2 * (i % n)], vertices[2 * (i % n) + 1]}; };
  std::vector<RoundedCorner> corners;
  corners.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const CornerRounding r = perVertexRounding ? (*perVertexRounding)[i] : rounding;
    corners.emplace_back(vertex(i + n - 1), vertex(i), vertex(i + 1), r);
  }
  // Per side: rounding is served first, smoothing from what is left.
  std::vector<std::pair<double, double>> ratios(n);
  for (std::size_t s = 0; s < n; ++s) {
    const double eSum = corners[s].expectedRoundCut() + corners[(s + 1) % n].expectedRoundCut();
    const double fSum = corners[s].expectedCut() + corners[(s + 1) % n].expectedCut();
    const double side = (vertex(s) - vertex(s + 1)).distance();
    // If the round cuts alone do not fit, they shrink and smoothing goes: a side of 1 with cuts
    // summing to 1.25 gives 0.8 and 0.
    if (eSum > side) {
      ratios[s] = {side / eSum, 0.0};
    } else if (fSum > side) {
      // Rounding fits but smoothing does not. A side of 0.9 with sums 0.6 and 1.2 leaves half of
      // the smoothing.
      ratios[s] = {1.0, (side - eSum) / (fSum - eSum)};
    } else {
      ratios[s] = {1.0, 1.0};
    }
  }
  std::vector<std::vector<Cubic>> cornerCubics;
  for (std::size_t i = 0; i < n; ++i) {
    double allowed[2];
    for (std::size_t delta = 0; delta < 2; ++delta) {
      // The first pass reads the side before the corner and the second the side after it; for
      // corner 0 these are sides n - 1 and 0.
      const auto [roundRatio, cutRatio] = ratios[(i + n - 1 + delta) % n];
      allowed[delta] = corners[i].expectedRoundCut() * roundRatio +
                       (corners[i].expectedCut() - corners[i].expectedRoundCut()) * cutRatio;
    }
    cornerCubics.push_back(corners[i].getCubics(allowed[0], allowed[1]));
  }
  std::vector<Feature> features;
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = vertex(i) - vertex(i + n - 1);
    const Point b = vertex(i + 1) - vertex(i);
    // The cross product of the incoming and outgoing sides decides convexity, so it depends on the
    // vertex order. Running (0.95, 0.95), (0.05, 0.95), (0.05, 0.05) gives 0.81 at the middle
    // vertex, which is convex; the reverse order would flip the sign.
    features.push_back(Feature::corner(cornerCubics[i], a.x * b.y - a.y * b.x > 0.0));
    const Cubic& endOfThis = cornerCubics[i].back();
    const Cubic& startOfNext = cornerCubics[(i + 1) % n].front();
    // The edge joins the actual ends of the two corner runs, and has no length when their cuts use
    // up the whole side.
    features.push_back(Feature::edge(
        {Cubic::straightLine(endOfThis.anchor1X(), endOfThis.anchor1Y(), startOfNext.anchor0X(), startOfNext.anchor0Y())}));
  }
  // One unset coordinate is enough to replace both with the mean of the vertices.
  if (centerX == kUnsetCenter || centerY == kUnsetCenter) {
    const Point c = calculateCenter(vertices);
    centerX = c.x;
    centerY = c.y;
  }
  return fromFeatures(std::move(features), centerX, centerY);
}

// The count is fixed at ten vertices, centred on (0.5, 0.5).
RoundedPolygonPtr RoundedPolygon::fromVerticesNum(double radius, CornerRounding rounding) {
  return fromVertices(regularVertices(10, radius, 0.5, 0.5), std::nullopt, 0.5, 0.5, rounding);
}

RoundedPolygonPtr RoundedPolygon::circle() {
  // Dividing by cos(18°) puts the sides' midpoints 0.5 from the centre. Each corner then cuts 0.5
  // · tan(18°), about 0.162, which is half a side, so the ten arcs meet and form one circle of
  // radius 0.5.
  return fromVerticesNum(0.5 / std::cos(M_PI / 10), CornerRounding{0.5, 0.0});
}

RoundedPolygonPtr RoundedPolygon::star(int n) {
  return fromVertices(starVertices(n, 1.0, 0.8), std::nullopt, 0.0, 0.0, CornerRounding{0.5, 0.0});
}

RoundedPolygonPtr RoundedPolygon::rectangle() {
  const double lo = 0.04999999999999999, hi = 0.95;
  // Each corner wants 0.56 of a 0.9 side, so smoothing is reduced to (0.9 - 0.56) / 0.56, about
  // 0.61, and adjoining corners meet in the middle of the side.
  return fromVertices({hi, hi, lo, hi, lo, lo, hi, lo}, std::nullopt, 0.5, 0.5, CornerRounding{0.28, 1.0});
}

std::array<double, 4> RoundedPolygon::calculateBounds() const {
  // The inverted start values make the first box replace all four.
  std::array<double, 4> bounds{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
  std::array<double, 4> box{};
  for (const Cubic& c : cubics_) {
    c.calculateBounds(box);
    bounds[0] = std::min(bounds[0], box[0]);
    bounds[1] = std::min(bounds[1], box[1]);
    bounds[2] = std::max(bounds[2], box[2]);
    bounds[3] = std::max(bounds[3], box[3]);
  }
  return bounds;
}

// Scales by the longer side and centres the shorter one, which keeps the proportions. A box from
// (0, 0) to (2, 1) gets offsetY 0.5 and ends up between y = 0.25 and y = 0.75. The box comes from
// control points, so the drawn outline may not reach the edges.
RoundedPolygonPtr RoundedPolygon::normalized() const {
  const auto b = calculateBounds();
  const double width = b[2] - b[0], height = b[3] - b[1];
  const double side = std::max(width, height);
  const double offsetX = (side - width) / 2 - b[0];
  const double offsetY = (side - height) / 2 - b[1];
  return transformed([=](double x, double y) { return Point{(x + offsetX) / side, (y + offsetY) / side}; });
}

// The centre goes through the same function as the features. Convexity flags are carried over as
// they are, even if the function mirrors the shape.
RoundedPolygonPtr RoundedPolygon::transformed(const PointTransformer& f) const {
  std::vector<Feature> moved;
  moved.reserve(features_.size());
  for (const Feature& feature : features_) moved.push_back(feature.transformed(f));
  return std::make_shared<const RoundedPolygon>(std::move(moved), f(center_.x, center_.y));
}

QPainterPath RoundedPolygon::toPath() const { return cubicsToPath(cubics_); }

// The plain mean of the points, not the centroid of the area. The list must hold at least one
// pair, as the sums are divided by the count.
Point calculateCenter(const std::vector<double>& vertices) {
  double sx = 0, sy = 0;
  const std::size_t n = vertices.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    sx += vertices[2 * i];
    sy += vertices[2 * i + 1];
  }
  return {sx / static_cast<double>(n), sy / static_cast<double>(n)};
}

// Turns about the origin: 90 degrees takes (1, 0) to (0, 1). Sine and cosine are captured by
// value, so the function can outlive this call.
PointTransformer rotatedTransform(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return [c, s](double x, double y) { return Point{c * x - s * y, s * x + c * y}; };
}

QPainterPath cubicsToPath(const std::vector<Cubic>& cubics) {
  QPainterPath path;
  if (cubics.empty()) return path;
  path.moveTo(cubics.front().anchor0X(), cubics.front().anchor0Y());
  for (const Cubic& c : cubics) {
    // Each cubic's own start is not read, so the list must be contiguous for the path to match it.
    path.cubicTo(c.control0X(), c.control0Y(), c.control1X(), c.control1Y(), c.anchor1X(), c.anchor1Y());
  }
  path.closeSubpath();
  return path;
}

QPainterPath cachedPathOf(const RoundedPolygonPtr& polygon) {
  struct Entry {
    std::weak_ptr<const RoundedPolygon> owner;
    QPainterPath path;
  };
  static std::map<const RoundedPolygon*, Entry> cache;
  auto it = cache.find(polygon.get());
  // An address match alone is not enough; the owner must still be alive. The static map has no
  // lock, so calls must come from one thread.
  if (it != cache.end() && !it->second.owner.expired()) return it->second.path;
  // Drop entries whose polygons are gone before adding one (a new object may reuse an address).
  std::erase_if(cache, [](const auto& kv) { return kv.second.owner.expired(); });
  QPainterPath path = polygon->toPath();
  cache[polygon.get()] = Entry{polygon, path};
  return path;
}

}  // namespace orvia::shapes
