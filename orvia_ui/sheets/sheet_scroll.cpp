#include "orvia_ui/sheets/sheet_scroll.h"

#include <QApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "orvia_ui/lists/scroll_mixins.h"
#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/sheets/snap_sheet_model.h"

namespace orvia {

namespace {
constexpr double kEdge = 1e-10;
}

SheetScrollController::SheetScrollController(SheetModel* model, double initialOffset)
    : model_(model), initialOffset_(initialOffset) {}

SheetScrollController::~SheetScrollController() { detach(); }

void SheetScrollController::attach(QWidget* view, ScrollPosition& position, std::function<bool()> scrubbing) {
  detach();
  view_ = view;
  position_ = &position;
  // A kit list view that runs upwards says so on itself.
  if (view->property("orviaReversedScroll").toBool()) reversed_ = true;
  scrubbing_ = std::move(scrubbing);
  view->installEventFilter(this);
  QPointer<SheetScrollController> self = this;
  auto* conn = new QMetaObject::Connection(QObject::connect(view, &QObject::destroyed, [self]() {
    if (self) {
      if (self->position_ && self->model_) ScrollbarSheetLink::set(self->position_, std::nullopt);
      self->position_ = nullptr;
      self->view_ = nullptr;
    }
  }));
  viewGone_ = Subscription([conn]() {
    QObject::disconnect(*conn);
    delete conn;
  });
  // Brought into range before the first layout, so the content never shows a settling motion.
  if (initialOffset_ != 0) InitialPixelsInRange::start(position, initialOffset_);
  if (model_) {
    // The bars over the content stay hidden until the sheet stands at its top stop.
    SheetModel* model = model_;
    ScrollbarSheetLink::set(&position, ScrollbarSheetLink{model, [model]() { return model->isOpen(); },
                                                          [model](std::function<void()> f) { return model->listenOpen(std::move(f)); }});
  }
}

bool SheetScrollController::adopt(QWidget* view, ScrollPosition& position, std::function<bool()> scrubbing) {
  if (view_ == view && position_ == &position) return true;
  if (view_) return false;
  attach(view, position, std::move(scrubbing));
  return true;
}

void SheetScrollController::detach() {
  if (view_) view_->removeEventFilter(this);
  viewGone_.reset();
  if (position_ && model_) ScrollbarSheetLink::set(position_, std::nullopt);
  view_ = nullptr;
  position_ = nullptr;
}

// Away from the edge that meets the sheet's top.
bool SheetScrollController::contentScrolled() const {
  if (!position_) return false;
  const ScrollMetrics& m = position_->metrics();
  if (reversed_) return m.pixels < m.maxScrollExtent - kEdge;
  return m.pixels > m.minScrollExtent + kEdge;
}

void SheetScrollController::dragStart() {
  if (!position_) return;
  startedAtTop_ = !contentScrolled();
  movingSheet_ = false;
  dragActive_ = true;
  position_->beginDrag();
}

void SheetScrollController::dragUpdate(double d) {
  if (!position_ || !dragActive_ || d == 0) return;
  if (!model_ || isScrubbing()) {
    position_->updateDrag(contentDelta(d));
    return;
  }
  const double a = -d;
  if (a > 0) {
    if (movingSheet_ || (!contentScrolled() && !model_->isOpen())) {
      movingSheet_ = true;
      const double b = model_->dragBy(a, false);
      if (a - b <= kEdge) return;
      movingSheet_ = false;
      position_->updateDrag(contentDelta(-(a - b)));
      return;
    }
  } else if (movingSheet_ || (startedAtTop_ && !contentScrolled())) {
    movingSheet_ = true;
    model_->dragBy(a, false);
    return;
  }
  position_->updateDrag(contentDelta(model_->toContent(d)));
}

void SheetScrollController::dragEnd(double velocity) {
  if (!position_ || !dragActive_) return;
  dragActive_ = false;
  if (!model_) {
    position_->endDrag(contentDelta(velocity));
    return;
  }
  if (movingSheet_) {
    movingSheet_ = false;
    position_->endDrag(0);
    model_->dragEnd(-velocity);
    return;
  }
  position_->endDrag(contentDelta(model_->toContent(velocity)));
  model_->dragEnd(0);
}

void SheetScrollController::dragCancel() {
  if (!position_ || !dragActive_) return;
  dragActive_ = false;
  movingSheet_ = false;
  position_->cancelDrag();
  if (model_) model_->dragEnd(0);
}

bool SheetScrollController::wheel(double delta) {
  if (!model_ || !position_) return false;
  if (model_->settlingNow() && !model_->isOpen()) return true;
  // `delta` is on screen (positive: down), whichever way the view itself runs.
  if (!isScrubbing() && !contentScrolled() && (delta < 0 || !model_->isOpen())) {
    model_->settleTowards(delta);
    return true;
  }
  return false;
}

// A finger on the content: it reaches the view until it moves past the touch slop; from then
// the movement is split between sheet and content as a mouse drag is, and the view is told its
// touch was cancelled.
bool SheetScrollController::touchEvent(QTouchEvent* e) {
  const QList<QEventPoint>& points = e->points();
  if (points.isEmpty()) return false;
  const QEventPoint& point = points.first();
  const QPointF at = point.globalPosition();  // differences only: the global form is always set
  switch (e->type()) {
    case QEvent::TouchBegin:
      touchDown_ = true;
      touchDragging_ = false;
      touchAt_ = touchLast_ = at;
      touchTracker_.reset();
      touchTracker_.addPosition(milliseconds(qint64(e->timestamp())), point.globalPosition());
      if (model_) model_->fingerDown();
      return false;
    case QEvent::TouchUpdate: {
      if (!touchDown_) return false;
      touchTracker_.addPosition(milliseconds(qint64(e->timestamp())), point.globalPosition());
      if (!touchDragging_) {
        if (std::abs(at.y() - touchAt_.y()) <= kTouchSlop) return false;
        touchDragging_ = true;
        if (view_) {
          QTouchEvent cancel(QEvent::TouchCancel, e->pointingDevice(), e->modifiers());
          replaying_ = true;
          QApplication::sendEvent(view_, &cancel);
          replaying_ = false;
        }
        dragStart();
        // The slop is not lost: the movement so far counts from where the finger went down.
      }
      dragUpdate(at.y() - touchLast_.y());
      touchLast_ = at;
      return true;
    }
    case QEvent::TouchEnd: {
      if (!touchDown_) return false;
      touchDown_ = false;
      if (!touchDragging_) return false;
      touchDragging_ = false;
      dragEnd(touchTracker_.velocity().y());
      return true;
    }
    case QEvent::TouchCancel:
      if (touchDragging_) dragCancel();
      touchDown_ = touchDragging_ = false;
      return false;
    default:
      return false;
  }
}

// A reversed view's offsets count from its bottom edge, which stays put while the sheet's top
// edge moves: its offset moves by the change of the viewport, so the content moves with the top
// edge as an ordinary list's does. The view's layout then brings the offset into its new range.
static void followNewViewport(ScrollPosition& position, double change) {
  if (change == 0 || !position.hasContentDimensions()) return;
  const ScrollMetrics& m = position.metrics();
  const double content = m.maxScrollExtent + m.viewportDimension;
  const double newMax = std::max(m.minScrollExtent, content - (m.viewportDimension + change));
  const double next = std::clamp(m.pixels - change, m.minScrollExtent, newMax);
  if (next != m.pixels) position.correctPixels(next);
  // Until the view lays out again, the next change counts from these dimensions.
  position.applyDimensions(m.viewportDimension + change, m.minScrollExtent, newMax);
}

bool SheetScrollController::eventFilter(QObject* watched, QEvent* event) {
  if (watched != view_ || replaying_) return false;
  switch (event->type()) {
    case QEvent::Resize: {
      auto* e = static_cast<QResizeEvent*>(event);
      if (reversed_ && model_ && position_ && e->oldSize().isValid()) {
        followNewViewport(*position_, double(e->size().height() - e->oldSize().height()));
      }
      return false;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      return touchEvent(static_cast<QTouchEvent*>(event));
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Mouse events made from a touch are the touch's: the touch path handles them.
      if (e->source() == Qt::MouseEventSynthesizedByQt && touchDown_) return touchDragging_;
      if (e->button() != Qt::LeftButton) return false;
      pressed_ = true;
      dragging_ = false;
      pressAt_ = lastAt_ = e->position();
      pressTime_ = e->timestamp();
      tracker_.reset();
      tracker_.addPosition(milliseconds(qint64(e->timestamp())), e->globalPosition());
      if (model_) model_->fingerDown();
      return true;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!pressed_ || !(e->buttons() & Qt::LeftButton)) return false;
      tracker_.addPosition(milliseconds(qint64(e->timestamp())), e->globalPosition());
      if (!dragging_) {
        if (std::abs(e->position().y() - pressAt_.y()) <= panSlopFor(PointerKind::mouse)) return true;
        dragging_ = true;
        dragStart();
      }
      dragUpdate(e->position().y() - lastAt_.y());
      lastAt_ = e->position();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!pressed_ || e->button() != Qt::LeftButton) return false;
      pressed_ = false;
      if (dragging_) {
        dragging_ = false;
        dragEnd(tracker_.velocity().y());
        return true;
      }
      // Not a drag: the view receives the press and release as they came.
      QPointer<QWidget> view = view_;
      replaying_ = true;
      QMouseEvent press(QEvent::MouseButtonPress, pressAt_, pressAt_, view->mapToGlobal(pressAt_), Qt::LeftButton,
                        Qt::LeftButton, e->modifiers());
      press.setTimestamp(pressTime_);
      QApplication::sendEvent(view, &press);
      if (view) {
        QMouseEvent release(QEvent::MouseButtonRelease, e->position(), e->scenePosition(), e->globalPosition(),
                            Qt::LeftButton, e->buttons(), e->modifiers());
        release.setTimestamp(e->timestamp());
        QApplication::sendEvent(view, &release);
      }
      replaying_ = false;
      return true;
    }
    case QEvent::Wheel: {
      auto* e = static_cast<QWheelEvent*>(event);
      const double dy = e->pixelDelta().isNull() ? e->angleDelta().y() / 8.0 : double(e->pixelDelta().y());
      if (dy == 0) return false;
      return wheel(-dy);
    }
    default:
      return false;
  }
}

}  // namespace orvia
