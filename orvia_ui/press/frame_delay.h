#pragma once
// A one-shot delay on a frame clock (the press delay, the tap deadline): it fires at the first
// frame at least `delay` after its first frame, so tests step it on a fake clock.

#include <functional>

#include "orvia_ui/runtime/frame_clock.h"

namespace orvia {

class FrameDelay {
 public:
  FrameDelay(FrameClock& clock, Duration delay, std::function<void()> onFire)
      : delay_(delay), onFire_(std::move(onFire)), ticker_(clock, [this](Duration elapsed) { tick(elapsed); }) {
    ticker_.start();
  }
  bool pending() const { return ticker_.isActive(); }
  void cancel() { ticker_.stop(); }

 private:
  void tick(Duration elapsed) {
    if (elapsed < delay_) return;
    ticker_.stop();
    auto fire = onFire_;  // the owner may destroy this delay from the callback
    fire();
  }
  Duration delay_;
  std::function<void()> onFire_;
  Ticker ticker_;
};

}  // namespace orvia
