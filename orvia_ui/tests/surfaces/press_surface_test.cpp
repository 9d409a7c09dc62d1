// The press surface's state machine on a fake frame clock, as a table: each row runs pointer,
// key and clock steps and checks the press value, the pressed state and the activations after
// every step. Then the colour transition, focus ring, hover reporting and sparkles.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollArea>

#include "orvia_ui/press/press_surface.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/theme/theme.h"

#include "orvia_ui/tests/support/focus_moves.h"

namespace orvia {
namespace {

// Each test builds its own rig, so clock time, interaction states and the activation count start
// fresh. Surfaces made from one rig share those three, so a test with two surfaces reads the sum
// of both.
struct PressRig {
  explicit PressRig(ThemeDataParams params = {.brightness = Brightness::light}) : host(ThemeData::create(params)) {
    // The host is larger than the area given to a surface in make, and it is shown because a child
    // of a hidden window is not visible either.
    host.resize(400, 300);
    host.show();
  }
  focustest::FocusMoves moves;
  // Steps the clock in 10 ms frames.
  void pumpMs(int ms) {
    // Counts whole frames, so a time that is not a multiple of 10 rounds up: pumpMs(145) steps 15
    // frames, 150 ms. Zero steps none.
    for (int t = 0; t < ms; t += 10) clock.pump(milliseconds(10));
  }
  // The surface belongs to its Qt parent, the host unless another is given, so tests keep a raw
  // pointer and do not delete it. The action captures the rig by address, so the rig has to stay
  // where it was built.
  PressSurface* make(PressLook look, bool enabled, QWidget* parent = nullptr) {
    PressSurfaceConfig c;
    c.color = Color::fromArgb(0xFF3366CC);
    c.shape = AppShape::all(16);
    c.look = look;
    // The surface writes its states to the rig's controller, which is where the tests read
    // pressed, hovered, focused and disabled.
    c.statesController = &states;
    // With enabled false the action stays empty, and an empty action is what makes the surface
    // disabled; no separate flag is set.
    if (enabled) c.onPressed = [this] { ++activations; };
    auto* s = new PressSurface(c, nullptr, parent ? parent : &host);
    // At 200 by 80 the table's pointer position (50, 40) lies well inside, and so does the same
    // point moved 30 px to the right.
    s->setGeometry(20, 20, 200, 80);
    s->show();
    return s;
  }
  // The clock and its override come before the host so that they are built first and destroyed
  // after it. The host deletes its child surfaces while the clock they animate on still exists.
  FakeFrameClock clock;
  FrameClockOverride installed{clock};
  // Sets the switch to animations on for the rig's lifetime, since the rows expect values halfway
  // through a fade.
  ScopedAnimationsDisabled animations{false};
  Theme host;
  InteractionStatesController states;
  int activations = 0;
};

// The pointer steps go straight to the surface's handler, key goes through Qt's event delivery,
// and pump touches just the clock.
enum class Op { down, move, up, cancel, key, pump };

// An optional left out means that value is not checked after the step, so {O::down} acts without
// checking. Rows use std::nullopt for press where a fade is under way and just the state or the
// count matters.
struct PressStep {
  Op op;
  double arg = 0;                       // move distance (px) or pump time (ms)
  // One 10 ms frame is 0.05 of a 200 ms fade at an even pace, so the tolerance allows a value to
  // be one frame off, but not two.
  std::optional<double> press;          // press value after the step (±0.06)
  std::optional<bool> pressedState;     // pressed state on the controller after the step
  std::optional<int> activations;       // activations so far
};

// The pointer kind holds for the whole row. With scrollable set the surface sits in a parent
// marked as scrollable, and with enabled unset it gets no action.
struct PressCase {
  const char* name;
  PressLook look;
  PointerKind kind;
  bool scrollable;
  bool enabled;
  std::vector<PressStep> steps;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PressCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class PressStateMachine : public ::testing::TestWithParam<PressCase> {};

TEST_P(PressStateMachine, FollowsTheTable) {
  const PressCase& row = GetParam();
  PressRig rig;
  QWidget* parent = &rig.host;
  if (row.scrollable) {
    // A plain widget carrying the scrollable mark stands in for a scroll view; nothing really
    // scrolls. It is marked before the first down, when the surface has to decide whether to delay
    // the press.
    parent = new QWidget(&rig.host);
    parent->resize(400, 300);
    parent->show();
    markScrollable(parent, [] { return true; });
  }
  PressSurface* surface = rig.make(row.look, row.enabled, parent);
  const QPointF at(50, 40);
  int step = 0;
  for (const PressStep& s : row.steps) {
    // The trace message is built on each pass, failing or not, so step++ counts steadily. The
    // first step is 0.
    SCOPED_TRACE(::testing::Message() << row.name << " step " << step++);
    switch (s.op) {
      case Op::down: surface->handlePointerEvent({PointerEvent::Type::down, 1, row.kind, at}); break;
      // The distance is measured from the down position, not from the previous move, so two moves
      // of 30 would not add up to 60.
      case Op::move: surface->handlePointerEvent({PointerEvent::Type::move, 1, row.kind, at + QPointF(s.arg, 0)}); break;
      // The release is reported at the down position even after a move. In the drag-out rows the
      // pointer is thus back at its start, and the missing activation shows that the cancelled
      // press did not come back.
      case Op::up: surface->handlePointerEvent({PointerEvent::Type::up, 1, row.kind, at}); break;
      case Op::cancel: surface->handlePointerEvent({PointerEvent::Type::cancel, 1, row.kind, at}); break;
      // The braces give the key event its own scope; without them the later case label would jump
      // past its initialisation and not compile. The event goes directly to the surface, so it
      // needs no keyboard focus, and no key release follows.
      case Op::key: {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(surface, &press);
        break;
      }
      case Op::pump: rig.pumpMs(static_cast<int>(s.arg)); break;
    }
    // These are EXPECT checks, so a wrong step does not stop the row and later steps still report
    // against the same surface.
    if (s.press) EXPECT_NEAR(surface->pressValue(), *s.press, 0.06);
    if (s.pressedState) EXPECT_EQ(rig.states.has(InteractionState::pressed), *s.pressedState);
    if (s.activations) EXPECT_EQ(rig.activations, *s.activations);
  }
}

using O = Op;
// Fields run in the order of PressStep. The action fires on release, not when the fade ends: in
// the first row the count is 1 right at up, while the ink still takes 260 ms of pumping to reach
// 0. In the scroll view rows a hold of 100 ms stays below the 150 ms delay and shows nothing,
// while 120 + 60 = 180 ms passes it.
const PressCase kPressCases[] = {
    {"mouse ink fades in at button down and out after the tap", PressLook::ink, PointerKind::mouse, false, true,
     {{O::down, 0, 0.0, true, 0}, {O::pump, 110, 0.5, true}, {O::pump, 150, 1.0, true}, {O::up, 0, 1.0, true, 1},
      {O::pump, 110, 0.5, true}, {O::pump, 150, 0.0, false, 1}}},
    {"touch ink waits for the press deadline", PressLook::ink, PointerKind::touch, false, true,
     {{O::down, 0, 0.0, false}, {O::pump, 60, 0.0, false}, {O::pump, 80, std::nullopt, true}, {O::pump, 300, 1.0, true},
      {O::up, 0, std::nullopt, true, 1}, {O::pump, 300, 0.0, false, 1}}},
    {"touch ink released before the deadline shows no ink, only the action", PressLook::ink, PointerKind::touch, false, true,
     {{O::down}, {O::pump, 30, 0.0, false}, {O::up, 0, 0.0, false, 1}, {O::pump, 400, 0.0, false, 1}}},
    {"tint holds while held and fades over 250 ms after release", PressLook::tint, PointerKind::mouse, false, true,
     {{O::down, 0, 1.0, true}, {O::pump, 1000, 1.0, true, 0}, {O::up, 0, 1.0, true, 1}, {O::pump, 140, 0.5, true},
      {O::pump, 160, 0.0, false, 1}}},
    {"tint in a scroll view: a short tap shows no press, only the action", PressLook::tint, PointerKind::touch, true, true,
     {{O::down, 0, 0.0, false}, {O::pump, 100, 0.0, false}, {O::up, 0, 0.0, false, 1}, {O::pump, 300, 0.0, false, 1}}},
    {"tint in a scroll view shows after 150 ms of holding", PressLook::tint, PointerKind::touch, true, true,
     {{O::down, 0, 0.0, false}, {O::pump, 120, 0.0, false}, {O::pump, 60, 1.0, true}, {O::up, 0, std::nullopt, true, 1},
      {O::pump, 400, 0.0, false, 1}}},
    {"tint drag-out cancels at once without the action", PressLook::tint, PointerKind::mouse, false, true,
     {{O::down, 0, 1.0, true}, {O::move, 30, 0.0, false}, {O::up, 0, 0.0, false, 0}, {O::pump, 300, 0.0, false, 0}}},
    {"none look drives the pressed state only", PressLook::none, PointerKind::mouse, false, true,
     {{O::down, 0, 1.0, true}, {O::up, 0, 0.0, false, 1}}},
    {"ink drag-out releases the ink without the action", PressLook::ink, PointerKind::mouse, false, true,
     {{O::down}, {O::pump, 250, 1.0, true}, {O::move, 30, std::nullopt, true}, {O::pump, 300, 0.0, false},
      {O::up, 0, 0.0, false, 0}}},
    {"touch cancel ends the press", PressLook::tint, PointerKind::touch, false, true,
     {{O::down, 0, 1.0, true}, {O::cancel, 0, 0.0, false, 0}}},
    {"keyboard activation flashes the tint out over 250 ms", PressLook::tint, PointerKind::mouse, false, true,
     {{O::key, 0, 1.0, true, 1}, {O::pump, 140, 0.5, true}, {O::pump, 160, 0.0, false, 1}}},
    {"keyboard activation flashes the ink out over 200 ms", PressLook::ink, PointerKind::mouse, false, true,
     {{O::key, 0, 1.0, true, 1}, {O::pump, 110, 0.5, true}, {O::pump, 150, 0.0, false, 1}}},
    {"disabled surfaces take no press and no key", PressLook::tint, PointerKind::mouse, false, false,
     {{O::down, 0, 0.0, false}, {O::pump, 200, 0.0, false}, {O::up, 0, 0.0, false, 0}, {O::key, 0, 0.0, false, 0}}},
};

// The rows are numbered in table order, as in Rows/PressStateMachine.FollowsTheTable/0, so
// inserting a row shifts the numbers after it. The readable name comes from PrintTo.
INSTANTIATE_TEST_SUITE_P(Rows, PressStateMachine, ::testing::ValuesIn(kPressCases));

TEST(PressSurface, AnimationsDisabledTakeNoTimeButTheScrollDelayStays) {
  PressRig rig;
  // Overrides the rig's own switch, and being declared after the rig it is also undone first.
  const ScopedAnimationsDisabled disabled(true);
  auto* scroller = new QWidget(&rig.host);
  markScrollable(scroller, [] { return true; });
  PressSurface* ink = rig.make(PressLook::ink, true);
  ink->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(10, 10)});
  // No frame is pumped between the event and the check: with animations off the ink is full within
  // the down call and gone within the up call.
  EXPECT_DOUBLE_EQ(ink->pressValue(), 1.0);
  ink->handlePointerEvent({PointerEvent::Type::up, 1, PointerKind::mouse, QPointF(10, 10)});
  EXPECT_DOUBLE_EQ(ink->pressValue(), 0.0);
  EXPECT_FALSE(rig.states.has(InteractionState::pressed));
  PressSurface* tint = rig.make(PressLook::tint, true, scroller);
  // Here the touch lands in a scrollable parent, so the press is held back as pending. That wait
  // tells a tap from a scroll and is no animation, so the switch does not shorten it.
  tint->handlePointerEvent({PointerEvent::Type::down, 2, PointerKind::touch, QPointF(10, 10)});
  EXPECT_DOUBLE_EQ(tint->pressValue(), 0.0);
  EXPECT_TRUE(tint->pressPending());
  // 200 ms is past the 150 ms delay, and the fake clock drives that delay too.
  rig.pumpMs(200);
  EXPECT_DOUBLE_EQ(tint->pressValue(), 1.0);
}

TEST(PressSurface, ASecondPointerWhileTheFirstIsDownStartsNothing) {
  PressRig rig;
  PressSurface* s = rig.make(PressLook::tint, true);
  s->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::touch, QPointF(10, 10)});
  s->handlePointerEvent({PointerEvent::Type::down, 2, PointerKind::touch, QPointF(30, 10)});
  // Lifting the second pointer must neither fire the action nor end the first one's press, which
  // still activates on its own release.
  s->handlePointerEvent({PointerEvent::Type::up, 2, PointerKind::touch, QPointF(30, 10)});
  EXPECT_EQ(rig.activations, 0);
  s->handlePointerEvent({PointerEvent::Type::up, 1, PointerKind::touch, QPointF(10, 10)});
  EXPECT_EQ(rig.activations, 1);
}

