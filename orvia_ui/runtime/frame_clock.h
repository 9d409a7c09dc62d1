#pragma once
// The frame clock: the one place that asks the platform for frames. Animations register
// transient callbacks (through `Ticker`), which run once at the next frame with the frame's
// timestamp; the clock asks for a frame only while such a callback is pending, so an idle
// window costs no frames. After the transient callbacks the clock lets the widgets they marked
// dirty paint, then runs the post-frame callbacks. `FakeFrameClock` (fake_frame_clock.h) is
// stepped by tests; the process clock is driven by a precise timer on the display's refresh
// grid, or by `QWindow::requestUpdate` where the platform paces that to vsync.
//
// Threads: UI thread only. A clock must outlive its tickers (the process clock lives until the
// process ends).

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "orvia_ui/runtime/duration.h"

class QWidget;
class QWindow;

namespace orvia {

class FrameClock {
 public:
  using FrameCallback = std::function<void(Duration frameTime)>;
  using CallbackId = std::uint64_t;

  FrameClock();
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;
  virtual ~FrameClock();

  // Runs `callback` once at the next frame and asks for that frame. Ids are never 0.
  CallbackId scheduleFrameCallback(FrameCallback callback);
  // Removes a pending callback (also one of the frame being run that has not run yet).
  void cancelFrameCallback(CallbackId id);
  // Callbacks waiting for the next frame.
  int transientCallbackCount() const { return static_cast<int>(transient_.size()); }

  // Runs `callback` once at the first frame at or after clock time `time`. No frame is asked
  // for while it waits: the platform wakes the clock when it is due. Cancel it with
  // `cancelFrameCallback` like any other.
  CallbackId scheduleFrameCallbackAt(Duration time, FrameCallback callback);
  int timedCallbackCount() const { return static_cast<int>(timed_.size()); }

  // Runs `callback` once in a frame after its transient callbacks and before its painting:
  // in the frame being run when asked from one of its transient callbacks (what the frame's
  // motions changed, gathered once), else in the next frame, which it asks for.
  CallbackId addBeforePaintCallback(std::function<void()> callback);
  void cancelBeforePaintCallback(CallbackId id);

  // Runs `callback` once after the next frame (after its painting). It does not ask for a
  // frame by itself: pair it with `scheduleFrame` when a frame must come.
  CallbackId addPostFrameCallback(std::function<void()> callback);
  void cancelPostFrameCallback(CallbackId id);
  int postFrameCallbackCount() const { return static_cast<int>(postFrame_.size()); }

  // Asks the platform for a frame unless one is already asked for.
  void scheduleFrame();
  bool hasScheduledFrame() const { return frameScheduled_; }

  // How many times this clock asked the platform for a frame, and how many frames it ran.
  std::uint64_t frameRequestCount() const { return frameRequests_; }
  std::uint64_t frameCount() const { return frames_; }

  // The timestamp of the frame being run, or of the last one.
  Duration currentFrameTime() const { return currentFrameTime_; }
  bool inFrame() const { return inFrame_; }

  // The length of one display frame (16 666 µs at 60 Hz).
  Duration refreshInterval() const { return refreshInterval_; }
  void setRefreshInterval(Duration interval);

  // The process clock (created on first use), or the clock an override installed.
  static FrameClock& instance();
  // The clock that drives `widget`: the nearest `FrameClockScope` above it, else `instance()`.
  static FrameClock& of(const QWidget* widget);

 protected:
  // Ask the platform to call `runFrame` soon; called at most once per scheduled frame.
  virtual void requestPlatformFrame() = 0;
  // The frame asked for is no longer needed (its only callback was cancelled).
  virtual void cancelPlatformFrame() {}
  // Between the transient callbacks and the post-frame callbacks: paint what they dirtied.
  virtual void paintDirtyWidgets() {}
  void runFrame(Duration frameTime);
  // Call `wakeDue` at clock time `time` (again; a later request replaces an earlier one).
  virtual void requestPlatformWake(Duration time) = 0;
  virtual void cancelPlatformWake() {}
  // The timed callbacks due at `now` wait for the next frame, which is asked for.
  void wakeDue(Duration now);

 private:
  friend class FrameClockOverride;
  void requestFrame();
  void armWake();
  std::map<CallbackId, std::pair<Duration, FrameCallback>> timed_;
  std::map<CallbackId, FrameCallback> transient_;
  std::map<CallbackId, FrameCallback> running_;
  std::vector<std::pair<CallbackId, std::function<void()>>> beforePaint_;
  std::vector<std::pair<CallbackId, std::function<void()>>> runningBeforePaint_;
  bool pastBeforePaint_ = false;  // in a frame: its before-paint callbacks have run
  std::vector<std::pair<CallbackId, std::function<void()>>> postFrame_;
  std::vector<std::pair<CallbackId, std::function<void()>>> runningPostFrame_;
  CallbackId nextId_ = 1;
  bool frameScheduled_ = false;
  bool explicitRequest_ = false;
  bool deferredRequest_ = false;
  bool inFrame_ = false;
  std::uint64_t frameRequests_ = 0;
  std::uint64_t frames_ = 0;
  Duration currentFrameTime_{0};
  Duration refreshInterval_{16666};
};

// Installs `clock` as the process clock for its lifetime (tests, the gallery's screenshots).
class FrameClockOverride {
 public:
  explicit FrameClockOverride(FrameClock& clock);
  ~FrameClockOverride();
  FrameClockOverride(const FrameClockOverride&) = delete;
  FrameClockOverride& operator=(const FrameClockOverride&) = delete;

 private:
  FrameClock* previous_;
};

// Publishes a clock to a widget subtree (a per-window clock, or a fake one in the gallery).
// Widgets look it up with `FrameClock::of` when they create their tickers.
void setFrameClockOf(QWidget* host, FrameClock* clock);

// A per-frame callback with the time elapsed since it was started: the first tick after
// `start` reports 0 (or, when started inside a frame, the time since that frame). While muted
// it keeps its start time but is not called and asks for no frames.
class Ticker {
 public:
  using TickCallback = std::function<void(Duration elapsed)>;

  Ticker(FrameClock& clock, TickCallback onTick);
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  void start();  // restarts the elapsed time; a ticker that is active is restarted too
  void stop();
  bool isActive() const { return active_; }
  bool isMuted() const { return muted_; }
  void setMuted(bool muted);
  bool isTicking() const { return active_ && !muted_; }
  FrameClock& clock() const { return *clock_; }

 private:
  void scheduleTick();
  void unscheduleTick();
  void tick(Duration frameTime);

  FrameClock* clock_;
  TickCallback onTick_;
  std::optional<Duration> startTime_;
  FrameClock::CallbackId callbackId_ = 0;
  bool active_ = false;
  bool muted_ = false;
};

// The process clock's driver. The timer mode keeps frames on the refresh grid; the window mode
// asks `window->requestUpdate()` and runs the frame when the window's update request arrives
// (consumed, so Qt does not repaint the whole window), for platforms that pace it to vsync.
class QtFrameClock : public FrameClock {
 public:
  QtFrameClock();
  ~QtFrameClock() override;
  void setDriverWindow(QWindow* window);  // nullptr: timer mode

 protected:
  void requestPlatformFrame() override;
  void cancelPlatformFrame() override;
  void paintDirtyWidgets() override;
  void requestPlatformWake(Duration time) override;
  void cancelPlatformWake() override;

 private:
  class Driver;
  Driver* driver_;
};

}  // namespace orvia
