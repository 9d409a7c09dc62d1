#pragma once
// Scroll physics: how a scroll position reacts to the user's offsets, to its
// range's edges, to new content dimensions and to a fling. Physics are immutable and chained:
// each one defers to its parent for what it does not decide. Desktop platforms (and Android)
// clamp at the edges; iOS and macOS bounce past them and spring back.

#include <functional>
#include <memory>

#include "orvia_ui/runtime/physics.h"
#include "orvia_ui/runtime/target_platform.h"

namespace orvia {

struct ScrollMetrics {
  double pixels = 0;
  double minScrollExtent = 0;
  double maxScrollExtent = 0;
  double viewportDimension = 0;
  double devicePixelRatio = 1;

  bool outOfRange() const { return pixels < minScrollExtent || pixels > maxScrollExtent; }
  bool atEdge() const { return pixels == minScrollExtent || pixels == maxScrollExtent; }
  double extentBefore() const { return std::max(pixels - minScrollExtent, 0.0); }
  double extentAfter() const { return std::max(maxScrollExtent - pixels, 0.0); }
  bool operator==(const ScrollMetrics&) const = default;
};

class ScrollPhysics {
 public:
  using Ptr = std::shared_ptr<const ScrollPhysics>;
  explicit ScrollPhysics(Ptr parent = nullptr) : parent_(std::move(parent)) {}
  virtual ~ScrollPhysics() = default;

  const Ptr& parent() const { return parent_; }
  // This physics with `ancestor` appended at the end of its parent chain.
  Ptr applyTo(Ptr ancestor) const;

  // The offset a user drag of `offset` pixels moves the position by.
  virtual double applyPhysicsToUserOffset(const ScrollMetrics& m, double offset) const;
  // The part of moving to `value` that the position refuses (overscroll); 0 to allow all.
  virtual double applyBoundaryConditions(const ScrollMetrics& m, double value) const;
  // The new pixels after the content's dimensions changed from `oldMetrics` to `newMetrics`.
  virtual double adjustPositionForNewDimensions(const ScrollMetrics& oldMetrics, const ScrollMetrics& newMetrics,
                                                bool isScrolling, double velocity) const;
  // The motion after a release with `velocity` (pixels per second, positive toward larger
  // offsets), or none.
  virtual std::unique_ptr<Simulation> createBallisticSimulation(const ScrollMetrics& m, double velocity) const;
  virtual SpringDescription spring() const;
  virtual Tolerance toleranceFor(const ScrollMetrics& m) const;
  virtual double minFlingVelocity() const;
  virtual double maxFlingVelocity() const;

 protected:
  virtual Ptr copyWithParent(Ptr parent) const;

 private:
  Ptr parent_;
};

// Stops at the edges; flings decelerate to a stop (Android-like); an out-of-range position
// springs back to the edge.
class ClampingScrollPhysics : public ScrollPhysics {
 public:
  using ScrollPhysics::ScrollPhysics;
  double applyBoundaryConditions(const ScrollMetrics& m, double value) const override;
  std::unique_ptr<Simulation> createBallisticSimulation(const ScrollMetrics& m, double velocity) const override;

 protected:
  Ptr copyWithParent(Ptr parent) const override { return std::make_shared<ClampingScrollPhysics>(std::move(parent)); }
};

// Clamping, but an out-of-range position is put on the nearest edge at the first
// frame instead of springing back from where it stood.
class NextClampingScrollPhysics : public ClampingScrollPhysics {
 public:
  using ClampingScrollPhysics::ClampingScrollPhysics;
  std::unique_ptr<Simulation> createBallisticSimulation(const ScrollMetrics& m, double velocity) const override;

 protected:
  Ptr copyWithParent(Ptr parent) const override { return std::make_shared<NextClampingScrollPhysics>(std::move(parent)); }
};

// Keeps a growing list at its end while `shouldFollow()` says so and the old
// metrics were at the end.
class FollowEndScrollPhysics : public NextClampingScrollPhysics {
 public:
  FollowEndScrollPhysics(std::function<bool()> shouldFollow, Ptr parent = nullptr)
      : NextClampingScrollPhysics(std::move(parent)), shouldFollow_(std::move(shouldFollow)) {}
  static bool isAtEnd(const ScrollMetrics& m) { return m.pixels >= m.maxScrollExtent - 1e-10; }
  double adjustPositionForNewDimensions(const ScrollMetrics& oldMetrics, const ScrollMetrics& newMetrics,
                                        bool isScrolling, double velocity) const override;

 protected:
  Ptr copyWithParent(Ptr parent) const override {
    return std::make_shared<FollowEndScrollPhysics>(shouldFollow_, std::move(parent));
  }

 private:
  std::function<bool()> shouldFollow_;
};

// Lets the position run past the edges with growing resistance and springs back (iOS, macOS).
class BouncingScrollPhysics : public ScrollPhysics {
 public:
  using ScrollPhysics::ScrollPhysics;
  double applyPhysicsToUserOffset(const ScrollMetrics& m, double offset) const override;
  double applyBoundaryConditions(const ScrollMetrics&, double) const override { return 0.0; }
  std::unique_ptr<Simulation> createBallisticSimulation(const ScrollMetrics& m, double velocity) const override;
  // Resistance to dragging further out: 0.52 × (1 − overscroll fraction)².
  static double frictionFactor(double overscrollFraction);

 protected:
  Ptr copyWithParent(Ptr parent) const override { return std::make_shared<BouncingScrollPhysics>(std::move(parent)); }
};

// The platform's default physics: bouncing on iOS and macOS, clamping elsewhere.
ScrollPhysics::Ptr defaultScrollPhysics(TargetPlatform platform);

}  // namespace orvia
