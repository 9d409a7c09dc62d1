/*
 * Draws a two-state control and turns pointer, key and accessibility input into requests to change
 * its value. Two animations carry the visual state: the toggle value moves the thumb between off
 * (0) and on (1), and the press value swells it. Their listeners place the glass thumb and
 * repaint, and geometry and colours are derived afresh from both values. A request only goes out
 * through `onChanged`; the stored value changes when the owner hands back a new config through
 * `setConfig`, which then starts the travel.
 */
#include "orvia_ui/controls/switch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/surfaces/card_surface.h"
#include "orvia_ui/surfaces/surface_level.h"

namespace orvia {

namespace {

// The last control point lies above 1, so the curve overshoots its target before coming to rest.
// Values derived from it can leave 0..1.
const Curve& switchCurve() {
  static const Curve c = Curve::cubic(0.175, 0.885, 0.32, 1.275);
  return c;
}

// Stays within 0..1, so its result can be used directly as a blend factor and an opacity.
const Curve& swellCurve() {
  static const Curve c = Curve::cubic(0.215, 0.61, 0.355, 1.0);
  return c;
}

QSizeF lerpSize(QSizeF a, QSizeF b, double t) {
  return QSizeF(a.width() + (b.width() - a.width()) * t, a.height() + (b.height() - a.height()) * t);
}

// Room around the glass thumb for its shadow (offset 2, blur 6).
constexpr int kThumbShadowRoom = 8;

// The pill inside the glass thumb: the thumb colour fading out as the press grows.
class SwitchThumbFill : public QWidget {
 public:
  explicit SwitchThumbFill(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void setColor(const Color& c) {
    if (c == color_) return;
    color_ = c;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(AppShape::pill().toPath(QRectF(rect())), color_.toQColor());
  }

 private:
  Color color_;
};

}  // namespace

Switch::Switch(SwitchConfig config, QWidget* parent) : ControlBase(parent), config_(std::move(config)) {
  // The toggle starts at the end that matches the config, so a switch created on appears on
  // without travelling there.
  toggle_ = std::make_unique<AnimationController>(
      clock(), AnimationController::Options{.duration = motion(kToggleDuration), .value = config_.value ? 1.0 : 0.0});
  press_ = std::make_unique<AnimationController>(clock(), motion(kPressDuration));
  toggleWatch_ = toggle_->listen([this] {
    syncGlassThumb();
    update();
  });
  pressWatch_ = press_->listen([this] {
    syncGlassThumb();
    update();
  });
  // Only the start of a run changes the flag. When a run ends it keeps its last direction, which
  // is harmless because both branches of `position()` agree at 0 and 1.
  toggleStatus_ = toggle_->listenStatus([this](AnimationStatus status) {
    if (status == AnimationStatus::reverse) travellingBack_ = true;
    if (status == AnimationStatus::forward) travellingBack_ = false;
  });
  setFocusPolicy(enabled() ? Qt::StrongFocus : Qt::NoFocus);
  applyCursor();
}

Switch::~Switch() {
  // The callback captures `this`, so a pending one must not outlive the switch. An id of 0 means
  // none is pending.
  if (postSettle_) clock().cancelPostFrameCallback(postSettle_);
  lift_.reset();
}

void Switch::dependenciesChanged() {
  toggle_->setDuration(motion(kToggleDuration));
  press_->setDuration(motion(kPressDuration));
}

void Switch::setConfig(SwitchConfig config) {
  const bool oldValue = config_.value;
  config_ = std::move(config);
  setFocusPolicy(enabled() ? Qt::StrongFocus : Qt::NoFocus);
  applyCursor();
  dependenciesChanged();
  update();
  if (oldValue == config_.value) return;
  const double t = toggle_->value();
  // Curved travel returns only from a resting end. If a drag left the thumb at 0.7, switching from
  // linear to curved there would make it jump.
  if (t == 0.0 || t == 1.0) linear_ = false;
  // The swell accompanies a change only when more than half the way remains: a change from rest at
  // 0 to on lifts, while a drag already let go at 0.7 has 0.3 left and just settles.
  if (enabled() && std::abs(t - (config_.value ? 1.0 : 0.0)) > 0.5) liftAcross();
  settle();
}

void Switch::applyCursor() {
  if (enabled()) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();  // whatever lies below decides
  }
}

double Switch::toggleValue() const { return toggle_->value(); }

double Switch::position() const {
  const double t = toggle_->value();
  if (linear_) return t;
  // The way back mirrors the curve, so both directions start fast and overshoot at their own
  // destination. Halfway through a run the thumb is already slightly past 1 going forward, or
  // slightly below 0 coming back.
  return travellingBack_ ? 1.0 - switchCurve().transform(1.0 - t) : switchCurve().transform(t);
}

double Switch::pressValue() const { return swellCurve().transform(press_->value()); }

// The 60 leaves 4 on each side of the 52 wide track, just what a held 40 wide thumb needs when
// centred 16 inside the track's end. The smaller height, 40, equals that thumb's height.
QSize Switch::sizeHint() const {
  return QSize(60, theme().tapTargetSize() == TapTargetSize::padded ? 48 : 40);
}

QRectF Switch::trackRect() const {
  return QRectF((width() - 52) / 2.0, (height() - 32) / 2.0, 52, 32);
}

QRectF Switch::thumbRect() const {
  const double t = std::clamp(toggle_->value(), 0.0, 1.0);
  const double p = pressValue();
  // Zero at both ends and 1 midway, so the stretch exists only during travel: 24x24 at rest
  // becomes 34x22 halfway, and a fully held thumb goes from 40x40 to 50x38. At rest and half
  // pressed it is 32x32.
  const double s = std::sin(std::numbers::pi * t);
  QSizeF size = lerpSize(QSizeF(24, 24), QSizeF(34, 22), s);
  // Held, the thumb swells past the track (the glass lens shows the track through it).
  const QSizeF held(40 + 10 * s, 40 - 2 * s);
  size = lerpSize(size, held, p);
  const QRectF track = trackRect();
  // The centre uses the curved, unclamped position, so the overshoot shows in the place but not in
  // the size. Right to left, off sits at the right end.
  const double cx = rightToLeft() ? track.right() - 16 - kTravel * position() : track.left() + 16 + kTravel * position();
  return QRectF(cx - size.width() / 2, track.center().y() - size.height() / 2, size.width(), size.height());
}

Switch::Look Switch::look() const {
  const ColorScheme s = scheme();
  const double t = std::clamp(toggle_->value(), 0.0, 1.0);
  const double p = pressValue();
  Look look;
  Color base;
  if (enabled()) {
    look.track = Color::lerp(s.surfaceContainerHighest, s.primary, t);
    look.trackOutline = s.outline.withAlpha(1 - t);
    base = Color::lerp(s.outline, s.onPrimary, t);
  } else {
    look.track = Color::lerp(s.surfaceContainerHighest.withAlpha(0.12), s.onSurface.withAlpha(0.12), t);
    look.trackOutline = s.onSurface.withAlpha(0.12 * (1 - t));
    base = Color::lerp(s.onSurface.withAlpha(0.38), s.surface, t);
  }
  // The press whitens the painted thumb. `base` keeps the colour without that, because the glass
  // thumb fades it out instead.
  look.thumb = Color::lerp(base, Color::fromArgb(0xFFFFFFFF), p);
  if (p > 0) look.shadow = s.shadow.withAlpha(0.2 * p);
  look.ring = focusHighlight();
  look.base = base;
  return look;
}

LiquidGlass* Switch::glassThumb() const { return glassThumb_ && glassThumb_->isVisible() ? glassThumb_ : nullptr; }

// Called on ticks of either animation. The glass child is created on the first press inside a
// glass scope and afterwards only hidden; without a scope or a press, `paintEvent` draws the thumb
// itself.
void Switch::syncGlassThumb() {
  const double p = pressValue();
  if (p <= 0 || !LiquidGlassScope::of(this)) {
    if (glassThumb_) glassThumb_->hide();
    return;
  }
  if (!glassThumb_) {
    glassThumb_ = new LiquidGlass(this);
    glassThumb_->setAttribute(Qt::WA_TransparentForMouseEvents);
    glassThumb_->setContentsMargins(kThumbShadowRoom, kThumbShadowRoom, kThumbShadowRoom, kThumbShadowRoom);
    glassThumbFill_ = new SwitchThumbFill(glassThumb_);
  }
  const Look l = look();
  const ColorScheme s = scheme();
  glassThumb_->setGlassStyle(LiquidGlassStyle::lens(s).scale(p));
  glassThumb_->setShadows({GlassShadow{s.shadow.withAlpha(0.2 * p), QPointF(0, 2), 6.0, 0.0}});
  const QRect thumb = thumbRect().toAlignedRect();
  // The widget grows by the same room its contents margins take away, so the fill still lands on
  // the thumb while the shadow has space to show.
  glassThumb_->setGeometry(thumb.adjusted(-kThumbShadowRoom, -kThumbShadowRoom, kThumbShadowRoom, kThumbShadowRoom));
  glassThumbFill_->setGeometry(glassThumb_->contentsRect());
  // Opacity runs against the press: the full thumb colour at 0, half of it at 0.5, clear glass at
  // 1.
  static_cast<SwitchThumbFill*>(glassThumbFill_)->setColor(l.base.withAlpha(l.base.a * (1 - p)));
  glassThumb_->show();
}

void Switch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Look l = look();
  const QRectF track = trackRect();
  const QRectF thumb = thumbRect();
  painter.fillPath(AppShape::pill().toPath(track), l.track.toQColor());
  if (l.trackOutline.a > 0) {
    painter.setPen(QPen(l.trackOutline.toQColor(), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path, so an inset of 1 keeps the outline within the
    // track.
    painter.drawPath(AppShape::pill().toPath(track.adjusted(1, 1, -1, -1)));
    painter.setPen(Qt::NoPen);
  }
  if (glassThumb()) {
    // The lens draws the thumb, its fill and its shadow.
    if (l.ring) paintShapeSide(painter, AppShape::pill(), track, focusRingSide(scheme(), true));
    return;
  }
  if (l.shadow) {
    // Offset (0, 2), blur 6: a few widening translucent rings approximate the blur.
    QColor c = l.shadow->toQColor();
    // The pills overlap, so the shadow is densest next to the thumb and fades outwards in three
    // steps. At an opacity of 0.2 each adds about 0.067.
    for (int i = 3; i >= 1; --i) {
      QColor ring = c;
      ring.setAlphaF(c.alphaF() / 3.0);
      painter.fillPath(AppShape::pill().toPath(thumb.translated(0, 2).adjusted(-i, -i, i, i)), ring);
    }
  }
  painter.fillPath(AppShape::pill().toPath(thumb), l.thumb.toQColor());
  if (l.ring) paintShapeSide(painter, AppShape::pill(), track, focusRingSide(scheme(), true));
}

AccessibleNode Switch::accessibleNode() const {
  AccessibleNode node;
  node.role = QAccessible::CheckBox;
  node.name = config_.semanticLabel.value_or(QString());
  node.checkable = true;
  node.checked = config_.value;
  node.disabled = !enabled();
  node.focusable = enabled();
  if (enabled()) node.actions = {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()};
  return node;
}

void Switch::accessibleAction(const QString& action) {
  if (action == QAccessibleActionInterface::toggleAction() || action == QAccessibleActionInterface::pressAction()) {
    flip();
  }
}

// Asks for the opposite value without touching `config_` or the toggle animation. If the owner
// keeps the old value, the thumb does not travel.
void Switch::flip() {
  if (config_.onChanged) config_.onChanged(!config_.value);
}

void Switch::handlePress() {
  // A lift still pending from an earlier change would otherwise reverse the press while the
  // pointer is held down.
  if (lift_) lift_->cancel();
  press_->forward();
}

// Plays a press without a pointer: the thumb swells, stays so for the lift duration while it
// travels, then shrinks. Calling it again restarts the wait.
void Switch::liftAcross() {
  handlePress();
  lift_ = std::make_unique<FrameDelay>(clock(), motion(kLiftDuration), [this] { press_->reverse(); });
}

void Switch::settle() {
  if (config_.value) {
    toggle_->forward();
  } else {
    toggle_->reverse();
  }
}

void Switch::handleDragStart() {
  handlePress();
  dragging_ = true;
  // While dragged, the thumb must follow the pointer one to one, which the overshooting curve
  // would prevent.
  linear_ = true;
}

void Switch::handleDrag(double delta) {
  if (rightToLeft()) delta = -delta;
  // Pixels become a share of the full travel, so moving by half of `kTravel` changes the value by
  // 0.5.
  toggle_->setValue(toggle_->value() + delta / kTravel);
}

void Switch::handleRelease() {
  if (!dragging_) {
    flip();
    liftAcross();
    return;
  }
  press_->reverse();
  dragging_ = false;
  // The nearer end decides. From off, letting go at 0.3 slides back without a request, while 0.7
  // asks for on.
  if ((toggle_->value() >= 0.5) == config_.value) {
    settle();
    return;
  }
  flip();
  // The owner rebuilds with the new value before the next frame ends; settle toward it then.
  if (postSettle_) clock().cancelPostFrameCallback(postSettle_);
  // `settle()` reads the config when it runs, so an owner that refused the change sees the thumb
  // return to the old end.
  postSettle_ = clock().addPostFrameCallback([this] {
    postSettle_ = 0;
    settle();
  });
  clock().scheduleFrame();
}

// Ends the gesture without requesting a change; a dragged thumb returns to the end of the current
// value.
void Switch::handleCancel() {
  press_->reverse();
  if (dragging_) {
    dragging_ = false;
    settle();
  }
}

void Switch::handlePointerEvent(const PointerEvent& event) {
  if (!enabled()) return;
  switch (event.type) {
    case PointerEvent::Type::down:
      // One pointer owns the gesture from down to up or cancel; events of others are ignored
      // meanwhile.
      if (pointer_) return;
      pointer_ = event.pointer;
      downAt_ = lastAt_ = event.position;
      tapAlive_ = true;
      handlePress();
      break;
    case PointerEvent::Type::move:
      if (pointer_ != event.pointer) return;
      if (!dragging_ && std::abs(event.position.x() - downAt_.x()) > panSlopFor(event.kind)) {
        // The drag wins over the tap.
        tapAlive_ = false;
        // No drag is running yet, so this only reverses the press, and the drag start presses
        // again. The first step then covers the whole distance since the down, so the thumb
        // catches up with the slop.
        handleCancel();
        handleDragStart();
        handleDrag(event.position.x() - downAt_.x());
      } else if (dragging_) {
        handleDrag(event.position.x() - lastAt_.x());
      }
      lastAt_ = event.position;
      break;
    case PointerEvent::Type::up:
      if (pointer_ != event.pointer) return;
      pointer_.reset();
      if (dragging_ || tapAlive_) handleRelease();
      tapAlive_ = false;
      break;
    case PointerEvent::Type::cancel:
      if (pointer_ != event.pointer) return;
      pointer_.reset();
      tapAlive_ = false;
      handleCancel();
      break;
  }
}

void Switch::keyPressEvent(QKeyEvent* event) {
  if (isActivationKey(event->key()) && enabled()) {
    // Repeats are accepted but do nothing, so holding the key toggles once.
    if (!event->isAutoRepeat()) flip();
    event->accept();
    return;
  }
  ControlBase::keyPressEvent(event);
}

void Switch::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !enabled()) {
    event->ignore();
    return;
  }
  // The mouse uses the fixed pointer id 1, which lets moves and releases match their press. Moves
  // without an accepted press are dropped there.
  handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, event->position(), clock().currentFrameTime()});
  event->accept();
}

void Switch::mouseMoveEvent(QMouseEvent* event) {
  handlePointerEvent({PointerEvent::Type::move, 1, PointerKind::mouse, event->position(), clock().currentFrameTime()});
}

void Switch::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  handlePointerEvent({PointerEvent::Type::up, 1, PointerKind::mouse, event->position(), clock().currentFrameTime()});
}

}  // namespace orvia
