/*
 * Holds a scroll offset and moves it by drags, wheel steps, jumps, animations and flings, one
 * activity at a time. Drags and ticks go through setPixels, where the physics may refuse part of a
 * move; jumps, wheel steps and corrections use forcePixels, which does not ask. Releases, jumps
 * and finished motions meet in goBallistic, which starts a simulation or goes idle. Notifications
 * report these changes, and the end watcher uses them to tell its owner when a list leaves or
 * reaches its end, while the wheel input turns Qt events into drags or steps.
 */
#include "orvia_ui/runtime/scroll_position.h"

#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvia {

namespace {
constexpr double kPrecision = 1e-10;

// From the current pixels to a target over a duration along a curve.
class ScrollAnimation : public Simulation {
 public:
  // The duration must be above zero because x divides by it; animateTo turns other durations into
  // jumps.
  ScrollAnimation(double from, double to, double seconds, Curve curve)
      : from_(from), to_(to), seconds_(seconds), curve_(std::move(curve)) {}
  double x(double t) const override { return from_ + (to_ - from_) * curve_.transform(t / seconds_); }
  // Estimates the slope from two samples, one millisecond either side of t, in pixels per second.
  double dx(double t) const override { return (x(t + 1e-3) - x(t - 1e-3)) / 2e-3; }
  bool isDone(double t) const override { return t >= seconds_; }

 private:
  double from_, to_, seconds_;
  Curve curve_;
};
}  // namespace

ScrollPosition::ScrollPosition(FrameClock& clock, ScrollPhysics::Ptr physics)
    : physics_(std::move(physics)), ticker_(clock, [this](Duration e) { tick(e); }) {}

// The ticker's callback captures this object, so it is stopped before the members it uses are
// destroyed.
ScrollPosition::~ScrollPosition() { ticker_.stop(); }

double ScrollPosition::activityVelocity() const {
  if (!simulation_ || activity_ == Activity::idle || activity_ == Activity::drag) return 0.0;
  // The slope at the last tick's time. A shift from correctBy moves the path but does not change
  // this value.
  return simulation_->dx(lastElapsed_);
}

bool ScrollPosition::applyDimensions(double viewportDimension, double minScrollExtent, double maxScrollExtent,
                                     double devicePixelRatio) {
  // A refusing content step ends the pass before the new dimensions are stored.
  if (contentStep_ && !contentStep_(*this, minScrollExtent, maxScrollExtent)) return false;
  hasContentDimensions_ = true;
  ScrollMetrics next = metrics_;
  next.viewportDimension = viewportDimension;
  next.minScrollExtent = minScrollExtent;
  // An inverted range collapses onto its start: 0 to -30 is stored as 0 to 0. pointerScroll relies
  // on this, as std::clamp needs a minimum that is not above the maximum.
  next.maxScrollExtent = std::max(minScrollExtent, maxScrollExtent);
  next.devicePixelRatio = devicePixelRatio;
  if (next == metrics_) return true;
  const ScrollMetrics old = metrics_;
  // Both sets of metrics are passed while the old ones are still in force, and the new set still
  // carries the old pixels. FollowEndScrollPhysics needs the old maximum to tell whether the list
  // was at its end.
  const double adjusted = physics_->adjustPositionForNewDimensions(old, next, isScrolling(), activityVelocity());
  next.pixels = adjusted;
  metrics_ = next;
  // Listeners run after the whole set is stored, so they see an offset and a range that belong
  // together.
  if (old.pixels != metrics_.pixels) listeners_.notify();
  // Out of range after the change (rows removed): settle under the physics.
  if (activity_ == Activity::idle && metrics_.outOfRange()) goBallistic(0.0);
  return true;
}

// Skips the physics and sends no scroll notification; callers that want one send it themselves.
void ScrollPosition::forcePixels(double value) {
  if (value == metrics_.pixels) return;
  metrics_.pixels = value;
  listeners_.notify();
}

double ScrollPosition::setPixels(double value) {
  if (value == metrics_.pixels) return 0.0;
  // With clamping physics and a maximum of 100, a move from 95 to 110 has 10 refused. The pixels
  // become 100, the update reports 5, the overscroll reports 10, and the returned 10 tells tick
  // that an edge was hit.
  const double overscroll = physics_->applyBoundaryConditions(metrics_, value);
  const double old = metrics_.pixels;
  metrics_.pixels = value - overscroll;
  if (metrics_.pixels != old) {
    listeners_.notify();
    notify(ScrollNotification::Kind::update, metrics_.pixels - old);
  }
  if (overscroll != 0.0) notify(ScrollNotification::Kind::overscroll, 0, overscroll);
  return overscroll;
}

