/*
 * Starts or clears the hold whenever the route's proxied flag changes, and calls the host back on
 * that change and again when the hold runs out.
 */
#include "views/dashboard/probe_start_hold.h"

#include "state/providers/route_tracker.h"

namespace veldra {

ProbeStartHold::ProbeStartHold(state::Container& container, std::function<void()> changed, Clock* clock)
    : changed_(std::move(changed)), clock_(clock ? clock : &appClock()) {
  lifetime_ += container.listen(state::select(state::routeTrackerProvider, [](const state::RouteState& r) { return r.proxied; }),
                                [this](const std::optional<bool>&, const bool& proxied) { rearm(proxied); });
}

ProbeStartHold::~ProbeStartHold() { timer_.cancel(); }

void ProbeStartHold::rearm(bool proxied) {
  // An older timer left running would end a newly started hold early.
  timer_.cancel();
  armed_ = proxied;
  if (proxied) {
    timer_ = clock_->schedule(kHold, [this, alive = lifetime_.watch()] {
      if (!alive) return;
      armed_ = false;
      if (changed_) changed_();
    });
  }
  if (changed_) changed_();
}

}  // namespace veldra
