#pragma once
// The motion every centred modal comes and goes with (alert dialogs, form sheets): the content
// fades in while it zooms from 120 % to 100 % on the alert spring, and fades out at the scale it
// had when the pop began. The veil behind it follows the same spring value.
#include <optional>

#include "orvia_ui/navigation/route.h"
#include "lifetime/lifetime.h"

namespace orvia {

// The alert spring (perceived 275 ms, no bounce, time factor 0.404) as a curve ending at 1.
double alertSpringCurve(double t);

class AlertMotion {
 public:
  static constexpr Duration kDuration = milliseconds(404);

  // Follows `route`'s animation; call once the route has one (from its `createBox`).
  void watch(Route& route);
  // The spring-shaped progress: the alert spring on the way in, the spring mirrored in time and
  // value on the way out.
  double springValue() const;
  // 1.2 − 0.2·v, frozen where it was when a pop began.
  double contentScale() const;
  // Scales the box's content about its centre and fades it by the spring value.
  void apply(RouteBox& box) const;

 private:
  Route* route_ = nullptr;
  std::optional<double> frozenScale_;
  bool reversing_ = false;
  Subscription status_;
};

}  // namespace orvia
