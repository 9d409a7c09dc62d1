/*
 * Checks that frames are produced on demand: a clock runs a frame only when something has asked
 * for one, and goes quiet once nothing has. Most tests step a FakeFrameClock and follow a frame
 * through its phases, which are ticks, before-paint callbacks and post-frame callbacks. Tickers,
 * controllers and springs are then put on top, with animations on and off. The last tests use real
 * widgets and the Qt event loop, and look at how a widget finds its clock.
 */
#include "orvia_ui/runtime/frame_clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/runtime/spring_motion.h"

namespace orvia {
namespace {

TEST(FrameClockTest, IdleClockAsksForNoFrame) {
  FakeFrameClock clock;
  EXPECT_FALSE(clock.frameRequested());
  // pump() reports whether a frame ran. With nothing scheduled it returns false and the frame
  // count stays at zero.
  EXPECT_FALSE(clock.pump());
  EXPECT_EQ(clock.frameRequestCount(), 0u);
  EXPECT_EQ(clock.frameCount(), 0u);
  EXPECT_EQ(clock.transientCallbackCount(), 0);
}

TEST(FrameClockTest, TransientCallbackRunsOnceAtTheNextFrame) {
  FakeFrameClock clock;
  std::vector<Duration> times;
  // Scheduling is what requests the frame. The callback is used up by it, so a ticking object has
  // to schedule itself again for each further frame.
  clock.scheduleFrameCallback([&](Duration t) { times.push_back(t); });
  EXPECT_EQ(clock.transientCallbackCount(), 1);
  EXPECT_TRUE(clock.frameRequested());
  EXPECT_TRUE(clock.pump(milliseconds(16)));
  EXPECT_EQ(times, std::vector<Duration>{milliseconds(16)});
  EXPECT_EQ(clock.transientCallbackCount(), 0);
  EXPECT_FALSE(clock.pump());
  EXPECT_EQ(clock.frameRequestCount(), 1u);
}

TEST(FrameClockTest, CancelledCallbackNeedsNoFrame) {
  FakeFrameClock clock;
  const auto id = clock.scheduleFrameCallback([](Duration) { FAIL(); });
  // This was the only reason for a frame, so cancelling it must withdraw the request as well, not
  // merely skip the callback.
  clock.cancelFrameCallback(id);
  EXPECT_FALSE(clock.frameRequested());
  EXPECT_FALSE(clock.pump());
}

TEST(FrameClockTest, PostFrameCallbacksRunAfterTheFrameAndAskForNone) {
  FakeFrameClock clock;
  std::vector<std::string> order;
  // A post-frame callback alone does not cause a frame. It waits until something else brings one,
  // here the tick scheduled below.
  clock.addPostFrameCallback([&]() { order.push_back("post"); });
  EXPECT_FALSE(clock.frameRequested());
  clock.scheduleFrameCallback([&](Duration) {
    order.push_back("tick");
    // Added while the frame is running, this still joins the same frame's post-frame list, behind
    // the callback that was registered earlier.
    clock.addPostFrameCallback([&]() { order.push_back("post2"); });
  });
  clock.pump();
  EXPECT_EQ(order, (std::vector<std::string>{"tick", "post", "post2"}));
  EXPECT_FALSE(clock.frameRequested());
}

// What a frame's motions change is gathered once, after all of them ticked and before the
// painting; asked outside a frame (or after that point), it comes with the next frame.
TEST(FrameClockTest, BeforePaintCallbacksRunOnceAfterTheTicksOfTheirFrame) {
  FakeFrameClock clock;
  std::vector<std::string> order;
  // Registered first but run last: the phase decides the order, not the time of registration.
  // Likewise "before" waits for tick2, although tick1 asks for it before tick2 has run.
  clock.addPostFrameCallback([&]() { order.push_back("post"); });
  clock.scheduleFrameCallback([&](Duration) {
    order.push_back("tick1");
    clock.addBeforePaintCallback([&]() { order.push_back("before"); });
  });
  clock.scheduleFrameCallback([&](Duration) { order.push_back("tick2"); });
  clock.pump();
  EXPECT_EQ(order, (std::vector<std::string>{"tick1", "tick2", "before", "post"}));
  EXPECT_FALSE(clock.frameRequested());
  order.clear();
  const auto cancelled = clock.addBeforePaintCallback([&]() { order.push_back("cancelled"); });
  clock.addBeforePaintCallback([&]() {
    order.push_back("outside");
    clock.addPostFrameCallback([&]() { clock.addBeforePaintCallback([&]() { order.push_back("late"); }); });
  });
  // Cancelling one of two waiting callbacks must leave the frame request in place, since the other
  // still needs it.
  clock.cancelBeforePaintCallback(cancelled);
  EXPECT_TRUE(clock.frameRequested());
  clock.pump();
  EXPECT_EQ(order, (std::vector<std::string>{"outside"}));
  EXPECT_TRUE(clock.frameRequested());  // asked for from a post-frame callback: the next frame
  clock.pump();
  EXPECT_EQ(order, (std::vector<std::string>{"outside", "late"}));
  EXPECT_FALSE(clock.frameRequested());
}

TEST(FrameClockTest, TickerReportsElapsedFromItsFirstFrame) {
  FakeFrameClock clock;
  std::vector<Duration> elapsed;
  Ticker ticker(clock, [&](Duration e) { elapsed.push_back(e); });
  ticker.start();
  // The first frame sets the ticker's zero point, so these 5 ms do not count. The next two frames
  // report 16 and 32 ms, not 21 and 37.
  clock.pump(milliseconds(5));
  clock.pump(milliseconds(16));
  clock.pump(milliseconds(16));
  EXPECT_EQ(elapsed, (std::vector<Duration>{Duration(0), milliseconds(16), milliseconds(32)}));
  ticker.stop();
  EXPECT_FALSE(clock.frameRequested()) << "a stopped ticker leaves no frame asked for";
  EXPECT_EQ(clock.transientCallbackCount(), 0);
}

TEST(FrameClockTest, TickerStoppingInsideItsTickLeavesTheClockIdle) {
  FakeFrameClock clock;
  int ticks = 0;
  std::unique_ptr<Ticker> ticker;
  // The lambda reaches the ticker through the pointer declared above, and reset() destroys the
  // ticker together with the callback that is running. After the callback returns, the ticker's
  // code must neither touch its own members nor schedule another frame.
  ticker = std::make_unique<Ticker>(clock, [&](Duration) {
    if (++ticks == 3) ticker.reset();  // destroyed inside its own callback
  });
  ticker->start();
  EXPECT_EQ(clock.pumpUntilIdle(), 3);
  // The request count must stay the same from here on, which shows that the destroyed ticker left
  // nothing behind that asks again.
  const auto requests = clock.frameRequestCount();
  EXPECT_FALSE(clock.frameRequested());
  EXPECT_FALSE(clock.pump());
  EXPECT_EQ(clock.frameRequestCount(), requests);
}

TEST(FrameClockTest, MutedTickerAsksForNoFrames) {
  FakeFrameClock clock;
  int ticks = 0;
  Ticker ticker(clock, [&](Duration) { ++ticks; });
  ticker.start();
  // Muting withdraws the pending request but leaves the ticker started, so unmuting asks for a
  // frame again without a second start().
  ticker.setMuted(true);
  EXPECT_FALSE(clock.frameRequested());
  ticker.setMuted(false);
  EXPECT_TRUE(clock.pump());
  EXPECT_EQ(ticks, 1);
}

TEST(FrameClockTest, AnimationsDisabledMakesEveryDurationZeroAndAsksForNoFrame) {
  ScopedAnimationsDisabled disabled(true);
  FakeFrameClock clock;
  EXPECT_EQ(AnimationSwitch::apply(milliseconds(300)), Duration(0));
  EXPECT_EQ(AnimationSwitch::apply(std::chrono::seconds(2)), std::chrono::seconds(0));

  AnimationController controller(clock, milliseconds(300));
  std::vector<AnimationStatus> statuses;
  auto sub = controller.listenStatus([&](AnimationStatus s) { statuses.push_back(s); });
  // With animations disabled the end value and status are set inside the call itself. That is why
  // the checks follow directly, with no pump between them.
  controller.forward();
  EXPECT_EQ(controller.value(), 1.0);
  EXPECT_EQ(controller.status(), AnimationStatus::completed);
  controller.reverse();
  EXPECT_EQ(controller.value(), 0.0);
  controller.animateTo(0.5, milliseconds(200));
  EXPECT_EQ(controller.value(), 0.5);
  controller.repeat();
  controller.fling(2.0);
  EXPECT_EQ(controller.value(), 1.0);

  SpringMotion spring(clock, 0.0);
  int notified = 0;
  auto springSub = spring.listen([&]() { ++notified; });
  // The spring jumps as well, and its listeners hear about the jump exactly once.
  spring.springTo(springs::press(), 10.0);
  EXPECT_EQ(spring.value(), 10.0);
  EXPECT_EQ(notified, 1);

  EXPECT_FALSE(clock.frameRequested());
  // A zero count is stricter than having no frame pending: no request was made and then withdrawn
  // along the way either.
  EXPECT_EQ(clock.frameRequestCount(), 0u);
  // Five motions give three entries. A jump reports neither forward nor reverse, and the last
  // three calls together add a single completed, because an unchanged status is not reported
  // again.
  EXPECT_EQ(statuses, (std::vector<AnimationStatus>{AnimationStatus::completed, AnimationStatus::dismissed,
                                                     AnimationStatus::completed}));
}

TEST(FrameClockTest, PlatformReaderIsInjectable) {
  // The switch is static state shared by the whole process, so the value found on entry is set
  // again at the end.
  const bool before = AnimationSwitch::animationsDisabled();
  AnimationSwitch::setPlatformReader([]() { return true; });
  EXPECT_TRUE(AnimationSwitch::animationsDisabled());
  // A new reader takes effect at the next query; no answer from the previous one is kept.
  AnimationSwitch::setPlatformReader([]() { return false; });
  EXPECT_FALSE(AnimationSwitch::animationsDisabled());
  int heard = 0;
  auto sub = AnimationSwitch::listen([&](bool) { ++heard; });
  AnimationSwitch::setAnimationsDisabled(true);
  // Setting the same value again is not a change, so listeners are called once for the two calls.
  AnimationSwitch::setAnimationsDisabled(true);
  EXPECT_EQ(heard, 1);
  AnimationSwitch::setAnimationsDisabled(before);
}

// A widget that owns an animation and paints its value; idle unless told to move.
class AnimatedBox : public QWidget {
 public:
  explicit AnimatedBox(FrameClock& clock) : controller_(clock, milliseconds(100)) {
    // Each value change only marks the widget dirty. Qt paints later from the event loop and may
    // merge several updates into one paint, so paint counts are compared loosely.
    sub_ = controller_.listen([this]() { update(); });
    resize(120, 80);
  }
  AnimationController& controller() { return controller_; }
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(controller_.value(), 0.2f, 0.4f));
  }

