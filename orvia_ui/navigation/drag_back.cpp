/*
 * Watches the application's mouse events and turns a press on a route's page into a drag that
 * dismisses it. A press is only tracked at first, and the content still receives it; once the
 * movement passes the slop, the drag is claimed, the content's press is ended and further moves go
 * to the route. The release hands over the fling velocity. The route sees `startDragBack`, then
 * updates, then either `endDragBack` or, if the detector is destroyed in mid-drag,
 * `abortDragBack`.
 */
#include "orvia_ui/navigation/drag_back.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <cmath>

#include "orvia_ui/navigation/route.h"

namespace orvia {

// For left-to-right text (50, 20) is horizontal, since 20 <= 0.4 · 50, and (8, 20) is vertical,
// while (50, 21) fits neither. A zero movement gives none as well.
std::optional<Qt::Orientation> dismissAxisOf(QPointF delta, double towardEnd) {
  const double e = towardEnd;
  if (delta.y() < 0) return std::nullopt;
  if (e * delta.x() > 0 && delta.y() <= 0.4 * e * delta.x()) return Qt::Horizontal;
  if (delta.y() > 0 && std::abs(delta.x()) <= 0.4 * delta.y()) return Qt::Vertical;
  return std::nullopt;
}

DragBackDetector::DragBackDetector(Route* route) : route_(route), locksAxis_(route->dragBackLocksAxis()) {
  qApp->installEventFilter(this);
}

DragBackDetector::~DragBackDetector() {
  qApp->removeEventFilter(this);
  if (dragging_) route_->abortDragBack();
}

bool DragBackDetector::pressMayDragBack(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w))
      return false;
    if (auto* label = qobject_cast<const QLabel*>(w);
        label && (label->textInteractionFlags() & Qt::TextSelectableByMouse))
      return false;
    // The search ends at the nearest page box, so text widgets further out do not block the drag.
    if (dynamic_cast<const RouteBox*>(w)) break;
  }
  return true;
}

double DragBackDetector::towardEnd() const {
  const QWidget* box = route_->box();
  return box && box->layoutDirection() == Qt::RightToLeft ? -1.0 : 1.0;
}

bool DragBackDetector::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      break;
    default:
      return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  return handleMouse(widget, static_cast<QMouseEvent*>(event));
}

bool DragBackDetector::handleMouse(QWidget* widget, QMouseEvent* event) {
  RouteBox* box = route_->box();
  if (!box) return false;
  const Duration time = milliseconds(static_cast<long long>(event->timestamp()));
  if (event->type() == QEvent::MouseButtonPress) {
    if (tracking_ || event->button() != Qt::LeftButton) return false;
    if (widget != box && !box->isAncestorOf(widget)) return false;
    if (!route_->canDragBack() || !pressMayDragBack(widget)) return false;
    tracking_ = true;
    dragging_ = false;
    pressed_ = widget;
    pressTimestamp_ = event->timestamp();
    kind_ = event->pointingDevice() && event->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen
                ? PointerKind::touch
                : PointerKind::mouse;
    tracker_ = VelocityTracker(kind_);
    down_ = last_ = event->globalPosition();
    distance_ = 0;
    tracker_.addPosition(time, down_);
    return false;
  }
  if (!tracking_ || widget != pressed_) return false;
  const double e = towardEnd();
  if (event->type() == QEvent::MouseMove) {
    const QPointF position = event->globalPosition();
    const QPointF delta = position - last_;
    last_ = position;
    tracker_.addPosition(time, position);
    if (!dragging_) {
      const double slop = route_->dragBackSlopOf(kind_);
      Qt::Orientation axis = Qt::Horizontal;
      QPointF beyond;
      if (locksAxis_) {
        const QPointF moved = position - down_;
        const double length = std::hypot(moved.x(), moved.y());
        if (length <= slop) return false;
        const std::optional<Qt::Orientation> locked = dismissAxisOf(moved, e);
        if (!locked) {
          // Not ours: the content keeps the pointer for this gesture.
          tracking_ = false;
          pressed_ = nullptr;
          return false;
        }
        axis = *locked;
        // Only the part of the movement past the slop is passed on, so the page does not jump when
        // the drag is claimed. With a slop of 18, a move of (24, 7) has length 25 and yields 7 /
        // 25 of itself, (6.72, 1.96).
        beyond = QPointF(moved.x() * e, moved.y()) * ((length - slop) / length);
      } else {
        // Signed sum, so moving back toward the start uses up distance already gained. Vertical
        // movement does not count here.
        distance_ += delta.x();
        if (distance_ * e <= slop) return false;
        beyond = QPointF(distance_ * e - slop, 0);
      }
      dragging_ = true;
      // The drag is ours from here: the content's press ends without a click.
      QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-1e6, -1e6), QPointF(-1e6, -1e6), QPointF(-1e6, -1e6),
                         Qt::LeftButton, Qt::NoButton, event->modifiers());
      // The release sent below passes through this same event filter. With `tracking_` still set
      // it would be taken for the end of the drag just claimed, and `endDragBack` would run before
      // `startDragBack`. Its far-off position keeps a button from seeing it as a click.
      tracking_ = false;
      QApplication::sendEvent(widget, &cancel);
      tracking_ = true;
      route_->startDragBack(box->mapFromGlobal(down_), QSizeF(box->size()), axis);
      route_->updateDragBack(beyond);
      return true;
    }
    route_->updateDragBack(QPointF(delta.x() * e, delta.y()));
    return true;
  }
  // Release.
  tracking_ = false;
  pressed_ = nullptr;
  if (!dragging_) return false;
  // Cleared before `endDragBack`, so if that call leads to the detector's destruction, the
  // destructor does not abort a drag that has already ended.
  dragging_ = false;
  tracker_.addPosition(time, event->globalPosition());
  // The horizontal recogniser reports only an x velocity; the pan reports both.
  const QPointF v = clampFlingVelocity(locksAxis_ ? tracker_.velocity() : QPointF(tracker_.velocity().x(), 0));
  route_->endDragBack(QPointF(v.x() * e, v.y()));
  return true;
}

}  // namespace orvia
