#include "orvia_ui/navigation/route_motion_hold.h"

#include <QWidget>

#include "orvia_ui/navigation/navigator.h"

namespace orvia {

namespace {
constexpr Duration kNothingAnimatesLimit = milliseconds(500);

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
  listening_.clear();
  held_ = nullptr;
}

void RouteMotionHold::didChangeDependencies() {
  Route* route = Route::of(anchor_);
  if (route == route_ && route) return;
  listening_.clear();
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
    if (r->animation().isAnimating() || r->isPushHeld()) return true;
    if (r->next() && r->next()->animation().isAnimating()) return true;
    if (r->navigator() && r->navigator()->userGestureInProgress()) return true;
  }
  return false;
}

bool RouteMotionHold::isUnderway() const {
  for (Route* r : routesCarrying(anchor_)) {
    if (r->animation().isAnimating() && r->animation().value() > 0) return true;
    if (r->next() && r->next()->animation().isAnimating() && r->next()->animation().value() > 0) return true;
    if (r->navigator() && r->navigator()->userGestureInProgress()) return true;
  }
  return false;
}

void RouteMotionHold::updateWhenRouteSettled(std::function<void()> update) {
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
    if (!self || self->settleGeneration_ != generation) return;
    whenNothingAnimates(*clock).then([self, generation](const bool&) {
      if (!self || self->settleGeneration_ != generation || !self->anchor_) return;
      self->settling_ = false;
      if (!self->isMoving()) self->applyHeld();
    });
  });
  clock->scheduleFrame();
}

void RouteMotionHold::applyHeld() {
  ++settleGeneration_;
  settling_ = false;
  if (auto held = std::exchange(held_, nullptr)) held();
}

}  // namespace orvia
