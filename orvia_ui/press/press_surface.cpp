/*
 * Turns pointer, key and hover input into a press look and an action on top of CardSurface. Mouse
 * events become PointerEvents for PressTapRecognizer, which competes in a GestureArena and reports
 * either a tap, which releases the look and invokes onPressed, or a rejection, which cancels the
 * look. For colours, build() lets moveLook() choose the end points of the transition and then
 * pushes the whole configuration into the base class. Controllers and timers are made on first
 * use, and the base class is handed plain pointers to the animations, so the order of teardown
 * matters.
 */
#include "orvia_ui/press/press_surface.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <cmath>

#include "orvia_ui/focus/focus_ring_rule.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/runtime/scope.h"

namespace orvia {
namespace {

// std::function has no equality between two functions, so marks compare by shared pointer, and
// each markScrollable call makes a mark unequal to earlier ones. The function itself is asked at
// press time, in inScrollView.
struct ScrollableMark {
  std::shared_ptr<std::function<bool()>> canScroll;
  bool operator==(const ScrollableMark& o) const { return canScroll == o.canScroll; }
};

const Curve& lookCurve() {
  static const Curve c = Curve::cubic(0.4, 0.0, 0.2, 1.0);
  return c;
}

const Curve& tintReleaseCurve() {
  static const Curve c = Curve::cubic(0.42, 0.0, 0.58, 1.0);
  return c;
}

// With only a, it stays until t reaches 1 and then gives way to none; with only b, it shows from t
// = 0, as there is nothing to blend from.
std::optional<Color> lerpOptional(const std::optional<Color>& a, const std::optional<Color>& b, double t) {
  if (a && b) return Color::lerp(*a, *b, t);
  return t < 1.0 && !b ? a : b;
}

}  // namespace

void markScrollable(QWidget* view, std::function<bool()> canScroll) {
  Scope<ScrollableMark>::provide(view, ScrollableMark{std::make_shared<std::function<bool()>>(std::move(canScroll))});
}

// ---- the tap recogniser ----

PressTapRecognizer::~PressTapRecognizer() = default;

void PressTapRecognizer::addPointer(GestureArena& arena, const PointerEvent& down) {
  if (state_ != State::ready) return;
  downPosition_ = down.position;
  upPosition_.reset();
  kind_ = down.kind;
  won_ = false;
  sentTapDown_ = false;
  GestureRecognizer::addPointer(arena, down);
  // Reports the tap-down of a pointer that is held; a quicker release reports it from
  // finishIfReady instead, and sentTapDown_ keeps the two from both doing so.
  deadline_ = std::make_unique<FrameDelay>(*clock_, kPressDeadline, [this] {
    if (state_ == State::possible) sendTapDown();
  });
}

void PressTapRecognizer::sendTapDown() {
  if (sentTapDown_) return;
  sentTapDown_ = true;
  if (callbacks_.onTapDown) callbacks_.onTapDown(downPosition_);
}

void PressTapRecognizer::handleEvent(const PointerEvent& event) {
  if (state_ != State::possible || event.pointer != pointer_) return;
  switch (event.type) {
    case PointerEvent::Type::move: {
      const QPointF d = event.position - downPosition_;
      if (std::hypot(d.x(), d.y()) > hitSlopFor(kind_)) fail();
      break;
    }
    case PointerEvent::Type::up:
      upPosition_ = event.position;
      finishIfReady();
      break;
    case PointerEvent::Type::cancel:
      fail();
      break;
    case PointerEvent::Type::down:
      break;
  }
}

void PressTapRecognizer::fail() {
  // Before the verdict the arena rejects us; after a win we reject ourselves.
  if (!won_) {
    resolve(false);
    // If resolving has already led to rejectGesture, the state has moved on and the rejection must
    // not run a second time.
    if (state_ != State::possible) return;
  }
  rejectGesture(pointer_);
}

void PressTapRecognizer::acceptGesture(int pointer) {
  if (pointer != pointer_ || state_ != State::possible) return;
  won_ = true;
  // A tap needs both the win and the release, in either order. This call and the one in
  // handleEvent each try, and the later one completes it.
  finishIfReady();
}

void PressTapRecognizer::rejectGesture(int pointer) {
  if (pointer != pointer_ || state_ != State::possible) return;
  state_ = State::defunct;
  if (deadline_) deadline_->cancel();
  if (sentTapDown_ && callbacks_.onTapCancel) callbacks_.onTapCancel();
  reset();
  // Unlike onTapCancel, this does not depend on a tap-down having been sent. PressSurface needs
  // that, because its tint can show from the down itself.
  if (onReject) onReject();
}

void PressTapRecognizer::finishIfReady() {
  if (!won_ || !upPosition_) return;
  state_ = State::accepted;
  if (deadline_) deadline_->cancel();
  sendTapDown();  // a release before the deadline still reports the tap-down first
  const QPointF up = *upPosition_;
  reset();
  if (callbacks_.onTapUp) callbacks_.onTapUp(up);
  if (callbacks_.onTap) callbacks_.onTap();
}

// ---- the surface ----

class PressSurface::ControllerAnimation final : public AnimationValue {
 public:
  ControllerAnimation(AnimationController& controller, Curve curve) : controller_(&controller), curve_(std::move(curve)) {}
  double value() const override { return curve_.transform(controller_->value()); }
  Subscription listen(std::function<void()> listener) override { return controller_->listen(std::move(listener)); }

