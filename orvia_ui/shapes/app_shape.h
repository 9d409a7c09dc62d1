#pragma once
// The kit's one outline for surfaces and controls: a rounded superellipse with four circular
// corner radii and no border line. A radius of 1000 makes a pill on any box shorter than 2000.

#include <QPainterPath>
#include <QRectF>

#include "orvia_ui/shapes/rounded_superellipse.h"

namespace orvia {

// The kit's two corner-radius functions.
struct AppRadius {
  static shapes::CornerRadii all(double radius) { return {radius, radius, radius, radius}; }
  static shapes::CornerRadii vertical(double top, double bottom) { return {top, top, bottom, bottom}; }
};

class AppShape {
 public:
  static constexpr double kPill = 1000.0;

  static AppShape all(double radius) { return AppShape(AppRadius::all(radius)); }
  static AppShape of(const shapes::CornerRadii& radii) { return AppShape(radii); }
  static AppShape vertical(double top, double bottom) { return AppShape(AppRadius::vertical(top, bottom)); }
  static const AppShape& pill();

  AppShape() = default;
  const shapes::CornerRadii& radii() const { return radii_; }
  // The outline over `rect`, for filling, clipping and hit tests alike.
  QPainterPath toPath(const QRectF& rect) const { return shapes::roundedSuperellipsePath(rect, radii_); }
  bool contains(const QRectF& rect, const QPointF& point) const { return toPath(rect).contains(point); }

  bool operator==(const AppShape&) const = default;

 private:
  explicit AppShape(shapes::CornerRadii radii) : radii_(radii) {}
  shapes::CornerRadii radii_;
};

}  // namespace orvia
