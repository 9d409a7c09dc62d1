#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/primary_scroll.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/surfaces/shadow.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/press/press_surface.h"
#include "orvia_ui/runtime/opaque_paint.h"
#include "orvia_ui/runtime/painted_ratio.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/surfaces/surface.h"
#include "orvia_ui/runtime/scroll_physics.h"
#include "orvia_ui/runtime/target_platform.h"

namespace orvia {

void paintCommonProxy(QPainter& p, ListItem& row, const QRectF& rect, double animation) {
  const double progress = ProxyDecoratorProvider::progressAt(animation);
  const double scale = ProxyDecoratorProvider::scaleAt(animation);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = rect.center();
  p.translate(c);
  p.scale(scale, scale);
  p.translate(-c);
  const QPainterPath shape = roundedItemPath(rect, {24 * progress, 24 * progress, 24 * progress, 24 * progress});
  // A soft shadow under the lifted row, so it reads as above the rows it passes rather than
  // cut into them.
  if (progress > 0) {
    const double dpr = paintedPixelRatio(p);
    paintBlurredShape(p, shape.translated(0, 3), QColor::fromRgbF(0, 0, 0, static_cast<float>(0.22 * progress)), 10, dpr);
  }
  p.setClipPath(shape, Qt::IntersectClip);
  row.paint(p, rect);
  p.restore();
}

void RowPressTracker::down(std::optional<std::size_t> index) {
  cancel();
  candidate_ = index;
  if (!index) return;
  // Tap down comes at the recogniser's deadline; the press shows at the press delay.
  delay_ = std::make_unique<FrameDelay>(clock_, PressSurface::kPressDelay - PressTapRecognizer::kPressDeadline,
                                        [this]() { show(true); });
}

std::optional<std::size_t> RowPressTracker::up() {
  const auto tapped = candidate_;
  cancel();
  return tapped;
}

void RowPressTracker::cancel() {
  if (delay_) delay_->cancel();
  const bool wasShown = shown_;
  candidate_.reset();
  if (wasShown) show(false);
}

void RowPressTracker::show(bool on) {
  shown_ = on;
  states_.update(InteractionState::pressed, on);
  if (onChanged_) onChanged_();
}

OrviaListView::OrviaListView(ListChildDelegate& delegate, QWidget* parent)
    : QWidget(parent), list_(delegate) {
  position_ = std::make_unique<ScrubbableScrollPosition>(FrameClock::of(this), defaultScrollPhysics(hostTargetPlatform()));
  wheel_ = std::make_unique<WheelScrollInput>(*position_);
  controller_.attach(&list_);
  positionSub_ = position_->listen([this]() {
    if (inLayout_) return;
    markNeedsLayout();
  });
  setFocusPolicy(Qt::StrongFocus);
  // The focused row shows the ring while the keyboard brought the focus here.
  ring_ = std::make_unique<FocusRingRule>(this, [this] { update(); });
  ReorderableList::provide(this, this);
  gestures_ = std::make_unique<GestureDetector>(this);
  press_ = std::make_unique<RowPressTracker>(FrameClock::of(this), [this]() {
    if (onPressChanged) onPressChanged();
    update();
  });
  TapCallbacks tap;
  tap.onTapDown = [this](QPointF p) {
    press_->down(indexAt(p));
    startLongPress(p);
  };
  tap.onTap = [this]() {
    cancelLongPress();
    const auto tapped = press_->up();
    if (std::exchange(longPressed_, false)) return;
    if (tapped && onTap) onTap(*tapped);
  };
  tap.onTapCancel = [this]() {
    cancelLongPress();
    longPressed_ = false;
    press_->cancel();
  };
  auto recognizer = std::make_unique<PressTapRecognizer>(FrameClock::of(this), tap);
  recognizer->onReject = [this]() {
    cancelLongPress();
    longPressed_ = false;
    press_->cancel();
  };
  gestures_->add(std::move(recognizer));
  DragCallbacks drag;
  drag.onStart = [this](QPointF) { position_->beginDrag(); };
  // A reversed view's offsets grow upwards: the finger's movement counts the other way.
  drag.onUpdate = [this](QPointF delta, QPointF) { position_->updateDrag(reverse_ ? -delta.y() : delta.y()); };
  drag.onEnd = [this](QPointF v) { position_->endDrag(reverse_ ? -v.y() : v.y()); };
  drag.onCancel = [this]() { position_->cancelDrag(); };
  gestures_->add(std::make_unique<DragGestureRecognizer>(DragAxis::vertical, drag));
  behaviorBar_ = std::make_unique<ScrollBehaviorBar>(this, *position_, position_.get());
  primaryScroll_ = PrimaryScrollScope::follow(this, *position_, [this] { return position_->scrubbing; });
}

// Installed last, so it sees mouse events before the scroll and tap recognisers do.
class OrviaListView::ReorderInput : public QObject {
 public:
  explicit ReorderInput(OrviaListView* view) : view_(view) {}
  bool eventFilter(QObject*, QEvent* event) override { return view_->reorderEvent(event); }

