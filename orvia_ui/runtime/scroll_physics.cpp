/*
 * Computes how a scroll position reacts to drags, edges, new dimensions and releases, without
 * moving anything itself: metrics come in, and a number or a simulation goes back to be applied by
 * the caller. The base methods forward to the parent and hold the default for the end of the
 * chain. Subclasses override what they decide and reach the rest of the chain, such as the spring
 * and the tolerances, through those base methods.
 */
#include "orvia_ui/runtime/scroll_physics.h"

#include <algorithm>
#include <cmath>

namespace orvia {

ScrollPhysics::Ptr ScrollPhysics::copyWithParent(Ptr parent) const {
  // Each subclass needs its own override: one without it would come out of applyTo as a plain
  // ScrollPhysics and lose its behaviour.
  return std::make_shared<ScrollPhysics>(std::move(parent));
}

ScrollPhysics::Ptr ScrollPhysics::applyTo(Ptr ancestor) const {
  // Copies the chain from its far end. For A with parent B, applying it to C gives a new A over a
  // new B over C itself; the old chain is unchanged and C is shared.
  return copyWithParent(parent_ ? parent_->applyTo(std::move(ancestor)) : std::move(ancestor));
}

double ScrollPhysics::applyPhysicsToUserOffset(const ScrollMetrics& m, double offset) const {
  return parent_ ? parent_->applyPhysicsToUserOffset(m, offset) : offset;
}

double ScrollPhysics::applyBoundaryConditions(const ScrollMetrics& m, double value) const {
  return parent_ ? parent_->applyBoundaryConditions(m, value) : 0.0;
}

double ScrollPhysics::adjustPositionForNewDimensions(const ScrollMetrics& oldMetrics, const ScrollMetrics& newMetrics,
                                                     bool isScrolling, double velocity) const {
  if (parent_) return parent_->adjustPositionForNewDimensions(oldMetrics, newMetrics, isScrolling, velocity);
  // The offset is kept even if it is now out of range; bringing it back is left to a later
  // ballistic simulation.
  return newMetrics.pixels;
}

std::unique_ptr<Simulation> ScrollPhysics::createBallisticSimulation(const ScrollMetrics& m, double velocity) const {
  return parent_ ? parent_->createBallisticSimulation(m, velocity) : nullptr;
}

SpringDescription ScrollPhysics::spring() const {
  return parent_ ? parent_->spring() : SpringDescription::withDampingRatio(0.5, 100.0, 1.1);
}

Tolerance ScrollPhysics::toleranceFor(const ScrollMetrics& m) const {
  if (parent_) return parent_->toleranceFor(m);
  // A ratio of zero or less counts as 1, which keeps the divisions finite. At a ratio of 2 the
  // first and last values are 0.5 and 10, against 1 and 20 at a ratio of 1.
  const double dpr = m.devicePixelRatio > 0 ? m.devicePixelRatio : 1.0;
  return Tolerance{1.0 / dpr, 1e-3, 1.0 / (0.050 * dpr)};
}

double ScrollPhysics::minFlingVelocity() const { return parent_ ? parent_->minFlingVelocity() : 50.0; }
double ScrollPhysics::maxFlingVelocity() const { return parent_ ? parent_->maxFlingVelocity() : 8000.0; }

// ---- Clamping ----

double ClampingScrollPhysics::applyBoundaryConditions(const ScrollMetrics& m, double value) const {
  // The result keeps the sign of the move. At 0 in a range of 0 to 100, a move to -5 is refused
  // whole and returns -5, while a move from -20 to -10 heads back and falls through to 0.
  if (value < m.pixels && m.pixels <= m.minScrollExtent) return value - m.pixels;  // underscroll
  if (m.maxScrollExtent <= m.pixels && m.pixels < value) return value - m.pixels;  // overscroll
  // A move that crosses an edge loses just the part beyond it: from 10 to -5 returns -5, and
  // subtracting that lands the position on 0.
  if (value < m.minScrollExtent && m.minScrollExtent < m.pixels) return value - m.minScrollExtent;  // hit top
  if (m.pixels < m.maxScrollExtent && m.maxScrollExtent < value) return value - m.maxScrollExtent;  // hit bottom
  return 0.0;
}

std::unique_ptr<Simulation> ClampingScrollPhysics::createBallisticSimulation(const ScrollMetrics& m,
                                                                            double velocity) const {
  const Tolerance tolerance = toleranceFor(m);
  if (m.outOfRange()) {
    const double end = m.pixels > m.maxScrollExtent ? m.maxScrollExtent : m.minScrollExtent;
    // The velocity is capped at zero: 600 becomes 0 and -600 stays, whichever edge was passed.
    return std::make_unique<SpringSimulation>(spring(), m.pixels, end, std::min(0.0, velocity), tolerance);
  }
  if (std::abs(velocity) < tolerance.velocity) return nullptr;
  // A fling into the edge the position already stands on would be refused in full, so none is
  // started.
  if (velocity > 0.0 && m.pixels >= m.maxScrollExtent) return nullptr;
  if (velocity < 0.0 && m.pixels <= m.minScrollExtent) return nullptr;
  return std::make_unique<ClampingScrollSimulation>(m.pixels, velocity, 0.015, tolerance);
}

std::unique_ptr<Simulation> NextClampingScrollPhysics::createBallisticSimulation(const ScrollMetrics& m,
                                                                                double velocity) const {
  const Tolerance tolerance = toleranceFor(m);
  if (m.outOfRange()) {
    const double edge = m.pixels > m.maxScrollExtent ? m.maxScrollExtent : m.minScrollExtent;
    // Starts at the edge: the offset is on the edge in the first frame.
    return std::make_unique<SpringSimulation>(spring(), edge, edge, std::min(0.0, velocity), tolerance);
  }
  return ClampingScrollPhysics::createBallisticSimulation(m, velocity);
}

double FollowEndScrollPhysics::adjustPositionForNewDimensions(const ScrollMetrics& oldMetrics,
                                                              const ScrollMetrics& newMetrics, bool isScrolling,
                                                              double velocity) const {
  // The old metrics decide, because a list that has just grown is no longer at its end by the new
  // ones. At 100 of 100 with a new maximum of 140, this returns 140.
  if (shouldFollow_ && shouldFollow_() && isAtEnd(oldMetrics)) return newMetrics.maxScrollExtent;
  return NextClampingScrollPhysics::adjustPositionForNewDimensions(oldMetrics, newMetrics, isScrolling, velocity);
}

// ---- Bouncing ----

double BouncingScrollPhysics::frictionFactor(double overscrollFraction) {
  // Gives 0.52 at the edge, 0.13 at half a viewport past it and 0 at a whole one.
  return 0.52 * std::pow(1 - overscrollFraction, 2);
}

double BouncingScrollPhysics::applyPhysicsToUserOffset(const ScrollMetrics& m, double offset) const {
  // A step that starts in range moves one to one even if it crosses the edge; resistance begins
  // with the next step.
  if (!m.outOfRange()) return offset;
  const double overscrollPastStart = std::max(m.minScrollExtent - m.pixels, 0.0);
  const double overscrollPastEnd = std::max(m.pixels - m.maxScrollExtent, 0.0);
  const double overscrollPast = std::max(overscrollPastStart, overscrollPastEnd);
  // Moving back toward the range is easy; further out gets harder.
  const bool easing = (overscrollPastStart > 0 && offset < 0) || (overscrollPastEnd > 0 && offset > 0);
  const double viewport = m.viewportDimension > 0 ? m.viewportDimension : 1.0;
  // Moving back uses the overscroll left after the step, which gives a larger factor. At 50 past
  // the edge of a 500 viewport, a drag of 10 moves about 4.2 outwards or about 4.4 back.
  const double friction = easing ? frictionFactor((overscrollPast - std::abs(offset)) / viewport)
                                 : frictionFactor(overscrollPast / viewport);
  const double direction = offset < 0 ? -1.0 : 1.0;
  // The part of the offset that stays outside the range moves by `friction`; the rest freely.
  double absDelta = std::abs(offset);
  double total = 0.0;
  if (overscrollPast > 0 && friction > 0) {
    // The drag distance that uses up the overscroll. With 50 of overscroll and a friction of 0.5
    // it is 100, so a drag of 120 moves 50 plus the remaining 20, 70 in all.
    const double deltaToLimit = overscrollPast / friction;
    if (absDelta < deltaToLimit) return direction * absDelta * friction;
    total += overscrollPast;
    absDelta -= deltaToLimit;
  }
  return direction * (total + absDelta);
}

std::unique_ptr<Simulation> BouncingScrollPhysics::createBallisticSimulation(const ScrollMetrics& m,
                                                                            double velocity) const {
  const Tolerance tolerance = toleranceFor(m);
  // Out of range, even a release at rest needs a simulation to bring the position back.
  if (std::abs(velocity) >= tolerance.velocity || m.outOfRange()) {
    return std::make_unique<BouncingScrollSimulation>(m.pixels, velocity, m.minScrollExtent, m.maxScrollExtent,
                                                      spring(), tolerance);
  }
  return nullptr;
}

ScrollPhysics::Ptr defaultScrollPhysics(TargetPlatform platform) {
  if (platform == TargetPlatform::iOS || platform == TargetPlatform::macOS) {
    return std::make_shared<BouncingScrollPhysics>();
  }
  return std::make_shared<ClampingScrollPhysics>();
}

}  // namespace orvia