void ScrollPosition::beginActivity(Activity activity, bool byUser) {
  const bool wasScrolling = isScrolling();
  ticker_.stop();
  simulation_.reset();
  activity_ = activity;
  activityByUser_ = byUser;
  // Sent only when coming from rest, so a drag that turns into a fling remains one scroll with one
  // start and one end. The user flag is already set and goes out with it.
  if (!wasScrolling && activity != Activity::idle) notify(ScrollNotification::Kind::start);
}

void ScrollPosition::endActivity() {
  ticker_.stop();
  simulation_.reset();
  const bool wasScrolling = isScrolling();
  // Set before the end notification, so its listeners find the position idle. The direction is
  // reset after it, so the end still carries the direction of the scroll.
  activity_ = Activity::idle;
  if (wasScrolling) notify(ScrollNotification::Kind::end);
  updateUserDirection(ScrollDirection::idle);
}

void ScrollPosition::goIdle() { endActivity(); }

void ScrollPosition::correctBy(double delta) {
  if (delta == 0.0) return;
  if (activity_ == Activity::ballistic && simulation_) {
    // The fling goes on from the shifted place with the velocity it has now.
    const double velocity = activityVelocity();
    forcePixels(metrics_.pixels + delta);
    if (auto simulation = physics_->createBallisticSimulation(metrics_, velocity)) {
      simulation_ = std::move(simulation);
      // The new simulation starts from the corrected pixels, so keeping an earlier shift would
      // count it twice.
      simulationShift_ = 0;
      // The ticker keeps running; the new simulation's time starts now.
      simulationOrigin_ += lastElapsed_;
      // After a correction at 1.2 seconds, a tick at 1.216 asks the new simulation for 0.016. Zero
      // here also keeps a second correction before the next tick from moving the origin again.
      lastElapsed_ = 0;
    }
    return;
  }
  // An animation keeps its course, shifted.
  if (simulation_) simulationShift_ += delta;
  forcePixels(metrics_.pixels + delta);
}

void ScrollPosition::jumpTo(double value) {
  const bool wasScrolling = isScrolling();
  ticker_.stop();
  simulation_.reset();
  activity_ = Activity::idle;
  // Sent before the flag is cleared, so it still carries the flag of the activity it closes.
  if (wasScrolling) notify(ScrollNotification::Kind::end);
  // A jump is the program's: its notifications and settling do not carry an earlier drag's flag.
  activityByUser_ = false;
  if (value != metrics_.pixels) {
    const double old = metrics_.pixels;
    notify(ScrollNotification::Kind::start);
    forcePixels(value);
    notify(ScrollNotification::Kind::update, value - old);
    notify(ScrollNotification::Kind::end);
  }
  // The target is not clamped above. One outside the range is settled by the physics here; one
  // inside gets no simulation at velocity 0, and the position goes idle.
  goBallistic(0.0);
}

void ScrollPosition::animateTo(double target, Duration duration, Curve curve) {
  if (duration.count() <= 0 || std::abs(target - metrics_.pixels) < kPrecision) {
    jumpTo(target);
    return;
  }
  beginActivity(Activity::animation, false);
  // Made after beginActivity, which drops any simulation it finds.
  simulation_ = std::make_unique<ScrollAnimation>(metrics_.pixels, target, toSeconds(duration), std::move(curve));
  simulationShift_ = 0;
  simulationOrigin_ = 0;
  lastElapsed_ = 0;
  ticker_.start();
}

void ScrollPosition::pointerScroll(double delta) {
  // A step against the edge leaves the target where it is and returns early, without disturbing a
  // running activity.
  const double target = std::clamp(metrics_.pixels + delta, metrics_.minScrollExtent, metrics_.maxScrollExtent);
  if (target == metrics_.pixels) return;
  // Closes the running activity first, so its end goes out with its own flag and direction. The
  // step that follows is a complete scroll with its own start, update and end.
  goIdle();
  activityByUser_ = true;
  updateUserDirection(delta > 0 ? ScrollDirection::reverse : ScrollDirection::forward);
  const double old = metrics_.pixels;
  notify(ScrollNotification::Kind::start);
  forcePixels(target);
  notify(ScrollNotification::Kind::update, target - old);
  notify(ScrollNotification::Kind::end);
  updateUserDirection(ScrollDirection::idle);
}

