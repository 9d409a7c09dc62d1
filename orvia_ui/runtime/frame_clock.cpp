#include "orvia_ui/runtime/frame_clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <exception>

#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/runtime/scope.h"

namespace orvia {

namespace {

FrameClock* g_override = nullptr;

struct FrameClockRef {
  FrameClock* clock = nullptr;
  bool operator==(const FrameClockRef&) const = default;
};

template <typename F>
void runGuarded(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    qWarning("orvia: %s threw: %s", what, e.what());
  } catch (...) {
    qWarning("orvia: %s threw", what);
  }
}

}  // namespace

FrameClock::FrameClock() = default;
FrameClock::~FrameClock() = default;

FrameClock::CallbackId FrameClock::scheduleFrameCallback(FrameCallback callback) {
  const CallbackId id = nextId_++;
  transient_.emplace(id, std::move(callback));
  requestFrame();
  return id;
}

FrameClock::CallbackId FrameClock::scheduleFrameCallbackAt(Duration time, FrameCallback callback) {
  const CallbackId id = nextId_++;
  timed_.emplace(id, std::pair(time, std::move(callback)));
  armWake();
  return id;
}

void FrameClock::armWake() {
  if (timed_.empty()) {
    cancelPlatformWake();
    return;
  }
  Duration first = timed_.begin()->second.first;
  for (const auto& [id, entry] : timed_) first = std::min(first, entry.first);
  requestPlatformWake(first);
}

void FrameClock::wakeDue(Duration now) {
  bool moved = false;
  for (auto it = timed_.begin(); it != timed_.end();) {
    if (it->second.first <= now) {
      transient_.emplace(it->first, std::move(it->second.second));
      it = timed_.erase(it);
      moved = true;
    } else {
      ++it;
    }
  }
  if (moved) requestFrame();
  armWake();
}

void FrameClock::cancelFrameCallback(CallbackId id) {
  if (timed_.erase(id) != 0) {
    armWake();
    return;
  }
  if (transient_.erase(id) == 0) {
    running_.erase(id);
    return;
  }
  // The last pending callback went away before its frame: the frame is not needed.
  if (!inFrame_ && frameScheduled_ && transient_.empty() && !explicitRequest_) {
    frameScheduled_ = false;
    cancelPlatformFrame();
  }
}

FrameClock::CallbackId FrameClock::addBeforePaintCallback(std::function<void()> callback) {
  const CallbackId id = nextId_++;
  beforePaint_.emplace_back(id, std::move(callback));
  if (!inFrame_ || pastBeforePaint_) scheduleFrame();
  return id;
}

void FrameClock::cancelBeforePaintCallback(CallbackId id) {
  const auto matches = [id](const auto& entry) { return entry.first == id; };
  std::erase_if(beforePaint_, matches);
  for (auto& entry : runningBeforePaint_) {
    if (entry.first == id) entry.second = nullptr;
  }
}

FrameClock::CallbackId FrameClock::addPostFrameCallback(std::function<void()> callback) {
  const CallbackId id = nextId_++;
  postFrame_.emplace_back(id, std::move(callback));
  return id;
}

void FrameClock::cancelPostFrameCallback(CallbackId id) {
  const auto matches = [id](const auto& entry) { return entry.first == id; };
  std::erase_if(postFrame_, matches);
  for (auto& entry : runningPostFrame_) {
    if (entry.first == id) entry.second = nullptr;
  }
}

void FrameClock::scheduleFrame() {
  explicitRequest_ = true;
  requestFrame();
}

void FrameClock::requestFrame() {
  if (frameScheduled_) return;
  frameScheduled_ = true;
  if (inFrame_) {
    // Asked during a frame: decide at its end, when callbacks that were scheduled and then
    // cancelled within the frame (a motion that settled) no longer need one.
    deferredRequest_ = true;
    return;
  }
  ++frameRequests_;
  requestPlatformFrame();
}

void FrameClock::setRefreshInterval(Duration interval) {
  if (interval.count() > 0) refreshInterval_ = interval;
}

