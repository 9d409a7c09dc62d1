/*
 * Turns pointer, key and accessibility input into reported values, and draws the track, thumb,
 * stop dots and value bubble. Positions travel as a fraction: normalizedAt maps x to one, snapped
 * turns it into a value, and normalized goes back from config_.value for painting. The slider does
 * not store a new value itself, so the thumb moves once the owner answers onChanged with
 * setConfig. A drag runs start, then set for its moves, then end; pointer_ names the pointer that
 * owns it and pendingEnd_ holds the value to report last. The activation ramp narrows the thumb
 * and scales the bubble meanwhile.
 */
#include "orvia_ui/controls/slider.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "orvia_ui/surfaces/card.h"

namespace orvia {

namespace {

QPainterPath segmentPath(const QRectF& r, bool gapOnRight) {
  // Outer ends round with 8, the corners at the thumb's gap with 2.
  const double outer = 8, inner = 2;
  const shapes::CornerRadii radii = gapOnRight ? shapes::CornerRadii{outer, inner, outer, inner}
                                               : shapes::CornerRadii{inner, outer, inner, outer};
  return AppShape::of(radii).toPath(r);
}

long roundHalfAway(double x) { return std::lround(x); }

// The held look's ramp: a caller's simulation, so the platform's animation setting (which
// shortens durations) leaves this feedback at its full 100 ms.
class ActivationRamp final : public Simulation {
 public:
  ActivationRamp(double from, double to, double seconds) : from_(from), to_(to), seconds_(seconds) {}
  // The cap keeps a late frame from overshooting the target. seconds_ must be above zero, which
  // rampTo ensures by returning early when there is no distance.
  double x(double t) const override { return from_ + (to_ - from_) * std::min(t / seconds_, 1.0); }
  double dx(double t) const override { return t < seconds_ ? (to_ - from_) / seconds_ : 0.0; }
  bool isDone(double t) const override { return t >= seconds_; }

 private:
  double from_, to_, seconds_;
};

void rampTo(AnimationController& controller, double target) {
  // The time shrinks with the distance, so the speed stays constant: a release when the ramp has
  // reached 0.4 takes 40 ms to get back to 0.
  const double distance = std::abs(target - controller.value());
  if (distance == 0.0) return;
  const double seconds = std::chrono::duration<double>(Slider::kActivationDuration).count();
  controller.animateWith(std::make_unique<ActivationRamp>(controller.value(), target, seconds * distance));
}

}  // namespace

// Places n + 1 dots evenly from 2 to w - 2 and drops those that would touch the thumb's gap. With
// w 204, n 4, x 102 and tw 4 the candidates are 2, 52, 102, 152 and 202; the gap with the dot
// radius spans 92 to 112, so 102 goes. n must be positive, since 0 would divide by zero; paint
// checks that first.
std::vector<double> GappedSliderShape::visibleDots(double w, int n, double x, double tw) {
  std::vector<double> dots;
  const double leftEnd = x - tw / 2 - 6, rightStart = x + tw / 2 + 6;
  for (int i = 0; i <= n; ++i) {
    const double xi = 2 + (static_cast<double>(i) / n) * (w - 4);
    if (xi > leftEnd - 2 && xi < rightStart + 2) continue;
    dots.push_back(xi);
  }
  return dots;
}

void GappedSliderShape::paint(QPainter& painter, QSizeF size, std::optional<int> divisions, bool enabled,
                              bool rightToLeft, double a, double t) const {
  const ColorScheme& s = scheme_;
  const double w = size.width(), h = size.height();
  const Color active = enabled ? s.primary : s.onSurface.withAlpha(0.38);
  const Color inactive = enabled ? s.secondaryContainer : s.onSurface.withAlpha(0.12);
  const Color leftColour = rightToLeft ? inactive : active;
  const Color rightColour = rightToLeft ? active : inactive;
  // The centre stays 2 from either end, half the resting thumb's width, so the thumb is not cut
  // off. At width 204 a t of 0.25 lands on 52, or on 152 right to left.
  const double x = 2 + (w - 4) * (rightToLeft ? 1 - t : t);
  // The thumb narrows from 4 to 2 as the activation goes from 0 to 1, and both track segments
  // close in with it.
  const double tw = 4 - 2 * a;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const double top = (h - 16) / 2;
  const double leftEnd = x - tw / 2 - 6, rightStart = x + tw / 2 + 6;
  // Near an end the gap swallows the segment: at t = 0 with a resting thumb leftEnd is -6, and
  // nothing is drawn on the left.
  if (leftEnd > 0) painter.fillPath(segmentPath(QRectF(0, top, leftEnd, 16), true), leftColour.toQColor());
  if (w - rightStart > 0) {
    painter.fillPath(segmentPath(QRectF(rightStart, top, w - rightStart, 16), false), rightColour.toQColor());
  }
  if (divisions && *divisions > 0) {
    const Color activeDot = enabled ? s.onPrimary : s.inverseOnSurface;
    const Color inactiveDot = enabled ? s.onSecondaryContainer : s.onSurface;
    for (double xi : visibleDots(w, *divisions, x, tw)) {
      const bool onLeft = xi < x;
      const bool isActive = rightToLeft ? !onLeft : onLeft;
      painter.setPen(Qt::NoPen);
      painter.setBrush((isActive ? activeDot : inactiveDot).toQColor());
      painter.drawEllipse(QPointF(xi, h / 2), 2, 2);
    }
  }
  const Color thumb = enabled ? s.primary : s.onSurface.withAlpha(0.38);
  painter.fillPath(AppShape::pill().toPath(QRectF(x - tw / 2, h / 2 - 22, tw, 44)), thumb.toQColor());
  painter.restore();
}

// Paints the bubble in its own widget, scaled by the activation about the thumb's top.
class Slider::Bubble : public QWidget, public AccessibleSource {
 public:
  // The slider's own value speaks for it.
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }
  explicit Bubble(Slider* slider, QWidget* window) : QWidget(window), slider_(slider) {
    // The bubble can lie over other widgets of the window, so mouse events pass through to
    // whatever is beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double a = slider_->activation();
    if (a <= 0.0 || !slider_->config().label) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(size()));
    painter.translate(r.width() / 2, r.height());
    painter.scale(a, a);
    painter.translate(-r.width() / 2, -r.height());
    const ColorScheme s = slider_->scheme();
    painter.fillPath(AppShape::all(16).toPath(r), s.inverseSurface.toQColor());
    const TextStyle style = slider_->bubbleStyle();
    drawTextLine(painter, QPointF(8, r.height() / 2 - style.lineHeight() / 2), *slider_->config().label, style);
  }

 private:
  Slider* slider_;
};

