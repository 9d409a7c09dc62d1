/*
 * Postpones work until route motion is over. A hold keeps a single parked closure; status, gesture
 * and route-list listeners all lead to releaseHeld, which applies it at once when no frame is
 * pending and otherwise waits through settle. A generation counter turns overtaken waits into
 * no-ops. The cache extent mixin runs a similar chain a single time and ends in its callback,
 * which the builder widget uses to build its content again.
 */
#include "orvia_ui/navigation/route_motion_hold.h"

#include <QEvent>
#include <QWidget>

#include "orvia_ui/navigation/navigator.h"

namespace orvia {

namespace {
// Measured in frame time, so a ticker that never ends cannot hold the wait for good.
constexpr Duration kNothingAnimatesLimit = milliseconds(500);

// Checks at once and then after each frame, so the future may already be complete when the first
// call returns. With `besides` 1, a count of 1 completes the wait and a count of 2 goes on
// waiting.
void waitForQuiet(FrameClock* clock, int besides, Duration started, RouteFuture<bool> done) {
  if (clock->transientCallbackCount() <= besides || clock->currentFrameTime() - started >= kNothingAnimatesLimit) {
    done.complete(true);
    return;
  }
  clock->addPostFrameCallback([clock, besides, started, done]() { waitForQuiet(clock, besides, started, done); });
  clock->scheduleFrame();
}
}  // namespace

RouteFuture<bool> whenNothingAnimates(FrameClock& clock, int besides) {
  RouteFuture<bool> done;
  waitForQuiet(&clock, besides, clock.currentFrameTime(), done);
  return done;
}

RouteMotionHold::RouteMotionHold(QWidget* anchor) : QObject(anchor), anchor_(anchor) { didChangeDependencies(); }

RouteMotionHold::~RouteMotionHold() {
  listening_.end();
  held_ = nullptr;
}

void RouteMotionHold::didChangeDependencies() {
  Route* route = Route::of(anchor_);
  // An unchanged route keeps its listeners. A null route never returns here, so an anchor that had
  // no route yet is looked up again on the next call.
  if (route == route_ && route) return;
  listening_.end();
  route_ = route;
  for (Route* r : routesCarrying(anchor_)) {
    listening_.add(r->animation().listenStatus([this](AnimationStatus) { releaseHeld(); }));
    if (Route* above = r->next()) listening_.add(above->animation().listenStatus([this](AnimationStatus) { releaseHeld(); }));
    if (Navigator* nav = r->navigator()) listening_.add(nav->listenGesture([this]() { releaseHeld(); }));
    if (Navigator* nav = r->navigator()) listening_.add(nav->listenRoutes([this]() { releaseHeld(); }));
  }
}

bool RouteMotionHold::isMoving() const {
  for (Route* r : routesCarrying(anchor_)) {
    // A held push counts as moving although its animation has not begun.
    if (r->animation().isAnimating() || r->isPushHeld()) return true;
    if (r->next() && r->next()->animation().isAnimating()) return true;
    if (r->navigator() && r->navigator()->userGestureInProgress()) return true;
  }
  return false;
}

// A held push rests at value 0 and so is not underway; from the first step above 0 it is.
bool RouteMotionHold::isUnderway() const {
  for (Route* r : routesCarrying(anchor_)) {
    if (r->animation().isAnimating() && r->animation().value() > 0) return true;
    if (r->next() && r->next()->animation().isAnimating() && r->next()->animation().value() > 0) return true;
    if (r->navigator() && r->navigator()->userGestureInProgress()) return true;
  }
  return false;
}

void RouteMotionHold::updateWhenRouteSettled(std::function<void()> update) {
  // While a settle is pending, even an update that arrives at rest is parked, so it replaces the
  // older one instead of being overwritten by it later.
  if (!settling_ && !isMoving()) {
    held_ = nullptr;
    update();
    return;
  }
  held_ = std::move(update);
}

void RouteMotionHold::showFirstContent(std::function<void()> show) {
  if (!settling_ && !isUnderway()) {
    held_ = nullptr;
    show();
    return;
  }
  held_ = std::move(show);
}

void RouteMotionHold::releaseHeld() {
  // One listener may report an end while another route still moves; the last one to stop gets past
  // this line.
  if (!anchor_ || isMoving()) return;
  FrameClock& clock = FrameClock::of(anchor_);
  if (!clock.hasScheduledFrame() && clock.transientCallbackCount() == 0) applyHeld();
  else settle();
}

void RouteMotionHold::settle() {
  const int generation = ++settleGeneration_;
  settling_ = true;
  FrameClock* clock = &FrameClock::of(anchor_);
  QPointer<RouteMotionHold> self = this;
  // One frame, then until nothing animates; a later settle or apply makes this one stale.
  clock->addPostFrameCallback([self, clock, generation]() {
    // With generation 4 waiting, a second settle makes it 5, and the callback of 4 returns here.
    if (!self || self->settleGeneration_ != generation) return;
    whenNothingAnimates(*clock).then([self, generation](const bool&) {
      if (!self || self->settleGeneration_ != generation || !self->anchor_) return;
      self->settling_ = false;
      // If motion began again during the wait, the update stays parked for the next release.
      if (!self->isMoving()) self->applyHeld();
    });
  });
  clock->scheduleFrame();
}

void RouteMotionHold::applyHeld() {
  ++settleGeneration_;
  settling_ = false;
  // Emptied before the call, so an update that parks a new one while running does not lose it.
  if (auto held = std::exchange(held_, nullptr)) held();
}

ArrivalCacheExtentMixin::ArrivalCacheExtentMixin(QWidget* host, std::function<void()> onWidened)
    : QObject(host), host_(host), onWidened_(std::move(onWidened)) {
  // A host without a parent has no route to wait for yet, so the wait starts at its first parent
  // change or show.
  if (host->parentWidget()) startWiden();
  else host->installEventFilter(this);
}

bool ArrivalCacheExtentMixin::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && !widenStarted_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
    host_->removeEventFilter(this);
    startWiden();
  }
  return false;
}