 private:
  // Declared before the subscription so that it is destroyed after it: the listener, which
  // captures this widget, is gone before the controller is.
  AnimationController controller_;
  Subscription sub_;
};

// Keeps the event loop turning for at least the given time, so that timers, update requests and
// paint events are delivered while the test waits.
void spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(FrameClockTest, IdleWindowRequestsNoFramesAtAll) {
  ScopedAnimationsDisabled enabled(false);
  FrameClock& clock = FrameClock::instance();
  AnimatedBox box(clock);
  box.show();
  spin(100);
  // Taken after the window has had 100 ms to show and paint. The real clock is shared by the
  // process, so the test compares against these counts instead of zero.
  const auto requests = clock.frameRequestCount();
  const auto frames = clock.frameCount();
  const int paints = box.paints;
  spin(400);
  EXPECT_EQ(clock.frameRequestCount(), requests);
  EXPECT_EQ(clock.frameCount(), frames);
  EXPECT_EQ(box.paints, paints);

  // An animation runs on the real clock, then the window goes idle again.
  box.controller().forward();
  // The animation lasts 100 ms. The 3 s limit makes a clock that delivers no frames fail the test
  // instead of hanging it.
  QElapsedTimer waited;
  waited.start();
  while (!box.controller().isCompleted() && waited.elapsed() < 3000) spin(20);
  EXPECT_TRUE(box.controller().isCompleted());
  EXPECT_GT(clock.frameCount(), frames + 2);
  EXPECT_GT(box.paints, paints);
  // New baselines after the animation: once it has completed, the clock must be as quiet as it was
  // before.
  const auto afterRequests = clock.frameRequestCount();
  const auto afterFrames = clock.frameCount();
  spin(300);
  EXPECT_EQ(clock.frameRequestCount(), afterRequests);
  EXPECT_EQ(clock.frameCount(), afterFrames);
  EXPECT_FALSE(clock.hasScheduledFrame());
}

