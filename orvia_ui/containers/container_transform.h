#pragma once
// The geometry of the container transform: the frame (rectangle, corners, shadow) of a closed
// view growing into its page, shrinking back, following a drag and chasing its place after a
// dismissing drag. Pure, so the route's box and its tests compute the same frames.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>

#include "orvia_ui/runtime/gestures.h"
#include "orvia_ui/runtime/physics.h"

namespace orvia {

struct ZoomFrame {
  QRectF rect;
  double radius = 0;
  double shadowBlur = 0;
  double shadowDrop = 0;
  // Every value moved by (to − from) × f.
  ZoomFrame movedBy(const ZoomFrame& from, const ZoomFrame& to, double f) const;
};

// The open page's geometry scaled so that its width grows linearly from the closed width.
ZoomFrame openingZoomFrame(QRectF closed, QRectF open, double closedRadius, double openRadius, double t);
// Edge by edge; the corners use t clamped to 0..1.
ZoomFrame closingZoomFrame(QRectF closed, QRectF open, double closedRadius, double openRadius, double t);

// Fade of the page over the first 65 % of the progress, and of the closed view over the last.
double containerOpenOpacity(double value, bool completed);
double containerClosedOpacity(double value, bool completed);

inline double alongAxis(QPointF p, DragAxis axis) { return axis == DragAxis::vertical ? p.y() : p.x(); }
inline double acrossAxis(QPointF p, DragAxis axis) { return axis == DragAxis::vertical ? p.x() : p.y(); }
inline QPointF onAxes(double along, double across, DragAxis axis) {
  return axis == DragAxis::vertical ? QPointF(across, along) : QPointF(along, across);
}

// How far a drag of `offset` has gone: its component along the axis per 60 % of the extent.
double containerDragProgress(QPointF offset, DragAxis axis, QSizeF size);
// The followed position for a raw drag offset: free up to 60 % of the extent along the axis,
// rubber-banded beyond it, against it and across it (never past the page width).
QPointF containerDragTarget(QPointF offset, DragAxis axis, QSizeF size);
// Whether a release pops: the offset plus a tenth of the velocity reaches 150 along the axis.
bool containerDragPops(QPointF offset, QPointF velocity, DragAxis axis);

struct DraggedTransform {
  double scale = 1;
  QPointF centre;
};
// The page following a drag: it shrinks by up to 40 % about the drag's starting point.
DraggedTransform containerDraggedTransform(QSizeF size, QPointF dragOffset, QPointF dragOrigin, DragAxis axis,
                                           bool rightToLeft);
ZoomFrame draggedZoomFrame(QSizeF size, const DraggedTransform& dragged);

// The dismissal after a drag that pops: the progress runs on its own spring from the value at
// release to 0 while the page's scale and centre chase the moving closed rectangle with springs
// of their own, integrated in steps of at most 1/480 s.
class ContainerDragDismiss {
 public:
  using TargetAt = std::function<DraggedTransform(double progress)>;
  ContainerDragDismiss(double fromValue, TargetAt targetAt, DraggedTransform start, double scaleVelocity,
                       QPointF centreVelocity);
  double x(double time);
  double dx(double time) const;
  bool isDone(double time);
  double scale() const { return scale_; }
  QPointF centre() const { return centre_; }

 private:
  void advance(double time);
  SpringSimulation spring_;
  TargetAt targetAt_;
  double scale_, scaleVelocity_;
  QPointF centre_, centreVelocity_;
  double time_ = 0;
};

// The frame while a dismissal chases: the closed shape's height and corners at the progress,
// scaled and centred where the chase is.
ZoomFrame dismissZoomFrame(QRectF closed, QSizeF size, double closedRadius, double openRadius, double t,
                           double scale, QPointF centre);

namespace containersprings {
const SpringDescription& open();        // 340 ms, bounce 0
double openSpeed();                     // open's stiffness × 0.016
const SpringDescription& close();       // 340 ms, bounce 0.08
const SpringDescription& morph();       // 400 ms, bounce 0
const SpringDescription& chaseScale();  // 420 ms, bounce 0.2
const SpringDescription& chasePlace();  // 450 ms, bounce 0.18
const SpringDescription& back();        // 250 ms, bounce 0: the follower returning after a drag
const SpringDescription& firstFollow(); // 200 ms, bounce 0
}  // namespace containersprings

}  // namespace orvia
