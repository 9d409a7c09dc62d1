#pragma once
// The kit's rounded superellipse: a rounded rectangle whose corners follow a superellipse, so
// the curvature runs continuously into the straight sides. Each corner is two octants: from
// the middle of an edge along the superellipse |x|^n + |y|^n = a^n (a the half extent along that
// edge) to a joint, then a circular arc to the corner's diagonal. The octant fit (n and the
// joint from the ratio of extent to radius) is shared with the glass, so clips, shadows and
// glass panes agree on the outline.

#include <QPainterPath>
#include <QRectF>

#include <utility>

#include "orvia_ui/shapes/polygon_geometry.h"

namespace orvia::shapes {

// Four circular corner radii.
struct CornerRadii {
  double topLeft = 0.0;
  double topRight = 0.0;
  double bottomLeft = 0.0;
  double bottomRight = 0.0;
  bool operator==(const CornerRadii&) const = default;
};

// One corner octant: the superellipse exponent n, its joint with the arc, and the arc's centre
// and radius, in the octant's frame (superellipse centre at the origin, the edge's middle at
// (0, a)). The empty octant (a corner of radius ≤ 0.001) is all zeros.
struct SuperellipseOctant {
  Point center;
  Point joint;
  double n = 0.0;
  double radius = 0.0;
  bool isEmpty() const { return n == 0.0 && radius == 0.0; }
  bool operator==(const SuperellipseOctant&) const = default;
};

// (n, m) for a ratio x = 2a / b of extent to radius; the joint lies at x = m·a.
std::pair<double, double> superellipseOctantFit(double ratio);
SuperellipseOctant superellipseOctant(double halfExtent, double radius);

// Radii reduced together, as for rounded rectangles, so that neighbouring radii never overlap.
CornerRadii fittedRadii(const QRectF& rect, const CornerRadii& radii);

QPainterPath roundedSuperellipsePath(const QRectF& rect, const CornerRadii& radii);
QPainterPath roundedSuperellipsePath(const QRectF& rect, double radius);
// Appends the closed outline to `path` (one subpath, clockwise on screen), as chords within
// 0.002 units of the curve, so that every rasteriser fills the same edge.
void addRoundedSuperellipse(QPainterPath& path, const QRectF& rect, const CornerRadii& radii);

}  // namespace orvia::shapes