Slider::Slider(SliderConfig config, QWidget* parent) : ControlBase(parent), config_(std::move(config)) {
  activation_ = std::make_unique<AnimationController>(clock(), kActivationDuration);
  activationWatch_ = activation_->listen([this] {
    update();
    syncBubble();
  });
  setFocusPolicy(enabled() ? Qt::StrongFocus : Qt::NoFocus);
  if (enabled()) setCursor(Qt::PointingHandCursor);
}

// The bubble is a child of the window, not of the slider, so it is deleted here; bubble_ is
// already null if the window went first. It goes before activation_, which its painting reads, and
// the watch goes before the controller it listens to.
Slider::~Slider() {
  if (bubble_) delete bubble_.data();
  activationWatch_.reset();
  activation_.reset();
}

void Slider::setConfig(SliderConfig config) {
  config_ = std::move(config);
  // Runs after the new config is stored, so a changed label or value resizes and moves a visible
  // bubble at once.
  syncBubble();
  setFocusPolicy(enabled() ? Qt::StrongFocus : Qt::NoFocus);
  if (enabled()) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
  update();
}

TextStyle Slider::bubbleStyle() const {
  TextStyle style = themeTextStyle(theme(), AppTextStyle::subheadline, true);
  style.color = scheme().inverseOnSurface.toQColor();
  return laidOut(std::move(style));
}

QRectF Slider::bubbleRect() const {
  if (!config_.label) return QRectF();
  const double textWidth = QFontMetricsF(bubbleStyle().toFont()).horizontalAdvance(*config_.label);
  const double t = normalized();
  // Follows the same inset and mirroring as the thumb, so the bubble stays centred over it. The
  // rectangle ends 10 above the box, with 8 of padding on each side of the text.
  const double x = inset() + (width() - 2 * inset()) * (rightToLeft() ? 1 - t : t);
  return QRectF(x - (textWidth + 16) / 2, -42, textWidth + 16, 32);
}

void Slider::syncBubble() {
  // The bubble needs a label, divisions and a ramp that has left zero. A slider that is itself the
  // window is excluded, as the bubble would be confined to the slider's own box.
  const bool shown = config_.label && config_.divisions && activation_->value() != 0.0 && window() != this;
  if (!shown) {
    if (bubble_) bubble_->hide();
    return;
  }
  if (!bubble_) bubble_ = new Bubble(this, window());
  const QRectF r = bubbleRect();
  bubble_->setGeometry(QRect(mapTo(window(), r.topLeft().toPoint()), r.size().toSize()));
  bubble_->show();
  bubble_->raise();
  bubble_->update();
}

double Slider::normalized() const {
  // An empty range would divide by zero; it is shown at the start. Otherwise a value of 30 in 20
  // to 60 gives 0.25, and values outside the range stop at the ends.
  if (config_.max == config_.min) return 0.0;
  return std::clamp((config_.value - config_.min) / (config_.max - config_.min), 0.0, 1.0);
}

double Slider::step() const { return 1.0 / (config_.divisions ? *config_.divisions : 10); }

// The 2 must match the margin GappedSliderShape::paint uses, or the thumb would not sit under the
// pointer.
double Slider::inset() const { return gappedShape() ? 2.0 : 14.0; }

QSize Slider::sizeHint() const { return QSize(200, gappedShape() ? 44 : 28); }

