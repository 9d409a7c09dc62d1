#include "orvia_ui/popups/popup_route.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "orvia_ui/glass/glass_style.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/popups/popup_morph.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

namespace {

// The menu shadows of a shape, only outside it: each a few widening rings standing in for the
// blur, at the shape's rectangle moved by the shadow's offset.
void paintPopupShadows(QPainter& p, const QPainterPath& shape, const QRectF& rect, double radius,
                       const std::vector<GlassShadow>& shadows) {
  double reach = 0;
  for (const GlassShadow& s : shadows) {
    const double sigma = s.blurRadius > 0 ? s.blurRadius * 0.57735 + 0.5 : 0;
    reach = std::max(reach, 3 * sigma + std::hypot(s.offset.x(), s.offset.y()));
  }
  QPainterPath outside;
  outside.addRect(shape.boundingRect().adjusted(-reach, -reach, reach, reach));
  outside.addPath(shape);
  outside.setFillRule(Qt::OddEvenFill);
  p.save();
  p.setClipPath(outside, Qt::IntersectClip);
  for (const GlassShadow& s : shadows) {
    for (int i = 3; i >= 1; --i) {
      QColor c = s.color.toQColor();
      c.setAlphaF(c.alphaF() / 3.0);
      const double grow = s.blurRadius * i / 6.0;
      p.fillPath(AppShape::all(radius + grow).toPath(rect.translated(s.offset).adjusted(-grow, -grow, grow, grow)), c);
    }
  }
  p.restore();
}

// A linear run from `from` to 0 over a fixed time, whatever the distance: a dismissal always
// lasts its nominal time.
class PopupCloseRun : public Simulation {
 public:
  PopupCloseRun(double from, double seconds) : from_(from), seconds_(std::max(seconds, 1e-6)) {}
  double x(double time) const override { return from_ * std::max(0.0, 1.0 - time / seconds_); }
  double dx(double) const override { return -from_ / seconds_; }
  bool isDone(double time) const override { return time >= seconds_; }

 private:
  double from_, seconds_;
};

}  // namespace

// The box of the popup's content. While the route opens it grows the plate out of the anchor
// and shows the content through the plate's transform; while it closes it shrinks and fades
// toward the anchor from what it showed when the close began. The plate is painted by the
// layer below (it reaches beyond the box); the real content stays where it is laid out, so
// presses reach it throughout.
class PopupMorph : public QWidget {
 public:
  struct Frame {
    bool platter = false;
    double t = 0;  // seconds since the opening began
  };

  PopupMorph(RouteAnimation& animation, AnchoredPopupRoute* route, QWidget* parent)
      : QWidget(parent), route_(route), theme_(this) {
    watching_.add(animation.listenStatus([this](AnimationStatus status) {
      if (status == AnimationStatus::reverse) {
        const double v = route_->animation().value();
        reverse_ = Reverse{v, frameAt(v)};
      } else {
        reverse_.reset();
      }
    }));
  }

  void setContent(QWidget* content) {
    content_ = content;
    content->setParent(this);
    effect_ = new QGraphicsOpacityEffect(content);
    effect_->setOpacity(0);
    content->setGraphicsEffect(effect_);
    content->show();
  }
  QWidget* content() const { return content_; }

  // The plate's frame now: none once fully open.
  std::optional<Frame> frameAt(double value) const {
    if (value >= 1) return std::nullopt;
    return Frame{route_->platter(), value * kPopupOpenSeconds};
  }
  bool closing() const { return route_->animation().status() == AnimationStatus::reverse; }
  // What the close does now (nothing before it began).
  PopupShrink shrink() const {
    if (!closing() || !reverse_) return PopupShrink{};
    return popupShrinkOf(popupDismissProgress(route_->animation().value(), reverse_->value));
  }
  // The frame the morph paints itself, content included; none when the content paints as is.
  std::optional<Frame> paintedFrame() const {
    if (width() == 0 || height() == 0) return std::nullopt;
    if (closing()) return reverse_ ? reverse_->frame : std::nullopt;
    return frameAt(route_->animation().value());
  }

