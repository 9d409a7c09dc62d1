#pragma once
// The catalogue of decorative rounded polygons, all fitted into the unit square. Each is made on
// first read and shared for the life of the process (UI thread).

#include "orvia_ui/shapes/rounded_polygon.h"

namespace orvia::shapes {

class MaterialShapes {
 public:
  static const RoundedPolygonPtr& circle();
  static const RoundedPolygonPtr& cookie6Sided();
  static const RoundedPolygonPtr& cookie9Sided();
  static const RoundedPolygonPtr& cookie12Sided();
  static const RoundedPolygonPtr& clover4Leaf();
};

// One vertex of a custom polygon in the unit square (centre (0.5, 0.5)) with its rounding.
struct PointNRound {
  Point point;
  CornerRounding rounding;
};

// The point turned about (0.5, 0.5) by `degrees`.
Point rotateAboutCenter(Point p, double degrees);
// The given vertices repeated `count` times around the centre, mirrored in every other section
// when `mirroring` (the points on the mirror line are not doubled).
std::vector<PointNRound> repeatVertices(const std::vector<PointNRound>& points, int count, bool mirroring);
RoundedPolygonPtr customPolygon(const std::vector<PointNRound>& points, int count, bool mirroring = false);

}  // namespace orvia::shapes
