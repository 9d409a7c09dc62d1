/*
 * Stacks several virtualised lists in one viewport that share a single scroll position. Changes to
 * data, size or position only set a flag and request a repaint; the layout itself runs lazily,
 * from painting, item rects and jumps. A layout walks the lists in order, passes each the summed
 * extents before it, and starts over when a list corrects the position or the new bounds move it.
 * Wheel and vertical drag input both feed the shared position, whose listener marks the layout
 * stale.
 */
#include "orvia_ui/lists/multi_list_view.h"

#include <QPainter>
#include <QWheelEvent>

#include <cmath>

#include "orvia_ui/runtime/painted_ratio.h"
#include "orvia_ui/runtime/scroll_physics.h"
#include "orvia_ui/runtime/target_platform.h"

namespace orvia {

MultiListView::MultiListView(QWidget* parent) : QWidget(parent) {
  position_ = std::make_unique<ScrubbableScrollPosition>(FrameClock::of(this), defaultScrollPhysics(hostTargetPlatform()));
  wheel_ = std::make_unique<WheelScrollInput>(*position_);
  positionSub_ = position_->listen([this]() {
    // Layout moves the position itself, through corrections and applyDimensions. Its own rounds
    // deal with those moves, so they must not mark it stale again.
    if (!inLayout_) markNeedsLayout();
  });
  gestures_ = std::make_unique<GestureDetector>(this);
  DragCallbacks drag;
  drag.onStart = [this](QPointF) { position_->beginDrag(); };
  drag.onUpdate = [this](QPointF delta, QPointF) { position_->updateDrag(delta.y()); };
  drag.onEnd = [this](QPointF v) { position_->endDrag(v.y()); };
  drag.onCancel = [this]() { position_->cancelDrag(); };
  gestures_->add(std::make_unique<DragGestureRecognizer>(DragAxis::vertical, drag));
  behaviorBar_ = std::make_unique<ScrollBehaviorBar>(this, *position_, position_.get());
}

// Members go in reverse order: the bar, the subscription, the gestures and the wheel input all end
// before the position they refer to.
MultiListView::~MultiListView() = default;

// Lists are only appended, so a number returned here stays valid as long as the view; the methods
// that take `n` index with it directly.
std::size_t MultiListView::addList(ListChildDelegate& delegate) {
  lists_.push_back({std::make_unique<SuperSliverList>(delegate), 0, 0});
  markNeedsLayout();
  return lists_.size() - 1;
}

void MultiListView::dataChanged(std::size_t n) {
  lists_[n].list->dataChanged();
  markNeedsLayout();
}

void MultiListView::markNeedsLayout() {
  needsLayout_ = true;
  update();
}

// Lays out every list in order; returns false when a list asked for a correction (applied).
bool MultiListView::layoutPass(double viewport) {
  const double pixels = position_->pixels();
  double preceding = 0;
  for (Entry& e : lists_) {
    e.list->sanitizeEstimation(pixels);
    SliverConstraints c;
    c.viewportExtent = viewport;
    c.crossAxisExtent = width();
    c.precedingScrollExtent = preceding;
    // With 500 before this list and pixels at 620, it is scrolled 120 into its own content; at
    // pixels 300 the offset is 0 and the list starts 200 down the viewport.
    c.scrollOffset = std::max(0.0, pixels - preceding);
    const double startOnScreen = std::max(0.0, preceding - pixels);  // where the list starts in the viewport
    c.remainingPaintExtent = std::max(0.0, viewport - startOnScreen);
    // The cache area is measured from the viewport's end: with a cache of 250 and a viewport of
    // 600, a list starting at 700 gets 150 and one starting at 850 gets 0.
    c.cacheExtent = std::max(0.0, cacheExtent_ - std::max(0.0, startOnScreen - viewport));
    const SliverGeometry g = e.list->layout(c);
    if (g.scrollOffsetCorrection != 0) {
      const auto activity = position_->activity();
      if (activity == ScrollPosition::Activity::drag || activity == ScrollPosition::Activity::ballistic) {
        position_->correctBy(g.scrollOffsetCorrection);
      } else {
        position_->jumpTo(position_->pixels() + g.scrollOffsetCorrection);
      }
      // Lists before this one were laid out for the old pixels, so the caller repeats the whole
      // pass.
      return false;
    }
    e.preceding = preceding;
    e.extent = g.scrollExtent;
    preceding += g.scrollExtent;
  }
  return true;
}

void MultiListView::layoutIfNeeded() {
  if (!needsLayout_) return;
  needsLayout_ = false;
  inLayout_ = true;
  const double viewport = height();
  // The limit ends the loop even if lists keep asking for corrections; the last round's result
  // then stands.
  for (int round = 0; round < 8; ++round) {
    if (!layoutPass(viewport)) continue;
    double total = 0;
    for (const Entry& e : lists_) total += e.extent;
    const double before = position_->pixels();
    const bool settled = position_->applyDimensions(viewport, 0, std::max(0.0, total - viewport), devicePixelRatioF());
    // Not final: an initial offset was brought into range; lay out there.
    if (settled && position_->pixels() == before) break;
  }
  inLayout_ = false;
}

// Searches only the children the list holds now, so an item that isn't built gives none. Cached
// children count, so the rect can lie outside the viewport.
std::optional<QRectF> MultiListView::itemRect(std::size_t n, std::size_t index) {
  layoutIfNeeded();
  for (const ListChild& c : lists_[n].list->children()) {
    if (c.index == index && c.layoutOffset) {
      return QRectF(0, lists_[n].preceding + *c.layoutOffset - position_->pixels(), width(), c.extent);
    }
  }
  return std::nullopt;
}

void MultiListView::jumpToItem(std::size_t n, std::size_t index) {
  layoutIfNeeded();
  // The lists before this one stop estimating: the jump belongs to this list.
  for (std::size_t i = 0; i < n; ++i) lists_[i].list->dropEstimation();
  // The offset is used as a position of the whole view, without adding `preceding`, so layout has
  // to run first.
  const double offset = lists_[n].list->offsetToReveal(index);
  if (!std::isfinite(offset)) return;
  position_->jumpTo(offset);
  markNeedsLayout();
}

void MultiListView::paintRows(QPainter& p) {
  layoutIfNeeded();
  const double dpr = paintedPixelRatio(p);
  const double pixels = position_->pixels();
  p.save();
  p.setClipRect(QRectF(0, 0, width(), height()));
  for (const Entry& e : lists_) {
    for (const ListChild& c : e.list->children()) {
      if (!c.layoutOffset || !c.item || c.extent <= 0) continue;
      double y = e.preceding + *c.layoutOffset - pixels;
      if (y + c.extent < 0 || y > height()) continue;
      // Snaps the top to a device pixel: at a ratio of 1.5, 10.3 becomes 15 / 1.5 = 10.
      y = std::round(y * dpr) / dpr;
      c.item->paint(p, QRectF(0, y, width(), c.extent));
    }
  }
  p.restore();
}

void MultiListView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintRows(p);
}

void MultiListView::resizeEvent(QResizeEvent*) { markNeedsLayout(); }

void MultiListView::wheelEvent(QWheelEvent* e) { wheel_->handle(*e) ? e->accept() : e->ignore(); }

}  // namespace orvia