  void refresh() {
    if (!effect_) return;
    const std::optional<Frame> frame = paintedFrame();
    if (frame) {
      // The content is shown through the plate: a picture of it, taken with its fade off.
      if (!closing() || picture_.isNull()) {
        effect_->setEnabled(false);
        picture_ = content_->grab();
      }
      effect_->setOpacity(0);
      effect_->setEnabled(true);
    } else {
      picture_ = QPixmap();
      const double opacity = shrink().opacity;
      if (!qFuzzyCompare(effect_->opacity(), opacity)) effect_->setOpacity(opacity);
      effect_->setEnabled(opacity < 1.0);
    }
    if (parentWidget()) parentWidget()->update();
  }

  // Paints the plate and the content of `frame` in the box's coordinates.
  void paintFrame(QPainter& p, const Frame& frame) const {
    const QRectF box = rect();
    const QRectF local = route_->anchorRect().translated(-pos());
    const PopupOpening o =
        popupOpeningOf(popupDropAnchor(local, route_->options().bareSource), box, frame.t, false);
    const QTransform m = popupContentTransform(o.frame, o.frame.width() / box.width(), box);
    if (!frame.platter) {
      p.save();
      p.setTransform(m, true);
      p.drawPixmap(QPointF(0, 0), picture_);
      p.restore();
      return;
    }
    const double progress = std::clamp(o.progress, 0.0, 1.0);
    const ColorScheme scheme = colorSchemeOf(theme_);
    const QPainterPath outline = AppShape::all(o.radius).toPath(o.frame);
    paintPopupShadows(p, outline, o.frame, o.radius, menuShadows(scheme, progress));
    const Color surface = colorOf(scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card, scheme);
    p.fillPath(outline, Color::lerp(route_->options().sourceColor, surface, progress).toQColor());
    if (progress > 0 && !picture_.isNull()) {
      p.save();
      p.setClipPath(outline);
      p.setOpacity(p.opacity() * progress);
      p.setTransform(m, true);
      p.drawPixmap(QPointF(0, 0), picture_);
      p.restore();
    }
  }

 protected:
  // A new size hint of the content places the popup again.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest && parentWidget()) {
      QApplication::postEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
    }
    return QWidget::event(event);
  }
  void resizeEvent(QResizeEvent*) override {
    if (content_) content_->setGeometry(rect());
  }

 private:
  struct Reverse {
    double value = 1;
    std::optional<Frame> frame;
  };
  AnchoredPopupRoute* route_;
  WidgetThemeContext theme_;
  QWidget* content_ = nullptr;
  QGraphicsOpacityEffect* effect_ = nullptr;
  QPixmap picture_;
  std::optional<Reverse> reverse_;
  Lifetime watching_;
};