 private:
  OrviaListView* view_;
};

OrviaListView::~OrviaListView() {
  if (relayoutClock_) relayoutClock_->cancelPostFrameCallback(relayoutCallback_);
  if (rowsClock_) rowsClock_->cancelBeforePaintCallback(rowsCallback_);
  if (reorderInput_) removeEventFilter(reorderInput_.get());
  controller_.detach(&list_);
}

void OrviaListView::startLongPress(QPointF position) {
  longPressed_ = false;
  cancelLongPress();
  const auto index = indexAt(position);
  if (!onLongPress || !index) return;
  // Tap down comes at the recogniser's deadline; the long press counts from the pointer's down.
  longPress_ = std::make_unique<FrameDelay>(FrameClock::of(this), kLongPressTimeout - PressTapRecognizer::kPressDeadline,
                                            [this, index = *index, position]() {
                                              if (sorting_ || !onLongPress) return;
                                              longPressed_ = true;
                                              press_->cancel();
                                              onLongPress(index, mapToGlobal(position));
                                            });
}

void OrviaListView::setSorting(bool on, bool enterGrabs) {
  enterGrabs_ = enterGrabs;
  if (sorting_ == on || (on && reverse_)) return;
  sorting_ = on;
  keyboardGrab_ = false;
  if (on) {
    reorderInput_ = std::make_unique<ReorderInput>(this);
    installEventFilter(reorderInput_.get());
  } else {
    cancelReorder();
    removeEventFilter(reorderInput_.get());
    reorderInput_.reset();
  }
}

std::optional<std::size_t> OrviaListView::draggedIndex() const {
  if (!reorder_ || !reorder_->lifted) return std::nullopt;
  return reorder_->index;
}

std::optional<std::size_t> OrviaListView::reorderTarget() const {
  if (!reorder_ || !reorder_->lifted) return std::nullopt;
  return reorder_->target;
}

void OrviaListView::cancelReorder() {
  if (!reorder_) return;
  reorder_.reset();
  if (autoScroll_) autoScroll_->stop();
  if (lift_) lift_->setValue(0);
  update();
}

std::size_t OrviaListView::reorderItemCount() const {
  const std::size_t length = const_cast<SuperSliverList&>(list_).extentManager().length();
  return std::min(length, reorderableCount_.value_or(length));
}

void OrviaListView::reorderItem(std::size_t oldIndex, std::size_t newIndex) {
  if (onReorderItem) onReorderItem(oldIndex, newIndex);
}

void OrviaListView::revealItem(std::size_t index, bool atEnd) {
  const auto rect = itemRect(index);
  if (!rect) {
    controller_.jumpToItem(index, *position_);
    return;
  }
  const ScrollMetrics& m = position_->metrics();
  double delta = 0;
  if (atEnd && rect->bottom() > height() - padBottom_) delta = rect->bottom() - (height() - padBottom_);
  if (!atEnd && rect->top() < padTop_) delta = rect->top() - padTop_;
  if (delta == 0) return;
  if (reverse_) delta = -delta;
  const double next = std::clamp(m.pixels + delta, m.minScrollExtent, m.maxScrollExtent);
  position_->animateTo(next, AnimationSwitch::apply(Duration(milliseconds(200))));
}

void OrviaListView::startItemDragReorder(std::size_t index, const PointerEvent& down) {
  cancelReorder();
  if (index >= reorderItemCount()) return;
  const QPointF local = mapFromGlobal(down.position);
  const auto rect = itemRect(index);
  if (!rect) return;
  Reorder r;
  r.index = index;
  r.target = index;
  r.extent = rect->height();
  r.grab = local.y() - rect->top();
  r.pointerY = local.y();
  r.pointerGlobal = down.position;
  PointerEvent start = down;
  start.position = local;
  reorder_ = std::move(r);
  reorder_->start = std::make_unique<ReorderDragStart>(FrameClock::of(this), start, [this]() { liftRow(); });
}

void OrviaListView::liftRow() {
  if (!reorder_) return;
  reorder_->lifted = true;
  if (!autoScroll_) autoScroll_ = std::make_unique<Ticker>(FrameClock::of(this), [this](Duration e) { autoScrollTick(e); });
  lastAutoScrollTick_ = 0;
  outerScrollRest_ = 0;
  autoScroll_->start();
  if (!lift_) {
    lift_ = std::make_unique<AnimationController>(FrameClock::of(this), kLiftDuration);
    liftTick_ = lift_->listen([this]() { update(); });
  }
  lift_->forward(0.0);
  // A touch that lifts the row is no longer a scroll.
  if (reorder_->touch) gestures_->cancelPointer(1 + *reorder_->touch);
  updateReorderTarget();
  update();
}

void OrviaListView::reorderPointer(const PointerEvent& event) {
  if (!reorder_) return;
  const QPointF local = mapFromGlobal(event.position);
  switch (event.type) {
    case PointerEvent::Type::down:
      return;
    case PointerEvent::Type::move:
      reorder_->pointerY = local.y();
      reorder_->pointerGlobal = event.position;
      reorder_->start->move(local);
      if (!reorder_) return;
      if (reorder_->start->state() == ReorderDragStart::State::gaveUp) {
        reorder_.reset();
        return;
      }
      if (reorder_->lifted) {
        updateReorderTarget();
        update();
      }
      return;
    case PointerEvent::Type::up: {
      const bool lifted = reorder_->lifted;
      const std::size_t from = reorder_->index, to = reorder_->target;
      cancelReorder();
      if (lifted && from != to) reorderItem(from, to);
      return;
    }
    case PointerEvent::Type::cancel:
      cancelReorder();
      return;
  }
}

namespace {
PointerKind reorderPointerKind(const QMouseEvent& e) {
  const QPointingDevice* device = e.pointingDevice();
  if (device && device->type() == QInputDevice::DeviceType::TouchScreen) return PointerKind::touch;
  if (device && device->type() == QInputDevice::DeviceType::TouchPad) return PointerKind::trackpad;
  return PointerKind::mouse;
}
}  // namespace

bool OrviaListView::reorderEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      const auto index = indexAt(e->position());
      if (!index) return true;
      PointerEvent down;
      down.kind = reorderPointerKind(*e);
      down.position = e->globalPosition();
      startItemDragReorder(*index, down);
      setFocus(Qt::MouseFocusReason);
      return true;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      if (!reorder_) return true;
      auto* e = static_cast<QMouseEvent*>(event);
      PointerEvent p;
      p.type = event->type() == QEvent::MouseMove ? PointerEvent::Type::move : PointerEvent::Type::up;
      p.kind = reorderPointerKind(*e);
      p.position = e->globalPosition();
      reorderPointer(p);
      return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      return reorderTouch(static_cast<QTouchEvent*>(event));
    case QEvent::KeyPress:
      if (reorder_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancelReorder();
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Touch goes on to the scroll gestures until the row lifts; from then on the drag has it.
bool OrviaListView::reorderTouch(QTouchEvent* e) {
  if (e->type() == QEvent::TouchCancel) {
    if (reorder_ && reorder_->touch) cancelReorder();
    return false;
  }
  if (e->points().isEmpty()) return false;
  const QEventPoint& point = e->points().front();
  if (e->type() == QEvent::TouchBegin) {
    const auto index = indexAt(point.position());
    if (!index) return false;
    PointerEvent down;
    down.kind = PointerKind::touch;
    down.pointer = 1 + point.id();
    down.position = point.globalPosition();
    startItemDragReorder(*index, down);
    if (reorder_) reorder_->touch = point.id();
    return false;
  }
  if (!reorder_ || reorder_->touch != point.id()) return false;
  const bool lifted = reorder_->lifted;
  PointerEvent p;
  p.kind = PointerKind::touch;
  p.pointer = 1 + point.id();
  p.position = point.globalPosition();
  p.type = point.state() == QEventPoint::Released ? PointerEvent::Type::up : PointerEvent::Type::move;
  reorderPointer(p);
  const bool consumed = lifted || (reorder_ && reorder_->lifted);
  if (consumed) e->accept();
  return consumed;
}

void OrviaListView::updateReorderTarget() {
  if (!reorder_) return;
  const double pixels = position_->pixels();
  // The lifted row's centre in content coordinates, compared with the other rows' centres as
  // they stood before the lift.
  const double centre = reorder_->pointerY - padTop_ + pixels - reorder_->grab + reorder_->extent / 2;
  const std::size_t count = reorderItemCount();
  std::size_t target = reorder_->index;
  for (const ListChild& c : list_.children()) {
    if (!c.layoutOffset || c.index == reorder_->index || c.index >= count) continue;
    const double mid = *c.layoutOffset + c.extent / 2;
    if (c.index > reorder_->index && centre > mid) target = std::max(target, c.index);
    if (c.index < reorder_->index && centre < mid) target = std::min(target, c.index);
  }
  reorder_->target = std::min(target, count == 0 ? 0 : count - 1);
}

double OrviaListView::reorderShiftOf(std::size_t index) const {
  if (!reorder_ || !reorder_->lifted || index == reorder_->index) return 0;
  const std::size_t from = reorder_->index, to = reorder_->target;
  if (from < to && index > from && index <= to) return -reorder_->extent;
  if (to < from && index >= to && index < from) return reorder_->extent;
  return 0;
}

void OrviaListView::autoScrollTick(Duration elapsed) {
  if (!reorder_ || !reorder_->lifted) return;
  const double now = toSeconds(elapsed);
  const double dt = std::max(0.0, now - lastAutoScrollTick_);
  lastAutoScrollTick_ = now;
  const double y = reorder_->pointerY;
  const double viewport = height();
  double fraction = 0;
  if (y < kAutoScrollEdge) fraction = -(kAutoScrollEdge - y) / kAutoScrollEdge;
  if (y > viewport - kAutoScrollEdge) fraction = (y - (viewport - kAutoScrollEdge)) / kAutoScrollEdge;
  fraction = std::clamp(fraction, -1.0, 1.0);
  const ScrollMetrics& m = position_->metrics();
  if (m.maxScrollExtent <= m.minScrollExtent) {
    if (dt > 0 && autoScrollOuter(dt)) {
      updateReorderTarget();
      update();
    }
    return;
  }
  if (fraction == 0 || dt == 0) return;
  const double next = std::clamp(m.pixels + fraction * kAutoScrollScalar * 60.0 * dt, m.minScrollExtent, m.maxScrollExtent);
  if (next == m.pixels) return;
  position_->jumpTo(next);
  layoutIfNeeded();
  updateReorderTarget();
  update();
}

bool OrviaListView::autoScrollOuter(double dt) {
  QAbstractScrollArea* area = nullptr;
  for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QAbstractScrollArea*>(w);
  if (!area || !area->viewport()->isAncestorOf(this)) return false;
  QScrollBar* bar = area->verticalScrollBar();
  if (!bar || bar->maximum() <= bar->minimum()) return false;
  // The area's visible band: below the floating bar that content scrolls under.
  const double top = appBarInsetOf(area);
  const double bottom = area->viewport()->height();
  const double y = area->viewport()->mapFromGlobal(reorder_->pointerGlobal).y();
  double fraction = 0;
  if (y < top + kAutoScrollEdge) fraction = -(top + kAutoScrollEdge - y) / kAutoScrollEdge;
  if (y > bottom - kAutoScrollEdge) fraction = (y - (bottom - kAutoScrollEdge)) / kAutoScrollEdge;
  fraction = std::clamp(fraction, -1.0, 1.0);
  if (fraction == 0) {
    outerScrollRest_ = 0;
    return false;
  }
  const double wanted = outerScrollRest_ + fraction * kAutoScrollScalar * 60.0 * dt;
  const int step = int(std::trunc(wanted));
  outerScrollRest_ = wanted - step;
  const int before = bar->value();
  bar->setValue(std::clamp(before + step, bar->minimum(), bar->maximum()));
  if (bar->value() == before) return false;
  // The rows moved under a still pointer.
  reorder_->pointerY = mapFromGlobal(reorder_->pointerGlobal).y();
  return true;
}

void OrviaListView::noteFocusedKey() {
  const ListChildDelegate& delegate = list_.delegate();
  focusedKey_ = focused_ && *focused_ < delegate.itemCount() ? std::optional(delegate.keyOf(*focused_)) : std::nullopt;
}

void OrviaListView::setFocusedIndex(std::optional<std::size_t> index) {
  if (focused_ == index) return;
  focused_ = index;
  noteFocusedKey();
  if (onPressChanged) onPressChanged();
  if (index) {
    // Keep the focused row in view.
    if (const auto r = itemRect(*index); !r || r->top() < 0 || r->bottom() > height()) controller_.jumpToItem(*index, *position_);
  }
  update();
}

AccessibleNode OrviaListView::accessibleNode() const {
  if (focused_ && describeRow) {
    AccessibleNode node = describeRow(*focused_);
    node.focusable = true;
    return node;
  }
  AccessibleNode node;
  node.role = QAccessible::List;
  node.focusable = true;
  return node;
}

void OrviaListView::accessibleAction(const QString& action) {
  if (!focused_) return;
  if (action == QAccessibleActionInterface::pressAction() && onActivate) onActivate(*focused_);
  if (action == QAccessibleActionInterface::toggleAction() && onToggle) onToggle(*focused_);
}

void OrviaListView::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  // Reached by Tab with no row focused, the list focuses the first row in view, so the ring
  // shows where the keys act (a Tab stop showing nothing reads as a trap).
  const bool byKeys = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
  if (!byKeys || focused_) return;
  std::optional<std::size_t> first;
  for (const ListChild& c : list_.children()) {
    const std::optional<QRectF> r = itemRect(c.index);
    if (r && r->top() >= 0 && r->top() < height() && (!first || c.index < *first)) first = c.index;
  }
  if (!first && list_.extentManager().length() > 0) first = 0;
  if (first) setFocusedIndex(first);
}

void OrviaListView::focusOutEvent(QFocusEvent* e) {
  keyboardGrab_ = false;
  QWidget::focusOutEvent(e);
}

void OrviaListView::keyPressEvent(QKeyEvent* e) {
  if (sorting_ && focused_) {
    const int key = e->key();
    // Space picks the row up; Enter too where the rows stand for sort handles, else it stays
    // the row's tap, so a row of a list that always sorts can still be opened.
    const bool select = key == Qt::Key_Space || key == Qt::Key_Select ||
                        (enterGrabs_ && (key == Qt::Key_Return || key == Qt::Key_Enter));
    if (select) {
      if (!e->isAutoRepeat()) keyboardGrab_ = !keyboardGrab_;
      update();
      e->accept();
      return;
    }
    if (keyboardGrab_) {
      const std::size_t count = list_.extentManager().length();
      if (key == Qt::Key_Escape) {
        keyboardGrab_ = false;
      } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const std::size_t from = *focused_;
        const bool down = key == Qt::Key_Down;
        if (down ? from + 1 < count : from > 0) {
          const std::size_t to = down ? from + 1 : from - 1;
          if (onReorderItem) onReorderItem(from, to);
          focused_ = to;  // the grabbed row moved with the keys (its key is the one noted)
          if (onPressChanged) onPressChanged();
        }
      } else if (key != Qt::Key_Left && key != Qt::Key_Right) {
        QWidget::keyPressEvent(e);
        return;
      }
      e->accept();
      return;
    }
  }
  int key = e->key();
  // The rows as shown: on a reversed view the next row stands above.
  if (reverse_ && key == Qt::Key_Down) key = Qt::Key_Up;
  else if (reverse_ && key == Qt::Key_Up) key = Qt::Key_Down;
  switch (key) {
    case Qt::Key_Down:
      if (!focused_ || *focused_ + 1 < list_.extentManager().length()) setFocusedIndex(focused_ ? *focused_ + 1 : 0);
      break;
    case Qt::Key_Up:
      if (focused_ && *focused_ > 0) setFocusedIndex(*focused_ - 1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (focused_ && onActivate) onActivate(*focused_);
      break;
    case Qt::Key_Space:
      if (focused_ && onToggle) onToggle(*focused_);
      break;
    default:
      e->ignore();
      return;
  }
  e->accept();
}

void OrviaListView::dataChanged(const std::function<bool(ItemKey)>& mayAnchor, Repaint repaint) {
  list_.dataChanged(mayAnchor);
  if (focused_) {
    // The keyboard stays on its item wherever the change moved it (a live list re-ranks its
    // rows), else on the place it stood, within the list.
    const ListChildDelegate& delegate = list_.delegate();
    const std::size_t count = delegate.itemCount();
    std::optional<std::size_t> at = focusedKey_ ? delegate.indexOfKey(*focusedKey_) : std::nullopt;
    if (at && *at >= count) at.reset();
    const bool kept = at.has_value();
    if (!kept && count > 0) at = std::min(*focused_, count - 1);
    const bool moved = at != focused_;
    focused_ = at;
    if (!kept) noteFocusedKey();
    if (moved && onPressChanged) onPressChanged();
  }
  if (repaint == Repaint::changedRows) {
    markRowsNeedLayout();
  } else {
    markNeedsLayout();
  }
}

void OrviaListView::markNeedsLayout() {
  needsLayout_ = true;
  update();
}

void OrviaListView::markRowsNeedLayout() {
  needsLayout_ = true;
  updateRows();
}

std::optional<QRectF> OrviaListView::drawnRect(const ListChild& c, double shift, double pixels, double dpr) const {
  if (!c.layoutOffset || !c.item || c.extent <= 0) return std::nullopt;
  double y = rowTop(*c.layoutOffset + (std::abs(shift) >= 0.5 ? shift : 0.0) + reorderShiftOf(c.index), c.extent, pixels);
  if (y + c.extent <= 0 || y >= height()) return std::nullopt;
  y = std::round(y * dpr) / dpr;  // rows land on device pixels
  return QRectF(padLeft_, y, crossExtent(), c.extent);
}

std::optional<QRectF> OrviaListView::paintedRect(ItemKey key) const {
  if (!painted_) return std::nullopt;
  const auto it = painted_->rows.find(key);
  if (it == painted_->rows.end()) return std::nullopt;
  return it->second;
}

void OrviaListView::updateRows() {
  if (!isVisible() || rowsClock_) return;
  rowsClock_ = &FrameClock::of(this);
  rowsCallback_ = rowsClock_->addBeforePaintCallback([this]() {
    rowsClock_ = nullptr;
    repaintChangedRows();
  });
}

void OrviaListView::repaintChangedRows() {
  if (!isVisible()) return;
  const bool moved = !painted_ || reorder_ || painted_->size != size() || painted_->left != padLeft_ ||
                     painted_->width != crossExtent();
  if (moved) {
    update();
    return;
  }
  // Placed as painting places them: a row that starts a slide starts it here.
  layoutIfNeeded();
  if (position_->pixels() != painted_->pixels) {
    update();
    return;
  }
  const double pixels = painted_->pixels;
  const double dpr = painted_->dpr;
  QRegion dirty;
  std::size_t seen = 0;
  for (const ListChild& c : list_.children()) {
    if (!c.layoutOffset || !c.item) continue;
    const std::optional<QRectF> now = drawnRect(c, c.item->paintShift(*c.layoutOffset), pixels, dpr);
    const auto was = painted_->rows.find(c.key);
    const std::optional<QRectF> before = was == painted_->rows.end() ? std::nullopt : std::optional<QRectF>(was->second);
    if (before) ++seen;
    if (now == before && !(now && c.item->needsPaint())) continue;
    if (before) dirty += before->toAlignedRect();
    if (now) dirty += now->toAlignedRect();
  }
  if (seen != painted_->rows.size()) {
    // Rows drawn last time that are no longer built: their places are uncovered.
    std::unordered_map<ItemKey, bool> built;
    for (const ListChild& c : list_.children()) built.emplace(c.key, true);
    for (const auto& [key, rect] : painted_->rows) {
      if (!built.count(key)) dirty += rect.toAlignedRect();
    }
  }
  if (!dirty.isEmpty()) update(dirty);
}

void OrviaListView::layoutIfNeeded() {
  if (!needsLayout_) return;
  needsLayout_ = false;
  inLayout_ = true;
  // What layout moves keeps the same content in view: no scroll the bar shows its thumb for.
  const Scrollbar::ContentCorrection correcting(behaviorBar_ ? behaviorBar_->bar() : nullptr);
  const double viewport = viewportExtent();
  // A correction moves the position and lays out again; a few rounds settle any list.
  for (int round = 0; round < 8; ++round) {
    list_.sanitizeEstimation(position_->pixels());
    const SliverGeometry g = list_.layout({position_->pixels(), viewport, crossExtent(), cacheExtent_});
    if (g.scrollOffsetCorrection != 0) {
      const auto activity = position_->activity();
      const bool userMotion = activity == ScrollPosition::Activity::drag ||
                              (activity == ScrollPosition::Activity::ballistic && !position_->metrics().outOfRange());
      if (userMotion) {
        // Silently, so the drag or fling goes on; then the extent.
        position_->correctBy(g.scrollOffsetCorrection);
        position_->applyDimensions(viewport, 0, std::max(0.0, list_.scrollExtent() - viewport), devicePixelRatioF());
      } else {
        // The extent first, so the corrected pixels are in range when the position settles.
        position_->applyDimensions(viewport, 0, std::max(0.0, list_.scrollExtent() - viewport), devicePixelRatioF());
        // Within the extent: a list that fits its viewport takes no correction past its end.
        position_->jumpWithin(position_->pixels() + g.scrollOffsetCorrection);
      }
      continue;
    }
    const double before = position_->pixels();
    const bool settled = position_->applyDimensions(viewport, 0, std::max(0.0, g.scrollExtent - viewport), devicePixelRatioF());
    // Not final: an initial offset was brought into range; lay out there.
    if (settled && position_->pixels() == before) break;
  }
  inLayout_ = false;
  if (list_.wantsDelayedRelayout() && !relayoutClock_) {
    // Kept so the destructor can cancel it: the view may go before the next frame.
    relayoutClock_ = &FrameClock::of(this);
    relayoutCallback_ = relayoutClock_->addPostFrameCallback([this]() {
      relayoutClock_ = nullptr;
      markNeedsLayout();
    });
    relayoutClock_->scheduleFrame();
  }
}

std::optional<QRectF> OrviaListView::itemRect(std::size_t index) {
  layoutIfNeeded();
  for (const ListChild& c : list_.children()) {
    if (c.index == index && c.layoutOffset) {
      return QRectF(padLeft_, rowTop(*c.layoutOffset, c.extent, position_->pixels()), crossExtent(), c.extent);
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> OrviaListView::indexAt(QPointF point) {
  layoutIfNeeded();
  for (const ListChild& c : list_.children()) {
    if (!c.layoutOffset) continue;
    const double top = rowTop(*c.layoutOffset, c.extent, position_->pixels());
    if (point.y() >= top && point.y() < top + c.extent) return c.index;
  }
  return std::nullopt;
}

void OrviaListView::placeRows() {
  layoutIfNeeded();
  for (const ListChild& c : list_.children()) {
    if (!c.layoutOffset || !c.item) continue;
    const double y = rowTop(*c.layoutOffset, c.extent, position_->pixels());
    if (y + c.extent < 0 || y > height()) continue;
    c.item->paintShift(*c.layoutOffset);
  }
}

void OrviaListView::paintRows(QPainter& p) { paintRowsIn(p, nullptr, nullptr); }

void OrviaListView::paintRowsIn(QPainter& p, const QRegion* region, std::unordered_map<ItemKey, QRectF>* painted) {
  layoutIfNeeded();
  const double dpr = paintedPixelRatio(p);
  const double pixels = position_->pixels();
  const double x0 = padLeft_;
  const double w = crossExtent();
  // Rows outside the region keep what the screen shows; one found moved or changed there was
  // not announced, and gets a repaint of its own.
  QRegion heal;
  p.save();
  p.setClipRect(QRectF(0, 0, width(), height()));
  bool cut = false;  // the clip was set to a piece of the region
  // Rows drawn away from their place (sliding) go over the others, the farthest on top.
  std::vector<std::pair<const ListChild*, double>> order;
  order.reserve(list_.children().size());
  for (const ListChild& c : list_.children()) {
    if (!c.layoutOffset || !c.item) continue;
    order.emplace_back(&c, c.item->paintShift(*c.layoutOffset));
  }
  const auto away = [](double shift) { return std::abs(shift) < 0.5 ? 0.0 : std::abs(shift); };
  std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) { return away(a.second) < away(b.second); });
  for (const auto& [child, shift] : order) {
    const ListChild& c = *child;
    const bool lifted = reorder_ && reorder_->lifted && c.index == reorder_->index;
    c.item->setDragged(lifted);
    c.item->setKeyboardFocused(ring_ && ring_->shown() && focused_ == c.index);
    if (lifted) continue;  // drawn last
    const std::optional<QRectF> drawn = drawnRect(c, shift, pixels, dpr);
    if (!drawn) continue;  // off screen or folded away
    const QRectF rect = *drawn;
    ListItem& item = *c.item;
    if (region && !region->intersects(rect.toAlignedRect())) {
      const std::optional<QRectF> was = paintedRect(c.key);
      if (was && *was == rect && !item.needsPaint()) {
        if (painted) painted->emplace(c.key, rect);
      } else {
        // Keeps the record of what the screen shows until the repaint below draws it.
        if (painted && was) painted->emplace(c.key, *was);
        heal += rect.toAlignedRect();
        if (was) heal += was->toAlignedRect();
      }
      continue;
    }
    if (painted) painted->emplace(c.key, rect);
    if (!rowRasters_) {
      item.paint(p, rect);
      // Drawn whole: its look is on screen now.
      if (!region || (QRegion(rect.toAlignedRect()) - *region).isEmpty()) item.clearNeedsPaint();
      continue;
    }
    const QSize px(int(std::ceil(w * dpr)), int(std::ceil(c.extent * dpr)));
    if (item.needsPaint() || item.raster.size() != px || item.raster.devicePixelRatio() != dpr) {
      if (item.raster.size() != px) item.raster = QImage(px, QImage::Format_ARGB32_Premultiplied);
      item.raster.setDevicePixelRatio(dpr);
      item.raster.fill(Qt::transparent);
      QPainter rp(&item.raster);
      item.paint(rp, QRectF(0, 0, w, c.extent));
      item.clearNeedsPaint();
    }
    if (!region || region->rectCount() <= 1) {
      p.drawImage(rect.topLeft(), item.raster);
      continue;
    }
    // Under a region of many rects the raster engine blends a picture span by span, handing
    // the spans to its thread pool; cut to one rect at a time, it blends it at once.
    const QRect aligned = rect.toAlignedRect();
    for (const QRect& r : *region) {
      const QRect piece = r & aligned;
      if (piece.isEmpty()) continue;
      p.setClipRect(piece);
      p.drawImage(rect.topLeft(), item.raster);
      cut = true;
    }
  }
  if (cut) p.setClipRect(QRectF(0, 0, width(), height()));
  if (!heal.isEmpty()) {
    heal_ += heal;
    if (!healQueued_) {
      healQueued_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            healQueued_ = false;
            update(std::exchange(heal_, QRegion()));
          },
          Qt::QueuedConnection);
    }
  }
  if (reorder_ && reorder_->lifted) {
    for (const ListChild& c : list_.children()) {
      if (c.index != reorder_->index || !c.item) continue;
      const QRectF rect(x0, reorder_->pointerY - reorder_->grab, w, c.extent);
      const double lift = liftAnimation();
      if (proxyDecorator) {
        proxyDecorator(p, *c.item, rect, c.index, lift);
      } else {
        paintCommonProxy(p, *c.item, rect, lift);
      }
    }
  }
  p.restore();
}

