/*
 * Pairs a ticker, which only tells the owner that a frame came, with a phase computed from the
 * clock's time, so starting late or stopping needs no catching up.
 */
#include "orvia_ui/widgets/frame_loop.h"

#include "orvia_ui/runtime/animation_switch.h"

namespace orvia {

FrameLoop::FrameLoop(FrameClock& clock, Duration period, std::function<void()> onTick, bool calmPulse)
    : clock_(&clock), period_(period), onTick_(std::move(onTick)), calmPulse_(calmPulse) {
  ticker_ = std::make_unique<Ticker>(clock, [this](Duration) {
    if (onTick_) onTick_();
  });
  // Muted while animations are disabled: the calm forms need no frames.
  ticker_->setMuted(!calmPulse_ && AnimationSwitch::animationsDisabled());
  switch_ = AnimationSwitch::listen([this](bool disabled) {
    ticker_->setMuted(!calmPulse_ && disabled);
    if (onTick_) onTick_();
  });
}

FrameLoop::~FrameLoop() {
  // The listener dereferences ticker_, so it goes first.
  switch_ = {};
  ticker_.reset();
}

void FrameLoop::setRunning(bool running) {
  if (running == ticker_->isActive()) return;
  if (running) ticker_->start();
  else ticker_->stop();
}

double FrameLoop::value() const {
  const Duration now = clock_->currentFrameTime();
  const auto p = period_.count();
  if (p <= 0) return 0.0;
  // Adding p again keeps the remainder non-negative: -250 with p 1000 gives 750, phase 0.75.
  return static_cast<double>(((now.count() % p) + p) % p) / static_cast<double>(p);
}

}  // namespace orvia
