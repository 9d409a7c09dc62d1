#pragma once
// The process-wide "animations disabled" switch. It starts from the platform's reduce-motion
// setting (read once, on first use: see motion_platform.h) and can be set by the application
// or a test. While it is on, every duration passed through `AnimationSwitch::apply` (and so
// through the theme's `motionDuration`) is zero, controllers jump to their targets, and
// spring motions jump to their targets: no frame is asked for.
//
// The theme's `motionDuration` gives the same answer for a widget: its context reads this switch.

#include <functional>

#include "orvia_ui/runtime/duration.h"
#include "lifetime/lifetime.h"

namespace orvia {

class AnimationSwitch {
 public:
  // Whether animations are disabled; reads the platform on first use unless set already.
  static bool animationsDisabled();
  // Sets the switch (the application's own accessibility setting, tests) and tells listeners.
  static void setAnimationsDisabled(bool disabled);
  // Replaces the platform reader (tests: a fake) and drops the value read so far.
  static void setPlatformReader(std::function<bool()> reader);
  static Subscription listen(std::function<void(bool disabled)> listener);

  // Zero while animations are disabled, else `d`.
  template <typename D>
  static D apply(D d) {
    return animationsDisabled() ? D::zero() : d;
  }
};

// Sets the switch for a scope and restores the previous value (tests, screenshots).
class ScopedAnimationsDisabled {
 public:
  explicit ScopedAnimationsDisabled(bool disabled = true);
  ~ScopedAnimationsDisabled();
  ScopedAnimationsDisabled(const ScopedAnimationsDisabled&) = delete;
  ScopedAnimationsDisabled& operator=(const ScopedAnimationsDisabled&) = delete;

 private:
  bool previous_;
};

}  // namespace orvia
