#pragma once
// An animation controller: a value between a lower and an upper bound driven by a ticker on a
// frame clock, moved forward, in reverse, to a target, repeated, flung on a spring or along any
// simulation. Listeners hear every value change; status listeners hear status changes.
//
// Every duration passes through `AnimationSwitch::apply`: while animations are disabled a
// motion jumps to its end at once (one notification, no frame). `repeat` then stays still at its
// minimum; `animateWith` of a caller's simulation still runs (it has no duration).
//
// The owner disposes the controller (destroys it) before its frame clock goes. UI thread only.

#include <memory>
#include <optional>

#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/duration.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/physics.h"

namespace orvia {

enum class AnimationStatus { dismissed, forward, reverse, completed };
const char* toString(AnimationStatus status);

class AnimationController {
 public:
  struct Options {
    Duration duration{0};
    std::optional<Duration> reverseDuration;
    double lowerBound = 0.0;
    double upperBound = 1.0;
    std::optional<double> value;  // the lower bound when absent
  };

  AnimationController(FrameClock& clock, Options options);
  AnimationController(FrameClock& clock, Duration duration)
      : AnimationController(clock, Options{duration, std::nullopt, 0.0, 1.0, std::nullopt}) {}
  ~AnimationController();
  AnimationController(const AnimationController&) = delete;
  AnimationController& operator=(const AnimationController&) = delete;

  double value() const { return value_; }
  // Stops any motion and sets the value (clamped); status follows from the value.
  void setValue(double value);
  // Units per second; 0 when not animating.
  double velocity() const;
  AnimationStatus status() const { return status_; }
  bool isAnimating() const { return ticker_.isActive(); }
  bool isCompleted() const { return status_ == AnimationStatus::completed; }
  bool isDismissed() const { return status_ == AnimationStatus::dismissed; }
  double lowerBound() const { return lower_; }
  double upperBound() const { return upper_; }

  Duration duration() const { return duration_; }
  void setDuration(Duration d) { duration_ = d; }
  std::optional<Duration> reverseDuration() const { return reverseDuration_; }
  void setReverseDuration(std::optional<Duration> d) { reverseDuration_ = d; }

  void forward(std::optional<double> from = std::nullopt);
  void reverse(std::optional<double> from = std::nullopt);
  // To `target` over `duration` (default: the share of `duration()` that the distance is of the
  // whole range) along `curve`.
  void animateTo(double target, std::optional<Duration> duration = std::nullopt, Curve curve = Curve());
  // Between `min` and `max` (default: the bounds) once per `period` (default: `duration()`),
  // back and forth when `reverse`, `count` times or forever.
  void repeat(std::optional<double> min = std::nullopt, std::optional<double> max = std::nullopt,
              bool reverse = false, std::optional<Duration> period = std::nullopt,
              std::optional<int> count = std::nullopt);
  // A critically damped spring toward the upper bound (velocity ≥ 0) or the lower bound.
  void fling(double velocity = 1.0, std::optional<SpringDescription> spring = std::nullopt);
  void animateWith(std::unique_ptr<Simulation> simulation);
  // Stops where it is; `canceled` marks an interruption (the status stays as it was).
  void stop();
  void reset() { setValue(lower_); }

  Subscription listen(std::function<void()> listener) { return listeners_.listen(std::move(listener)); }
  Subscription listenStatus(std::function<void(AnimationStatus)> listener) {
    return statusListeners_.listen(std::move(listener));
  }

 private:
  enum class Direction { forward, reverse };
  void animateToInternal(double target, std::optional<Duration> duration, Curve curve);
  void startSimulation(std::unique_ptr<Simulation> simulation);
  void tick(Duration elapsed);
  void checkStatusChanged();
  void notifyValue() { listeners_.notify(); }

  Ticker ticker_;
  Duration duration_;
  std::optional<Duration> reverseDuration_;
  double lower_, upper_;
  double value_;
  AnimationStatus status_ = AnimationStatus::dismissed;
  AnimationStatus lastReportedStatus_ = AnimationStatus::dismissed;
  Direction direction_ = Direction::forward;
  std::unique_ptr<Simulation> simulation_;
  double lastElapsedSeconds_ = 0;
  ChangeNotifier listeners_;
  Listeners<AnimationStatus> statusListeners_;
};

}  // namespace orvia
