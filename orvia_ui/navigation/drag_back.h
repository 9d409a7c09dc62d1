#pragma once
// The drag-back detector of a route: it watches mouse and touch presses anywhere on the route's
// page (the content still receives them), and once the pointer has moved toward the end edge
// by more than the pan slop of its device it claims the drag: the content's press is cancelled
// and the route follows the pointer. Presses inside editable or selectable text never start a
// drag back, so a text selection is never taken over. Values reach the route in logical form
// (x grows toward the end edge; mirrored for right-to-left text).
//
// A route that locks the axis (`dragBackLocksAxis`) is dismissed by a pan instead: once the
// pointer has moved past the route's slop the detector locks the drag to the end direction or
// to straight down, or gives the pointer up (to a scrolling list, say) for any other direction.
#include <QObject>
#include <QPointer>
#include <optional>

#include "orvia_ui/runtime/gestures.h"

class QMouseEvent;

namespace orvia {

class Route;

// The axis a dismissing pan locks to for a movement `delta` (y down) past the slop, with
// `towardEnd` +1 for left-to-right text and −1 for right-to-left: toward the end edge within
// about 21.8° of horizontal, or down within the same angle of vertical; none otherwise (and
// never for an upward movement).
std::optional<Qt::Orientation> dismissAxisOf(QPointF delta, double towardEnd);

class DragBackDetector : public QObject {
 public:
  explicit DragBackDetector(Route* route);
  ~DragBackDetector() override;

  bool dragging() const { return dragging_; }
  // Whether a press on `widget` may start a drag back (not on text that selects or edits).
  static bool pressMayDragBack(const QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool handleMouse(QWidget* widget, QMouseEvent* event);
  double towardEnd() const;

  Route* route_;
  QPointer<QWidget> pressed_;
  bool tracking_ = false;
  bool dragging_ = false;
  QPointF down_, last_;
  double distance_ = 0;
  bool locksAxis_ = false;
  PointerKind kind_ = PointerKind::mouse;
  VelocityTracker tracker_{PointerKind::mouse};
  quint64 pressTimestamp_ = 0;
};

}  // namespace orvia
