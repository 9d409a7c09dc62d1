/*
 * Moves a number along a damped spring, sampled once per ticker frame. springTo replaces the
 * running simulation with one that begins at the present value and velocity; tick samples it until
 * it reports done, then lands on the target and stops the ticker. The ticker keeps counting across
 * a retarget, so startOffset_ marks where in its time the current simulation began. The
 * rubber-band formula and the shared spring descriptions stand apart from this state.
 */
#include "orvia_ui/runtime/spring_motion.h"

#include <algorithm>
#include <cmath>

#include "orvia_ui/runtime/animation_switch.h"

namespace orvia {

SpringMotion::SpringMotion(FrameClock& clock, double initial, double rest)
    : ticker_(clock, [this](Duration elapsed) { tick(elapsed); }), value_(initial), rest_(rest) {}

SpringMotion::~SpringMotion() { ticker_.stop(); }

double SpringMotion::velocity() const {
  if (!simulation_) return 0.0;
  return simulation_->dx(lastElapsed_ - startOffset_);
}

double SpringMotion::acceleration() const {
  if (!simulation_ || !description_) return 0.0;
  return (description_->stiffness * (target_ - value_) - description_->damping * velocity()) /
         description_->mass;
}

std::optional<Tolerance> SpringMotion::tolerance() const {
  if (!simulation_) return std::nullopt;
  return simulation_->tolerance();
}

void SpringMotion::springTo(const SpringDescription& spring, double target) {
  if (AnimationSwitch::animationsDisabled()) {
    target_ = target;
    jumpTo(target);
    return;
  }
  // Both are read before simulation_ is replaced: velocity() asks the old simulation, and a later
  // read would ask the new one.
  const double startValue = value_;
  const double startVelocity = velocity();
  const Tolerance tolerance{rest_, 0.001, std::sqrt(spring.stiffness / spring.mass) * rest_};
  simulation_ = std::make_unique<SpringSimulation>(spring, startValue, target, startVelocity, tolerance);
  description_ = spring;
  target_ = target;
  if (!ticker_.isActive()) {
    startOffset_ = 0;
    lastElapsed_ = 0;
    ticker_.start();
  } else {
    // When retargeted at 0.200 s, the next tick at 0.216 s samples the new simulation at 0.016 s.
    startOffset_ = lastElapsed_;
  }
}

void SpringMotion::jumpTo(double value) {
  simulation_.reset();
  ticker_.stop();
  value_ = value;
  listeners_.notify();
}

void SpringMotion::tick(Duration elapsed) {
  const double t = static_cast<double>(elapsed.count()) / 1'000'000.0;
  lastElapsed_ = t;
  const double s = t - startOffset_;
  if (!simulation_) return;
  if (simulation_->isDone(s)) {
    // The last sample may lie a tolerance away from the target, so the value is set to it. The
    // reset comes before the notification, so listeners already see isMoving() as false.
    value_ = target_;
    simulation_.reset();
    ticker_.stop();
  } else {
    value_ = simulation_->x(s);
  }
  listeners_.notify();
}

// With x 100 and d 50 the inner term is 1.1, so the result is 50 × (1 − 1/2.1), about 26.2.
double rubberBand(double x, double d) {
  if (x == 0) return 0;
  const double sign = x > 0 ? 1.0 : -1.0;
  // Never reaches d, also where 1/(huge) rounds to 0.
  const double magnitude = std::min(d * (1.0 - 1.0 / (std::abs(x) * 0.55 / d + 1.0)), std::nextafter(d, 0.0));
  return sign * magnitude;
}

namespace springs {
// Each description is created once and not deleted, so its reference stays valid through static
// destruction.
#define ORVIA_SPRING(name, expr)                                      \
  const SpringDescription& name() {                                   \
    static const SpringDescription* spring = new SpringDescription(expr); \
    return *spring;                                                   \
  }
ORVIA_SPRING(press, (SpringDescription{1.0, 311.0, 20.915337817018397}))
ORVIA_SPRING(track, SpringDescription::fromDurationBounce(0.120, 0.0))
ORVIA_SPRING(follow, (SpringDescription{1.0, 1024.0, 57.6}))
ORVIA_SPRING(travel, SpringDescription::fromDurationBounce(0.400, 0.15))
ORVIA_SPRING(lift, SpringDescription::fromDurationBounce(0.250, 0.0))
ORVIA_SPRING(hover, SpringDescription::fromDurationBounce(0.260, 0.18))
ORVIA_SPRING(fade, SpringDescription::fromDurationBounce(0.200, 0.0))
ORVIA_SPRING(settle, SpringDescription::fromDurationBounce(0.500, 0.32))
ORVIA_SPRING(glowIn, SpringDescription::fromDurationBounce(0.100, 0.0))
ORVIA_SPRING(glowOut, SpringDescription::fromDurationBounce(0.500, 0.0))
ORVIA_SPRING(jelly, (SpringDescription{1.0, 100.0, 8.0}))
#undef ORVIA_SPRING
}  // namespace springs

}  // namespace orvia