TEST(PressSurface, AScrollThatWinsTheArenaCancelsThePress) {
  GestureArena shared;  // outlives the surface, whose recognizer leaves it as it goes
  PressRig rig;
  PressSurface* s = rig.make(PressLook::tint, true);
  s->setGestureArena(&shared);
  DragGestureRecognizer scroll(DragAxis::vertical, DragCallbacks{});
  const PointerEvent down{PointerEvent::Type::down, 1, PointerKind::touch, QPointF(10, 10)};
  // The surface joins the arena with the down before the scroll does, and close(1) then ends the
  // entries for pointer 1. With two contenders left, the arena stays undecided until the move.
  s->handlePointerEvent(down);
  scroll.addPointer(shared, down);
  shared.close(1);
  EXPECT_DOUBLE_EQ(s->pressValue(), 1.0);
  const PointerEvent move{PointerEvent::Type::move, 1, PointerKind::touch, QPointF(10, 60)};
  // The scroll gets the 50 px move first, so it can claim the pointer before the surface handles
  // the same event.
  scroll.handleEvent(move);
  s->handlePointerEvent(move);
  EXPECT_DOUBLE_EQ(s->pressValue(), 0.0);
  EXPECT_FALSE(rig.states.has(InteractionState::pressed));
  s->handlePointerEvent({PointerEvent::Type::up, 1, PointerKind::touch, QPointF(10, 60)});
  EXPECT_EQ(rig.activations, 0);
}