void ScrollPosition::beginDrag() { beginActivity(Activity::drag, true); }

void ScrollPosition::updateDrag(double delta) {
  // Something such as a jump may have ended the drag while the pointer was still moving; the next
  // update starts a new one.
  if (activity_ != Activity::drag) beginDrag();
  if (delta == 0.0) return;
  updateUserDirection(delta > 0 ? ScrollDirection::forward : ScrollDirection::reverse);
  // The pointer's delta runs against the offset: in range, a delta of 10 at 50 gives 40.
  setPixels(metrics_.pixels - physics_->applyPhysicsToUserOffset(metrics_, delta));
}

void ScrollPosition::endDrag(double velocity) {
  // A drag that something else has already ended must not start a fling on release.
  if (activity_ != Activity::drag) return;
  // The pointer's velocity is the opposite of the scroll's.
  goBallistic(-velocity);
}

void ScrollPosition::goBallistic(double velocity) {
  auto simulation = physics_->createBallisticSimulation(metrics_, velocity);
  if (!simulation) {
    endActivity();
    return;
  }
  // Passes on the current flag, so a fling after a user's drag still counts as the user's.
  beginActivity(Activity::ballistic, activityByUser_);
  simulation_ = std::move(simulation);
  simulationShift_ = 0;
  simulationOrigin_ = 0;
  lastElapsed_ = 0;
  // The first frame already shows the simulation's start (NextClamping puts it on the edge).
  setPixels(simulation_->x(0.0) + simulationShift_);
  ticker_.start();
}

void ScrollPosition::tick(Duration elapsed) {
  if (!simulation_) return;
  // The ticker counts from its own start, and the origin removes the time that belonged to a
  // simulation replaced by correctBy.
  lastElapsed_ = toSeconds(elapsed) - simulationOrigin_;
  const double value = simulation_->x(lastElapsed_) + simulationShift_;
  // Read before setPixels, whose listeners may replace or drop the simulation.
  const bool done = simulation_->isDone(lastElapsed_);
  if (activity_ == Activity::animation) {
    // An animation that runs into an edge stops there.
    const double overscroll = setPixels(value);
    if (std::abs(overscroll) > kPrecision || done) goBallistic(0.0);
    return;
  }
  const double overscroll = setPixels(value);
  // Physics that refuse nothing, such as the bouncing ones, do not get here, and their simulation
  // runs until it is done.
  if (std::abs(overscroll) > kPrecision) {
    endActivity();
    return;
  }
  // The range may have changed during the fling, so the physics are asked once more; with nothing
  // left to settle this ends the activity.
  if (done) goBallistic(0.0);
}

void ScrollPosition::notify(ScrollNotification::Kind kind, double delta, double overscroll) {
  ScrollNotification n;
  n.kind = kind;
  // Takes the state as it is now, so callers update pixels, flag and direction before calling.
  n.metrics = metrics_;
  n.scrollDelta = delta;
  n.overscroll = overscroll;
  n.direction = userDirection_;
  n.byUser = activityByUser_;
  notifications_.notify(n);
}

void ScrollPosition::updateUserDirection(ScrollDirection direction) {
  // Repeats are dropped, so a drag reports its direction when it first moves and when it reverses,
  // not on each update.
  if (direction == userDirection_) return;
  userDirection_ = direction;
  notify(ScrollNotification::Kind::userScroll);
}

// ---- Wheel ----