// The page of the route: the dismiss layer over the whole area with the popup box on it.
class PopupLayer : public QWidget {
 public:
  PopupLayer(AnchoredPopupRoute* route, QWidget* content, QWidget* parent) : QWidget(parent), route_(route) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(route->barrierLabel());
    anchor_ = route->readAnchor().value_or(QRectF());
    morph_ = new PopupMorph(route->animation(), route, this);
    morph_->setContent(content);
    if (!route->options().modal) qApp->installEventFilter(this);
  }
  ~PopupLayer() override {
    if (!route_->options().modal) qApp->removeEventFilter(this);
  }

  PopupMorph* morph() const { return morph_; }
  QRectF anchor() const { return anchor_; }
  void setAnchor(QRectF anchor) {
    if (anchor == anchor_) return;
    anchor_ = anchor;
    relayout();
  }
  void setInsets(QMarginsF insets) {
    if (insets == insets_) return;
    insets_ = insets;
    scheduleSync();
    relayout();
  }
  void sync() {
    syncScheduled_ = false;
    if (auto a = route_->readAnchor()) setAnchor(*a);
  }
  void relayout() {
    if (!morph_->content()) return;
    PopupLayoutDelegate delegate{anchor_, insets_, route_->placement(), route_->options().avoid, &route_->pin()};
    const QSizeF area = size();
    const QSizeF max = delegate.maxSize(area);
    const QSize hint = morph_->content()->sizeHint();
    const QSizeF popup(std::min<double>(hint.width(), max.width()), std::min<double>(hint.height(), max.height()));
    const QPointF at = delegate.position(area, popup);
    morph_->setGeometry(QRectF(at, popup).toRect());
    update();
    if (!route_->options().modal) {
      // Outside the popup's box every press goes on to the page below.
      setMask(QRegion(morph_->geometry()));
      for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        w->setMask(QRegion(morph_->geometry().translated(mapTo(w, QPoint(0, 0)))));
        if (dynamic_cast<RouteBox*>(w)) break;
      }
    }
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(event);
  }
  void resizeEvent(QResizeEvent*) override {
    relayout();
    scheduleSync();
  }
  // The plate reaches beyond the popup's box, so it is painted here, under the box. Once the
  // content paints itself the shadow stays under the box, outside its content.
  void paintEvent(QPaintEvent*) override {
    if (morph_->geometry().isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const auto frame = morph_->paintedFrame()) {
      p.setOpacity(morph_->shrink().opacity);
      p.translate(morph_->pos());
      morph_->paintFrame(p, *frame);
      return;
    }
    if (route_->platter()) return;
    const ColorScheme scheme = colorSchemeOf(WidgetThemeContext(this));
    const double strength = std::clamp(morph_->shrink().opacity, 0.0, 1.0);
    const QRectF box = QRectF(morph_->geometry()).adjusted(2, 2, -2, -2);
    const QPainterPath shape = AppShape::all(24).toPath(box);
    paintPopupShadows(p, shape, box, 24, menuShadows(scheme, strength));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (!morph_->geometry().contains(event->position().toPoint())) route_->dismiss();
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void wheelEvent(QWheelEvent* event) override { event->accept(); }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      if (route_->navigator() && route_->isCurrent()) route_->navigator()->maybePop();
      event->accept();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  // A non-modal popup closes on any press or wheel outside it, and the event goes on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::Wheel) && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->window() == window() && !isAncestorOf(w) && w != this) route_->dismiss();
    }
    return false;
  }

 private:
  // The anchor is read again after a frame in which the covered area or its insets changed.
  void scheduleSync() {
    if (syncScheduled_) return;
    syncScheduled_ = true;
    FrameClock& clock = FrameClock::of(this);
    QPointer<PopupLayer> self(this);
    clock.addPostFrameCallback([self]() {
      if (self) self->sync();
    });
    clock.scheduleFrame();
  }

  AnchoredPopupRoute* route_;
  PopupMorph* morph_;
  QRectF anchor_;
  QMarginsF insets_;
  bool syncScheduled_ = false;
};

void relayoutPopupOf(QWidget* content) {
  for (QWidget* w = content; w; w = w->parentWidget()) {
    if (auto* layer = dynamic_cast<PopupLayer*>(w)) return layer->relayout();
  }
}

namespace {
PopupLayer* popupLayerOf(const Route* route) { return route->page() ? dynamic_cast<PopupLayer*>(route->page()) : nullptr; }

class PopupRouteBox : public RouteBox {
 public:
  using RouteBox::RouteBox;
  void refresh() override {
    auto* route = static_cast<AnchoredPopupRoute*>(this->route());
    PopupLayer* layer = popupLayerOf(route);
    if (!layer) return;
    layer->morph()->refresh();
    const auto& anim = route->animation();
    if (anim.status() == AnimationStatus::reverse) {
      // Closing shrinks toward the anchor's centre (kept inside the box) while it fades.
      const double s = layer->morph()->shrink().scale;
      const QRectF box = layer->morph()->geometry();
      const QPointF a = route->anchorRect().center();
      const QPointF c(std::clamp(a.x(), box.left(), box.right()), std::clamp(a.y(), box.top(), box.bottom()));
      QTransform t;
      t.translate(c.x(), c.y());
      t.scale(s, s);
      t.translate(-c.x(), -c.y());
      setPaintTransform(t);
    } else if (!paintTransform().isIdentity()) {
      setPaintTransform(QTransform());
    }
  }
};
}  // namespace

AnchoredPopupRoute* PopupScope::of(const QWidget* widget) { return Scope<PopupScope>::of(widget).route; }