TEST(PressSurface, BecomingDisabledMidPressCancelsItAndReportsDisabled) {
  PressRig rig;
  PressSurface* s = rig.make(PressLook::tint, true);
  EXPECT_FALSE(rig.states.has(InteractionState::disabled));
  s->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(10, 10)});
  // An ASSERT, because without a press under way the checks after setConfig would prove nothing.
  ASSERT_DOUBLE_EQ(s->pressValue(), 1.0);
  PressSurfaceConfig c = s->config();
  // The action is still set in the copied config, so suspended alone disables the surface. The
  // press drops to 0 at once, without a fade.
  c.suspended = true;
  s->setConfig(c);
  EXPECT_DOUBLE_EQ(s->pressValue(), 0.0);
  EXPECT_TRUE(rig.states.has(InteractionState::disabled));
  EXPECT_FALSE(s->interactive());
  EXPECT_EQ(s->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(s->cursor().shape(), Qt::ArrowCursor);
}

TEST(PressSurface, ColourChangesCrossFadeFromWhatIsOnScreen) {
  PressRig rig;
  PressSurface* s = rig.make(PressLook::ink, true);
  const Color a = Color::fromArgb(0xFF3366CC), b = Color::fromArgb(0xFFCC6633), c = Color::fromArgb(0xFF00FF00);
  // A surface that has not changed colour counts as finished, at 1, rather than waiting at 0.
  EXPECT_DOUBLE_EQ(s->transitionValue(), 1.0);
  PressSurfaceConfig cfg = s->config();
  cfg.color = b;
  s->setConfig(cfg);
  EXPECT_EQ(s->paintInputs().previousFill, a);
  EXPECT_EQ(s->paintInputs().fill, b);
  rig.pumpMs(100);
  const double t = s->transitionValue();
  // The bounds are loose on purpose of the check: t has to be clearly inside the transition, so
  // that the blend differs from both ends, but the curve is not fixed here.
  ASSERT_GT(t, 0.2);
  ASSERT_LT(t, 0.95);
  const Color onScreen = Color::lerp(a, b, t);
  cfg.color = c;
  s->setConfig(cfg);  // mid-transition: starts from the blend now on screen
  // The red of a is 0.2 and that of b is 0.8, so at t = 0.5 the blend would be 0.5. Starting again
  // from a or b instead would make the colour jump.
  EXPECT_NEAR(s->paintInputs().previousFill.r, onScreen.r, 1e-9);
  EXPECT_NEAR(s->paintInputs().previousFill.g, onScreen.g, 1e-9);
  // The transition starts over at 0 for the new target, so 260 ms more is enough to finish it
  // whatever the first one had reached.
  EXPECT_NEAR(s->transitionValue(), 0.0, 1e-9);
  rig.pumpMs(260);
  EXPECT_DOUBLE_EQ(s->transitionValue(), 1.0);
  EXPECT_EQ(cardSurfaceFill(s->paintInputs()), c);
}