 private:
  // Not owned: the controller must outlive this object, so the destructor drops pressAnimation_
  // before press_ and lookCurve_ before lookController_.
  AnimationController* controller_;
  Curve curve_;
};

PressSurface::PressSurface(PressSurfaceConfig config, QWidget* child, QWidget* parent)
    : CardSurface(parent), config_(std::move(config)), theme_(this, [this] { build(); }) {
  setChild(child);
  if (config_.statesController) config_.statesController->update(InteractionState::disabled, !enabled());
  ring_ = std::make_unique<FocusRingRule>(this, [this] { ringChanged(); });
  build();
}

PressSurface::~PressSurface() {
  ring_.reset();
  standOff_.reset();
  pressTimer_.reset();
  releaseWatch_.reset();
  // Cleared first, so that dropping the recogniser cannot call cancelPress on a surface being
  // taken apart.
  if (tap_) tap_->onReject = nullptr;
  tap_.reset();
  sparkles_.clear();
  // The box stops listening before the animations go.
  setTransition(nullptr);
  setPressed(nullptr);
  setSparkles(nullptr);
  pressAnimation_.reset();
  press_.reset();
  lookCurve_.reset();
  lookController_.reset();
}

FrameClock& PressSurface::clock() const { return FrameClock::of(this); }

Duration PressSurface::motion(Duration d) const { return motionDuration(theme_, d); }

ColorScheme PressSurface::scheme() const { return Theme::of(theme_)->colorScheme(); }

double PressSurface::pressValue() const { return press_ ? press_->value() : 0.0; }

double PressSurface::transitionValue() const { return lookCurve_ ? lookCurve_->value() : 1.0; }

bool PressSurface::focusRingShown() const { return ring_ && ring_->shown(); }

QWidget* PressSurface::ringFrame() const { return standOff_ ? standOff_->frame() : nullptr; }

// Runs when the ring rule reports a change. build() picks the new side through sideOf(), so it
// comes before the stand-off frame, which paints from previous_ and current_.
void PressSurface::ringChanged() {
  // The focused state follows the ring, so every focus look of the surface's owner does too.
  setState(InteractionState::focused, focusRingShown());
  build();
  syncRingFrame();
}

void PressSurface::syncRingFrame() {
  const bool shown = config_.ringStandsOff && focusRingShown();
  if (shown && !standOff_) {
    // A ring that stands off lies past the surface's edge: a frame above paints the side there,
    // as the colour transition shows it.
    standOff_ = std::make_unique<StandOffRing>(this, [this](QPainter& p, const QRectF& at) {
      if (!current_) return;
      const BorderSide side = BorderSide::lerp(previous_.side, current_->side, transitionValue());
      if (side.isVisible()) paintShapeSide(p, shape(), surfaceRect().translated(at.topLeft()), side);
    });
  }
  if (standOff_) standOff_->setShown(shown);
}

void PressSurface::setConfig(PressSurfaceConfig config) {
  InteractionStatesController* oldController = config_.statesController;
  config_ = std::move(config);
  // Disabling in mid-press drops a waiting timer or a visible look. config_ is already the new
  // one, so its look decides between a fade and a jump to zero.
  if (!enabled() && (pressTimer_ || pressValue() > 0.0)) cancelPress();
  // A newly supplied controller has seen none of the earlier changes, so pressed and focused are
  // copied to it. The old one is compared by address only, never dereferenced.
  if (config_.statesController && config_.statesController != oldController) {
    config_.statesController->update(InteractionState::pressed, pressValue() > 0.0);
    config_.statesController->update(InteractionState::focused, focusRingShown());
  }
  if (config_.statesController) config_.statesController->update(InteractionState::disabled, !enabled());
  build();
  syncRingFrame();
}

void PressSurface::setGestureArena(GestureArena* arena) { arena_ = arena ? arena : &ownArena_; }

BorderSide PressSurface::sideOf() const {
  if (!focusRingShown()) return config_.side;
  BorderSide ring = focusRingSide(scheme(), config_.ringStandsOff);
  if (config_.focusColor) ring.color = *config_.focusColor;
  return ring;
}

void PressSurface::moveLook() {
  const Colours next{config_.color, config_.foregroundColor, sideOf()};
  if (!current_) {
    current_ = next;
    previous_ = next;
    return;
  }
  // Same target: a running transition goes on instead of starting again.
  if (next == *current_) return;
  if (!isVisible()) {
    // Nothing on screen to fade from (not shown yet, or hidden): show the new colours at once.
    current_ = next;
    previous_ = next;
    if (lookController_) lookController_->setValue(1.0);
    return;
  }
  // Start from what is on screen now, also in the middle of a running transition.
  const double t = transitionValue();
  // Written before current_, as the blend reads both. If a fade from white to black is halfway
  // when the target turns red, previous_ becomes mid grey, and the restart at 0 shows that same
  // grey without a jump.
  previous_ = Colours{Color::lerp(previous_.fill, current_->fill, t), lerpOptional(previous_.foreground, current_->foreground, t),
                      BorderSide::lerp(previous_.side, current_->side, t)};
  current_ = next;
  if (!lookController_) {
    lookController_ = std::make_unique<AnimationController>(clock(), kLookDuration);
    lookCurve_ = std::make_unique<ControllerAnimation>(*lookController_, lookCurve());
    // The foreground is provided to icons and text as a plain value, so each tick has to provide
    // the blended one again. The stand-off frame paints the side itself and needs its own repaint.
    animationsWatch_ = lookController_->listen([this] {
      applyThemedContent();
      if (standOff_) standOff_->repaint();
    });
  }
  lookController_->setDuration(motion(kLookDuration));
  lookController_->forward(0.0);
}

// moveLook() comes first because it fills current_, which is dereferenced below, and may create
// lookCurve_, which setTransition hands over. Both animation pointers may still be null here.
void PressSurface::build() {
  moveLook();
  const ColorScheme s = scheme();
  setShape(config_.shape);
  setFill(current_->fill);
  setPreviousFill(previous_.fill);
  setSide(current_->side);
  setPreviousSide(previous_.side);
  setTransition(lookCurve_.get());
  setPressed(pressAnimation_.get());
  setHover(config_.showsHover && config_.look != PressLook::none ? s.onSurface.withAlpha(0.04) : Color{});
  setSparkles(&sparkles_);
  // The first colour present wins: inkColor, then foregroundColor, then the scheme's onSurface.
  setInkColor(config_.inkColor.value_or(config_.foregroundColor.value_or(s.onSurface)).withAlpha(0.1));
  setLook(config_.look);
  setBrightness(s.brightness);
  setPadding(config_.padding);
  setMinimum(config_.minimum);
  setTapTarget(config_.tapTarget);
  setInteractive(enabled());
  setSelected(config_.selected);
  setChildFills(config_.childFills);
  setClipsChild(config_.clipsChild);
  onPress = [this] { activate(); };
  onPointerDown = nullptr;  // pointer events arrive through handlePointerEvent
  onPointerEnd = nullptr;
  onHover = config_.tracksHover ? std::function<void(bool)>([this](bool entered) { handleHover(entered); }) : nullptr;
  setFocusPolicy(enabled() ? Qt::StrongFocus : Qt::NoFocus);
  applyThemedContent();
}

std::optional<Color> PressSurface::currentForeground() const {
  if (!current_) return config_.foregroundColor;
  return lerpOptional(previous_.foreground, current_->foreground, transitionValue());
}

void PressSurface::applyThemedContent() {
  if (!current_ || (!current_->foreground && !config_.iconSize && !config_.textStyle)) return;
  const std::optional<Color> fg = currentForeground();
  IconThemeData icons = Theme::of(theme_)->iconTheme();
  if (const IconThemeData* above = Scope<IconThemeData>::find(this)) icons = *above;
  if (fg) icons.color = *fg;
  if (config_.iconSize) icons.size = config_.iconSize;
  Scope<IconThemeData>::provide(this, icons);
  if (config_.textStyle) {
    TextStyle style = *config_.textStyle;
    if (fg) style.color = fg->toQColor();
    DefaultTextStyle::provide(this, style);
  }
}

// The initial value counts only when the controller is created: a tint passes 1 and ink 0, and a
// later press goes on from the value it finds. Until then build() has handed over a null
// animation, hence the setPressed here.
AnimationController& PressSurface::pressController(double initial) {
  if (!press_) {
    press_ = std::make_unique<AnimationController>(
        clock(), AnimationController::Options{.duration = kInkDuration, .value = initial});
    pressAnimation_ = std::make_unique<ControllerAnimation>(*press_, Curve());
    setPressed(pressAnimation_.get());
  }
  return *press_;
}

void PressSurface::setState(InteractionState state, bool on) {
  if (config_.statesController) config_.statesController->update(state, on);
}

bool PressSurface::inScrollView() const {
  if (const ScrollableMark* mark = Scope<ScrollableMark>::find(this); mark && mark->canScroll && (*mark->canScroll)())
    return true;
  // A mark that answers false does not end the search; Qt scroll areas among the ancestors still
  // count. A bar whose maximum is 0 has nothing to scroll, so content that fits does not delay the
  // press.
  for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w)) {
      if (area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() > 0) return true;
    }
  }
  return false;
}

