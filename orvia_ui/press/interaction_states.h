#pragma once
// The interaction states of a control and the controller a caller may hand to pressable
// components, which report hovered, focused, pressed and disabled to it. Style properties
// resolve from the set.

#include <functional>
#include <set>

#include "lifetime/lifetime.h"

namespace orvia {

enum class InteractionState { disabled, selected, hovered, focused, pressed };
using InteractionStates = std::set<InteractionState>;

class InteractionStatesController {
 public:
  const InteractionStates& value() const { return states_; }
  bool has(InteractionState state) const { return states_.count(state) != 0; }
  // Listeners hear every change of the set.
  void update(InteractionState state, bool on) {
    const bool changed = on ? states_.insert(state).second : states_.erase(state) != 0;
    if (changed) listeners_.notify();
  }
  Subscription listen(std::function<void()> listener) { return listeners_.listen(std::move(listener)); }

 private:
  InteractionStates states_;
  ChangeNotifier listeners_;
};

}  // namespace orvia
