#include "orvia_ui/lists/list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

#include "orvia_ui/press/press_surface.h"
#include "orvia_ui/runtime/scroll_physics.h"
#include "orvia_ui/runtime/target_platform.h"

namespace orvia {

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
  gestures_ = std::make_unique<GestureDetector>(this);
  press_ = std::make_unique<RowPressTracker>(FrameClock::of(this), [this]() {
    if (onPressChanged) onPressChanged();
    update();
  });
  TapCallbacks tap;
  tap.onTapDown = [this](QPointF p) { press_->down(indexAt(p)); };
  tap.onTap = [this]() {
    const auto tapped = press_->up();
    if (tapped && onTap) onTap(*tapped);
  };
  tap.onTapCancel = [this]() { press_->cancel(); };
  auto recognizer = std::make_unique<PressTapRecognizer>(FrameClock::of(this), tap);
  recognizer->onReject = [this]() { press_->cancel(); };
  gestures_->add(std::move(recognizer));
  DragCallbacks drag;
  drag.onStart = [this](QPointF) { position_->beginDrag(); };
  drag.onUpdate = [this](QPointF delta, QPointF) { position_->updateDrag(delta.y()); };
  drag.onEnd = [this](QPointF v) { position_->endDrag(v.y()); };
  drag.onCancel = [this]() { position_->cancelDrag(); };
  gestures_->add(std::make_unique<DragGestureRecognizer>(DragAxis::vertical, drag));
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
  if (reorderInput_) removeEventFilter(reorderInput_.get());
  controller_.detach(&list_);
}

void OrviaListView::setSorting(bool on) {
  if (sorting_ == on) return;
  sorting_ = on;
  keyboardGrab_ = false;
  if (on) {
    reorderInput_ = std::make_unique<ReorderInput>(this);
    installEventFilter(reorderInput_.get());
    autoScroll_ = std::make_unique<Ticker>(FrameClock::of(this), [this](Duration e) { autoScrollTick(e); });
  } else {
    cancelReorder();
    removeEventFilter(reorderInput_.get());
    reorderInput_.reset();
    autoScroll_.reset();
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
  update();
}

bool OrviaListView::reorderEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      const auto index = indexAt(e->position());
      if (!index) return true;
      const auto rect = itemRect(*index);
      Reorder r;
      r.index = *index;
      r.target = *index;
      r.extent = rect->height();
      r.grab = e->position().y() - rect->top();
      r.pointerY = e->position().y();
      r.down = e->position();
      reorder_ = r;
      setFocus(Qt::MouseFocusReason);
      return true;
    }
    case QEvent::MouseMove: {
      if (!reorder_) return true;
      auto* e = static_cast<QMouseEvent*>(event);
      reorder_->pointerY = e->position().y();
      // A mouse lifts the row as soon as it moves vertically.
      if (!reorder_->lifted && std::abs(e->position().y() - reorder_->down.y()) < 1) return true;
      if (!reorder_->lifted) {
        reorder_->lifted = true;
        lastAutoScrollTick_ = 0;
        autoScroll_->start();
      }
      updateReorderTarget();
      update();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (!reorder_) return true;
      const Reorder r = *reorder_;
      cancelReorder();
      if (r.lifted && r.target != r.index && onReorderItem) onReorderItem(r.index, r.target);
      return true;
    }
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