bool PressSurface::sparkling() const { return Theme::of(theme_)->platform() == TargetPlatform::android; }

void PressSurface::handlePointerEvent(const PointerEvent& event) {
  if (event.type == PointerEvent::Type::down) {
    if (enabled()) handlePointerDown(event);
    return;
  }
  if (tap_) tap_->handleEvent(event);
  // Comes after the recogniser has noted the release, so a win given by the sweep can complete the
  // tap. An arena set through setGestureArena is not swept here.
  if (event.type == PointerEvent::Type::up && arena_ == &ownArena_) ownArena_.sweep(event.pointer);
  if (event.type == PointerEvent::Type::up || event.type == PointerEvent::Type::cancel) {
    if (trackedPointer_ == event.pointer) handlePointerEnd();
  }
}

void PressSurface::handlePointerDown(const PointerEvent& event) {
  if (trackedPointer_) return;
  if (!tap_) {
    tap_ = std::make_unique<PressTapRecognizer>(
        clock(), TapCallbacks{.onTapDown = [this](QPointF p) { handleTapDown(p); }, .onTapUp = nullptr,
                              .onTap = [this] { handleTap(); }, .onTapCancel = nullptr});
    tap_->onReject = [this] { cancelPress(); };
  }
  // The recogniser may still be busy with an earlier press after its pointer has ended; a new down
  // is then dropped before it is tracked.
  if (tap_->state() != GestureRecognizer::State::ready) return;
  trackedPointer_ = event.pointer;
  tap_->addPointer(*arena_, event);
  inkArmed_ = config_.look == PressLook::ink;
  if (config_.look == PressLook::ink) {
    // A mouse gets its ink at the down. Other kinds wait for the tap-down, so a touch rejected
    // before the deadline shows none.
    if (event.kind == PointerKind::mouse) fadeInInk();
  } else if (inScrollView()) {
    retiredTimer_ = std::move(pressTimer_);
    // Where something can scroll the tint waits, so a press rejected within kPressDelay never
    // shows one: cancelPress cancels this timer.
    pressTimer_ = std::make_unique<FrameDelay>(clock(), kPressDelay, [this] { showPress(); });
  } else {
    showPress();
  }
  if (arena_ == &ownArena_) ownArena_.close(event.pointer);
}