TEST(PressSurface, KeyboardFocusShowsTheRingPointerFocusDoesNot) {
  PressRig rig;
  // Qt gives keyboard focus within the active window, so the focus moves below depend on this.
  rig.host.activateWindow();
  PressSurface* s = rig.make(PressLook::ink, true);
  PressSurfaceConfig cfg = s->config();
  cfg.focusColor = Color::fromArgb(0xFFFF0000);
  cfg.ringStandsOff = true;
  s->setConfig(cfg);
  focustest::FocusMoves::focusByKey(s);
  EXPECT_TRUE(s->focusRingShown());
  EXPECT_TRUE(rig.states.has(InteractionState::focused));
  // The ring's side is blended in along the transition, so its exact width and colour are checked
  // after that has ended.
  rig.pumpMs(300);
  EXPECT_EQ(s->paintInputs().side, (BorderSide{Color::fromArgb(0xFFFF0000), 2.0, BorderSide::Style::solid, 2.0}));
  // Sent by hand so that the surface sees focus leave before it returns with a pointer reason; the
  // reason decides whether the ring shows.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(s, &out);
  focustest::FocusMoves::focusByPointer(s);
  EXPECT_FALSE(s->focusRingShown());
  EXPECT_FALSE(rig.states.has(InteractionState::focused));  // the focus looks follow the ring
  rig.pumpMs(300);
  EXPECT_FALSE(s->paintInputs().side.isVisible());
}