void ArrivalCacheExtentMixin::startWiden() {
  if (widenStarted_ || !host_) return;
  widenStarted_ = true;
  QPointer<ArrivalCacheExtentMixin> self = this;
  whenRouteSettled(host_).then([self](const bool&) {
    if (!self || !self->host_) return;
    FrameClock* clock = &FrameClock::of(self->host_);
    whenNothingAnimates(*clock).then([self, clock](const bool&) {
      // Applied as a rebuild after the frame, never inside the call that started the wait.
      clock->addPostFrameCallback([self]() {
        if (!self || !self->host_ || self->widened_) return;
        self->widened_ = true;
        if (self->onWidened_) self->onWidened_();
      });
      clock->scheduleFrame();
    });
  });
}

ArrivalCacheExtentBuilder::ArrivalCacheExtentBuilder(Builder builder, QWidget* parent)
    : QWidget(parent), builder_(std::move(builder)) {
  // The mixin comes first because build() reads its cache extent. Its callback runs after a frame
  // at the earliest, when `mixin_` is already set.
  mixin_ = new ArrivalCacheExtentMixin(this, [this]() { build(); });
  build();
}

void ArrivalCacheExtentBuilder::build() {
  QWidget* old = content_;
  content_ = builder_(mixin_->cacheExtent(), this);
  if (content_) {
    content_->setGeometry(rect());
    content_->show();
  }
  // The builder may return the same widget again, which must then survive.
  if (old && old != content_) delete old;
  updateGeometry();
}

QSize ArrivalCacheExtentBuilder::sizeHint() const { return content_ ? content_->sizeHint() : QWidget::sizeHint(); }

void ArrivalCacheExtentBuilder::resizeEvent(QResizeEvent*) {
  if (content_) content_->setGeometry(rect());
}

}  // namespace orvia