const SpringDescription& AnchoredPopupRoute::unfoldSpring() {
  static const SpringDescription spring = SpringDescription::fromDurationBounce(0.42, 0.15);
  return spring;
}

AnchoredPopupRoute::AnchoredPopupRoute(AnchorGetter anchor, QString label, Builder builder, PopupPlacement placement,
                                       PopupRouteOptions options)
    : Route(
          [this, builder = std::move(builder)](QWidget* parent) -> QWidget* {
            auto* holder = new QWidget;
            Scope<PopupScope>::provide(holder, PopupScope{this});
            {
              const ColorScheme scheme = colorSchemeOf(WidgetThemeContext(parent));
              SurfaceScope::provide(holder, scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card);
            }
            auto* column = new QVBoxLayout(holder);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(builder(holder));
            return new PopupLayer(this, holder, parent);
          },
          kOpenDuration, options.foldsIntoAnchor ? kFoldBackDuration : kCloseDuration),
      anchor_(std::move(anchor)),
      label_(std::move(label)),
      placement_(placement),
      options_(std::move(options)) {}

AnchoredPopupRoute::~AnchoredPopupRoute() {
  watching_.clear();
  // Picked actions run once the route is gone, outside the navigator's own bookkeeping.
  for (auto& action : afterDismiss_) QMetaObject::invokeMethod(qApp, std::move(action), Qt::QueuedConnection);
}

RouteBox* AnchoredPopupRoute::createBox(QWidget* host) {
  auto* box = new PopupRouteBox(this, host);
  return box;
}

RouteFuture<bool> AnchoredPopupRoute::startPush() {
  watching_.add(animation().listen([this]() { updatePlatter(); }));
  watching_.add(animation().listenStatus([this](AnimationStatus) { updatePlatter(); }));
  if (auto* layer = popupLayerOf(this)) {
    layer->relayout();
    // Content that already took the focus (a menu's first row) keeps it.
    if (options_.modal && !layer->isAncestorOf(QApplication::focusWidget())) layer->setFocus(Qt::PopupFocusReason);
  }
  return Route::startPush();
}

void AnchoredPopupRoute::startPop() {
  const double from = animation().value();
  const double seconds =
      std::chrono::duration<double>(options_.foldsIntoAnchor ? kFoldBackDuration : kCloseDuration).count();
  animation().animateWith(std::make_unique<PopupCloseRun>(from, seconds), 0.0, false);
}

void AnchoredPopupRoute::refresh() {
  if (box()) box()->refresh();
}

void AnchoredPopupRoute::updatePlatter() {
  bool next = platter_;
  const AnimationStatus status = animation().status();
  if (status != AnimationStatus::reverse) {
    next = animation().isCompleted() ? false : !unfolded_;
  } else if (options_.foldsIntoAnchor) {
    next = true;
  }
  if (next != platter_) {
    platter_ = next;
    platterListeners_.notify();
  }
}

void AnchoredPopupRoute::reportUnfold() {
  if (unfolded_) return;
  unfolded_ = true;
  updatePlatter();
}

void AnchoredPopupRoute::runPicked(std::function<void()> action) {
  if (!action) return;
  if (!options_.foldsIntoAnchor) {
    action();
    return;
  }
  afterDismiss_.push_back(std::move(action));
}

void AnchoredPopupRoute::dismiss() {
  if (isCurrent() && navigator()) navigator()->pop();
}

QRectF AnchoredPopupRoute::popupRect() const {
  PopupLayer* layer = popupLayerOf(this);
  return layer ? QRectF(layer->morph()->geometry()) : QRectF();
}

QRectF AnchoredPopupRoute::anchorRect() const {
  PopupLayer* layer = popupLayerOf(this);
  return layer ? layer->anchor() : QRectF();
}

void AnchoredPopupRoute::syncAnchor() {
  if (PopupLayer* layer = popupLayerOf(this)) layer->sync();
}

void AnchoredPopupRoute::setInsets(QMarginsF insets) {
  if (PopupLayer* layer = popupLayerOf(this)) layer->setInsets(insets);
}

}  // namespace orvia