TEST(FrameClockTest, WindowUpdateRequestsCanDriveTheClock) {
  ScopedAnimationsDisabled enabled(false);
  // Declared before the window, so it outlives the window and the box inside it, whose controller
  // keeps using this clock.
  QtFrameClock clock;
  QWidget window;
  auto* box = new AnimatedBox(clock);
  box->setParent(&window);
  window.resize(200, 120);
  window.show();
  spin(100);
  // A widget has no window handle until its native window exists, so this must come after show().
  clock.setDriverWindow(window.windowHandle());
  const int paints = box->paints;
  box->controller().forward();
  QElapsedTimer waited;
  waited.start();
  while (!box->controller().isCompleted() && waited.elapsed() < 3000) spin(10);
  EXPECT_TRUE(box->controller().isCompleted());
  EXPECT_GT(clock.frameCount(), 2u);
  EXPECT_GT(box->paints, paints);
  const auto requests = clock.frameRequestCount();
  spin(200);
  EXPECT_EQ(clock.frameRequestCount(), requests);
  // The window is destroyed before the clock, so the clock is detached from it first.
  clock.setDriverWindow(nullptr);
}

TEST(FrameClockTest, WidgetsFindTheClockPublishedAboveThem) {
  FakeFrameClock fake;
  QWidget root;
  auto* child = new QWidget(&root);
  // With no clock published on the widget or above it, the lookup falls back to the global
  // instance.
  EXPECT_EQ(&FrameClock::of(child), &FrameClock::instance());
  setFrameClockOf(&root, &fake);
  EXPECT_EQ(&FrameClock::of(child), &fake);
  {
    // The override replaces the global instance only for this block and is undone by its
    // destructor, while setFrameClockOf affects just the widgets under the root.
    FrameClockOverride override(fake);
    EXPECT_EQ(&FrameClock::instance(), &fake);
  }
  EXPECT_NE(&FrameClock::instance(), &fake);
}

}  // namespace
}  // namespace orvia
