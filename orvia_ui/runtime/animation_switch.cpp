/*
 * Keeps one process-wide flag that is filled from a platform callback on the first query and
 * cached from then on. Setting it, directly or through the scoped helper, goes through one
 * function that tells listeners only about a change. Installing another reader just empties the
 * cache, so the next query calls that reader and no listener is told.
 */
#include "orvia_ui/runtime/animation_switch.h"

#include <optional>

#include "orvia_ui/runtime/motion_platform.h"

namespace orvia {

namespace {

struct SwitchState {
  std::optional<bool> disabled;
  std::function<bool()> reader = &platform::readAnimationsDisabled;
  Listeners<bool> listeners;
};

SwitchState& state() {
  static auto* s = new SwitchState();  // lives until the process ends
  return *s;
}

void store(bool disabled) {
  auto& s = state();
  // An unread flag is empty and so unequal to both true and false: a set before the first query
  // notifies even when it sets false.
  const bool changed = s.disabled != disabled;
  s.disabled = disabled;
  if (changed) s.listeners.notify(disabled);
}

}  // namespace

bool AnimationSwitch::animationsDisabled() {
  auto& s = state();
  if (!s.disabled) s.disabled = s.reader ? s.reader() : false;
  return *s.disabled;
}

void AnimationSwitch::setAnimationsDisabled(bool disabled) { store(disabled); }

void AnimationSwitch::setPlatformReader(std::function<bool()> reader) {
  auto& s = state();
  s.reader = std::move(reader);
  s.disabled.reset();
}

Subscription AnimationSwitch::listen(std::function<void(bool)> listener) {
  return state().listeners.listen(std::move(listener));
}

ScopedAnimationsDisabled::ScopedAnimationsDisabled(bool disabled)
    : previous_(AnimationSwitch::animationsDisabled()) {
  AnimationSwitch::setAnimationsDisabled(disabled);
}

ScopedAnimationsDisabled::~ScopedAnimationsDisabled() {
  AnimationSwitch::setAnimationsDisabled(previous_);
}

}  // namespace orvia
