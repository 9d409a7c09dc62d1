/*
 * Turns mouse, keyboard and accessibility input into one action and paints a fading state overlay
 * behind its child. Input handlers change the state set through setState, which lets retarget
 * resolve a new overlay colour and fade towards it from whatever is painted now. downAt_ marks a
 * press that can still become a tap: it is set on press and cleared by release, cancelPress or too
 * much movement. Configuration changes go through apply, which brings cursor, focus policy and
 * overlay in line with the new settings.
 */
#include "orvia_ui/press/press_region.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "orvia_ui/focus/focus_ring_rule.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/runtime/gestures.h"

namespace orvia {
namespace {

// Reaches only the descendants that exist now, which is why setChild calls it again for a new
// child.
void excludeFromFocus(QWidget* w) {
  w->setFocusPolicy(Qt::NoFocus);
  for (QWidget* c : w->findChildren<QWidget*>()) c->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

// The first match wins, in the order pressed, focused, hovered. A hovered and pressed region in
// light mode gets 0x66BCBCBC, and the hover tint is not added on top. Disabled and selected give
// no colour here.
std::optional<Color> StateOverlay::resolveFor(const InteractionStates& s, Brightness brightness) const {
  const bool dark = brightness == Brightness::dark;
  if (presses && s.count(InteractionState::pressed)) return Color::fromArgb(dark ? 0x40CCCCCC : 0x66BCBCBC);
  if (s.count(InteractionState::focused)) return Color::fromArgb(dark ? 0x1FFFFFFF : 0x1F000000);
  if (hovers && s.count(InteractionState::hovered)) return Color::fromArgb(dark ? 0x0AFFFFFF : 0x0A000000);
  return std::nullopt;
}

PressRegion::PressRegion(PressRegionConfig config, QWidget* child, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), theme_(this, [this] {
        retarget();
        update();
      }) {
  setChild(child);
  // The focused state (and with it the focus overlay) follows the kit's ring rule.
  ring_ = std::make_unique<FocusRingRule>(this, [this] {
    setState(InteractionState::focused, ring_->shown());
    update();  // an owner may paint a ring of its own
  });
  apply();
}

bool PressRegion::ringShown() const { return ring_ && ring_->shown(); }

AccessibleNode PressRegion::accessibleNode() const {
  // A region left out of semantics belongs to an owner that speaks for it.
  if (config().excludeFromSemantics) return {.excluded = true};
  const bool offers = enabled();
  return {.role = QAccessible::Button,
          .disabled = !enabled(),
          .actions = offers ? QStringList{QAccessibleActionInterface::pressAction()} : QStringList{}};
}

void PressRegion::accessibleAction(const QString& action) {
  if (action == QAccessibleActionInterface::pressAction() && enabled() && !config().excludeFromSemantics) activate();
}

// The ring goes first because its callback reaches the fade through setState; the fade's listener
// is dropped before the controller it listens to.
PressRegion::~PressRegion() {
  ring_.reset();
  fadeListening_.reset();
  fade_.reset();
}

// Takes over the child: it is reparented here, and a replaced one is deleted later from the event
// loop, so it may still be on the call stack. Null leaves the region empty with a zero size hint.
void PressRegion::setChild(QWidget* child) {
  if (child_ == child) return;
  if (child_) child_->deleteLater();
  child_ = child;
  if (child_) {
    child_->setParent(this);
    child_->setGeometry(rect());
    child_->show();
    if (!config_.focusable) excludeFromFocus(this);
  }
  updateGeometry();
}

void PressRegion::setConfig(PressRegionConfig config) {
  config_ = std::move(config);
  apply();
}

void PressRegion::apply() {
  // A disabled region loses its tap handling at once; states already set stay.
  setProperty("orviaClaimsPress", enabled());
  if (enabled()) setCursor(Qt::PointingHandCursor);
  else unsetCursor();
  if (config_.focusable) setFocusPolicy(enabled() ? Qt::StrongFocus : Qt::NoFocus);
  else excludeFromFocus(this);
  retarget();
  update();
}

std::optional<Color> PressRegion::overlayColor() const {
  if (!hasOverlay()) return std::nullopt;
  // Applies when hovered is the sole state; hovered together with focused falls through to the
  // configured overlay.
  if (config_.hoverColor && states_ == InteractionStates{InteractionState::hovered}) return config_.hoverColor;
  if (const auto* kit = std::get_if<StateOverlay>(&config_.overlay))
    return kit->resolveFor(states_, Theme::brightnessOf(theme_));
  if (const auto* resolver = std::get_if<OverlayResolver>(&config_.overlay); resolver && *resolver) return (*resolver)(states_);
  return std::nullopt;
}

Color PressRegion::paintedOverlay() const {
  if (!fade_) return to_;
  return Color::lerp(from_, to_, fade_->value());
}

// Starts a fade when the resolved colour differs from the current target. The first differing
// colour is shown at once, as the controller is created here and set to its end; later ones fade.
void PressRegion::retarget() {
  if (!hasOverlay()) return;
  const Color target = overlayColor().value_or(Color{});
  if (target == to_) return;
  if (!fade_) {
    fade_ = std::make_unique<AnimationController>(FrameClock::of(this), kOverlayFade);
    fadeListening_ = fade_->listen([this] { update(); });
    from_ = to_ = target;
    fade_->setValue(1.0);
    return;
  }
  // Must be read before to_ changes: halfway through a fade this is the mixed colour on screen, so
  // reversing a hover early causes no jump.
  from_ = paintedOverlay();
  to_ = target;
  fade_->setDuration(motionDuration(theme_, kOverlayFade));
  fade_->forward(0.0);
}

// The set is updated even without an overlay; just the fade and repaint are skipped then.
void PressRegion::setState(InteractionState state, bool on) {
  const bool changed = on ? states_.insert(state).second : states_.erase(state) != 0;
  if (changed && hasOverlay()) {
    ++stateRebuilds_;
    retarget();
    update();
  }
}

void PressRegion::setPressed(bool on) {
  setState(InteractionState::pressed, on);
  if (config_.onPressChange) config_.onPressChange(on);
}

void PressRegion::activate() {
  // Desktop platforms give no tap feedback of their own.
  if (auto action = config_.onPressed) action();
}

// Clearing downAt_ makes the later mouse release do nothing, so the action does not run. Without a
// press under way nothing is reported.
void PressRegion::cancelPress() {
  if (!downAt_) return;
  downAt_.reset();
  setPressed(false);
}

QSize PressRegion::sizeHint() const { return child_ ? child_->sizeHint() : QSize(0, 0); }

void PressRegion::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppShape shape = config_.shape.value_or(AppShape::all(0.0));
  const QPainterPath outline = shape.toPath(QRectF(rect()));
  if (config_.color && config_.color->a > 0.0) p.fillPath(outline, config_.color->toQColor());
  if (!hasOverlay()) return;
  const Color overlay = paintedOverlay();
  if (overlay.a > 0.0) p.fillPath(outline, overlay.toQColor());
}

void PressRegion::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
}

void PressRegion::enterEvent(QEnterEvent*) {
  if (!enabled()) return;
  setState(InteractionState::hovered, true);
  if (config_.onHover) config_.onHover(true);
}

void PressRegion::leaveEvent(QEvent*) {
  // Tests the state rather than enabled(), so a region disabled under the pointer still drops its
  // hover and reports it.
  if (!states_.count(InteractionState::hovered)) return;
  setState(InteractionState::hovered, false);
  if (config_.onHover) config_.onHover(false);
}

void PressRegion::mousePressEvent(QMouseEvent* event) {
  if (!enabled() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  downAt_ = event->position();
  setPressed(true);
  event->accept();
}

void PressRegion::mouseMoveEvent(QMouseEvent* event) {
  if (!downAt_) return;
  const QPointF d = event->position() - *downAt_;
  // Measured in a straight line from the press point: 3 across and 4 down count as 5. Once past
  // the slop, moving back does not revive the tap.
  if (std::hypot(d.x(), d.y()) > hitSlopFor(PointerKind::mouse)) {
    downAt_.reset();
    setPressed(false);  // the tap is cancelled
  }
}

void PressRegion::mouseReleaseEvent(QMouseEvent* event) {
  if (!downAt_ || event->button() != Qt::LeftButton) return;
  downAt_.reset();
  setPressed(false);
  // Checked again because the region may have been disabled since the press; the pressed state is
  // cleared either way, and onPressChange(false) comes before the action.
  if (enabled()) activate();
  event->accept();
}

void PressRegion::keyPressEvent(QKeyEvent* event) {
  if (isActivationKey(event->key()) && enabled()) {
    // A held key activates once; its repeats are accepted without effect, so they do not travel on
    // to the parent.
    if (!event->isAutoRepeat()) activate();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void PressRegion::focusInEvent(QFocusEvent* event) {
  // Reports real keyboard focus, whereas the focused state follows the ring rule, so the two can
  // differ.
  if (config_.onFocusChange) config_.onFocusChange(true);
  QWidget::focusInEvent(event);
}

void PressRegion::focusOutEvent(QFocusEvent* event) {
  if (config_.onFocusChange) config_.onFocusChange(false);
  QWidget::focusOutEvent(event);
}

}  // namespace orvia
