#pragma once
// The kit's spring-driven animated number: a value that moves toward a target along a damped
// spring, one closed-form evaluation per frame, and tells its listeners after every step. Motion is only ever retargeted: `springTo` starts from the
// current value and velocity, so a retarget has no kink.
//
// While animations are disabled (AnimationSwitch) `springTo` jumps to the target and notifies
// once; no frame is asked for. The owner destroys its springs before their frame clock.

#include "orvia_ui/runtime/frame_clock.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/physics.h"

#include <memory>
#include <optional>

namespace orvia {

class SpringMotion {
 public:
  SpringMotion(FrameClock& clock, double initial, double rest = 0.001);
  ~SpringMotion();
  SpringMotion(const SpringMotion&) = delete;
  SpringMotion& operator=(const SpringMotion&) = delete;

  double value() const { return value_; }
  double rest() const { return rest_; }
  // 0 at rest; else the simulation's velocity at the last tick.
  double velocity() const;
  // 0 at rest; else (k·(target − value) − c·velocity)/m.
  double acceleration() const;
  // The target of the last `springTo` (0 until then).
  double target() const { return target_; }
  // Where the spring is going: the target while moving, else the value.
  double destination() const { return simulation_ ? target_ : value_; }
  bool isMoving() const { return simulation_ != nullptr; }
  // The tolerance of the running simulation (distance = rest, velocity = sqrt(k/m)·rest).
  std::optional<Tolerance> tolerance() const;

  // Moves toward `target` along `spring` from the current value and velocity. No notification
  // by itself (the ticks notify).
  void springTo(const SpringDescription& spring, double target);
  // Drops any motion, sets the value and notifies (also when the value is unchanged).
  void jumpTo(double value);

  Subscription listen(std::function<void()> listener) { return listeners_.listen(std::move(listener)); }

 private:
  void tick(Duration elapsed);

  Ticker ticker_;
  double value_;
  double rest_;
  double target_ = 0;
  std::unique_ptr<SpringSimulation> simulation_;
  std::optional<SpringDescription> description_;
  double lastElapsed_ = 0;
  double startOffset_ = 0;
  ChangeNotifier listeners_;
};

// sign(x)·d·(1 − 1/(|x|·0.55/d + 1)): 0 at 0, slope 0.55 near 0, odd, approaches ±d.
double rubberBand(double x, double d);

// The named spring descriptions, created on first use and shared.
namespace springs {
const SpringDescription& press();   // mass 1, k 311, c 20.915337817018397
const SpringDescription& track();   // 120 ms, bounce 0
const SpringDescription& follow();  // mass 1, k 1024, c 57.6
const SpringDescription& travel();  // 400 ms, bounce 0.15
const SpringDescription& lift();    // 250 ms, bounce 0
const SpringDescription& hover();   // 260 ms, bounce 0.18
const SpringDescription& fade();    // 200 ms, bounce 0
const SpringDescription& settle();  // 500 ms, bounce 0.32
const SpringDescription& glowIn();  // 100 ms, bounce 0
const SpringDescription& glowOut(); // 500 ms, bounce 0
const SpringDescription& jelly();   // mass 1, k 100, c 8
}  // namespace springs

}  // namespace orvia