void PressSurface::handlePointerEnd() { trackedPointer_.reset(); }

void PressSurface::handleTapDown(QPointF position) {
  if (!inkArmed_) return;
  if (sparkling()) sparkles_.start(position, [this](Duration d) { return motion(d); }, clock());
  fadeInInk();
}

void PressSurface::handleTap() {
  releasePress();
  invoke();
}

void PressSurface::fadeInInk() {
  if (inkShown_) return;
  inkShown_ = true;
  releaseWatch_.reset();
  pressController(0.0).animateTo(1.0, motion(kInkDuration), curves::linear());
  setState(InteractionState::pressed, true);
}

void PressSurface::showPress() {
  // The timer may be the caller: it is retired, not destroyed, here.
  retiredTimer_ = std::move(pressTimer_);
  releaseWatch_.reset();
  pressController(1.0).setValue(1.0);
  setState(InteractionState::pressed, true);
}

// Drops a waiting timer and starts the way back, so a tap let go before kPressDelay shows no tint.
// The pressed state stays on until the value has come down to 0, which releaseWatch_ looks for;
// with nothing to fade it is cleared at once.
void PressSurface::releasePress() {
  inkShown_ = false;
  if (pressTimer_) {
    pressTimer_->cancel();
    retiredTimer_ = std::move(pressTimer_);
  }
  if (press_ && press_->value() != 0.0) {
    // No fade for this look. The two methods cannot call each other in a loop, since cancelPress
    // comes back here only for ink.
    if (config_.look == PressLook::none) {
      cancelPress();
      return;
    }
    // Animating down ends as "completed" or "dismissed" by direction: the value decides.
    releaseWatch_ = press_->listenStatus([this](AnimationStatus) {
      if (!press_->isAnimating() && press_->value() == 0.0) {
        setState(InteractionState::pressed, false);
        releaseWatch_.reset();
      }
    });
    if (config_.look == PressLook::ink) press_->animateTo(0.0, motion(kInkDuration), curves::linear());
    else press_->animateTo(0.0, motion(kTintReleaseDuration), tintReleaseCurve());
    // With animations off the value is already down, possibly without a status change.
    if (!press_->isAnimating() && press_->value() == 0.0) {
      releaseWatch_.reset();
      setState(InteractionState::pressed, false);
    }
    return;
  }
  if (press_) press_->stop();
  setState(InteractionState::pressed, false);
}

