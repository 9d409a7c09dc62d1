/*
 * Checks velocity estimation and the contest between tap and drag recognizers. Hand-made pointer
 * events with their own timestamps go straight into GestureDetector::dispatch, so the results
 * depend on neither real input nor real time. A press opens the contest, movement past the slop or
 * the release decides it, and the recognizers' callbacks write the outcome into a shared Log.
 */
#include "orvia_ui/runtime/gestures.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace orvia {
namespace {

PointerEvent ev(PointerEvent::Type type, QPointF p, int ms, PointerKind kind = PointerKind::mouse) {
  PointerEvent e;
  e.type = type;
  e.position = p;
  e.time = milliseconds(ms);
  e.kind = kind;
  return e;
}
using T = PointerEvent::Type;

TEST(VelocityTrackerTest, SteadyMotionGivesItsSpeed) {
  VelocityTracker tracker;
  // Eleven samples, 8 ms apart. Velocity is reported in pixels per second, so 0.5 px/ms becomes
  // 500, and perfectly even motion gives a confidence close to 1.
  for (int i = 0; i <= 10; ++i) tracker.addPosition(milliseconds(i * 8), QPointF(i * 8 * 0.5, -i * 8 * 2.0));
  const QPointF v = tracker.velocity();
  EXPECT_NEAR(v.x(), 500.0, 1.0);    // 0.5 px/ms
  EXPECT_NEAR(v.y(), -2000.0, 1.0);  // -2 px/ms
  ASSERT_TRUE(tracker.estimate());
  EXPECT_GT(tracker.estimate()->confidence, 0.99);
}

TEST(VelocityTrackerTest, APauseMeansStopped) {
  VelocityTracker tracker;
  for (int i = 0; i < 5; ++i) tracker.addPosition(milliseconds(i * 10), QPointF(i * 10, 0));
  tracker.addPosition(milliseconds(200), QPointF(40, 0));  // 160 ms later, no movement
  // The first samples alone move at 1000 px/s. The long gap before the last one must discard them,
  // or a release after a pause would still fling.
  EXPECT_EQ(tracker.velocity(), QPointF());
  VelocityTracker empty;
  EXPECT_FALSE(empty.estimate());
  // Too slow a release becomes zero, so it starts no fling. Too fast a one is cut to the maximum,
  // here from 20000 to 8000.
  EXPECT_EQ(clampFlingVelocity(QPointF(30, 0)), QPointF());
  EXPECT_NEAR(clampFlingVelocity(QPointF(0, 20000)).y(), 8000.0, 1e-9);
}

TEST(GestureTest, SlopsDependOnThePointer) {
  // Touch gets far more room than a mouse, and for both kinds the pan slop is twice the hit slop.
  EXPECT_EQ(hitSlopFor(PointerKind::mouse), 1.0);
  EXPECT_EQ(hitSlopFor(PointerKind::touch), 18.0);
  EXPECT_EQ(panSlopFor(PointerKind::mouse), 2.0);
  EXPECT_EQ(panSlopFor(PointerKind::touch), 36.0);
}

// Both recognizers write to the same log, so the list also shows the order of events between them.
struct Log {
  std::vector<std::string> events;
  QPointF moved;
  QPointF velocity;
};

std::unique_ptr<DragGestureRecognizer> makeDrag(Log& log, DragAxis axis) {
  DragCallbacks c;
  c.onStart = [&log](QPointF) { log.events.push_back("dragStart"); };
  // Updates only add to the sum and leave no event, so the list holds just starts, ends, cancels
  // and taps.
  c.onUpdate = [&log](QPointF d, QPointF) { log.moved += d; };
  c.onEnd = [&log](QPointF v) { log.events.push_back("dragEnd"); log.velocity = v; };
  c.onCancel = [&log]() { log.events.push_back("dragCancel"); };
  return std::make_unique<DragGestureRecognizer>(axis, c);
}

std::unique_ptr<TapGestureRecognizer> makeTap(Log& log) {
  TapCallbacks c;
  c.onTap = [&log]() { log.events.push_back("tap"); };
  c.onTapCancel = [&log]() { log.events.push_back("tapCancel"); };
  return std::make_unique<TapGestureRecognizer>(c);
}

TEST(GestureTest, TouchWithinTheSlopIsATap) {
  QWidget w;
  GestureDetector detector(&w);
  Log log;
  detector.add(makeTap(log));
  detector.add(makeDrag(log, DragAxis::vertical));
  detector.dispatch(ev(T::down, {50, 50}, 0, PointerKind::touch));
  detector.dispatch(ev(T::move, {52, 60}, 10, PointerKind::touch));  // 10 px < 18
  detector.dispatch(ev(T::up, {52, 60}, 20, PointerKind::touch));
  // The drag gives up at the release; the tap is then the last one left and wins.
  EXPECT_EQ(log.events, (std::vector<std::string>{"dragCancel", "tap"}));
}

TEST(GestureTest, MovingPastTheSlopStartsADragAndLosesNothing) {
  QWidget w;
  GestureDetector detector(&w);
  Log log;
  detector.add(makeTap(log));
  detector.add(makeDrag(log, DragAxis::vertical));
  detector.dispatch(ev(T::down, {50, 50}, 0, PointerKind::touch));
  detector.dispatch(ev(T::move, {50, 58}, 8, PointerKind::touch));
  detector.dispatch(ev(T::move, {52, 66}, 16, PointerKind::touch));
  // At 16 px the movement is still within the touch slop of 18, so the contest is open and neither
  // recognizer has reported anything.
  EXPECT_TRUE(log.events.empty());
  detector.dispatch(ev(T::move, {55, 74}, 24, PointerKind::touch));  // 24 px > 18
  // The loser is told before the winner starts: the tap is cancelled first, then the drag begins.
  EXPECT_EQ(log.events, (std::vector<std::string>{"tapCancel", "dragStart"}));
  // Six more moves of 8 px every 8 ms, which is 1 px/ms or 1000 px/s, end at y = 122.
  for (int i = 1; i <= 6; ++i) detector.dispatch(ev(T::move, {55, 74.0 + i * 8}, 24 + i * 8, PointerKind::touch));
  detector.dispatch(ev(T::up, {55, 122}, 72, PointerKind::touch));
  EXPECT_EQ(log.events.back(), "dragEnd");
  // 122 - 50 = 72, so the 24 px travelled before the drag won are delivered as well instead of
  // being swallowed by the slop.
  EXPECT_EQ(log.moved, QPointF(0, 72));  // the whole vertical movement, x ignored
  EXPECT_NEAR(log.velocity.y(), 1000.0, 50.0);
  EXPECT_EQ(log.velocity.x(), 0.0);
}

TEST(GestureTest, AMouseNeedsOnlyAPixel) {
  QWidget w;
  GestureDetector detector(&w);
  Log log;
  detector.add(makeTap(log));
  detector.add(makeDrag(log, DragAxis::horizontal));
  detector.dispatch(ev(T::down, {10, 10}, 0));
  detector.dispatch(ev(T::move, {10.8, 10}, 5));  // within a mouse's one pixel
  EXPECT_TRUE(log.events.empty());
  detector.dispatch(ev(T::move, {11.5, 10}, 10));
  EXPECT_EQ(log.events, (std::vector<std::string>{"tapCancel", "dragStart"}));
  // The release comes 290 ms after the last move, long enough for the tracker to treat the pointer
  // as stopped.
  detector.dispatch(ev(T::up, {11.5, 10}, 300));
  EXPECT_EQ(log.velocity, QPointF());  // released after a pause: no fling
}

TEST(GestureTest, ALoneRecognizerWinsAtOnce) {
  QWidget w;
  GestureDetector detector(&w);
  Log log;
  detector.add(makeDrag(log, DragAxis::vertical));
  // With a single recognizer the press itself settles the contest, so the drag starts without any
  // movement or slop.
  detector.dispatch(ev(T::down, {10, 10}, 0));
  EXPECT_EQ(log.events, std::vector<std::string>{"dragStart"});  // nothing to compete with
}

}  // namespace
}  // namespace orvia
