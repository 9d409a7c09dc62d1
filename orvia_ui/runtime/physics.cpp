/*
 * Computes scroll and spring motion as closed-form functions of time, so x(), dx() and isDone()
 * may be asked for any time in any order. The constructors do the solving: they pick the case and
 * store its coefficients, and the queries only evaluate them. The bouncing fling is built from the
 * other pieces, friction first and a spring once an edge is crossed, while the clamping fling
 * follows a fixed cubic scaled to its own distance and duration.
 */
#include "orvia_ui/runtime/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace orvia {

bool nearEqual(double a, double b, double epsilon) {
  // The equality test covers an epsilon of 0 and equal infinities, where the strict comparisons
  // fail.
  return (a > b - epsilon && a < b + epsilon) || a == b;
}
bool nearZero(double a, double epsilon) { return nearEqual(a, 0.0, epsilon); }

SpringDescription SpringDescription::withDampingRatio(double mass, double stiffness, double ratio) {
  // Mass 1, stiffness 100 and ratio 1 give 1 × 2 × 10 = 20, the struct's default damping.
  return {mass, stiffness, ratio * 2.0 * std::sqrt(mass * stiffness)};
}

SpringDescription SpringDescription::fromDurationBounce(double d, double bounce) {
  const double stiffness = 4.0 * std::numbers::pi * std::numbers::pi / (d * d);
  // Bounce 0.25 gives ratio 0.75, which oscillates; bounce -0.5 gives 1 / 0.5 = 2, which is
  // overdamped. Bounce must stay above -1, where the divisor reaches 0.
  const double ratio = bounce > 0 ? 1.0 - bounce : 1.0 / (1.0 + bounce);
  return {1.0, stiffness, ratio * 2.0 * std::sqrt(stiffness)};
}

double SpringDescription::dampingRatio() const { return damping / (2.0 * std::sqrt(mass * stiffness)); }

SpringSimulation::SpringSimulation(SpringDescription spring, double start, double end,
                                   double velocity, Tolerance tolerance)
    : Simulation(tolerance), end_(end) {
  const double m = spring.mass, k = spring.stiffness, c = spring.damping;
  // The spring is solved as a displacement that decays to 0; x() adds end_ back.
  const double distance = start - end;
  const double cmk = c * c - 4 * m * k;
  // Critical damping when c² − 4mk vanishes up to rounding (a ratio of exactly 1 computed in
  // floating point rarely gives exactly 0).
  if (std::abs(cmk) <= 1e-10 * (c * c + 4 * m * k)) {
    type_ = SpringType::criticallyDamped;
    r1_ = -c / (2.0 * m);
    c1_ = distance;
    // Chosen so that the derivative at time 0, r1·c1 + c2, equals the start velocity.
    c2_ = velocity - r1_ * distance;
  } else if (cmk > 0) {
    type_ = SpringType::overDamped;
    r1_ = (-c - std::sqrt(cmk)) / (2.0 * m);
    r2_ = (-c + std::sqrt(cmk)) / (2.0 * m);
    // Solves c1 + c2 = distance and r1·c1 + r2·c2 = velocity. The roots differ because cmk is
    // positive here, so the divisor is not 0.
    c2_ = (velocity - r1_ * distance) / (r2_ - r1_);
    c1_ = distance - c2_;
  } else {
    type_ = SpringType::underDamped;
    w_ = std::sqrt(4.0 * m * k - c * c) / (2.0 * m);
    r1_ = -c / (2.0 * m);
    c1_ = distance;
    // At time 0 the derivative is r1·c1 + w·c2, which must equal the start velocity.
    c2_ = (velocity - r1_ * distance) / w_;
  }
}

double SpringSimulation::displacement(double t) const {
  switch (type_) {
    case SpringType::criticallyDamped:
      return (c1_ + c2_ * t) * std::exp(r1_ * t);
    case SpringType::overDamped:
      return c1_ * std::exp(r1_ * t) + c2_ * std::exp(r2_ * t);
    case SpringType::underDamped:
      return std::exp(r1_ * t) * (c1_ * std::cos(w_ * t) + c2_ * std::sin(w_ * t));
  }
  return 0;
}

double SpringSimulation::x(double t) const { return end_ + displacement(t); }

double SpringSimulation::dx(double t) const {
  switch (type_) {
    case SpringType::criticallyDamped: {
      const double power = std::exp(r1_ * t);
      return r1_ * (c1_ + c2_ * t) * power + c2_ * power;
    }
    case SpringType::overDamped:
      return c1_ * r1_ * std::exp(r1_ * t) + c2_ * r2_ * std::exp(r2_ * t);
    case SpringType::underDamped: {
      const double power = std::exp(r1_ * t);
      const double cosine = std::cos(w_ * t), sine = std::sin(w_ * t);
      return power * (c2_ * w_ * cosine - c1_ * w_ * sine) + r1_ * power * (c2_ * sine + c1_ * cosine);
    }
  }
  return 0;
}

bool SpringSimulation::isDone(double t) const {
  // Both tests are needed: an underdamped spring passes its end at speed, and stands still for an
  // instant at each turning point away from it.
  return nearZero(displacement(t), tolerance().distance) && nearZero(dx(t), tolerance().velocity);
}

// ---- Friction ----

FrictionSimulation::FrictionSimulation(double drag, double position, double velocity, Tolerance tolerance)
    : Simulation(tolerance), drag_(drag), dragLog_(std::log(drag)), x0_(position), v0_(velocity) {}

