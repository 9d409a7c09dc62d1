#pragma once
// A frame clock that tests step by hand: it records that a frame was asked for and runs it
// when the test pumps. Its time starts at 0 and moves only when pumped or advanced.

#include "orvia_ui/runtime/frame_clock.h"

namespace orvia {

class FakeFrameClock : public FrameClock {
 public:
  FakeFrameClock() = default;

  // Whether a frame is asked for and not run yet.
  bool frameRequested() const { return requested_; }
  Duration now() const { return now_; }
  // Moves time without running a frame (timed callbacks that come due ask for one).
  void advance(Duration dt) {
    now_ += dt;
    wakeDue(now_);
  }

  // Moves time by `dt`, then runs the asked-for frame; false (and no frame) when none was asked.
  bool pump(Duration dt);
  bool pump() { return pump(refreshInterval()); }
  // Runs a frame now whether or not one was asked for (post-frame callbacks, say).
  void forceFrame();
  // Pumps frames `dt` apart until none is asked for or `maxFrames` ran; the frames run.
  int pumpUntilIdle(Duration dt, int maxFrames = 100000);
  int pumpUntilIdle() { return pumpUntilIdle(refreshInterval()); }

 protected:
  void requestPlatformFrame() override { requested_ = true; }
  void cancelPlatformFrame() override;
  void requestPlatformWake(Duration time) override;

 private:
  bool requested_ = false;
  Duration now_{0};
};

}  // namespace orvia