void PressSurface::cancelPress() {
  if (config_.look == PressLook::ink) {
    releasePress();
    return;
  }
  if (pressTimer_) {
    pressTimer_->cancel();
    retiredTimer_ = std::move(pressTimer_);
  }
  releaseWatch_.reset();
  if (press_) press_->setValue(0.0);
  setState(InteractionState::pressed, false);
}

// A press without a pointer, as from the keyboard. Ink on Android gets a centred sparkle and
// leaves the press value alone; otherwise the look jumps to full and is released at once, so only
// its fade is seen.
void PressSurface::activate() {
  if (!enabled()) return;
  if (config_.look == PressLook::ink && sparkling()) {
    sparkles_.start(std::nullopt, [this](Duration d) { return motion(d); }, clock());
  } else {
    showPress();
    releasePress();
  }
  invoke();
}

void PressSurface::invoke() {
  if (!enabled()) return;
  // Desktop platforms give no tap feedback of their own.
  if (auto action = config_.onPressed) action();
}

void PressSurface::handleHover(bool entered) { setState(InteractionState::hovered, entered && enabled()); }

void PressSurface::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || childClaimsPress(event->position())) {
    // Ignoring lets Qt offer the event to the parent widget.
    event->ignore();
    return;
  }
  // Down, move and up from the mouse share pointer id 1, which is how trackedPointer_ and the
  // recogniser match them to one press.
  handlePointerEvent(PointerEvent{PointerEvent::Type::down, 1, PointerKind::mouse, event->position(), clock().currentFrameTime()});
  event->accept();
}

void PressSurface::mouseMoveEvent(QMouseEvent* event) {
  handlePointerEvent(PointerEvent{PointerEvent::Type::move, 1, PointerKind::mouse, event->position(), clock().currentFrameTime()});
}

void PressSurface::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  handlePointerEvent(PointerEvent{PointerEvent::Type::up, 1, PointerKind::mouse, event->position(), clock().currentFrameTime()});
  event->accept();
}

void PressSurface::keyPressEvent(QKeyEvent* event) {
  if (config_.onKeyEvent && config_.onKeyEvent(event)) {
    event->accept();
    return;
  }
  if (isActivationKey(event->key())) {
    // Repeats are accepted without acting, so holding the key activates once and the base class
    // does not see them.
    if (!event->isAutoRepeat()) activate();
    event->accept();
    return;
  }
  CardSurface::keyPressEvent(event);
}

void PressSurface::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) build();
  CardSurface::changeEvent(event);
}

void PressSurface::showEvent(QShowEvent* event) { CardSurface::showEvent(event); }

void PressSurface::hideEvent(QHideEvent* event) {
  // Animations stop for hidden subtrees: running sparkles go with them.
  sparkles_.clear();
  CardSurface::hideEvent(event);
}

}  // namespace orvia
