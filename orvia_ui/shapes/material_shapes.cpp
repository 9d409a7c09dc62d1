/*
 * Builds a few polygon shapes, each on first call and shared afterwards. Two start from a pair of
 * points that repeatVertices repeats around the centre (0.5, 0.5) and customPolygon flattens into
 * x, y pairs with one rounding per vertex; the others come from a circle or a star. All but the
 * circle are normalized.
 */
#include "orvia_ui/shapes/material_shapes.h"

#include <cmath>

namespace orvia::shapes {

Point rotateAboutCenter(Point p, double degrees) {
  const double a = degrees * M_PI / 180.0;
  const Point off = p - Point{0.5, 0.5};
  return Point{off.x * std::cos(a) - off.y * std::sin(a), off.x * std::sin(a) + off.y * std::cos(a)} + Point{0.5, 0.5};
}

std::vector<PointNRound> repeatVertices(const std::vector<PointNRound>& points, int count, bool mirroring) {
  std::vector<PointNRound> out;
  const int n = static_cast<int>(points.size());
  const Point center{0.5, 0.5};
  if (!mirroring) {
    for (int i = 0; i < n * count; ++i) {
      const PointNRound& p = points[static_cast<std::size_t>(i % n)];
      // Integer division gives the copy number: with 2 points and count 6, i = 5 is in copy 2,
      // turned by 2 × 60 = 120 degrees.
      out.push_back({rotateAboutCenter(p.point, (i / n) * 360.0 / count), p.rounding});
    }
    return out;
  }
  std::vector<double> angles, distances;
  for (const auto& p : points) {
    const Point off = p.point - center;
    angles.push_back(std::atan2(off.y, off.x));
    distances.push_back(off.distance());
  }
  // Each repeat is two sections, a plain one and its mirror image, so count 4 gives 8 sections of
  // 45 degrees.
  const int sections = count * 2;
  const double section = 2.0 * M_PI / sections;
  for (int r = 0; r < sections; ++r) {
    for (int j = 0; j < n; ++j) {
      const int i = r % 2 == 0 ? j : n - 1 - j;
      // The mirrored first point would coincide with the first point of the next section, so it is
      // left out; the last section's would coincide with the very first vertex.
      if (r % 2 == 1 && i == 0) continue;
      const auto ui = static_cast<std::size_t>(i);
      // Odd sections run the points backwards with reflected angles. For angles -90 and -69.4
      // degrees and 45-degree sections, the second point in section 1 lands at 45 + (45 + 69.4 -
      // 180) = -20.6, its mirror image about -45.
      const double a = r % 2 == 0 ? r * section + angles[ui] : r * section + (section - angles[ui] + 2.0 * angles[0]);
      out.push_back({Point{std::cos(a), std::sin(a)} * distances[ui] + center, points[ui].rounding});
    }
  }
  return out;
}

RoundedPolygonPtr customPolygon(const std::vector<PointNRound>& points, int count, bool mirroring) {
  const auto repeated = repeatVertices(points, count, mirroring);
  std::vector<double> vertices;
  std::vector<CornerRounding> roundings;
  for (const auto& p : repeated) {
    vertices.push_back(p.point.x);
    vertices.push_back(p.point.y);
    roundings.push_back(p.rounding);
  }
  return RoundedPolygon::fromVertices(vertices, roundings, 0.5, 0.5);
}

const RoundedPolygonPtr& MaterialShapes::circle() {
  static const RoundedPolygonPtr shape = RoundedPolygon::circle();
  return shape;
}

const RoundedPolygonPtr& MaterialShapes::cookie6Sided() {
  static const RoundedPolygonPtr shape =
      customPolygon({{{0.723, 0.884}, {0.394, 0.0}}, {{0.5, 1.099}, {0.398, 0.0}}}, 6)->normalized();
  return shape;
}

const RoundedPolygonPtr& MaterialShapes::cookie9Sided() {
  static const RoundedPolygonPtr shape = RoundedPolygon::star(9)->transformed(rotatedTransform(-M_PI / 2))->normalized();
  return shape;
}

const RoundedPolygonPtr& MaterialShapes::cookie12Sided() {
  static const RoundedPolygonPtr shape = RoundedPolygon::star(12)->transformed(rotatedTransform(-M_PI / 2))->normalized();
  return shape;
}

const RoundedPolygonPtr& MaterialShapes::clover4Leaf() {
  // Four plain sections of two points and four mirrored ones of one point make 12 vertices.
  static const RoundedPolygonPtr shape =
      customPolygon({{{0.5, 0.074}, {}}, {{0.725, -0.099}, {0.476, 0.0}}}, 4, true)->normalized();
  return shape;
}

}  // namespace orvia::shapes
