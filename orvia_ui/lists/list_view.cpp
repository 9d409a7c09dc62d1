#include "orvia_ui/lists/list_view.h"

#include <QPaintEvent>
#include <QWheelEvent>

#include <cmath>

#include "orvia_ui/runtime/scroll_physics.h"
#include "orvia_ui/runtime/target_platform.h"

namespace orvia {

OrviaListView::OrviaListView(ListChildDelegate& delegate, QWidget* parent)
    : QWidget(parent), list_(delegate) {
  position_ = std::make_unique<ScrubbableScrollPosition>(FrameClock::of(this), defaultScrollPhysics(hostTargetPlatform()));
  wheel_ = std::make_unique<WheelScrollInput>(*position_);
  controller_.attach(&list_);
  positionSub_ = position_->listen([this]() {
    if (inLayout_) return;
    markNeedsLayout();
  });
  gestures_ = std::make_unique<GestureDetector>(this);
  TapCallbacks tap;
  tap.onTapDown = [this](QPointF p) {
    press_.down(indexAt(p));
    if (onPressChanged) onPressChanged();
    update();
  };
  tap.onTapUp = [this](QPointF) {
    const auto tapped = press_.up();
    if (onPressChanged) onPressChanged();
    update();
    if (tapped && onTap) onTap(*tapped);
  };
  tap.onTapCancel = [this]() {
    press_.cancel();
    if (onPressChanged) onPressChanged();
    update();
  };
  gestures_->add(std::make_unique<TapGestureRecognizer>(tap));
  DragCallbacks drag;
  drag.onStart = [this](QPointF) { position_->beginDrag(); };
  drag.onUpdate = [this](QPointF delta, QPointF) { position_->updateDrag(delta.y()); };
  drag.onEnd = [this](QPointF v) { position_->endDrag(v.y()); };
  drag.onCancel = [this]() { position_->cancelDrag(); };
  gestures_->add(std::make_unique<DragGestureRecognizer>(DragAxis::vertical, drag));
}

OrviaListView::~OrviaListView() { controller_.detach(&list_); }

void OrviaListView::dataChanged() {
  list_.dataChanged();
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
      // The extent first, so the corrected pixels are in range when the position settles.
      position_->applyDimensions(viewport, 0, std::max(0.0, list_.scrollExtent() - viewport), devicePixelRatioF());
      position_->jumpTo(position_->pixels() + g.scrollOffsetCorrection);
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

void OrviaListView::paintRows(QPainter& p) {
  layoutIfNeeded();
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const double pixels = position_->pixels();
  const double w = width();
  p.save();
  p.setClipRect(QRectF(0, 0, w, height()));
  for (const ListChild& c : list_.children()) {
    if (!c.layoutOffset || !c.item) continue;
    double y = padTop_ + *c.layoutOffset - pixels;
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