void FrameClock::runFrame(Duration frameTime) {
  frameScheduled_ = false;
  explicitRequest_ = false;
  deferredRequest_ = false;
  inFrame_ = true;
  currentFrameTime_ = frameTime;
  ++frames_;
  running_ = std::move(transient_);
  transient_.clear();
  while (!running_.empty()) {
    auto node = running_.extract(running_.begin());
    runGuarded("frame callback", [&]() { node.mapped()(frameTime); });
  }
  // A before-paint callback may ask for another one: it runs in this frame as well.
  while (!beforePaint_.empty()) {
    runningBeforePaint_ = std::move(beforePaint_);
    beforePaint_.clear();
    for (std::size_t i = 0; i < runningBeforePaint_.size(); ++i) {
      auto callback = std::move(runningBeforePaint_[i].second);
      if (callback) runGuarded("before-paint callback", callback);
    }
    runningBeforePaint_.clear();
  }
  pastBeforePaint_ = true;
  runGuarded("painting", [&]() { paintDirtyWidgets(); });
  runningPostFrame_ = std::move(postFrame_);
  postFrame_.clear();
  for (std::size_t i = 0; i < runningPostFrame_.size(); ++i) {
    // Taken out first: a callback may cancel the ones after it.
    auto callback = std::move(runningPostFrame_[i].second);
    if (callback) runGuarded("post-frame callback", callback);
  }
  runningPostFrame_.clear();
  inFrame_ = false;
  pastBeforePaint_ = false;
  if (deferredRequest_) {
    deferredRequest_ = false;
    if (transient_.empty() && !explicitRequest_) {
      frameScheduled_ = false;
    } else {
      ++frameRequests_;
      requestPlatformFrame();
    }
  }
}

FrameClock& FrameClock::instance() {
  if (g_override) return *g_override;
  static auto* clock = new QtFrameClock();  // lives until the process ends
  return *clock;
}

FrameClock& FrameClock::of(const QWidget* widget) {
  if (const auto* ref = Scope<FrameClockRef>::find(widget); ref && ref->clock) return *ref->clock;
  return instance();
}

void setFrameClockOf(QWidget* host, FrameClock* clock) {
  if (clock) {
    Scope<FrameClockRef>::provide(host, FrameClockRef{clock});
  } else {
    Scope<FrameClockRef>::remove(host);
  }
}

FrameClockOverride::FrameClockOverride(FrameClock& clock) : previous_(g_override) {
  g_override = &clock;
}
FrameClockOverride::~FrameClockOverride() { g_override = previous_; }

// ---- Ticker ----

Ticker::Ticker(FrameClock& clock, TickCallback onTick) : clock_(&clock), onTick_(std::move(onTick)) {}

Ticker::~Ticker() { unscheduleTick(); }

void Ticker::start() {
  unscheduleTick();
  active_ = true;
  // Started inside a frame: count from that frame, so a motion started by a listener during a
  // tick moves on the next frame by one frame's worth.
  startTime_.reset();
  if (clock_->inFrame()) startTime_ = clock_->currentFrameTime();
  if (!muted_) scheduleTick();
}

void Ticker::stop() {
  active_ = false;
  startTime_.reset();
  unscheduleTick();
}

void Ticker::setMuted(bool muted) {
  if (muted_ == muted) return;
  muted_ = muted;
  if (muted) {
    unscheduleTick();
  } else if (active_) {
    scheduleTick();
  }
}

void Ticker::scheduleTick() {
  if (callbackId_ != 0) return;
  callbackId_ = clock_->scheduleFrameCallback([this](Duration t) { tick(t); });
}

void Ticker::unscheduleTick() {
  if (callbackId_ == 0) return;
  clock_->cancelFrameCallback(callbackId_);
  callbackId_ = 0;
}

void Ticker::tick(Duration frameTime) {
  callbackId_ = 0;
  if (!startTime_) startTime_ = frameTime;
  const Duration elapsed = frameTime - *startTime_;
  // Ask for the next tick before calling out: the callback may stop or destroy this ticker,
  // which cancels it; nothing here touches `this` afterwards.
  scheduleTick();
  const TickCallback callback = onTick_;
  callback(elapsed);
}

