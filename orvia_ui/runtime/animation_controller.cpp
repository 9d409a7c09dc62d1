/*
 * Drives one double between a lower and an upper bound over time, and tells listeners about value
 * and status changes. The starting methods set a direction, then hand a simulation to the ticker,
 * or jump straight to the end when the duration comes out as zero. Each tick samples the
 * simulation at the elapsed seconds, clamps the sample to the bounds and notifies value listeners
 * before status listeners. Direction is shared state: it, not the value reached, decides whether a
 * run ends as completed or dismissed, so it must be set before a run starts.
 */
#include "orvia_ui/runtime/animation_controller.h"

#include <algorithm>
#include <cmath>

#include "orvia_ui/runtime/animation_switch.h"

namespace orvia {

namespace {

// From `begin` to `end` over `seconds` along `curve`.
class InterpolationSimulation : public Simulation {
 public:
  InterpolationSimulation(double begin, double end, double seconds, Curve curve)
      : begin_(begin), end_(end), seconds_(seconds), curve_(std::move(curve)) {}
  double x(double t) const override {
    // The controller builds this only for positive durations, so the division is sound. Returning
    // the ends exactly keeps curve rounding out of the resting value.
    const double p = std::clamp(t / seconds_, 0.0, 1.0);
    if (p == 0.0) return begin_;
    if (p == 1.0) return end_;
    return begin_ + (end_ - begin_) * curve_.transform(p);
  }
  double dx(double t) const override {
    // Central difference, because the curve offers no derivative here. At either end one sample is
    // held flat by the clamp, so the slope there reads about half.
    const double eps = tolerance().time;
    return (x(t + eps) - x(t - eps)) / (2 * eps);
  }
  // Strictly greater: at exactly `seconds_` the value is already `end_`, but the run finishes on a
  // later tick.
  bool isDone(double t) const override { return t > seconds_; }

 private:
  double begin_, end_, seconds_;
  Curve curve_;
};

class RepeatingSimulation : public Simulation {
 public:
  RepeatingSimulation(double initial, double min, double max, bool reverse, double period,
                      std::optional<int> count, std::function<void(bool forward)> onDirection)
      : min_(min), max_(max), reverse_(reverse), period_(period), count_(count),
        onDirection_(std::move(onDirection)) {
    // Converts the starting value into time already spent in the first cycle, so the motion
    // continues from where it stands: 0.25 in 0..1 with a 2 s period gives 0.5 s. Equal bounds
    // would divide by zero.
    initialT_ = max == min ? 0.0 : (std::clamp(initial, min, max) - min) / (max - min) * period;
  }
  double x(double t) const override {
    const double total = t + initialT_;
    const double cycles = total / period_;
    const int cycle = static_cast<int>(std::floor(cycles));
    double p = cycles - cycle;
    // The head start counts towards `count_`: starting at 0.25 with a count of 1 leaves three
    // quarters of a period to run.
    if (count_ && total >= *count_ * period_) {
      // The last cycle ends where a reversing repeat ends (min after an even count).
      const bool endsAtMin = reverse_ && (*count_ % 2 == 0);
      return endsAtMin ? min_ : max_;
    }
    // Odd cycles run back when reversing: with a period of 1 s and a total of 1.25 s, cycle is 1,
    // p is 0.25, and the flip gives 0.75.
    const bool backwards = reverse_ && (cycle % 2 == 1);
    // Sampling has a side effect: the controller's direction is updated here, so callers must read
    // the direction after calling x().
    if (onDirection_) onDirection_(!backwards);
    if (backwards) p = 1.0 - p;
    return min_ + (max_ - min_) * p;
  }
  double dx(double t) const override {
    const int cycle = static_cast<int>(std::floor((t + initialT_) / period_));
    const bool backwards = reverse_ && (cycle % 2 == 1);
    return (max_ - min_) / period_ * (backwards ? -1.0 : 1.0);
  }
  bool isDone(double t) const override { return count_ && t + initialT_ >= *count_ * period_; }

