#pragma once
// For 5 seconds after the route becomes proxied, a card shows failed probes as still probing:
// the core's listeners are often not up yet and the first checks fail once.
#include <functional>

#include "base/clock.h"
#include "lifetime/lifetime.h"
#include "state/providers/routed_probe.h"

namespace veldra {

class ProbeStartHold {
 public:
  static constexpr Millis kHold{5000};
  // `changed` runs whenever the hold is armed or cleared (the host rebuilds). A host created
  // while the route is already proxied starts without a hold.
  ProbeStartHold(state::Container& container, std::function<void()> changed, Clock* clock = nullptr);
  ~ProbeStartHold();
  ProbeStartHold(const ProbeStartHold&) = delete;
  ProbeStartHold& operator=(const ProbeStartHold&) = delete;

  bool armed() const { return armed_; }
  // The phase to show: failed reads as probing while armed.
  state::ProbePhase shown(state::ProbePhase phase) const {
    return armed_ && phase == state::ProbePhase::failed ? state::ProbePhase::probing : phase;
  }
  void rearm(bool proxied);

 private:
  std::function<void()> changed_;
  Clock* clock_;
  TimerHandle timer_;
  bool armed_ = false;
  Lifetime lifetime_;
};

}  // namespace veldra
