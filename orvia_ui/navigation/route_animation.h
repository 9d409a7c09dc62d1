#pragma once
// The animation of a route, 0 (away) to 1 (shown): a value driven by one ticker along a
// simulation or a timed tween. Its ticker can be muted (a deferred push holds the first run)
// and every run starts one frame interval in, so the first frame after a held push already
// moves. A run's future completes when the run ends, is replaced or is stopped.
#include <memory>

#include "orvia_ui/navigation/route_future.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/physics.h"

namespace orvia {

// A spring that ends the first time it reaches its target (it never bounces back over it).
class ArrivingSimulation : public Simulation {
 public:
  ArrivingSimulation(std::unique_ptr<SpringSimulation> spring, double target);
  double x(double time) const override { return spring_->x(time); }
  double dx(double time) const override { return spring_->dx(time); }
  bool isDone(double time) const override;
  double target() const { return target_; }

 private:
  std::unique_ptr<SpringSimulation> spring_;
  double target_;
  double start_;
};

class RouteAnimation {
 public:
  RouteAnimation(FrameClock& clock, Duration duration, Duration reverseDuration);
  ~RouteAnimation();
  RouteAnimation(const RouteAnimation&) = delete;
  RouteAnimation& operator=(const RouteAnimation&) = delete;

  double value() const { return value_; }
  AnimationStatus status() const { return status_; }
  bool isAnimating() const { return ticker_.isActive(); }
  bool isCompleted() const { return status_ == AnimationStatus::completed; }
  bool isDismissed() const { return status_ == AnimationStatus::dismissed; }
  double velocity() const;
  Duration duration() const { return duration_; }
  Duration reverseDuration() const { return reverseDuration_; }

  // Linear to 1 (or 0) over the duration's share of the distance.
  RouteFuture<bool> forward();
  RouteFuture<bool> reverse();
  // Along `simulation`; the value snaps to `end` when it is done.
  RouteFuture<bool> animateWith(std::unique_ptr<Simulation> simulation, double end, bool forward);
  void stop();
  // Stops and sets the value; the status follows the value (strictly inside: the direction).
  void setValue(double value);

  void setMuted(bool muted) { ticker_.setMuted(muted); }
  bool isMuted() const { return ticker_.isMuted(); }
  FrameClock& clock() const { return ticker_.clock(); }
  // The lead given to the first tick of every run.
  Duration leadOf() const;

  Subscription listen(std::function<void()> listener) { return listeners_.listen(std::move(listener)); }
  Subscription listenStatus(std::function<void(AnimationStatus)> listener) {
    return statusListeners_.listen(std::move(listener));
  }

 private:
  RouteFuture<bool> start(std::unique_ptr<Simulation> simulation, double end, bool forward);
  void tick(Duration elapsed);
  void setStatus(AnimationStatus status);
  void endRun();

  Ticker ticker_;
  Duration duration_, reverseDuration_;
  double value_ = 0;
  AnimationStatus status_ = AnimationStatus::dismissed;
  bool forwardRun_ = true;
  std::unique_ptr<Simulation> simulation_;
  double end_ = 1;
  double lastTime_ = 0;
  Duration lead_{0};
  std::optional<Duration> lastElapsed_;
  std::optional<RouteFuture<bool>> run_;
  ChangeNotifier listeners_;
  Listeners<AnimationStatus> statusListeners_;
};

}  // namespace orvia
