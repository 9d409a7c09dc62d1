// Dragging a page back with the mouse: past the threshold (or flung) it pops, short it springs
// back; drags toward the start edge or from inside text never take the page.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <optional>

#include "orvia_ui/navigation/drag_back.h"
#include "orvia_ui/tests/navigation/nav_test_support.h"

namespace orvia {
namespace {

using navtest::NavHarness;

// Each row is one synthetic drag, sent as equal moves at a constant speed. A slow row pops only if
// its travel past the slop plus 0.35 times the release speed gets past 186.6 px: 240 px does so by
// distance alone, while 60 px in 12 moves of 40 ms is 125 px/s and reaches only about 58 + 43.75 =
// 101.75.
struct DragCase {
  const char* name;
  double distance;  // px toward the end edge
  int steps;
  // Sets the event timestamps and, because the test passes its clock to the drag helper, also how
  // far the fake clock advances after each move, so pointer speed and frames agree.
  quint64 stepMs;
  bool pops;
};

class DragBackOutcome : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragBackOutcome, PopsOrSpringsBack) {
  const DragCase c = GetParam();
  NavHarness h;
  h.navigator->push(h.card(QStringLiteral("second")));
  h.settle();
  Route* route = h.navigator->current();
  QWidget* label = route->page()->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(route->canDragBack());
  // Taken before the drag because a popped route goes once its motion ends. After settling, the
  // raw route pointer is read only in the branch where the page stayed.
  RouteFuture<QVariant> result = route->result();
  navtest::dragNavHorizontally(label, QPointF(5, 5), c.distance, c.steps, c.stepMs, &h.clock);
  h.settle();
  EXPECT_EQ(h.navigator->depth(), c.pops ? 1 : 2) << c.name;
  EXPECT_EQ(result.isDone(), c.pops) << c.name;
  EXPECT_FALSE(h.navigator->userGestureInProgress());
  if (!c.pops) {
    EXPECT_DOUBLE_EQ(route->animation().value(), 1.0) << c.name;
    EXPECT_FALSE(route->dragBackActive());
  } else {
    EXPECT_EQ(h.navigator->leavingCount(), 0) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drags, DragBackOutcome,
    ::testing::Values(DragCase{"far and slow", 240, 24, 40, true},      // past 46.65 % of 400
                      DragCase{"short and slow", 60, 12, 40, false},    // springs back
                      DragCase{"short fling", 60, 6, 10, true},         // 600 px/s carries it over
                      DragCase{"a third, slow", 130, 26, 40, false}),  // 128 + 0.35 * 125 < 186.6
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, and they must
      // be unique. "a third, slow" becomes "a_third__slow", since the comma and the space are each
      // replaced.
      std::string n = info.param.name;
      for (char& ch : n) if (ch == ' ' || ch == ',') ch = '_';
      return n;
    });

TEST(DragBackTest, TheRouteFollowsThePointerWithoutReachingItsEnds) {
  NavHarness h;
  h.navigator->push(h.card(QStringLiteral("second")));
  h.settle();
  Route* route = h.navigator->current();
  QWidget* label = route->page()->findChild<QLabel*>();
  navtest::sendNavMouse(label, QEvent::MouseButtonPress, QPointF(5, 5), 1000);
  // Ten moves of 40 px take the pointer across the full 400 px of the host. Even there the value
  // must stay strictly between 0 and 1 while the button is down, so the drag itself neither
  // completes nor dismisses the route.
  for (int i = 1; i <= 10; ++i) {
    navtest::sendNavMouse(label, QEvent::MouseMove, QPointF(5 + 40 * i, 5), 1000 + 40 * i);
    h.clock.pump();
    EXPECT_GT(route->animation().value(), 0.0);
    EXPECT_LT(route->animation().value(), 1.0);
  }
  EXPECT_TRUE(route->dragBackActive());
  EXPECT_TRUE(h.navigator->userGestureInProgress());
  // The value trails the pointer, so the exact position can be compared only once the follow
  // motion has come to rest. 400 px of travel less 2 px of slop leaves 398, which gives a value of
  // 0.005.
  h.clock.pumpUntilIdle();
  EXPECT_NEAR(route->animation().value(), 1 - 398 / 400.0, 1e-6);  // the slop is not part of the drag
  navtest::sendNavMouse(label, QEvent::MouseButtonRelease, QPointF(405, 5), 1400, Qt::NoButton);
  h.settle();
  EXPECT_EQ(h.navigator->depth(), 1);
}

TEST(DragBackTest, TowardTheStartEdgeOnlyRubberBands) {
  NavHarness h;
  h.navigator->push(h.card(QStringLiteral("second")));
  h.settle();
  Route* route = h.navigator->current();
  QWidget* label = route->page()->findChild<QLabel*>();
  // Starts at x = 300 to leave room for 250 px of leftward travel inside the page.
  navtest::dragNavHorizontally(label, QPointF(300, 5), -250, 10, 40, &h.clock);
  EXPECT_FALSE(route->dragBackActive());  // the recognizer never claims it
  EXPECT_EQ(h.navigator->depth(), 2);
  // Pulled past rest by the protocol itself: the overdrag shows, the page returns.
  route->startDragBack(QPointF(0, 0), QSizeF(400, 600));
  // The pull is 600 px, yet the follower must stay right of -200, so movement past rest is
  // strongly damped rather than followed one to one.
  route->updateDragBack(QPointF(-600, 0));
  h.clock.pumpUntilIdle();
  EXPECT_GT(route->dragBackOverdrag(), 0.0);
  EXPECT_GT(route->follower()->position().x(), -200.0);
  // While held past rest the value stops just short of 1.0. It becomes exactly 1.0 only after the
  // release has settled, which keeps a held drag distinct from a finished arrival.
  EXPECT_DOUBLE_EQ(route->animation().value(), 0.999999);
  route->endDragBack(QPointF());
  h.settle();
  EXPECT_DOUBLE_EQ(route->animation().value(), 1.0);
  EXPECT_DOUBLE_EQ(route->dragBackOverdrag(), 0.0);
  EXPECT_EQ(h.navigator->depth(), 2);
}

TEST(DragBackTest, TheStateRecordsOneDragUntilItSettles) {
  NavHarness h;
  h.navigator->push(h.card(QStringLiteral("second")));
  h.settle();
  Route* route = h.navigator->current();
  // The drag moves the route's own animation object, not a copy, so whatever reads the animation
  // sees the dragged position.
  EXPECT_EQ(&route->dragBackController(), &route->animation());
  int overdragSeen = 0;
  Subscription overdrag = route->listenOverdrag([&] { ++overdragSeen; });
  route->startDragBack(QPointF(12, 30), QSizeF(400, 600));
  EXPECT_TRUE(route->dragBackHeld());
  EXPECT_EQ(route->dragBackOrigin(), QPointF(12, 30));
  EXPECT_EQ(route->dragBackSize(), QSizeF(400, 600));
  EXPECT_EQ(route->dragBackOffset(), QPointF());
  route->updateDragBack(QPointF(30, 0));
  // 30 - 50 = -20 on x, so this second delta takes the page from a normal drag to past its rest
  // position, where overdrag begins to be reported.
  route->updateDragBack(QPointF(-50, 4));
  EXPECT_EQ(route->dragBackOffset(), QPointF(-20, 4));  // every delta, summed
  h.clock.pumpUntilIdle();
  EXPECT_GT(overdragSeen, 0);  // pulled past rest
  route->endDragBack(QPointF());
  // Held ends with the release call itself, before any frame runs. The drag's active state and its
  // overdrag are checked only after the spring back has settled.
  EXPECT_FALSE(route->dragBackHeld());
  h.settle();
  EXPECT_FALSE(route->dragBackActive());
  EXPECT_DOUBLE_EQ(route->dragBackOverdrag(), 0.0);
  // The next drag starts from its own origin, with nothing of the last one.
  route->startDragBack(QPointF(40, 2), QSizeF(300, 500));
  EXPECT_EQ(route->dragBackOrigin(), QPointF(40, 2));
  EXPECT_EQ(route->dragBackOffset(), QPointF());
  // Aborting clears the held state at once, with no release velocity and no frame needed.
  route->abortDragBack();
  EXPECT_FALSE(route->dragBackHeld());
}

TEST(DragBackTest, APressInsideTextIsLeftToTheSelection) {
  NavHarness h;
  h.navigator->push(std::make_unique<CardPageRoute>([](QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* field = new QLineEdit(page);
    field->setObjectName(QStringLiteral("field"));
    field->setText(QStringLiteral("select me please"));
    field->setGeometry(10, 10, 300, 30);
    return page;
  }));
  h.settle();
  Route* route = h.navigator->current();
  auto* field = route->page()->findChild<QLineEdit*>(QStringLiteral("field"));
  EXPECT_FALSE(DragBackDetector::pressMayDragBack(field));
  // 300 px is well past the 186.6 px at which a drag pops, so the page staying shows that the
  // press was refused, not that the drag was too short.
  navtest::dragNavHorizontally(field, QPointF(5, 5), 300, 10, 40, &h.clock);
  h.settle();
  EXPECT_EQ(h.navigator->depth(), 2);
}

TEST(DragBackTest, AClaimedDragCancelsTheContentsPress) {
  NavHarness h;
  h.navigator->push(h.card(QStringLiteral("second")));
  h.settle();
  Route* route = h.navigator->current();
  auto* button = route->page()->findChild<QPushButton*>(QStringLiteral("second-button"));
  // The spy has to be connected before the drag, or a click sent on release would go uncounted.
  QSignalSpy clicks(button, &QPushButton::clicked);
  // Same distance and pace as the "short and slow" row: far enough to be claimed, too short to
  // pop. The page therefore survives and the button can still be inspected afterwards.
  navtest::dragNavHorizontally(button, QPointF(5, 5), 60, 12, 40, &h.clock);
  h.settle();
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_FALSE(button->isDown());
  EXPECT_EQ(h.navigator->depth(), 2);
}

TEST(DragBackTest, ReleaseSpeedBoostAndSprings) {
  // The points checked show that the boost is not linear: 1.0 stays 1.0 while 2.0 becomes 8.5. A
  // negative speed, back toward rest, passes through unchanged.
  EXPECT_DOUBLE_EQ(Route::releaseSpeedOf(1.0), 1.0);
  EXPECT_DOUBLE_EQ(Route::releaseSpeedOf(2.0), 8.5);
  EXPECT_DOUBLE_EQ(Route::releaseSpeedOf(-3.0), -3.0);
  // With a mass of 1 the damping ratio is 133.518 / (2 * sqrt(6168.503)) = 0.85, below 1, so the
  // follow spring overshoots slightly instead of creeping to its target.
  EXPECT_NEAR(Route::followSpring().stiffness, 6168.503, 0.001);
  EXPECT_NEAR(Route::followSpring().damping, 133.518, 0.001);
  EXPECT_NEAR(Route::releaseSpring().damping, 35.605, 0.001);
}

TEST(DragBackTest, ArrivingSimulationEndsOnFirstArrival) {
  // A bounce of 0.5 makes the plain spring swing through 0 and come back. The wrapper must report
  // done at the first crossing, so the swing past the target is never played.
  const SpringDescription bouncy = SpringDescription::fromDurationBounce(0.3, 0.5);
  ArrivingSimulation sim(std::make_unique<SpringSimulation>(bouncy, 1.0, 0.0, 0.0), 0.0);
  double t = 0;
  while (!sim.isDone(t)) t += 0.001;
  // Time advances in steps of 0.001, so these two checks bracket the crossing: at or below the
  // target at the first done step, still above it one step earlier.
  EXPECT_LE(sim.x(t), 0.0);
  EXPECT_GT(sim.x(t - 0.001), 0.0);
}


// The rows pin the cone around each axis: cross movement may be at most 0.4 of the main movement.
// With 20 px along the axis, 8 still locks and 8.1 does not. A horizontal lock also refuses upward
// drift, as {20, -1} shows, while a downward lock accepts drift to either side.
TEST(DragBackTest, DismissPanLocksToTheEndEdgeOrDownward) {
  struct Case {
    QPointF delta;
    // The sign of x that points to the end edge. {-20, 5} locks horizontally with -1 and gives
    // nothing with 1.
    double towardEnd;
    std::optional<Qt::Orientation> axis;
  } cases[] = {
      {{20, 5}, 1, Qt::Horizontal},  {{3, 20}, 1, Qt::Vertical}, {{10, 10}, 1, std::nullopt},
      {{20, -1}, 1, std::nullopt},   {{-20, 5}, 1, std::nullopt}, {{-20, 5}, -1, Qt::Horizontal},
      {{20, 8}, 1, Qt::Horizontal},  {{20, 8.1}, 1, std::nullopt}, {{-8, 20}, 1, Qt::Vertical},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dismissAxisOf(c.delta, c.towardEnd), c.axis) << c.delta.x() << "," << c.delta.y() << " e=" << c.towardEnd;
  }
}

