/*
 * Paints a box with an optional shape, colour, soft shadow and side around one child, along with a
 * divider line, the timing of a fade-and-slide entrance and a progress value handed out through a
 * scope. The surface paints shadow and fill itself, the child covers them, and a sibling overlay
 * kept on top draws the side over the content. One routine pushes config and theme into text
 * style, overlay and clip mask; it runs at construction, on the theme callback and after each
 * resize.
 */
#include "orvia_ui/surfaces/surface.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/surfaces/card_surface.h"
#include "orvia_ui/surfaces/card.h"

namespace orvia {

// Paints the shape's side over the content; takes no pointer.
class Surface::SideOverlay : public QWidget {
 public:
  explicit SideOverlay(Surface* owner) : QWidget(owner), owner_(owner) {
    // The overlay covers the whole surface, so without this it would take the presses meant for
    // the child.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const SurfaceConfig& c = owner_->config();
    if (c.shape) paintShapeSide(p, *c.shape, QRectF(rect()), c.side);
  }

 private:
  Surface* owner_;
};

Surface::Surface(SurfaceConfig config, QWidget* child, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), theme_(this, [this] { apply(); }) {
  // The child goes in first so that the first apply already finds it to mask.
  setChild(child);
  apply();
}

void Surface::setChild(QWidget* child) {
  if (child_ == child) return;
  // Deletion waits for the event loop, so a child can be replaced from within its own handler.
  if (child_) child_->deleteLater();
  child_ = child;
  if (child_) {
    child_->setParent(this);
    child_->setGeometry(rect());
    child_->show();
  }
  // Reparenting puts the new child on top of its siblings, which would hide the side.
  if (overlay_) overlay_->raise();
  updateGeometry();
}

// Also false while the surface or an ancestor is hidden, because isVisible takes them into
// account.
bool Surface::paintsSide() const { return overlay_ && overlay_->isVisible(); }

void Surface::apply() {
  const ThemeDataPtr theme = Theme::of(theme_);
  DefaultTextStyle::provide(this, config_.textStyle ? *config_.textStyle : themeTextStyle(*theme, AppTextStyle::subheadline));
  const bool side = config_.shape && config_.side.style != BorderSide::Style::none;
  // Created on first need, then only hidden when the side goes away.
  if (side && !overlay_) overlay_ = new SideOverlay(this);
  if (overlay_) {
    overlay_->setGeometry(rect());
    overlay_->setVisible(side);
    overlay_->raise();
    overlay_->update();
  }
  if (child_) {
    if (config_.shape && config_.clipBehavior != SurfaceClip::none)
      child_->setMask(QRegion(config_.shape->toPath(QRectF(child_->rect())).toFillPolygon().toPolygon()));
    else
      child_->clearMask();
  }
  update();
}

QSize Surface::sizeHint() const { return child_ ? child_->sizeHint() : QSize(0, 0); }

void Surface::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
  // Must follow the child's new geometry, since the mask is built from the child's rect.
  apply();
}

void Surface::paintEvent(QPaintEvent*) {
  // Without a colour the shadow is skipped too, whatever the elevation.
  if (!config_.color) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath outline = config_.shape ? config_.shape->toPath(QRectF(rect())) : [this] {
    QPainterPath r;
    r.addRect(QRectF(rect()));
    return r;
  }();
  if (config_.elevation > 0.0) {
    // A soft shadow under the outline: a few widening translucent rings below it.
    QColor shadow = config_.shadowColor.value_or(Theme::of(theme_)->colorScheme().shadow).toQColor();
    const int steps = 4;
    for (int i = steps; i >= 1; --i) {
      QColor c = shadow;
      c.setAlphaF(shadow.alphaF() * 0.06);
      // This is a pen width, of which half falls outside the outline: elevation 4 gives pens of 4,
      // 3, 2 and 1, reaching 2, 1.5, 1 and 0.5 pixels out, all shifted down by 2.
      const double grow = config_.elevation * i / steps;
      p.fillPath(outline.translated(0, config_.elevation / 2.0) + QPainterPathStroker(QPen(Qt::black, grow)).createStroke(outline).translated(0, config_.elevation / 2.0), c);
    }
  }
  p.fillPath(outline, config_.color->toQColor());
}

void Surface::mousePressEvent(QMouseEvent* event) {
  // A filled surface keeps pointers from what lies behind it.
  if (absorbsHits()) event->accept();
  else event->ignore();
}

void Surface::mouseReleaseEvent(QMouseEvent* event) {
  if (absorbsHits()) event->accept();
  else event->ignore();
}

Divider::Divider(double height, double thickness, QWidget* parent)
    : QWidget(parent), height_(height), thickness_(thickness), theme_(this, [this] { update(); }) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(static_cast<int>(std::ceil(height_)));
}

QSize Divider::sizeHint() const { return QSize(0, static_cast<int>(std::ceil(height_))); }

void Divider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor color = colorOf(Theme::of(theme_)->colorScheme()).toQColor();
  // The line is the bottom border of a box of `thickness` centred in the height.
  const double boxTop = (height() - thickness_) / 2.0;
  QPen pen(color);
  // Zero thickness still shows as a one-pixel hairline, because a cosmetic pen ignores scaling; a
  // filled rect of no height would paint nothing.
  if (thickness_ <= 0.0) {
    pen.setWidthF(0.0);
    pen.setCosmetic(true);
    const double y = boxTop;
    p.setPen(pen);
    p.drawLine(QPointF(0, y), QPointF(width(), y));
    return;
  }
  p.fillRect(QRectF(0, boxTop, width(), thickness_), color);
}

// Fully opaque after the first quarter: 0.1 gives 0.4, and 0.25 onwards gives 1.
double FadeSlideEnterTransition::opacityAt(double a) { return std::clamp(a / 0.25, 0.0, 1.0); }

double FadeSlideEnterTransition::offsetAt(double a, double distance) {
  static const Curve emphasizedDecelerate = Curve::cubic(0.05, 0.7, 0.1, 1.0);
  // Starts at the full distance and eases to 0 at the end.
  return distance * (1.0 - emphasizedDecelerate.transform(std::clamp(a, 0.0, 1.0)));
}

void ProxyDecoratorProvider::provide(QWidget* host, double progress) {
  Scope<ProxyDecoration>::provide(host, ProxyDecoration{progress});
}

std::optional<double> ProxyDecoratorProvider::of(const QWidget* widget) {
  if (const ProxyDecoration* d = Scope<ProxyDecoration>::find(widget)) return d->progress;
  // Empty means no decoration was found, which differs from a progress of 0.
  return std::nullopt;
}

double ProxyDecoratorProvider::progressAt(double animation) {
  return curves::easeInOut().transform(std::clamp(animation, 0.0, 1.0));
}

}  // namespace orvia
