/*
 * Drives a dialog's scale and opacity from its route's animation through a spring-shaped curve.
 * `watch` must run first to bind the route; its status listener decides when the scale freezes and
 * which way the curve runs, and `apply` writes the result to the box.
 */
#include "orvia_ui/navigation/alert_motion.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

#include "orvia_ui/navigation/route_animation.h"
#include "orvia_ui/runtime/physics.h"

namespace orvia {

double alertSpringCurve(double t) {
  static const SpringDescription spring = [] {
    const double k = 4 * M_PI * M_PI / (0.275 * 0.275);
    // With mass 1, a damping of 2 * sqrt(k) is critical, so the spring settles without overshoot.
    return SpringDescription{1, k, 2 * std::sqrt(k)};
  }();
  constexpr double kTimeFactor = 0.404;
  const SpringSimulation sim(spring, 0, 1, 0);
  // The linear term adds the little the spring still lacks at the end, so t = 1 gives exactly 1.
  return sim.x(kTimeFactor * t) + (1 - sim.x(kTimeFactor)) * t;
}

void AlertMotion::watch(Route& route) {
  route_ = &route;
  // The scale freezes when a pop begins and thaws for any other direction.
  status_ = route.animation().listenStatus([this](AnimationStatus status) {
    // Read before `reversing_` changes, so the frozen scale matches the curve in use until now.
    if (status == AnimationStatus::reverse) frozenScale_ = 1.2 - 0.2 * springValue();
    else frozenScale_.reset();
    // The curve's direction is taken when a run starts and kept until the route comes to rest.
    if (status == AnimationStatus::reverse) reversing_ = true;
    else if (status != AnimationStatus::forward) reversing_ = false;
  });
}

double AlertMotion::springValue() const {
  if (!route_) return 1.0;
  const double v = route_->animation().value();
  // Mirrored when closing: the fade starts fast and ends slowly.
  return reversing_ ? 1.0 - alertSpringCurve(1.0 - v) : alertSpringCurve(v);
}

double AlertMotion::contentScale() const {
  if (frozenScale_) return *frozenScale_;
  return 1.2 - 0.2 * springValue();
}

void AlertMotion::apply(RouteBox& box) const {
  const double s = contentScale();
  const QPointF c = QRectF(box.rect()).center();
  QTransform t;
  if (std::abs(s - 1) > 1e-4) {
    t.translate(c.x(), c.y());
    t.scale(s, s);
    t.translate(-c.x(), -c.y());
  }
  box.setPaintTransform(t);
  box.setContentOpacity(std::clamp(springValue(), 0.0, 1.0));
}

}  // namespace orvia
