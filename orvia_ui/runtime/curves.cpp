/*
 * Implements the easing shapes behind the shared, immutable curve handle. Callers enter through
 * Curve::transform, which clamps the progress and settles both end points itself, so the shapes
 * only have to be right strictly between 0 and 1. Flipped and interval curves hold another curve
 * and call back through that same entry point, which lets them nest freely.
 */
#include "orvia_ui/runtime/curves.h"

#include <algorithm>
#include <cmath>

namespace orvia {

namespace {

class CubicCurve : public CurveImpl {
 public:
  CubicCurve(double a, double b, double c, double d) : a_(a), b_(b), c_(c), d_(d) {}
  double transformInternal(double t) const override {
    // Bisection on the x polynomial, then the y polynomial at the parameter found.
    double start = 0.0, end = 1.0;
    // Halving the range works because x rises with the parameter, which holds while both control x
    // values lie in 0..1. The loop normally leaves early, once x is within 1e-6 of t; the fixed
    // count bounds it otherwise.
    for (int i = 0; i < 64; ++i) {
      const double mid = (start + end) / 2;
      const double estimate = evaluate(a_, c_, mid);
      if (std::abs(t - estimate) < 1e-3 * 1e-3) return evaluate(b_, d_, mid);
      if (estimate < t) start = mid; else end = mid;
    }
    return evaluate(b_, d_, (start + end) / 2);
  }

 private:
  static double evaluate(double a, double b, double m) {
    // One coordinate of the Bézier, with the end points 0 and 1 folded in. For controls 0.42 and
    // 0.58 at m = 0.5: 0.1575 + 0.2175 + 0.125 = 0.5.
    return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
  }
  double a_, b_, c_, d_;
};

class FlippedCurve : public CurveImpl {
 public:
  explicit FlippedCurve(Curve curve) : curve_(std::move(curve)) {}
  // Flipping the decelerate curve at t = 0.25 takes 1 - 0.9375 = 0.0625, which is t squared: a
  // slow end becomes a slow start.
  double transformInternal(double t) const override { return 1.0 - curve_.transform(1.0 - t); }

 private:
  Curve curve_;
};

class IntervalCurve : public CurveImpl {
 public:
  IntervalCurve(double begin, double end, Curve curve) : begin_(begin), end_(end), curve_(std::move(curve)) {}
  double transformInternal(double t) const override {
    // These two exits also protect the division: with begin equal to end, one of them is always
    // taken. For 0.5..1, t = 0.75 becomes 0.5 of the inner curve.
    if (t <= begin_) return 0.0;
    if (t >= end_) return 1.0;
    return curve_.transform((t - begin_) / (end_ - begin_));
  }

 private:
  double begin_, end_;
  Curve curve_;
};

class ThresholdCurve : public CurveImpl {
 public:
  explicit ThresholdCurve(double threshold) : threshold_(threshold) {}
  double transformInternal(double t) const override { return t < threshold_ ? 0.0 : 1.0; }

 private:
  double threshold_;
};

class DecelerateCurve : public CurveImpl {
 public:
  double transformInternal(double t) const override { return 1.0 - (1.0 - t) * (1.0 - t); }
};

}  // namespace

Curve::Curve() = default;

double Curve::transform(double t) const {
  t = std::clamp(t, 0.0, 1.0);
  // Exact ends hold for every shape, so even a threshold of 0 gives 0 at t = 0.
  if (t == 0.0 || t == 1.0) return t;
  return impl_ ? impl_->transformInternal(t) : t;
}

Curve Curve::flipped() const { return Curve(std::make_shared<FlippedCurve>(*this)); }

Curve Curve::cubic(double a, double b, double c, double d) {
  return Curve(std::make_shared<CubicCurve>(a, b, c, d));
}

Curve Curve::interval(double begin, double end, Curve curve) {
  return Curve(std::make_shared<IntervalCurve>(begin, end, std::move(curve)));
}

Curve Curve::threshold(double threshold) { return Curve(std::make_shared<ThresholdCurve>(threshold)); }

Curve Curve::spring(SpringDescription spring, double durationSeconds) {
  return Curve(std::make_shared<SpringCurve>(spring, durationSeconds));
}

SpringCurve::SpringCurve(SpringDescription spring, double durationSeconds)
    : duration_(durationSeconds), simulation_(spring, 0.0, 1.0, 0.0) {}

double SpringCurve::transformInternal(double t) const {
  // Computed on the first call and kept in mutable members, as the end position depends only on
  // the spring and the duration.
  if (!residualKnown_) {
    residual_ = 1.0 - simulation_.x(duration_);
    residualKnown_ = true;
  }
  // Spreads the spring's remaining gap linearly over the run. If it stands at 0.98 when the
  // duration ends, the residual is 0.02: t = 0.5 adds 0.01 and t = 1 lands on 1.
  return simulation_.x(duration_ * t) + residual_ * t;
}

namespace curves {
// Each named curve is allocated once and never deleted, so the returned reference stays valid even
// while other static objects are destroyed at exit.
#define ORVIA_CURVE(name, expr)        \
  const Curve& name() {                \
    static const Curve* curve = new Curve(expr); \
    return *curve;                     \
  }
ORVIA_CURVE(linear, Curve())
ORVIA_CURVE(ease, Curve::cubic(0.25, 0.1, 0.25, 1.0))
ORVIA_CURVE(easeIn, Curve::cubic(0.42, 0.0, 1.0, 1.0))
ORVIA_CURVE(easeOut, Curve::cubic(0.0, 0.0, 0.58, 1.0))
ORVIA_CURVE(easeInOut, Curve::cubic(0.42, 0.0, 0.58, 1.0))
ORVIA_CURVE(easeInCubic, Curve::cubic(0.55, 0.055, 0.675, 0.19))
ORVIA_CURVE(easeOutCubic, Curve::cubic(0.215, 0.61, 0.355, 1.0))
ORVIA_CURVE(easeInOutCubic, Curve::cubic(0.645, 0.045, 0.355, 1.0))
ORVIA_CURVE(fastOutSlowIn, Curve::cubic(0.4, 0.0, 0.2, 1.0))
ORVIA_CURVE(easeOutBack, Curve::cubic(0.175, 0.885, 0.32, 1.275))
ORVIA_CURVE(decelerate, Curve(std::make_shared<DecelerateCurve>()))
#undef ORVIA_CURVE
}  // namespace curves

}  // namespace orvia