// A route dismissed by a pan with a slop of 10 that records the protocol's hook calls.
class PanDismissedRoute : public CardPageRoute {
 public:
  using CardPageRoute::CardPageRoute;
  // With axis locking on, a drag may start horizontally or vertically, and its direction is judged
  // once it passes the slop.
  bool dragBackLocksAxis() const override { return true; }
  double dragBackSlopOf(PointerKind) const override { return 10; }
  // Records the argument and forwards to the base class, so the motion under test keeps its normal
  // springs.
  SpringDescription dragBackFollowSpring(bool first) const override {
    firsts.push_back(first);
    return CardPageRoute::dragBackFollowSpring(first);
  }
  // Reads the axis inside the hook, so the route must have set it before announcing the start.
  void didStartDragBack() override { calls.push_back(QStringLiteral("start %1").arg(dragBackAxis() == Qt::Horizontal ? "h" : "v")); }
  void didEndDragBack() override { calls.push_back(QStringLiteral("end")); }
  // Mutable because the spring hook that appends to it is const.
  mutable std::vector<bool> firsts;
  QStringList calls;
};

// Giving up lasts for the whole press: {10, 10} is refused, and the later {80, 10}, which would
// fit the horizontal cone by itself, starts nothing. {6, 8} has length exactly 10, which is not
// past the slop. Judged there it would be refused at 6/8 = 0.75, but {6, 18} gives 0.33 and locks
// downward.
TEST(DragBackTest, ThePanJudgesOnlyPastTheSlopAndGivesUpOtherDirections) {
  struct Case {
    const char* name;
    std::vector<QPointF> moves;  // from the press point
    QStringList started;
  } cases[] = {
      {"end edge", {{20, 5}, {60, 5}}, {QStringLiteral("start h")}},
      {"down", {{3, 20}, {3, 80}}, {QStringLiteral("start v")}},
      {"diagonal is given up", {{10, 10}, {80, 10}}, {}},
      {"upward is given up", {{2, -20}, {80, 0}}, {}},
      {"length 10 is not judged yet", {{6, 8}, {6, 18}}, {QStringLiteral("start v")}},
  };
  for (const auto& c : cases) {
    NavHarness h;
    h.navigator->push(std::make_unique<PanDismissedRoute>([&h](QWidget* parent) { return h.page(parent, "pan"); }));
    h.settle();
    auto* route = dynamic_cast<PanDismissedRoute*>(h.navigator->current());
    QWidget* label = route->page()->findChild<QLabel*>();
    const QPointF start(5, 5);
    quint64 t = 1000;
    navtest::sendNavMouse(label, QEvent::MouseButtonPress, start, t);
    for (const QPointF& m : c.moves) {
      t += 40;
      navtest::sendNavMouse(label, QEvent::MouseMove, start + m, t);
      h.clock.pump();
    }
    // Compared before the release, so a started drag has logged its start and no end yet.
    EXPECT_EQ(route->calls, c.started) << c.name;
    if (!c.started.isEmpty()) {
      ASSERT_FALSE(route->firsts.empty()) << c.name;
      EXPECT_TRUE(route->firsts.front()) << c.name;  // the first follow asks for the first spring
      if (route->firsts.size() > 1) EXPECT_FALSE(route->firsts[1]) << c.name;
    }
    navtest::sendNavMouse(label, QEvent::MouseButtonRelease, start + c.moves.back(), t + 40, Qt::NoButton);
    h.settle();
    // The depth check comes first because a drag that popped has taken its route with it, and the
    // pointer may no longer be read.
    if (!c.started.isEmpty() && h.navigator->depth() == 2) EXPECT_EQ(route->calls.back(), QStringLiteral("end")) << c.name;
  }
}

TEST(DragBackTest, AbortingTellsTheRouteTheDragEnded) {
  NavHarness h;
  h.navigator->push(std::make_unique<PanDismissedRoute>([&h](QWidget* parent) { return h.page(parent, "pan"); }));
  h.settle();
  auto* route = dynamic_cast<PanDismissedRoute*>(h.navigator->current());
  route->startDragBack(QPointF(5, 5), QSizeF(400, 600), Qt::Vertical);
  route->updateDragBack(QPointF(0, 40));
  // The end hook and the inactive state are expected straight after this call, before any frame is
  // pumped.
  route->abortDragBack();
  EXPECT_EQ(route->calls, QStringList({QStringLiteral("start v"), QStringLiteral("end")}));
  EXPECT_FALSE(route->dragBackActive());
  h.settle();
  EXPECT_FALSE(h.navigator->userGestureInProgress());
  EXPECT_FALSE(Route::whenStopped(route->animation()).has_value());  // nothing runs
}

}  // namespace
}  // namespace orvia