TEST(PressSurface, HoverIsReportedOnlyWhenTrackedAndEnabled) {
  PressRig rig;
  PressSurface* s = rig.make(PressLook::ink, true);
  s->setHovered(true);
  EXPECT_FALSE(rig.states.has(InteractionState::hovered));  // not tracking
  // Hover goes back to false before tracking is switched on, so the next setHovered(true) is a
  // real change.
  s->setHovered(false);
  PressSurfaceConfig cfg = s->config();
  cfg.tracksHover = true;
  s->setConfig(cfg);
  s->setHovered(true);
  EXPECT_TRUE(rig.states.has(InteractionState::hovered));
  s->setHovered(false);
  // Without an action the surface is disabled, so hover goes unreported although tracksHover is
  // still set.
  cfg.onPressed = nullptr;
  s->setConfig(cfg);
  s->setHovered(true);
  EXPECT_FALSE(rig.states.has(InteractionState::hovered));
}

TEST(PressSurface, SparklesStartOnlyOnTouchPlatformsWithTheInkLook) {
  {
    // The inner scope ends this rig, and with it its clock override, before the android rig
    // installs its own.
    PressRig desktop;  // the default theme targets windows
    PressSurface* s = desktop.make(PressLook::ink, true);
    s->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::touch, QPointF(10, 10)});
    s->handlePointerEvent({PointerEvent::Type::up, 1, PointerKind::touch, QPointF(10, 10)});
    EXPECT_TRUE(s->sparkles().isEmpty());
    s->activate();
    EXPECT_TRUE(s->sparkles().isEmpty());
  }
  PressRig android({.brightness = Brightness::light, .platform = TargetPlatform::android});
  PressSurface* s = android.make(PressLook::ink, true);
  s->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::touch, QPointF(10, 10)});
  s->handlePointerEvent({PointerEvent::Type::up, 1, PointerKind::touch, QPointF(10, 10)});
  EXPECT_EQ(s->sparkles().count(), 1);
  EXPECT_GT(s->pressValue(), -1.0);
  // Keyboard activation starts a centred sparkle and no flash.
  android.pumpMs(100);
  // The first sparkle is 100 ms old here, so the two overlap and end at different times.
  s->activate();
  EXPECT_EQ(s->sparkles().count(), 2);
  EXPECT_EQ(android.activations, 2);
  // Each ends with its own 617 ms.
  android.pumpMs(560);
  // The first sparkle is now 100 + 560 = 660 ms old and gone; the second is at 560 ms and still
  // runs. The next 140 ms bring it to 700, past its 617.
  EXPECT_EQ(s->sparkles().count(), 1);
  android.pumpMs(140);
  EXPECT_TRUE(s->sparkles().isEmpty());
  // A tint surface never sparkles, even there.
  PressSurface* tint = android.make(PressLook::tint, true);
  tint->activate();
  EXPECT_TRUE(tint->sparkles().isEmpty());
  // Hiding the surface drops running sparkles.
  s->activate();
  // The earlier sparkles have run out, so the count of 1 is the new one alone.
  ASSERT_EQ(s->sparkles().count(), 1);
  s->hide();
  EXPECT_TRUE(s->sparkles().isEmpty());
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