bool WheelScrollInput::handle(const QWheelEvent& event) {
  const bool vertical = axis_ == Qt::Vertical;
  const QPoint pixel = event.pixelDelta();
  const QPoint angle = event.angleDelta();
  const double pixelDelta = vertical ? pixel.y() : pixel.x();
  const double angleDelta = vertical ? angle.y() : angle.x();
  const Duration time = milliseconds(static_cast<long long>(event.timestamp()));
  switch (event.phase()) {
    case Qt::ScrollBegin:
      trackpadDrag_ = true;
      trackpadOffset_ = QPointF();
      tracker_.reset();
      // Gives the tracker a starting sample at zero, from which later offsets are measured.
      tracker_.addPosition(time, trackpadOffset_);
      position_.beginDrag();
      return true;
    case Qt::ScrollUpdate:
      if (trackpadDrag_) {
        // The distance is stored in y for either axis, which is why the release reads v.y() for a
        // horizontal view too.
        trackpadOffset_ += QPointF(0, pixelDelta);
        tracker_.addPosition(time, trackpadOffset_);
        position_.updateDrag(pixelDelta);
        return true;
      }
      // An update without a begin is treated below as a plain step.
      break;
    case Qt::ScrollEnd:
      if (trackpadDrag_) {
        trackpadDrag_ = false;
        const QPointF v = clampFlingVelocity(tracker_.velocity());
        position_.endDrag(v.y());
        return true;
      }
      return false;
    case Qt::ScrollMomentum:
      // The system's own momentum: applied as it comes, our fling gives way.
      if (pixelDelta != 0) position_.pointerScroll(-pixelDelta);
      // Accepted even when the position could not move, unlike the plain step below.
      return true;
    case Qt::NoScrollPhase:
      break;
  }
  double delta = 0;
  if (pixelDelta != 0) {
    delta = -pixelDelta;  // smooth scrolling without phases (X11 touchpads)
  } else if (angleDelta != 0) {
    // One wheel notch is 120 units. A turn of 120 with 3 lines of 20 pixels gives -60, toward the
    // start.
    delta = -angleDelta / 120.0 * linesPerNotch_ * pixelsPerLine_;
  }
  if (delta == 0) return false;
  const double before = position_.pixels();
  position_.pointerScroll(delta);
  // False when the step changed nothing, as at an edge, so the caller can tell that the event was
  // not used.
  return position_.pixels() != before;
}

// ---- Scroll to end ----

ScrollToEndWatcher::ScrollToEndWatcher(ScrollPosition& position, FrameClock& clock, bool following,
                                       std::function<void()> onLeaveEnd, std::function<void()> onReachEnd)
    : position_(position), clock_(clock), following_(following), onLeaveEnd_(std::move(onLeaveEnd)),
      onReachEnd_(std::move(onReachEnd)) {
  subscription_ = position_.listenNotifications([this](const ScrollNotification& n) { onNotification(n); });
}

ScrollToEndWatcher::~ScrollToEndWatcher() {
  // The pending callback captures this object and must not outlive it; 0 means none is pending.
  if (pendingJump_ != 0) clock_.cancelPostFrameCallback(pendingJump_);
}

void ScrollToEndWatcher::onNotification(const ScrollNotification& n) {
  if (n.depth != 0) return;
  if (n.kind == ScrollNotification::Kind::userScroll && n.direction == ScrollDirection::forward) {
    // Leaving is reported as soon as the user turns toward the start, without waiting for the
    // scroll to end.
    if (onLeaveEnd_) onLeaveEnd_();
    return;
  }
  if (n.kind == ScrollNotification::Kind::end) {
    const bool at = FollowEndScrollPhysics::isAtEnd(n.metrics);
    // Only a mismatch with following_ is reported. The flag is not changed here; that takes a call
    // to setFollowing.
    if (following_ && !at && onLeaveEnd_) onLeaveEnd_();
    else if (!following_ && at && onReachEnd_) onReachEnd_();
  }
}

void ScrollToEndWatcher::setFollowing(bool following) {
  const bool switchedOn = following && !following_;
  following_ = following;
  if (!switchedOn) return;
  // After the frame: still there (the destructor cancels), still following, not at the end →
  // jump to the end. At most one jump is pending.
  if (pendingJump_ != 0) return;
  pendingJump_ = clock_.addPostFrameCallback([this]() {
    // Cleared before the jump, so a listener of the jump that switches following off and on can
    // schedule another.
    pendingJump_ = 0;
    if (!following_) return;
    if (!FollowEndScrollPhysics::isAtEnd(position_.metrics())) position_.jumpTo(position_.metrics().maxScrollExtent);
  });
  // Asks for a frame so that the callback does not have to wait for some other change to cause
  // one.
  clock_.scheduleFrame();
}

}  // namespace orvia
