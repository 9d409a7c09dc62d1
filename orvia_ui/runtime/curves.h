#pragma once
// Easing curves: progress t in 0..1 to a value, exactly 0 at 0 and exactly 1 at 1. `Curve` is a
// cheap value (a shared immutable implementation); the named curves are process-wide objects
// created on first use.

#include <memory>

#include "orvia_ui/runtime/physics.h"

namespace orvia {

class CurveImpl {
 public:
  virtual ~CurveImpl() = default;
  virtual double transformInternal(double t) const = 0;
};

class Curve {
 public:
  Curve();  // linear
  explicit Curve(std::shared_ptr<const CurveImpl> impl) : impl_(std::move(impl)) {}

  // t is clamped to 0..1; 0 and 1 map to themselves exactly.
  double transform(double t) const;
  double operator()(double t) const { return transform(t); }
  bool isLinear() const { return impl_ == nullptr; }

  // 1 − curve(1 − t): the curve played backwards (for reverse motions).
  Curve flipped() const;

  // A cubic Bézier from (0,0) to (1,1) with control points (a,b) and (c,d).
  static Curve cubic(double a, double b, double c, double d);
  // 0 before `begin`, 1 after `end`, `curve` stretched over begin..end between.
  static Curve interval(double begin, double end, Curve curve = Curve());
  // 0 below `threshold`, 1 from it on.
  static Curve threshold(double threshold);
  // `SpringCurve`: x(duration·t) + (1 − x(duration))·t of a spring from 0 to 1 at
  // rest, so the curve ends exactly at 1 while the spring's overshoot stays visible.
  static Curve spring(SpringDescription spring, double durationSeconds);

 private:
  std::shared_ptr<const CurveImpl> impl_;
};

// `SpringCurve` as its own type, for callers that keep the simulation.
class SpringCurve : public CurveImpl {
 public:
  SpringCurve(SpringDescription spring, double durationSeconds);
  double transformInternal(double t) const override;
  double duration() const { return duration_; }
  const SpringSimulation& simulation() const { return simulation_; }

 private:
  double duration_;
  SpringSimulation simulation_;
  mutable double residual_ = 0;
  mutable bool residualKnown_ = false;
};

namespace curves {
const Curve& linear();
const Curve& ease();
const Curve& easeIn();
const Curve& easeOut();
const Curve& easeInOut();
const Curve& easeInCubic();
const Curve& easeOutCubic();
const Curve& easeInOutCubic();
const Curve& fastOutSlowIn();
const Curve& easeOutBack();
const Curve& decelerate();
}  // namespace curves

}  // namespace orvia
