#include "orvia_ui/popups/popup_route.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "orvia_ui/glass/glass_style.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

namespace {

double popupLerp(double a, double b, double t) { return a + (b - a) * t; }

QRectF popupLerpRect(const QRectF& a, const QRectF& b, double t) {
  return QRectF(QPointF(popupLerp(a.left(), b.left(), t), popupLerp(a.top(), b.top(), t)),
                QPointF(popupLerp(a.right(), b.right(), t), popupLerp(a.bottom(), b.bottom(), t)));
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

// The droplet spring of the opening plate, ending exactly at 1 at the end of the opening.
double popupGrowth(double t) {
  static const SpringDescription droplet = SpringDescription::withDampingRatio(1, 165, 0.8);
  const double total = 0.45;
  SpringSimulation sim(droplet, 0, 1, 0);
  return sim.x(t * total) + (1 - sim.x(total)) * t;
}

}  // namespace

// The box of the popup's content: paints the plate while the route opens, fades the content in,
// and asks the layer to place it again when the content's size hint changes.
class PopupMorph : public QWidget {
 public:
  PopupMorph(AnchoredPopupRoute* route, QWidget* parent) : QWidget(parent), route_(route), theme_(this) {}

  void setContent(QWidget* content) {
    content_ = content;
    content->setParent(this);
    effect_ = new QGraphicsOpacityEffect(content);
    effect_->setOpacity(0);
    content->setGraphicsEffect(effect_);
    content->show();
  }
  QWidget* content() const { return content_; }

  void refresh() {
    if (!effect_) return;
    const double t = route_->animation().value();
    const bool closing = route_->animation().status() == AnimationStatus::reverse;
    // The content arrives once the plate has mostly grown, and leaves with the route.
    const double opacity = closing ? t : std::clamp((t - 0.15) / 0.45, 0.0, 1.0);
    if (!qFuzzyCompare(effect_->opacity(), opacity)) effect_->setOpacity(opacity);
    effect_->setEnabled(opacity < 1.0);
    update();
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest && parentWidget()) {
      QApplication::postEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
    }
    return QWidget::event(event);
  }
  void resizeEvent(QResizeEvent*) override {
    if (content_) content_->setGeometry(rect());
  }
  void paintEvent(QPaintEvent*) override {
    const auto& anim = route_->animation();
    if (!route_->platter() || anim.isCompleted() || anim.status() == AnimationStatus::reverse) return;
    const ColorScheme scheme = colorSchemeOf(theme_);
    const double t = anim.value();
    const double d = popupGrowth(t);
    QRectF from = route_->anchorRect().translated(-pos());
    if (route_->options().bareSource && !from.isEmpty()) from.adjust(-12, -6, 12, 6);
    const QRectF to = rect();
    const QRectF plate = popupLerpRect(from, to, std::clamp(d, 0.0, 1.2));
    const double radius = std::max(0.0, popupLerp(std::min(24.0, from.height() / 2), 24.0, std::clamp(d, 0.0, 1.0)));
    const Color surface = colorOf(scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card, scheme);
    const Color fill = Color::lerp(route_->options().sourceColor, surface, std::clamp(d, 0.0, 1.0));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = AppShape::all(radius).toPath(plate);
    for (const GlassShadow& s : menuShadows(scheme, std::clamp(d, 0.0, 1.0))) {
      // A few widening rings stand in for the blur.
      for (int i = 3; i >= 1; --i) {
        QColor c = s.color.toQColor();
        c.setAlphaF(c.alphaF() / 3.0);
        const double grow = s.blurRadius * i / 6.0;
        p.fillPath(AppShape::all(radius + grow).toPath(plate.translated(s.offset).adjusted(-grow, -grow, grow, grow)), c);
      }
    }
    p.fillPath(path, fill.toQColor());
  }

 private:
  AnchoredPopupRoute* route_;
  WidgetThemeContext theme_;
  QWidget* content_ = nullptr;
  QGraphicsOpacityEffect* effect_ = nullptr;
};

// The page of the route: the dismiss layer over the whole area with the popup box on it.
class PopupLayer : public QWidget {
 public:
  PopupLayer(AnchoredPopupRoute* route, QWidget* content, QWidget* parent) : QWidget(parent), route_(route) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(route->barrierLabel());
    anchor_ = route->readAnchor().value_or(QRectF());
    morph_ = new PopupMorph(route, this);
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
  // Once the plate is gone the shadow stays under the popup's box, outside its content.
  void paintEvent(QPaintEvent*) override {
    if (route_->platter() || morph_->geometry().isEmpty()) return;
    const ColorScheme scheme = colorSchemeOf(WidgetThemeContext(this));
    const double strength = std::clamp(route_->animation().value(), 0.0, 1.0);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(morph_->geometry()).adjusted(2, 2, -2, -2);
    for (const GlassShadow& s : menuShadows(scheme, strength)) {
      for (int i = 4; i >= 1; --i) {
        QColor c = s.color.toQColor();
        c.setAlphaF(c.alphaF() / 4.0);
        const double grow = s.blurRadius * i / 8.0;
        p.fillPath(AppShape::all(24 + grow).toPath(box.translated(s.offset).adjusted(-grow, -grow, grow, grow)), c);
      }
    }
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
      // Closing shrinks toward the anchor's centre (to 80 %) while the content fades.
      const double v = anim.value();
      const double s = 0.8 + 0.2 * v;
      const QPointF c = route->anchorRect().center();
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