 private:
  double min_, max_;
  bool reverse_;
  double period_;
  std::optional<int> count_;
  std::function<void(bool)> onDirection_;
  double initialT_ = 0;
};

}  // namespace

const char* toString(AnimationStatus status) {
  switch (status) {
    case AnimationStatus::dismissed: return "AnimationStatus.dismissed";
    case AnimationStatus::forward: return "AnimationStatus.forward";
    case AnimationStatus::reverse: return "AnimationStatus.reverse";
    case AnimationStatus::completed: return "AnimationStatus.completed";
  }
  return "";
}

AnimationController::AnimationController(FrameClock& clock, Options options)
    : ticker_(clock, [this](Duration elapsed) { tick(elapsed); }),
      duration_(options.duration),
      reverseDuration_(options.reverseDuration),
      lower_(options.lowerBound),
      upper_(options.upperBound),
      value_(std::clamp(options.value.value_or(options.lowerBound), options.lowerBound, options.upperBound)) {
  // A starting value between the bounds counts as dismissed. Recording it as already reported
  // means the first notification comes from a real change.
  status_ = value_ == upper_ ? AnimationStatus::completed : AnimationStatus::dismissed;
  lastReportedStatus_ = status_;
}

// The ticker's callback captures `this`, so it must not fire during teardown.
AnimationController::~AnimationController() { ticker_.stop(); }

// Ends any run in progress. Value listeners are notified even if the number is unchanged; between
// the bounds, the status follows the last direction.
void AnimationController::setValue(double value) {
  ticker_.stop();
  simulation_.reset();
  value_ = std::clamp(value, lower_, upper_);
  if (value_ == lower_) status_ = AnimationStatus::dismissed;
  else if (value_ == upper_) status_ = AnimationStatus::completed;
  else status_ = direction_ == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
  notifyValue();
  checkStatusChanged();
}

double AnimationController::velocity() const {
  if (!isAnimating() || !simulation_) return 0.0;
  return simulation_->dx(lastElapsedSeconds_);
}

void AnimationController::forward(std::optional<double> from) {
  // Set before setValue(), which reads the direction to choose the status of an in-between `from`.
  direction_ = Direction::forward;
  if (from) setValue(*from);
  animateToInternal(upper_, std::nullopt, Curve());
}

void AnimationController::reverse(std::optional<double> from) {
  direction_ = Direction::reverse;
  if (from) setValue(*from);
  animateToInternal(lower_, std::nullopt, Curve());
}

void AnimationController::animateTo(double target, std::optional<Duration> duration, Curve curve) {
  // Counts as forward even when the target lies below the current value, so the run ends as
  // completed.
  direction_ = Direction::forward;
  animateToInternal(target, duration, std::move(curve));
}

void AnimationController::animateToInternal(double target, std::optional<Duration> duration, Curve curve) {
  Duration simulationDuration{0};
  if (duration) {
    simulationDuration = *duration;
  } else {
    const double range = upper_ - lower_;
    // Without an explicit duration, time shrinks with the distance left: from 0.75 to 1 in a 0..1
    // range, 200 ms becomes 50 ms. Already at the target it becomes zero and finishes at once.
    const double remaining = range > 0 ? std::abs(target - value_) / range : 1.0;
    const Duration full =
        direction_ == Direction::reverse && reverseDuration_ ? *reverseDuration_ : duration_;
    simulationDuration = Duration(static_cast<Duration::rep>(std::llround(full.count() * remaining)));
  }
  simulationDuration = AnimationSwitch::apply(simulationDuration);
  ticker_.stop();
  simulation_.reset();
  // No frame is requested here: the value jumps, listeners hear of it only if it moved, and the
  // final status is reported synchronously.
  if (simulationDuration.count() <= 0) {
    const double clamped = std::clamp(target, lower_, upper_);
    if (value_ != clamped) {
      value_ = clamped;
      notifyValue();
    }
    status_ = direction_ == Direction::forward ? AnimationStatus::completed : AnimationStatus::dismissed;
    checkStatusChanged();
    return;
  }
  startSimulation(std::make_unique<InterpolationSimulation>(value_, target, toSeconds(simulationDuration),
                                                            std::move(curve)));
}

void AnimationController::repeat(std::optional<double> min, std::optional<double> max, bool reverse,
                                 std::optional<Duration> period, std::optional<int> count) {
  const double lo = min.value_or(lower_);
  const double hi = max.value_or(upper_);
  const Duration p = AnimationSwitch::apply(period.value_or(duration_));
  if (p.count() <= 0 || (count && *count <= 0)) {
    // Disabled animations (or nothing to repeat): stay still, ask for no frames.
    ticker_.stop();
    simulation_.reset();
    const double still = std::clamp(lo, lower_, upper_);
    if (value_ != still) {
      value_ = still;
      notifyValue();
    }
    return;
  }
  direction_ = Direction::forward;
  startSimulation(std::make_unique<RepeatingSimulation>(
      value_, lo, hi, reverse, toSeconds(p), count, [this](bool forward) {
        direction_ = forward ? Direction::forward : Direction::reverse;
      }));
}

void AnimationController::fling(double velocity, std::optional<SpringDescription> spring) {
  const SpringDescription description =
      spring.value_or(SpringDescription::withDampingRatio(1.0, 500.0, 1.0));
  direction_ = velocity < 0 ? Direction::reverse : Direction::forward;
  // Aiming slightly past the bound lets the clamp land exactly on it: in 0..1 the target is 1.001,
  // so a spring settling within 0.001 of it still yields 1.
  const double target = velocity < 0 ? lower_ - 1e-3 : upper_ + 1e-3;
  if (AnimationSwitch::animationsDisabled()) {
    animateToInternal(velocity < 0 ? lower_ : upper_, Duration(0), Curve());
    return;
  }
  startSimulation(std::make_unique<SpringSimulation>(description, value_, target, velocity,
                                                      Tolerance{1e-3, 1e-3, 1e-3}));
}

void AnimationController::animateWith(std::unique_ptr<Simulation> simulation) {
  direction_ = Direction::forward;
  startSimulation(std::move(simulation));
}

// Takes ownership of a non-null simulation and replaces the current one. Value listeners are not
// called until the first tick, though a status change is reported immediately.
void AnimationController::startSimulation(std::unique_ptr<Simulation> simulation) {
  ticker_.stop();
  simulation_ = std::move(simulation);
  lastElapsedSeconds_ = 0;
  // Must precede the status assignment below, since a repeating simulation may change the
  // direction while being sampled.
  value_ = std::clamp(simulation_->x(0.0), lower_, upper_);
  ticker_.start();
  status_ = direction_ == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
  checkStatusChanged();
}

// Freezes value and status where they are and notifies nobody, so a run stopped midway still reads
// as forward or reverse.
void AnimationController::stop() {
  ticker_.stop();
  simulation_.reset();
}

void AnimationController::tick(Duration elapsed) {
  if (!simulation_) return;
  lastElapsedSeconds_ = toSeconds(elapsed);
  value_ = std::clamp(simulation_->x(lastElapsedSeconds_), lower_, upper_);
  // The finished simulation is released before listeners run, so a listener can start a new one
  // without it being torn down here.
  if (simulation_->isDone(lastElapsedSeconds_)) {
    status_ = direction_ == Direction::forward ? AnimationStatus::completed : AnimationStatus::dismissed;
    ticker_.stop();
    simulation_.reset();
  } else {
    // A repeating motion turns round: its status follows its direction.
    status_ = direction_ == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
  }
  notifyValue();
  checkStatusChanged();
}

void AnimationController::checkStatusChanged() {
  if (status_ == lastReportedStatus_) return;
  // Stored before notifying, so a status change made inside a listener is compared with the status
  // being delivered.
  lastReportedStatus_ = status_;
  statusListeners_.notify(status_);
}

}  // namespace orvia