// The result may fall outside 0 to 1 when the pointer leaves the track; snapped does the clamping.
// A slider too narrow to have a track answers 0.
double Slider::normalizedAt(double x) const {
  const double usable = width() - 2 * inset();
  if (usable <= 0) return 0.0;
  const double u = (x - inset()) / usable;
  return rightToLeft() ? 1 - u : u;
}

// With 4 divisions over 0 to 100, a fraction of 0.6 becomes 2.4, rounds to 2 and gives 50.
double Slider::snapped(double u) const {
  double c = std::clamp(u, 0.0, 1.0);
  if (config_.divisions && *config_.divisions > 0) {
    const int n = *config_.divisions;
    c = static_cast<double>(roundHalfAway(c * n)) / n;
  }
  return config_.min + c * (config_.max - config_.min);
}

void Slider::set(double u) {
  const double v = snapped(u);
  // Recorded even when the value is unchanged, so tapping the current position still reports an
  // end. The comparison below is with the owner's value, so an owner that ignores onChanged hears
  // it again on later moves.
  pendingEnd_ = v;
  if (v != config_.value && config_.onChanged) config_.onChanged(v);
}

void Slider::start(double x) {
  rampTo(*activation_, 1.0);
  set(normalizedAt(x));
}

void Slider::end() {
  rampTo(*activation_, 0.0);
  if (pendingEnd_) {
    // Copied out and cleared before the callback, so code it runs finds no end still pending.
    const double v = *pendingEnd_;
    pendingEnd_.reset();
    if (config_.onChangeEnd) config_.onChangeEnd(v);
  }
}

void Slider::adjust(int direction) {
  if (!enabled()) return;
  // Moves one step from the current value and snaps: with 5 divisions, 0.4 goes to 0.6. At either
  // end the clamped result equals the current value and nothing is reported.
  const double v = snapped(normalized() + step() * direction);
  if (v == config_.value) return;
  // The owner may rebuild from inside the callback; keep what the end report needs.
  auto onChangeEnd = config_.onChangeEnd;
  config_.onChanged(v);
  if (onChangeEnd) onChangeEnd(v);
}

AccessibleNode Slider::accessibleNode() const {
  AccessibleNode node;
  node.role = QAccessible::Slider;
  node.disabled = !enabled();
  node.focusable = enabled();
  const double t = normalized();
  auto percent = [](double x) { return QStringLiteral("%1%").arg(roundHalfAway(x * 100)); };
  node.value = percent(t);
  // Holds what an increase and a decrease would reach: at 50% without divisions it reads 60% /
  // 40%.
  node.description = QStringLiteral("%1 / %2").arg(percent(std::clamp(t + step(), 0.0, 1.0)),
                                                   percent(std::clamp(t - step(), 0.0, 1.0)));
  if (enabled()) {
    node.actions = {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
  }
  return node;
}

void Slider::accessibleAction(const QString& action) {
  if (action == QAccessibleActionInterface::increaseAction()) adjust(+1);
  if (action == QAccessibleActionInterface::decreaseAction()) adjust(-1);
}

void Slider::handlePointerEvent(const PointerEvent& event) {
  if (!enabled()) return;
  switch (event.type) {
    case PointerEvent::Type::down:
      // A second pointer is ignored while one is dragging. With no drag pointer_ is empty and
      // matches no id, so plain hovering changes nothing.
      if (pointer_) return;
      pointer_ = event.pointer;
      start(event.position.x());
      break;
    case PointerEvent::Type::move:
      if (pointer_ == event.pointer) set(normalizedAt(event.position.x()));
      break;
    case PointerEvent::Type::up:
    case PointerEvent::Type::cancel:
      if (pointer_ != event.pointer) return;
      pointer_.reset();
      end();
      break;
  }
}

void Slider::keyPressEvent(QKeyEvent* event) {
  if (enabled() && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
    int direction = event->key() == Qt::Key_Right ? +1 : -1;
    if (rightToLeft()) direction = -direction;
    adjust(direction);
    event->accept();
    return;
  }
  ControlBase::keyPressEvent(event);
}

void Slider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !enabled()) {
    event->ignore();
    return;
  }
  handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, event->position(), clock().currentFrameTime()});
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
  handlePointerEvent({PointerEvent::Type::move, 1, PointerKind::mouse, event->position(), clock().currentFrameTime()});
}

void Slider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  handlePointerEvent({PointerEvent::Type::up, 1, PointerKind::mouse, event->position(), clock().currentFrameTime()});
}

void Slider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const double t = normalized();
  const double a = activation_->value();
  // The default look is made afresh at each paint from the current scheme, so it needs no update
  // when the theme changes.
  const std::shared_ptr<const SliderShape> shape =
      config_.shape ? config_.shape : std::make_shared<GappedSliderShape>(scheme());
  shape->paint(painter, QSizeF(size()), config_.divisions, enabled(), rightToLeft(), a, t);
}

}  // namespace orvia
