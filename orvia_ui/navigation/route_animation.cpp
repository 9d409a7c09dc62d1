/*
 * Steps a route's value between 0 and 1 along a simulation, driven by a frame ticker. forward,
 * reverse and animateWith all go through start, which first completes the future of the run before
 * it. tick then samples the simulation until it is done, or until stop or setValue cuts it short,
 * and in either case the run's future completes.
 */
#include "orvia_ui/navigation/route_animation.h"

#include <algorithm>
#include <cmath>

namespace orvia {

// start_ reads the member because the parameter has been moved from by then, so spring_ must be
// declared before start_.
ArrivingSimulation::ArrivingSimulation(std::unique_ptr<SpringSimulation> spring, double target)
    : Simulation(spring->tolerance()), spring_(std::move(spring)), target_(target), start_(spring_->x(0)) {}

bool ArrivingSimulation::isDone(double time) const {
  if (spring_->isDone(time)) return true;
  // Zero or less means the target is reached or crossed: from 1 toward 0, x = -0.02 gives -0.02 *
  // 1. With start_ equal to target_ this would hold at once, so the spring alone decides.
  if (start_ != target_) return (x(time) - target_) * (start_ - target_) <= 0;
  return false;
}

namespace {

// A straight run at constant speed; done on arrival.
class TweenSimulation : public Simulation {
 public:
  TweenSimulation(double from, double to, double seconds) : from_(from), to_(to), seconds_(seconds) {}
  double x(double t) const override {
    if (seconds_ <= 0 || t >= seconds_) return to_;
    return from_ + (to_ - from_) * (t / seconds_);
  }
  double dx(double t) const override {
    return (seconds_ <= 0 || t >= seconds_) ? 0.0 : (to_ - from_) / seconds_;
  }
  bool isDone(double t) const override { return t >= seconds_; }

 private:
  double from_, to_, seconds_;
};

}  // namespace

RouteAnimation::RouteAnimation(FrameClock& clock, Duration duration, Duration reverseDuration)
    : ticker_(clock, [this](Duration e) { tick(e); }), duration_(duration), reverseDuration_(reverseDuration) {}

RouteAnimation::~RouteAnimation() {
  ticker_.stop();
  endRun();
}

Duration RouteAnimation::leadOf() const { return Duration(2 * ticker_.clock().refreshInterval().count()); }

double RouteAnimation::velocity() const {
  if (!isAnimating() || !simulation_) return 0;
  return simulation_->dx(lastTime_);
}

RouteFuture<bool> RouteAnimation::forward() {
  // The time shrinks with the way left, which keeps the speed constant: 400 ms at value 0.25
  // leaves 300 ms.
  const double seconds = toSeconds(duration_) * (1.0 - value_);
  return start(std::make_unique<TweenSimulation>(value_, 1.0, seconds), 1.0, true);
}

RouteFuture<bool> RouteAnimation::reverse() {
  const double seconds = toSeconds(reverseDuration_) * value_;
  return start(std::make_unique<TweenSimulation>(value_, 0.0, seconds), 0.0, false);
}

RouteFuture<bool> RouteAnimation::animateWith(std::unique_ptr<Simulation> simulation, double end, bool forward) {
  return start(std::move(simulation), end, forward);
}

RouteFuture<bool> RouteAnimation::start(std::unique_ptr<Simulation> simulation, double end, bool forward) {
  endRun();
  simulation_ = std::move(simulation);
  end_ = end;
  forwardRun_ = forward;
  lastTime_ = 0;
  lastElapsed_.reset();
  RouteFuture<bool> run;
  run_ = run;
  setStatus(forward ? AnimationStatus::forward : AnimationStatus::reverse);
  ticker_.start();
  return run;
}

// Value and status stay as they are and no listener is told; only the run's future completes.
void RouteAnimation::stop() {
  ticker_.stop();
  simulation_.reset();
  endRun();
}

void RouteAnimation::endRun() {
  if (auto run = std::exchange(run_, std::nullopt)) run->complete(true);
}

void RouteAnimation::setValue(double value) {
  stop();
  value = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
  const bool changed = value != value_;
  value_ = value;
  if (value_ == 0.0) setStatus(AnimationStatus::dismissed);
  else if (value_ == 1.0) setStatus(AnimationStatus::completed);
  else setStatus(forwardRun_ ? AnimationStatus::forward : AnimationStatus::reverse);
  if (changed) listeners_.notify();
}

void RouteAnimation::tick(Duration elapsed) {
  // The lead makes the first tick show motion already: with 8 ms refresh intervals its sample is
  // at t = 16 ms.
  if (elapsed.count() == 0) lead_ = leadOf();
  else if (lastElapsed_ && *lastElapsed_ >= elapsed) lead_ = Duration(0);
  lastElapsed_ = elapsed;
  if (!simulation_) return;
  const double t = toSeconds(elapsed + lead_);
  lastTime_ = t;
  const bool done = simulation_->isDone(t);
  // A spring may overshoot, hence the clamp; a finished run lands exactly on end_.
  value_ = done ? end_ : std::clamp(simulation_->x(t), 0.0, 1.0);
  if (done) {
    ticker_.stop();
    simulation_.reset();
    // Listeners see the final value before the status changes, and the run's future completes
    // last.
    listeners_.notify();
    setStatus(value_ >= 1.0 ? AnimationStatus::completed
              : value_ <= 0.0 ? AnimationStatus::dismissed
                              : (forwardRun_ ? AnimationStatus::forward : AnimationStatus::reverse));
    endRun();
    return;
  }
  listeners_.notify();
}

void RouteAnimation::setStatus(AnimationStatus status) {
  if (status == status_) return;
  status_ = status;
  statusListeners_.notify(status);
}

}  // namespace orvia
