#pragma once
// The drag-back detector of a route: it watches mouse and touch presses anywhere on the route's
// page (the content still receives them), and once the pointer has moved toward the end edge
// by more than the pan slop of its device it claims the drag: the content's press is cancelled
// and the route follows the pointer. Presses inside editable or selectable text never start a
// drag back, so a text selection is never taken over. Values reach the route in logical form
// (x grows toward the end edge; mirrored for right-to-left text).
#include <QObject>
#include <QPointer>

#include "orvia_ui/runtime/gestures.h"

class QMouseEvent;

namespace orvia {

class Route;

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
  PointerKind kind_ = PointerKind::mouse;
  VelocityTracker tracker_{PointerKind::mouse};
  quint64 pressTimestamp_ = 0;
};

}  // namespace orvia
