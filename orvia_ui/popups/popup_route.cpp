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

#include "orvia_ui/surfaces/shadow.h"
#include "orvia_ui/glass/glass_style.h"
#include "orvia_ui/glass/goo_outline.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/navigation/blurred_transform_box.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/popups/popup_morph.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frost.h"
#include "orvia_ui/runtime/painted_ratio.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

namespace {

// The menu shadows of a shape, only outside it: each the shape's rectangle moved by the
// shadow's offset, blurred.
void paintPopupShadows(QPainter& p, const QPainterPath& shape, const QRectF& rect, double radius,
                       const std::vector<GlassShadow>& shadows, bool underTranslucent = true) {
  double reach = 0;
  for (const GlassShadow& s : shadows) {
    const double sigma = s.blurRadius > 0 ? s.blurRadius * 0.57735 + 0.5 : 0;
    reach = std::max(reach, 3 * sigma + std::hypot(s.offset.x(), s.offset.y()));
  }
  QPainterPath outside;
  outside.addRect(shape.boundingRect().adjusted(-reach, -reach, reach, reach));
  outside.addPath(shape);
  outside.setFillRule(Qt::OddEvenFill);
  const double dpr = paintedPixelRatio(p);
  p.save();
  // Under an opaque card the card hides the shadow's inside; the path clip is the dearest part
  // of a repaint, so only a translucent (glass) card pays for it.
  if (underTranslucent) p.setClipPath(outside, Qt::IntersectClip);
  for (const GlassShadow& s : shadows) {
    if (s.color.a <= 0) continue;
    paintBlurredShape(p, AppShape::all(radius).toPath(rect.translated(s.offset)), s.color.toQColor(), s.blurRadius, dpr);
  }
  p.restore();
}

// The look of the plate when liquid glass is on.
struct PopupGlass {
  bool coarse = false;
  LiquidGlassStyle regular;
  LiquidGlassRim rim;
  LiquidGlassStyle menu;
};

PopupGlass popupGlassOf(const ColorScheme& scheme, LiquidGlassQuality quality) {
  PopupGlass g;
  g.coarse = quality == LiquidGlassQuality::standard;
  g.regular = LiquidGlassStyle::regular(scheme);
  g.menu = LiquidGlassStyle::menu(scheme);
  g.rim = scheme.isDark() ? LiquidGlassRim{0.27, 0.1, 0.02, 0.22} : LiquidGlassRim{0.25, 0.15, 0.09, 0.16};
  return g;
}

QRectF inflated(const QRectF& r, double by) { return r.adjusted(-by, -by, by, by); }
double longestSideOf(const QRectF& r) { return std::max(r.width(), r.height()); }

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
// and shows the content through the plate's transform; while it closes it folds the popup back
// into the anchor's picture as a droplet, or, without a picture, shrinks and fades it toward the
// anchor from what it showed when the close began. The plate is painted by the layer below (it
// reaches beyond the box); the real content stays where it is laid out, so presses reach it
// throughout.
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
        Reverse r{v, frameAt(v), std::nullopt};
        // The fold back starts from an unfolded submenu's card when there is one.
        if (route_->topCardIn() && !size().isEmpty()) {
          if (auto card = route_->topCardIn()(this)) r.topCard = card->translated(-overhang_, -overhang_);
        }
        reverse_ = r;
      } else {
        reverse_.reset();
      }
    }));
    if (const auto& image = route_->options().sourceImage) {
      watching_.add(image->listen([this]() {
        if (parentWidget()) parentWidget()->update();
      }));
    }
  }

  // The box is where the popup is placed and hit; the widget reaches `overhang` past it on
  // every side so that content swelling beyond the box is not cut off.
  void setBox(const QRect& box, int overhang) {
    overhang_ = std::max(0, overhang);
    setGeometry(box.adjusted(-overhang_, -overhang_, overhang_, overhang_));
  }
  int overhang() const { return overhang_; }
  QRect boxGeometry() const { return geometry().adjusted(overhang_, overhang_, -overhang_, -overhang_); }
  QPoint boxPos() const { return boxGeometry().topLeft(); }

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
  bool folding() const { return closing() && route_->foldsIntoAnchor(); }
  // What a close without the anchor's picture does now (nothing before it began).
  PopupShrink shrink() const {
    if (!closing() || !reverse_ || route_->foldsIntoAnchor()) return PopupShrink{};
    return popupShrinkOf(popupDismissProgress(route_->animation().value(), reverse_->value));
  }
  // The frame the morph paints while it opens or shrinks, content included; none when the
  // content paints as is (or the popup folds back).
  std::optional<Frame> paintedFrame() const {
    if (boxGeometry().isEmpty() || folding()) return std::nullopt;
    if (closing()) return reverse_ ? reverse_->frame : std::nullopt;
    return frameAt(route_->animation().value());
  }
  // The morph paints the content itself (through the plate or the droplet).
  bool paintsContent() const { return paintedFrame().has_value() || (folding() && !boxGeometry().isEmpty()); }
  // Seconds into the fold back (0 to 0.5).
  double foldTime() const {
    const double q = reverse_ ? popupDismissProgress(route_->animation().value(), reverse_->value) : 0.0;
    return q * kPopupDismissSeconds;
  }

  void refresh() {
    if (!effect_) return;
    if (paintsContent()) {
      // The content is shown through the plate: a picture of it, taken with its fade off, kept
      // as it was once the close began.
      if (!closing() || picture_.isNull()) {
        effect_->setEnabled(false);
        picture_ = pictureOfContent(devicePixelRatioF());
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

  // The anchor in the box's coordinates, and the shape the plate grows from.
  QRectF localAnchor() const { return route_->anchorRect().translated(-QPointF(boxPos())); }
  QRectF dropAnchor() const { return popupDropAnchor(localAnchor(), route_->options().bareSource); }

  // Rendered into an image of another pixel ratio (a grab, a shot at another scale), the
  // picture is taken again at that ratio, unless the close froze it.
  void keepPictureAt(double dpr) {
    if (!effect_ || picture_.isNull() || closing() || qFuzzyCompare(picture_.devicePixelRatio(), dpr)) return;
    effect_->setEnabled(false);
    picture_ = pictureOfContent(dpr);
    effect_->setEnabled(true);
  }

  // Paints the plate and the content of `frame`; the painter is in the box's coordinates.
  void paintOpening(QPainter& p, const Frame& frame, LiquidGlassPane& pane, const std::optional<PopupGlass>& glass) const {
    const QRectF box(QPointF(0, 0), QSizeF(boxGeometry().size()));
    const QRectF d = dropAnchor();
    const auto& image = route_->options().sourceImage;
    const PopupOpening o = popupOpeningOf(d, box, frame.t, image != nullptr);
    // The anchor's picture arrives after the first frame; until then nothing shows.
    if (image && !image->available()) {
      pane.clear();
      return;
    }
    const QTransform m = popupContentTransform(o.frame, o.frame.width() / box.width(), box);
    if (!frame.platter) {
      pane.clear();
      p.save();
      p.setTransform(m, true);
      p.drawPixmap(QPointF(0, 0), picture_);
      p.restore();
      return;
    }
    const double progress = std::clamp(o.progress, 0.0, 1.0);
    const ColorScheme scheme = colorSchemeOf(theme_);
    const QPainterPath outline = AppShape::all(o.radius).toPath(o.frame);
    const double depth = o.glyph ? gooPairDepth(o.frame, *o.glyph, o.radius, 28) : 8;
    const bool merged = depth >= 0;
    const QPainterPath shape =
        merged ? outline : gooPairOutline(o.frame, *o.glyph, glass && glass->coarse, o.radius, 28);
    std::optional<LiquidGlassRim> rim;
    if (glass && merged) rim = glass->rim.scale(progress * std::min(depth / 8, 1.0));
    if (glass) {
      const double opacity = route_->options().bareSource ? std::min(frame.t / 0.1, 1.0) : 1.0;
      LiquidGlassPaneOptions options;
      options.legibleText = true;  // menu rows in on-surface
      options.hold = inflated(box.united(d), 0.1 * longestSideOf(box));
      options.rim = rim;
      const LiquidGlassStyle style = LiquidGlassStyle::lerp(glass->regular, glass->menu, progress).copyWith(glass->menu.blur);
      if (merged) {
        paintPane(p, pane, opacity, o.frame, LiquidGlassCorners::circular(o.radius), style, options);
      } else {
        paintPane(p, pane, opacity, shape.boundingRect(), gooShapeOf(shape, o.frame, *o.glyph, 28, o.radius), style,
                  options);
      }
    } else {
      pane.clear();
    }
    paintPopupShadows(p, shape, o.frame, o.radius, menuShadows(scheme, progress));
    const Color source = route_->options().sourceColor;
    if (glass) {
      p.fillPath(shape, source.withAlpha(source.a * (1 - progress)).toQColor());
    } else {
      p.fillPath(shape, Color::lerp(source, surfaceColor(scheme), progress).toQColor());
    }
    if (rim) rim->paintLine(p, o.frame, o.radius);
    if (image && o.glyph) {
      const double k = std::min(progress / 0.25, 1.0);
      paintPicture(p, image->image(), popupGlyphIn(*o.glyph, localAnchor(), d), 1 - k, 4 * k);
    }
    if (progress > 0) {
      p.save();
      p.setClipPath(outline, Qt::IntersectClip);
      paintContent(p, m, box, progress, popupContentBlur(progress, frame.t));
      p.restore();
    }
  }

  // Paints the droplet folding back into the anchor's picture.
  void paintReturn(QPainter& p, LiquidGlassPane& pane, const std::optional<PopupGlass>& glass) const {
    const auto& image = route_->options().sourceImage;
    const QRectF box(QPointF(0, 0), QSizeF(boxGeometry().size()));
    const QRectF a = reverse_ && reverse_->topCard ? *reverse_->topCard : box;
    if (!image || !image->available() || a.isEmpty()) {
      pane.clear();
      return;
    }
    const double t = foldTime();
    const QRectF d = dropAnchor();
    std::optional<double> openedT;
    if (reverse_ && reverse_->frame) openedT = reverse_->frame->t;
    const PopupReturnStart start = popupReturnStartOf(d, a, openedT);
    const PopupReturn r = popupReturnOf(d, start, t, route_->options().bareSource);
    const QPainterPath shape = gooPairOutline(r.frame, r.glyph, glass && glass->coarse, r.radius, r.smoothing);
    const ColorScheme scheme = colorSchemeOf(theme_);
    if (glass) {
      LiquidGlassPaneOptions options;
      options.legibleText = true;  // menu rows in on-surface
      options.hold = inflated(inflated(box.united(start.frame).united(d), longestSideOf(d)), 0.1 * longestSideOf(box));
      if (r.merge > 0) options.holdFrost = glass->regular.blur;
      const LiquidGlassStyle style = LiquidGlassStyle::lerp(glass->regular, glass->menu, r.platter)
                                         .copyWith(glass->menu.blur + (glass->regular.blur - glass->menu.blur) * r.merge);
      paintPane(p, pane, r.glassOpacity, shape.boundingRect(),
                gooShapeOf(shape, r.frame, r.glyph, r.smoothing, r.radius), style, options);
    } else {
      pane.clear();
    }
    paintPopupShadows(p, shape, r.frame, r.radius, menuShadows(scheme, r.platter * (glass ? 1 : 1 - r.content)));
    const Color source = route_->options().sourceColor;
    if (glass) {
      p.fillPath(shape, source.withAlpha(source.a * (1 - r.platter)).toQColor());
    } else {
      p.fillPath(shape, Color::lerp(surfaceColor(scheme), source, r.droplet).toQColor());
    }
    paintPicture(p, image->image(), popupGlyphIn(r.glyph, localAnchor(), d), r.glyphOpacity, 0);
    if (r.content > 0 && !box.isEmpty() && a.width() > 0 && a.height() > 0) {
      const double scale = std::min(r.frame.width() / a.width(), r.frame.height() / a.height());
      paintContent(p, popupContentTransform(r.frame, scale, a), box, r.content, (1 - r.content) * 8);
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
    std::optional<QRectF> topCard;
  };

  // The content as it paints itself, on a transparent ground (a grab would fill the window
  // colour around a rounded card).
  QPixmap pictureOfContent(double dpr) const {
    const QRect box = boxGeometry().translated(-pos());
    QPixmap picture(box.size() * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    content_->render(&picture, QPoint(), QRegion(box), QWidget::DrawChildren);
    return picture;
  }
  Color surfaceColor(const ColorScheme& scheme) const {
    return colorOf(scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card, scheme);
  }
  static LiquidGlassGoo gooShapeOf(const QPainterPath& path, const QRectF& frame, const QRectF& glyph, double smoothing,
                                   double radius) {
    const QPointF shift = -path.boundingRect().topLeft();
    LiquidGlassGoo goo;
    goo.path = path.translated(shift);
    goo.rects = {frame.translated(shift), glyph.translated(shift)};
    goo.blends = {smoothing};
    goo.firstRadius = std::max(radius, 0.001);
    return goo;
  }
  // The pane is owned by the layer: it paints in the layer's coordinates.
  void paintPane(QPainter& p, LiquidGlassPane& pane, double opacity, const QRectF& rect, const LiquidGlassShape& shape,
                 const LiquidGlassStyle& style, LiquidGlassPaneOptions options) const {
    const QPointF origin(boxPos());
    const int alpha = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    if (options.hold) options.hold = options.hold->translated(origin);
    LiquidGlassFade::push(p, -origin, alpha, [&](QPainter& painter) {
      pane.paint(painter, rect.translated(origin), shape, style, options);
    });
  }
  void paintPicture(QPainter& p, const QImage& image, const QRectF& into, double opacity, double blur) const {
    if (image.isNull() || into.isEmpty()) return;
    paintBlurredLayer(p, opacity, blur, into, [&](QPainter& painter) { painter.drawImage(into, image); });
  }
  void paintContent(QPainter& p, const QTransform& m, const QRectF& box, double opacity, double blur) const {
    if (picture_.isNull()) return;
    paintBlurredLayer(p, opacity, blur, m.mapRect(box), [&](QPainter& painter) {
      painter.save();
      painter.setTransform(m, true);
      painter.drawPixmap(QPointF(0, 0), picture_);
      painter.restore();
    });
  }

  AnchoredPopupRoute* route_;
  WidgetThemeContext theme_;
  QWidget* content_ = nullptr;
  QGraphicsOpacityEffect* effect_ = nullptr;
  QPixmap picture_;
  int overhang_ = 0;
  std::optional<Reverse> reverse_;
  Lifetime watching_;
};

// The page of the route: the dismiss layer over the whole area with the popup box on it.
class PopupLayer : public QWidget {
 public:
  PopupLayer(AnchoredPopupRoute* route, QWidget* content, QWidget* parent)
      : QWidget(parent), route_(route), filtersApp_(!route->options().modal) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(route->barrierLabel());
    anchor_ = route->readAnchor().value_or(QRectF());
    morph_ = new PopupMorph(route->animation(), route, this);
    morph_->setContent(content);
    if (filtersApp_) qApp->installEventFilter(this);
  }
  // The route's own part is gone by now (its box goes with the base route): read nothing of it.
  ~PopupLayer() override {
    if (filtersApp_) qApp->removeEventFilter(this);
    pane_.dispose();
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
    const QRect box = QRectF(at, popup).toRect();
    morph_->setBox(box, route_->overhangOf() ? route_->overhangOf()(box.size()) : 0);
    update();
    applyMask();
  }
  // A non-modal popup takes presses only where it shows: its box, and while its content swells
  // past the box, the swollen area; everywhere else presses go on to the page below.
  void applyMask() {
    if (route_->options().modal) return;
    QRegion region(morph_->boxGeometry());
    const QRect reach = route_->contentReach();
    if (!reach.isEmpty()) region += reach.translated(morph_->pos() + morph_->content()->pos());
    setMask(region);
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
      w->setMask(region.translated(mapTo(w, QPoint(0, 0))));
      if (dynamic_cast<RouteBox*>(w)) break;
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
    if (morph_->boxGeometry().isEmpty()) {
      pane_.clear();
      return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    std::optional<PopupGlass> glass;
    if (LiquidGlassScope::of(this)) {
      glass = popupGlassOf(colorSchemeOf(WidgetThemeContext(this)), LiquidGlassScope::qualityOf(this));
    }
    if (morph_->folding()) {
      p.translate(morph_->boxPos());
      morph_->paintReturn(p, pane_, glass);
      return;
    }
    if (const auto frame = morph_->paintedFrame()) {
      morph_->keepPictureAt(paintedPixelRatio(p));
      // Shrinking without a picture fades the plate, glass included.
      const int alpha = static_cast<int>(std::lround(std::clamp(morph_->shrink().opacity, 0.0, 1.0) * 255));
      LiquidGlassFade::push(p, QPointF(morph_->boxPos()), alpha,
                            [&](QPainter& painter) { morph_->paintOpening(painter, *frame, pane_, glass); });
      return;
    }
    pane_.clear();
    if (route_->platter()) return;
    const ColorScheme scheme = colorSchemeOf(WidgetThemeContext(this));
    const double strength = std::clamp(morph_->shrink().opacity, 0.0, 1.0);
    const QRectF box = QRectF(morph_->boxGeometry()).adjusted(2, 2, -2, -2);
    const QPainterPath shape = AppShape::all(24).toPath(box);
    paintPopupShadows(p, shape, box, 24, menuShadows(scheme, strength), glass.has_value());
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (!morph_->boxGeometry().contains(event->position().toPoint())) route_->dismiss();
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
  // A non-modal popup closes on any pointer down (mouse, finger, pen), trackpad gesture start
  // or wheel outside it, and the event goes on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    const bool gestureStart = type == QEvent::NativeGesture &&
                              static_cast<QNativeGestureEvent*>(event)->gestureType() == Qt::BeginNativeGesture;
    const bool down = type == QEvent::MouseButtonPress || type == QEvent::TouchBegin || type == QEvent::TabletPress;
    if ((down || gestureStart || type == QEvent::Wheel) && watched->isWidgetType()) {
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
  bool filtersApp_;  // a non-modal popup watches presses anywhere in the program
  PopupMorph* morph_;
  LiquidGlassPane pane_{this};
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
    if (anim.status() == AnimationStatus::reverse && !route->foldsIntoAnchor()) {
      // Closing shrinks toward the anchor's centre (kept inside the box) while it fades.
      const double s = layer->morph()->shrink().scale;
      const QRectF box = layer->morph()->boxGeometry();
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
          kOpenDuration, options.sourceImage ? kFoldBackDuration : kCloseDuration),
      anchor_(std::move(anchor)),
      label_(std::move(label)),
      placement_(placement),
      options_(std::move(options)) {}

AnchoredPopupRoute::~AnchoredPopupRoute() {
  watching_.end();
  completedListeners_.notify();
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
      std::chrono::duration<double>(foldsIntoAnchor() ? kFoldBackDuration : kCloseDuration).count();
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
  } else if (foldsIntoAnchor()) {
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
  if (!foldsIntoAnchor()) {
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
  return layer ? QRectF(layer->morph()->boxGeometry()) : QRectF();
}

void AnchoredPopupRoute::setContentReach(QRect reach) {
  if (reach == reach_) return;
  reach_ = reach;
  if (PopupLayer* layer = popupLayerOf(this)) layer->applyMask();
}

int AnchoredPopupRoute::overhang() const {
  PopupLayer* layer = popupLayerOf(this);
  return layer ? layer->morph()->overhang() : 0;
}

QRectF AnchoredPopupRoute::anchorRect() const {
  PopupLayer* layer = popupLayerOf(this);
  return layer ? layer->anchor() : QRectF();
}

void AnchoredPopupRoute::setInsets(QMarginsF insets) {
  if (PopupLayer* layer = popupLayerOf(this)) layer->setInsets(insets);
}

}  // namespace orvia