void OrviaListView::updateReorderTarget() {
  if (!reorder_) return;
  const double pixels = position_->pixels();
  // The lifted row's centre in content coordinates, compared with the other rows' centres as
  // they stood before the lift.
  const double centre = reorder_->pointerY - padTop_ + pixels - reorder_->grab + reorder_->extent / 2;
  const std::size_t count = list_.children().empty() ? 0 : list_.children().back().index + 1;
  std::size_t target = reorder_->index;
  for (const ListChild& c : list_.children()) {
    if (!c.layoutOffset || c.index == reorder_->index) continue;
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
  if (fraction == 0 || dt == 0) return;
  const ScrollMetrics& m = position_->metrics();
  const double next = std::clamp(m.pixels + fraction * kAutoScrollScalar * 60.0 * dt, m.minScrollExtent, m.maxScrollExtent);
  if (next == m.pixels) return;
  position_->jumpTo(next);
  layoutIfNeeded();
  updateReorderTarget();
  update();
}

void OrviaListView::setFocusedIndex(std::optional<std::size_t> index) {
  if (focused_ == index) return;
  focused_ = index;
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

void OrviaListView::focusOutEvent(QFocusEvent* e) {
  keyboardGrab_ = false;
  QWidget::focusOutEvent(e);
}

void OrviaListView::keyPressEvent(QKeyEvent* e) {
  if (sorting_ && focused_) {
    const int key = e->key();
    const bool select = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Select;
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
          focused_ = to;  // the grabbed row moved with the keys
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
  switch (e->key()) {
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

void OrviaListView::dataChanged(const std::function<bool(ItemKey)>& mayAnchor) {
  list_.dataChanged(mayAnchor);
  markNeedsLayout();
}

void OrviaListView::markNeedsLayout() {
  needsLayout_ = true;
  update();
}

void OrviaListView::layoutIfNeeded() {
  if (!needsLayout_) return;
  needsLayout_ = false;
  inLayout_ = true;
  const double viewport = viewportExtent();
  // A correction moves the position and lays out again; a few rounds settle any list.
  for (int round = 0; round < 8; ++round) {
    list_.sanitizeEstimation(position_->pixels());
    const SliverGeometry g = list_.layout({position_->pixels(), viewport, double(width()), cacheExtent_});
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
        position_->jumpTo(position_->pixels() + g.scrollOffsetCorrection);
      }
      continue;
    }
    const double before = position_->pixels();
    position_->applyDimensions(viewport, 0, std::max(0.0, g.scrollExtent - viewport), devicePixelRatioF());
    if (position_->pixels() == before) break;
  }
  inLayout_ = false;
  if (list_.wantsDelayedRelayout() && !relayoutScheduled_) {
    relayoutScheduled_ = true;
    FrameClock& clock = FrameClock::of(this);
    clock.addPostFrameCallback([this]() {
      relayoutScheduled_ = false;
      markNeedsLayout();
    });
    clock.scheduleFrame();
  }
}

std::optional<QRectF> OrviaListView::itemRect(std::size_t index) {
  layoutIfNeeded();
  for (const ListChild& c : list_.children()) {
    if (c.index == index && c.layoutOffset) {
      return QRectF(0, padTop_ + *c.layoutOffset - position_->pixels(), width(), c.extent);
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> OrviaListView::indexAt(QPointF point) {
  layoutIfNeeded();
  for (const ListChild& c : list_.children()) {
    if (!c.layoutOffset) continue;
    const double top = padTop_ + *c.layoutOffset - position_->pixels();
    if (point.y() >= top && point.y() < top + c.extent) return c.index;
  }
  return std::nullopt;
}

void OrviaListView::placeRows() {
  layoutIfNeeded();
  for (const ListChild& c : list_.children()) {
    if (!c.layoutOffset || !c.item) continue;
    const double y = padTop_ + *c.layoutOffset - position_->pixels();
    if (y + c.extent < 0 || y > height()) continue;
    c.item->paintShift(*c.layoutOffset);
  }
}

void OrviaListView::paintRows(QPainter& p) {
  layoutIfNeeded();
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const double pixels = position_->pixels();
  const double w = width();
  p.save();
  p.setClipRect(QRectF(0, 0, w, height()));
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
    if (reorder_ && reorder_->lifted && c.index == reorder_->index) continue;  // drawn last, lifted
    if (c.extent <= 0) continue;  // a row folded away
    double y = padTop_ + *c.layoutOffset - pixels + (std::abs(shift) >= 0.5 ? shift : 0.0) + reorderShiftOf(c.index);
    if (y + c.extent < 0 || y > height()) continue;
    y = std::round(y * dpr) / dpr;  // rows land on device pixels
    const QRectF rect(0, y, w, c.extent);
    ListItem& item = *c.item;
    if (!rowRasters_) {
      item.paint(p, rect);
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
    p.drawImage(QPointF(0, y), item.raster);
  }
  if (reorder_ && reorder_->lifted) {
    for (const ListChild& c : list_.children()) {
      if (c.index != reorder_->index || !c.item) continue;
      const double y = reorder_->pointerY - reorder_->grab;
      p.save();
      // Lifted: a soft shadow under the row.
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 40));
      p.drawRoundedRect(QRectF(4, y + 4, w - 8, c.extent), 24, 24);
      c.item->paint(p, QRectF(0, y, w, c.extent));
      p.restore();
    }
  }
  p.restore();
}

void OrviaListView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (background_.isValid()) p.fillRect(rect(), background_);
  paintRows(p);
}

void OrviaListView::resizeEvent(QResizeEvent*) { markNeedsLayout(); }

void OrviaListView::wheelEvent(QWheelEvent* e) { wheel_->handle(*e) ? e->accept() : e->ignore(); }

}  // namespace orvia