void OrviaListView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QRegion region = event->region();
  const QColor under = background_ ? background_() : QColor();
  const bool opaque = claimOpaquePaint(this, under.isValid() && under.alpha() == 255);
  // Rect by rect: a fill that lies inside the painted region takes the plain fill, not the
  // region's span by span one.
  if (opaque)
    for (const QRect& r : region) p.fillRect(r, under);
  layoutIfNeeded();
  PaintedView view{.pixels = position_->pixels(), .size = size(), .dpr = paintedPixelRatio(p), .left = padLeft_, .width = crossExtent()};
  const bool same = painted_ && painted_->pixels == view.pixels && painted_->size == view.size && painted_->dpr == view.dpr &&
                    painted_->left == view.left && painted_->width == view.width;
  // Rows that meet the region are drawn; the others stand as the last paint drew them. After a
  // move of the whole view a partial paint cannot tell that: all of it again.
  if (!same && !(QRegion(rect()) - region).isEmpty()) update();
  paintRowsIn(p, same ? &region : nullptr, &view.rows);
  painted_ = std::move(view);
}

void OrviaListView::resizeEvent(QResizeEvent*) { markNeedsLayout(); }

void OrviaListView::wheelEvent(QWheelEvent* e) {
  if (!reverse_) {
    wheel_->handle(*e) ? e->accept() : e->ignore();
    return;
  }
  // Turned for the offsets that grow upwards.
  QWheelEvent turned(e->position(), e->globalPosition(), -e->pixelDelta(), -e->angleDelta(), e->buttons(), e->modifiers(),
                     e->phase(), e->inverted(), e->source(), e->pointingDevice());
  turned.setTimestamp(e->timestamp());
  wheel_->handle(turned) ? e->accept() : e->ignore();
}

void OrviaListView::setReverse(bool on) {
  if (reverse_ == on) return;
  if (on) setSorting(false);
  reverse_ = on;
  // Read by a sheet's scroll controller when the view is attached to it.
  setProperty("orviaReversedScroll", on);
  markNeedsLayout();
}

}  // namespace orvia