TEST(PressSurfaceContent, ForegroundReachesIconsAndTextAlongTheTransition) {
  PressRig rig;
  // Built without a parent and handed to the surface as its content, which puts it below the
  // scopes that the surface provides.
  auto* icon = new QWidget;
  PressSurfaceConfig c;
  c.color = Color::fromArgb(0xFF202020);
  c.foregroundColor = Color::fromArgb(0xFF000000);
  c.iconSize = 18.0;
  c.textStyle = TextStyle{};
  c.onPressed = [] {};
  auto* s = new PressSurface(c, icon, &rig.host);
  s->show();
  // Stops the test if no icon theme reaches the content, since the next lines dereference the
  // result.
  ASSERT_NE(Scope<IconThemeData>::find(icon), nullptr);
  EXPECT_EQ(Scope<IconThemeData>::find(icon)->color, Color::fromArgb(0xFF000000));
  EXPECT_EQ(Scope<IconThemeData>::find(icon)->size, 18.0);
  c.foregroundColor = Color::fromArgb(0xFFFFFFFF);
  s->setConfig(c);
  rig.pumpMs(100);
  // Copied by value and looked up afresh after each pump, because the surface provides new data as
  // the transition moves on.
  const Color mid = Scope<IconThemeData>::find(icon)->color;
  EXPECT_GT(mid.r, 0.05);
  EXPECT_LT(mid.r, 0.95);
  // Icons and text are fed from the same blended colour, so they match halfway through and not
  // just at the ends.
  EXPECT_EQ(DefaultTextStyle::of(icon)->color, mid.toQColor());
  rig.pumpMs(200);
  EXPECT_EQ(Scope<IconThemeData>::find(icon)->color, Color::fromArgb(0xFFFFFFFF));
  // The ink takes the foreground at 10 % when no ink colour is given.
  EXPECT_EQ(s->paintInputs().inkColor, Color::fromArgb(0xFFFFFFFF).withAlpha(0.1));
}

}  // namespace
}  // namespace orvia
