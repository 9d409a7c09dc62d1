#pragma once
// The kit's motion tokens: named durations, the shared
// droplet spring, the spring curve factory and the display's frame interval. Durations given
// here are nominal: components pass them through `AnimationSwitch::apply` (the theme's
// `motionDuration`), which makes them zero while animations are disabled.

#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/duration.h"
#include "orvia_ui/runtime/physics.h"

class QWidget;

namespace orvia {

namespace motion {
// List and entry animations.
inline constexpr Duration kListAnimation = milliseconds(300);
// Sort-mode transitions in and out.
inline constexpr Duration kSortModeIn = milliseconds(650);
inline constexpr Duration kSortModeOut = milliseconds(420);
// Short state changes (hover, focus ring, toggles) and medium ones (expansion, fades).
inline constexpr Duration kShort = milliseconds(150);
inline constexpr Duration kMedium = milliseconds(250);
inline constexpr Duration kLong = milliseconds(400);
}  // namespace motion

// `dropletSpring`: mass 1, stiffness 165, damping 20.55237212586421 (ratio 0.8).
const SpringDescription& dropletSpring();

// `SpringCurve(spring, duration)`.
inline Curve springCurve(SpringDescription spring, double durationSeconds) {
  return Curve::spring(spring, durationSeconds);
}

// One frame of a display of `refreshRate` Hz: 1 000 000 ÷ rate µs truncated; zero when the
// rate is not positive. 60 Hz gives 16 666 µs, 120 Hz 8 333 µs.
Duration frameIntervalForRate(double refreshRate);
// `frameIntervalOf(context)`: the frame interval of the display that shows `widget`; zero when
// the widget has no screen.
Duration frameIntervalOf(const QWidget* widget);

}  // namespace orvia
