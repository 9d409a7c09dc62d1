#pragma once
// A closed outline of features: one rounded corner per vertex and one straight edge per side,
// after the published graphics-shapes rounding (a circular arc at each tip flanked by two
// smoothing cubics; rounding and smoothing compete for each side's length). Polygons are
// immutable and shared (RoundedPolygonPtr): painters and morphs key their caches on the object.

#include <QPainterPath>

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/shapes/polygon_geometry.h"

namespace orvia::shapes {

class RoundedPolygon;
using RoundedPolygonPtr = std::shared_ptr<const RoundedPolygon>;

class RoundedPolygon {
 public:
  // "Not given" for a centre coordinate of fromVertices: the smallest positive double.
  static constexpr double kUnsetCenter = std::numeric_limits<double>::denorm_min();

  // At least 2 features; a NaN centre coordinate is replaced by the average of the cubics'
  // start points.
  static RoundedPolygonPtr fromFeatures(std::vector<Feature> features,
                                        double centerX = std::numeric_limits<double>::quiet_NaN(),
                                        double centerY = std::numeric_limits<double>::quiet_NaN());
  // Flat x0, y0, x1, y1, ... (at least 3 vertices); `perVertexRounding`, when given, has one
  // rounding per vertex and replaces `rounding`.
  static RoundedPolygonPtr fromVertices(const std::vector<double>& vertices,
                                        const std::optional<std::vector<CornerRounding>>& perVertexRounding = std::nullopt,
                                        double centerX = kUnsetCenter, double centerY = kUnsetCenter,
                                        CornerRounding rounding = {});
  // The kit's regular 10-gon of `radius` about (0.5, 0.5), vertex 0 on the positive x axis.
  static RoundedPolygonPtr fromVerticesNum(double radius, CornerRounding rounding);
  // A 10-gon whose corner arcs all lie on the circle of radius 0.5 about (0.5, 0.5).
  static RoundedPolygonPtr circle();
  // n outer vertices at radius 1 and n inner at 0.8 about the origin, every one rounded 0.5.
  static RoundedPolygonPtr star(int n);
  // A 0.9 square about (0.5, 0.5), corners rounded 0.28 with smoothing 1.
  static RoundedPolygonPtr rectangle();

  const std::vector<Feature>& features() const { return features_; }
  const std::vector<Cubic>& cubics() const { return cubics_; }
  double centerX() const { return center_.x; }
  double centerY() const { return center_.y; }

  // Minimum x, minimum y, maximum x, maximum y of the cubics' point boxes.
  std::array<double, 4> calculateBounds() const;
  RoundedPolygonPtr normalized() const;
  RoundedPolygonPtr transformed(const PointTransformer& f) const;
  QPainterPath toPath() const;

  // Use the factories; public for make_shared.
  RoundedPolygon(std::vector<Feature> features, Point center);

 private:
  std::vector<Feature> features_;
  Point center_;
  std::vector<Cubic> cubics_;
};

// The plain average of the listed points (not the area centroid).
Point calculateCenter(const std::vector<double>& vertices);
// A turn about the origin by `angle` radians, its cosine and sine computed once.
PointTransformer rotatedTransform(double angle);
// Cubics to a closed path: move to the first start, one cubic per entry, close.
QPainterPath cubicsToPath(const std::vector<Cubic>& cubics);

// A weak cache from a polygon object to its path: a constant polygon is turned into a path
// once. UI thread only.
QPainterPath cachedPathOf(const RoundedPolygonPtr& polygon);

}  // namespace orvia::shapes