// ---- FakeFrameClock ----

bool FakeFrameClock::pump(Duration dt) {
  now_ += dt;
  wakeDue(now_);
  if (!requested_) return false;
  requested_ = false;
  runFrame(now_);
  return true;
}

void FakeFrameClock::cancelPlatformFrame() { requested_ = false; }

void FakeFrameClock::requestPlatformWake(Duration time) {
  // Due already: wake now (the callback waits for the next pumped frame).
  if (time <= now_) wakeDue(now_);
}

void FakeFrameClock::forceFrame() {
  requested_ = false;
  runFrame(now_);
}

int FakeFrameClock::pumpUntilIdle(Duration dt, int maxFrames) {
  int frames = 0;
  while (requested_ && frames < maxFrames) {
    pump(dt);
    ++frames;
  }
  return frames;
}

// ---- QtFrameClock ----

class QtFrameClock::Driver : public QObject {
 public:
  explicit Driver(QtFrameClock* clock) : clock_(clock) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this]() { frame(); });
    wakeTimer_.setSingleShot(true);
    wakeTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wakeTimer_, &QTimer::timeout, this,
                     [this]() { clock_->wakeDue(Duration(monotonic_.nsecsElapsed() / 1000)); });
    monotonic_.start();
  }

  void wakeAt(Duration time) {
    const qint64 delayUs = std::max<qint64>(0, time.count() - monotonic_.nsecsElapsed() / 1000);
    // Rounded up: woken early, the callback would wait for another wake.
    wakeTimer_.start(static_cast<int>((delayUs + 999) / 1000));
  }
  void cancelWake() { wakeTimer_.stop(); }

  void request() {
    if (window_) {
      window_->requestUpdate();
      return;
    }
    // Keep frames on the refresh grid: the first frame after a pause comes at once, the next
    // ones one interval after the previous frame started.
    updateInterval();
    const qint64 now = monotonic_.nsecsElapsed() / 1000;
    const qint64 interval = clock_->refreshInterval().count();
    qint64 delayUs = 0;
    if (lastFrameUs_ >= 0 && now - lastFrameUs_ < 2 * interval) {
      delayUs = std::max<qint64>(0, lastFrameUs_ + interval - now);
    }
    timer_.start(static_cast<int>((delayUs + 500) / 1000));
  }

  void cancel() { timer_.stop(); }

  void frame() {
    lastFrameUs_ = monotonic_.nsecsElapsed() / 1000;
    clock_->runFrame(Duration(lastFrameUs_));
  }

  void setWindow(QWindow* window) {
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) {
      window_->installEventFilter(this);
      if (timer_.isActive()) {
        timer_.stop();
        window_->requestUpdate();
      }
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest && watched == window_.data() &&
        clock_->hasScheduledFrame()) {
      frame();
      return true;  // widgets that the frame dirtied were painted by the frame itself
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void updateInterval() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal rate = screen ? screen->refreshRate() : 0;
    if (rate > 1) clock_->setRefreshInterval(Duration(static_cast<qint64>(1'000'000 / rate)));
  }

  QtFrameClock* clock_;
  QTimer timer_;
  QTimer wakeTimer_;
  QElapsedTimer monotonic_;
  qint64 lastFrameUs_ = -1;
  QPointer<QWindow> window_;
};

QtFrameClock::QtFrameClock() : driver_(new Driver(this)) {}

void QtFrameClock::cancelPlatformFrame() { driver_->cancel(); }
QtFrameClock::~QtFrameClock() { delete driver_; }

void QtFrameClock::setDriverWindow(QWindow* window) { driver_->setWindow(window); }

void QtFrameClock::requestPlatformFrame() { driver_->request(); }
void QtFrameClock::requestPlatformWake(Duration time) { driver_->wakeAt(time); }
void QtFrameClock::cancelPlatformWake() { driver_->cancelWake(); }

void QtFrameClock::paintDirtyWidgets() {
  // Widgets post their update requests; deliver them now so the frame's painting lands in
  // this frame's slot rather than whenever the event loop gets to them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

}  // namespace orvia
