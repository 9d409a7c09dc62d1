#pragma once
// Simulations: a position x(t) and velocity dx(t) over time in seconds, with a "done" test.
// Springs are solved in closed form (no step integration), so a late or dropped frame changes
// nothing but the sampling.

#include <memory>

namespace orvia {

// Closeness limits that decide when a simulation is done.
struct Tolerance {
  double distance = 1e-3;
  double time = 1e-3;
  double velocity = 1e-3;
  bool operator==(const Tolerance&) const = default;
};

// |a| < epsilon, or a exactly 0.
bool nearZero(double a, double epsilon);
bool nearEqual(double a, double b, double epsilon);

class Simulation {
 public:
  explicit Simulation(Tolerance tolerance = {}) : tolerance_(tolerance) {}
  virtual ~Simulation() = default;
  virtual double x(double time) const = 0;
  virtual double dx(double time) const = 0;
  virtual bool isDone(double time) const = 0;
  const Tolerance& tolerance() const { return tolerance_; }
  void setTolerance(Tolerance t) { tolerance_ = t; }

 private:
  Tolerance tolerance_;
};

// m·x″ + c·x′ + k·x = 0: mass, stiffness k and damping c.
struct SpringDescription {
  double mass = 1;
  double stiffness = 100;
  double damping = 20;
  bool operator==(const SpringDescription&) const = default;

  // Damping from a ratio: c = ratio × 2 × sqrt(m·k).
  static SpringDescription withDampingRatio(double mass, double stiffness, double ratio = 1.0);
  // The duration-and-bounce rule: mass 1, k = 4π²/d², ratio 1 − b for b > 0 and
  // 1/(1 + b) otherwise, c = ratio × 2 × sqrt(k). Bounce 0 is critical damping.
  static SpringDescription fromDurationBounce(double durationSeconds, double bounce);
  double dampingRatio() const;
};

enum class SpringType { criticallyDamped, underDamped, overDamped };

// From `start` to `end` with `velocity` at time 0. Done when the distance to the end and the
// velocity are both within the tolerance (a value of exactly 0 also counts); never snapped early.
class SpringSimulation : public Simulation {
 public:
  SpringSimulation(SpringDescription spring, double start, double end, double velocity,
                   Tolerance tolerance = {});
  double x(double time) const override;
  double dx(double time) const override;
  bool isDone(double time) const override;
  SpringType type() const { return type_; }
  double end() const { return end_; }
  // The displacement from the end (x − end).
  double displacement(double time) const;

 private:
  double end_;
  SpringType type_;
  // Critical: (c1 + c2·t)·e^(r·t). Over: c1·e^(r1·t) + c2·e^(r2·t). Under: e^(r·t)(c1 cos wt + c2 sin wt).
  double r1_ = 0, r2_ = 0, c1_ = 0, c2_ = 0, w_ = 0;
};

// Velocity decays by the factor `drag` per second: x(t) = x0 + v0·(drag^t − 1)/ln(drag).
class FrictionSimulation : public Simulation {
 public:
  FrictionSimulation(double drag, double position, double velocity, Tolerance tolerance = {});
  double x(double time) const override;
  double dx(double time) const override;
  bool isDone(double time) const override;
  double finalX() const;
  // Time at which x reaches `x` (infinity when it never does).
  double timeAtX(double x) const;

 private:
  double drag_, dragLog_, x0_, v0_;
};

// A fling that decelerates to a stop (the Android-like "clamping" fling): its distance and
// duration follow from the start velocity; position follows a cubic penetration curve.
class ClampingScrollSimulation : public Simulation {
 public:
  ClampingScrollSimulation(double position, double velocity, double friction = 0.015,
                           Tolerance tolerance = {});
  double x(double time) const override;
  double dx(double time) const override;
  bool isDone(double time) const override;
  double duration() const { return duration_; }
  double finalX() const;

 private:
  double position_, velocity_, duration_, distance_;
};

// A fling that may leave the range [leading, trailing] and springs back to the nearest edge
// (iOS / macOS style bouncing).
class BouncingScrollSimulation : public Simulation {
 public:
  BouncingScrollSimulation(double position, double velocity, double leadingExtent,
                           double trailingExtent, SpringDescription spring,
                           Tolerance tolerance = {});
  double x(double time) const override;
  double dx(double time) const override;
  bool isDone(double time) const override;

 private:
  std::unique_ptr<Simulation> first_;
  std::unique_ptr<Simulation> spring2_;
  double switchTime_ = -1;  // when the first phase hands over to the spring
};

}  // namespace orvia
