#pragma once
// A repeating phase on a widget's frame clock, locked to the clock's time: every loop of the
// same period shows the same phase at the same moment, however late it was created. It asks
// for frames only while running and, unless it drives a calm pulse, while animations are
// allowed; otherwise the phase stays where the last frame left it.

#include <QWidget>

#include <functional>
#include <memory>

#include "orvia_ui/runtime/frame_clock.h"
#include "lifetime/lifetime.h"

namespace orvia {

// The clock of `widget`'s subtree, or the process clock for a widget without a parent yet.
inline FrameClock& frameClockFor(const QWidget* widget) {
  return widget ? FrameClock::of(widget) : FrameClock::instance();
}

class FrameLoop {
 public:
  // `calmPulse`: the loop keeps running while animations are disabled (an indicator whose calm
  // form pulses in place); otherwise it asks for no frames then.
  FrameLoop(FrameClock& clock, Duration period, std::function<void()> onTick, bool calmPulse = false);
  ~FrameLoop();
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  void setRunning(bool running);
  bool isRunning() const { return ticker_->isActive(); }
  Duration period() const { return period_; }
  FrameClock& clock() const { return *clock_; }
  // The phase 0..1 at the clock's current frame time.
  double value() const;

 private:
  FrameClock* clock_;
  Duration period_;
  std::function<void()> onTick_;
  bool calmPulse_;
  std::unique_ptr<Ticker> ticker_;
  Subscription switch_;
};

}  // namespace orvia
