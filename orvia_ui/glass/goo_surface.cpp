/*
 * Melts the visible GooPane widgets below a surface into one shape and recomputes that shape at
 * the start of each paint. A pane draws nothing itself: moves, resizes, shows, hides and lift
 * changes only ask the nearest surface above it to repaint. The paint gathers rectangles and
 * lifts, derives rows, blend radii and an outline, draws shadows around it, and then fills it or
 * hands it to one LiquidGlass child kept beneath the other children. The stored items, blends and
 * outline therefore describe the last paint, not the present layout.
 */
#include "orvia_ui/glass/goo_surface.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/glass/glass_frost.h"
#include "orvia_ui/runtime/painted_ratio.h"
#include "orvia_ui/runtime/frost.h"

namespace orvia {

GooSurface::GooSurface(QWidget* parent) : QWidget(parent) {
  // Lets mouse events through, so the glass never takes a press meant for the surface, and stays
  // hidden until a paint gives it a shape.
  pane_ = new LiquidGlass(this);
  pane_->setAttribute(Qt::WA_TransparentForMouseEvents);
  pane_->hide();
}

GooSurface* GooSurface::surfaceOf(const QWidget* widget) {
  // Starts at the parent, so a surface nested in another one finds the outer surface and not
  // itself.
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* surface = dynamic_cast<GooSurface*>(w)) return surface;
  return nullptr;
}

bool GooSurface::of(const QWidget* widget) { return surfaceOf(widget) != nullptr; }

void GooSurface::setGlass(std::optional<LiquidGlassStyle> glass) {
  if (glass_ == glass) return;
  glass_ = glass;
  update();
}

void GooSurface::setColor(const Color& color) {
  if (color_ == color) return;
  color_ = color;
  update();
}

void GooSurface::setShadows(std::vector<GlassShadow> shadows) {
  if (shadows_ == shadows) return;
  shadows_ = std::move(shadows);
  update();
}

void GooSurface::refresh() {
  std::vector<GooItem> items;
  // The kit's widgets carry no meta-object of their own: find the panes by their C++ type.
  for (QWidget* widget : findChildren<QWidget*>()) {
    auto* pane = dynamic_cast<GooPane*>(widget);
    // isVisibleTo asks whether the pane would show if the surface did, so a surface rendered
    // before it is shown still has its pills.
    if (!pane || !pane->isVisibleTo(this) || pane->width() <= 0 || pane->height() <= 0) continue;
    // Where the pane is painted after the elastic presses above it, in surface coordinates.
    const QRectF painted = ElasticPress::paintBoundsOf(pane).translated(pane->mapTo(this, QPointF()));
    items.push_back({painted, pane->effectiveLift()});
  }
  items_ = gooRows(std::move(items));
  blends_ = gooBlends(items_);
  std::vector<QRectF> rects;
  for (const auto& item : items_) rects.push_back(item.rect);
  if (rects != cachedRects_ || blends_ != cachedBlends_ || (outline_.isEmpty() && !rects.empty())) {
    cachedRects_ = rects;
    cachedBlends_ = blends_;
    outline_ = gooOutline(rects, blends_);
    ++outlineBuilds_;
  }
}

void GooSurface::paintEvent(QPaintEvent*) {
  refresh();
  if (items_.empty()) {
    pane_->hide();
    pane_->setGooShape(std::nullopt);
    return;
  }
  QRectF bounds;
  for (const auto& item : items_) bounds = bounds.united(item.rect);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!shadows_.empty()) {
    double reach = 0;
    // The clip rectangle must hold the whole shadow: an offset of (3, 4) with a blur radius of 10
    // reaches 5 + 20 = 25 units past the bounds.
    for (const auto& s : shadows_) reach = std::max(reach, std::hypot(s.offset.x(), s.offset.y()) + 2 * s.blurRadius);
    QPainterPath outside;
    // With the odd-even rule the inside of the outline falls out of the clip, so no shadow shows
    // through translucent glass or colour.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(bounds.adjusted(-reach, -reach, reach, reach));
    outside.addPath(outline_);
    const double dpr = paintedPixelRatio(p);
    p.save();
    p.setClipPath(outside);
    for (const auto& s : shadows_) {
      // The moved outline in the shadow's colour, blurred by its radius.
      paintBlurredShape(p, outline_.translated(s.offset), s.color.toQColor(), s.blurRadius, dpr);
    }
    p.restore();
  }
  if (!glass_) {
    pane_->hide();
    p.fillPath(outline_, color_.toQColor());
    return;
  }
  // The most lifted pill (the first on ties) centres the glow.
  const GooItem* pressed = &items_.front();
  for (const auto& item : items_)
    if (item.lift > pressed->lift) pressed = &item;
  // pointer_ keeps its last position after a release, so it counts only while it lies in the most
  // lifted pill.
  const QPointF origin = pointer_ && pressed->rect.contains(*pointer_) ? *pointer_ : pressed->rect.center();
  // The child needs whole coordinates: bounds starting at 10.4 give a box starting at 10, and the
  // outline then starts at 0.4 inside the pane.
  const QRect box = bounds.toAlignedRect();
  const QPointF shift = -QPointF(box.topLeft());
  LiquidGlassGoo goo;
  goo.path = outline_.translated(shift);
  for (const auto& item : items_) goo.rects.push_back(item.rect.translated(shift));
  goo.blends = blends_;
  if (pane_->geometry() != box) pane_->setGeometry(box);
  pane_->setGlassStyle(*glass_);
  pane_->setGooShape(goo);
  // A pill 40 high at full lift gets a glow radius of about 28.3 and a strength of 0.16; at lift 0
  // the strength is 0.
  pane_->setGlow(LiquidGlassGlow{origin + shift, pressed->rect.height() / std::sqrt(2.0), 0.16 * pressed->lift, 0});
  pane_->lower();
  pane_->show();
}

void GooSurface::mousePressEvent(QMouseEvent* event) {
  pointer_ = event->position();
  QWidget::mousePressEvent(event);
}
void GooSurface::mouseMoveEvent(QMouseEvent* event) {
  pointer_ = event->position();
  QWidget::mouseMoveEvent(event);
}

GooSurface::Background GooSurface::buttonBackground() {
  return [](const InteractionStates&, QWidget* content) -> QWidget* {
    // The content's parent is read before the content moves into the pane, which takes over its
    // place and geometry. setParent hides a widget, hence the show() afterwards.
    auto* pane = new GooPane(content ? content->parentWidget() : nullptr);
    if (content) {
      pane->setGeometry(content->geometry());
      content->setParent(pane);
      content->move(0, 0);
      content->show();
    }
    return pane;
  };
}

GooPane::GooPane(QWidget* parent) : QWidget(parent) {}

double GooPane::effectiveLift() const {
  const ElasticPress* press = ElasticPress::maybeOf(this);
  return press ? press->pressValue() : lift_;
}

void GooPane::setLift(double lift) {
  if (lift_ == lift) return;
  lift_ = lift;
  notify();
}
void GooPane::notify() {
  if (auto* surface = GooSurface::surfaceOf(this)) surface->update();
}
void GooPane::moveEvent(QMoveEvent*) { notify(); }
void GooPane::resizeEvent(QResizeEvent*) { notify(); }
// A press changes where the pill is painted without moving this widget, so it is followed from
// show to hide.
void GooPane::showEvent(QShowEvent*) {
  presses_ = ElasticPress::followPresses(this, [this] { notify(); });
  notify();
}
void GooPane::hideEvent(QHideEvent*) {
  presses_.reset();
  notify();
}

}  // namespace orvia