double FrictionSimulation::x(double t) const { return x0_ + v0_ * std::pow(drag_, t) / dragLog_ - v0_ / dragLog_; }
double FrictionSimulation::dx(double t) const { return v0_ * std::pow(drag_, t); }
// The limit of x(t) for a drag between 0 and 1, whose logarithm is negative: drag 0.135 and
// velocity 1000 travel about 499 further.
double FrictionSimulation::finalX() const { return x0_ - v0_ / dragLog_; }
double FrictionSimulation::timeAtX(double x) const {
  if (x == x0_) return 0;
  // Rejects positions behind the start or beyond the resting point, and all others when there is
  // no velocity; the logarithm below would have no valid argument or would give a negative time.
  if (v0_ == 0 || (v0_ > 0 ? (x < x0_ || x > finalX()) : (x > x0_ || x < finalX()))) {
    return std::numeric_limits<double>::infinity();
  }
  return std::log(dragLog_ * (x - x0_) / v0_ + 1.0) / dragLog_;
}
bool FrictionSimulation::isDone(double t) const { return std::abs(dx(t)) < tolerance().velocity; }

// ---- Clamping fling ----

namespace {
const double kDecelerationRate = std::log(0.78) / std::log(0.9);
constexpr double kInitialVelocityPenetration = 3.065;
double decelerationForFriction(double friction) { return friction * 61774.04968; }
double penetration(double t) { return 1.2 * t * t * t - 3.27 * t * t + kInitialVelocityPenetration * t; }
double velocityPenetration(double t) { return 3.6 * t * t - 6.54 * t + kInitialVelocityPenetration; }
}  // namespace

ClampingScrollSimulation::ClampingScrollSimulation(double position, double velocity, double friction,
                                                   Tolerance tolerance)
    : Simulation(tolerance), position_(position), velocity_(velocity) {
  if (velocity == 0) {
    duration_ = 0;
    distance_ = 0;
    return;
  }
  const double scaledFriction = friction * decelerationForFriction(0.84);
  // With the default friction, velocity 1000 gives ln(350 / 778.4) ≈ -0.80, a duration of about
  // 0.56 s and a distance_ of about 181.
  const double deceleration = std::log(0.35 * std::abs(velocity) / scaledFriction);
  duration_ = std::exp(deceleration / (kDecelerationRate - 1.0));
  // Dividing by the cubic's initial slope makes dx(0) equal the start velocity. distance_ is
  // unsigned; x() and dx() restore the direction.
  distance_ = std::abs(velocity * duration_ / kInitialVelocityPenetration);
}

double ClampingScrollSimulation::x(double time) const {
  // Zero velocity leaves duration_ at 0, so this test must come before the division.
  if (duration_ <= 0) return position_;
  const double t = std::clamp(time / duration_, 0.0, 1.0);
  return position_ + distance_ * penetration(t) * (velocity_ < 0 ? -1.0 : 1.0);
}
double ClampingScrollSimulation::dx(double time) const {
  if (duration_ <= 0) return 0;
  const double t = std::clamp(time / duration_, 0.0, 1.0);
  return distance_ * velocityPenetration(t) * (velocity_ < 0 ? -1.0 : 1.0) / duration_;
}
// Ends by time alone; the tolerance plays no part.
bool ClampingScrollSimulation::isDone(double time) const { return time >= duration_; }
// Evaluates the curve rather than adding distance_, because penetration(1) is 0.995.
double ClampingScrollSimulation::finalX() const { return x(duration_); }

// ---- Bouncing fling ----

BouncingScrollSimulation::BouncingScrollSimulation(double position, double velocity, double leading,
                                                   double trailing, SpringDescription spring,
                                                   Tolerance tolerance)
    : Simulation(tolerance) {
  // Starting outside the range skips friction: the spring is first_ for the whole run and spring2_
  // stays null.
  if (position < leading) {
    first_ = std::make_unique<SpringSimulation>(spring, position, leading, velocity, tolerance);
    switchTime_ = -1;
  } else if (position > trailing) {
    first_ = std::make_unique<SpringSimulation>(spring, position, trailing, velocity, tolerance);
    switchTime_ = -1;
  } else {
    // Friction 0.135 per second (iOS-like deceleration); spring back once past an edge.
    auto friction = std::make_unique<FrictionSimulation>(0.135, position, velocity, tolerance);
    const double finalX = friction->finalX();
    if (velocity > 0 && finalX > trailing) {
      // From 900 at velocity 1000 with trailing 1000, friction would rest near 1399, so it crosses
      // the edge after about 0.11 s, still moving at about 800.
      switchTime_ = friction->timeAtX(trailing);
      // Start and end are the same edge; the velocity carried over produces the overshoot, and
      // keeps speed continuous at the handover.
      spring2_ = std::make_unique<SpringSimulation>(spring, trailing, trailing, friction->dx(switchTime_), tolerance);
    } else if (velocity < 0 && finalX < leading) {
      switchTime_ = friction->timeAtX(leading);
      spring2_ = std::make_unique<SpringSimulation>(spring, leading, leading, friction->dx(switchTime_), tolerance);
    }
    first_ = std::move(friction);
  }
}

double BouncingScrollSimulation::x(double time) const {
  // The spring's clock starts at the handover, hence the subtraction. x(), dx() and isDone() must
  // share this condition, or position and velocity would come from different phases.
  if (spring2_ && std::isfinite(switchTime_) && time > switchTime_) return spring2_->x(time - switchTime_);
  return first_->x(time);
}
double BouncingScrollSimulation::dx(double time) const {
  if (spring2_ && std::isfinite(switchTime_) && time > switchTime_) return spring2_->dx(time - switchTime_);
  return first_->dx(time);
}
bool BouncingScrollSimulation::isDone(double time) const {
  // The inner simulations keep the tolerance given at construction, so a later setTolerance() on
  // this object does not affect the answer.
  if (spring2_ && std::isfinite(switchTime_) && time > switchTime_) return spring2_->isDone(time - switchTime_);
  return first_->isDone(time);
}

}  // namespace orvia
