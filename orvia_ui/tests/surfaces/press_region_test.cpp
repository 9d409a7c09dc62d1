// The press region's overlay rules and activation, and the sparkle collection: its float
// layout, its clock sequences and a program that fails to load once.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>
#include <numbers>

#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/press/press_region.h"
#include "orvia_ui/press/press_sparkles.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/tests/support/focus_moves.h"

namespace orvia {
namespace {

// The host comes last so that it is built with the fake clock installed and destroyed, with its
// regions, before the clock goes.
struct RegionRig {
  explicit RegionRig(Brightness b = Brightness::light) : host(ThemeData::create({.brightness = b})) {
    host.resize(300, 200);
    host.show();
  }
  // Runs 10 ms frames until the clock has nothing left to drive, so fades are over whatever their
  // length.
  void settle() { clock.pumpUntilIdle(milliseconds(10)); }
  focustest::FocusMoves moves;
  FakeFrameClock clock;
  FrameClockOverride installed{clock};
  ScopedAnimationsDisabled animations{false};
  Theme host;
};

// Delivers straight to `w` and returns once it is handled, so effects can be checked on the next
// line. A release carries no held buttons, as Qt reports the state after the event. The same point
// serves as local and global position.
void sendMouse(QWidget* w, QEvent::Type type, QPointF at) {
  QMouseEvent e(type, at, at, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// Hovers without a real cursor, so the result does not depend on where the pointer is.
void enter(QWidget* w) {
  QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(w, &e);
}

TEST(StateOverlays, ResolveInOrder) {
  const StateOverlay both{true, true}, focusOnly{};
  using S = InteractionState;
  // Pressed wins over focused, and focused over hovered. One colour is chosen; they are not
  // blended.
  EXPECT_EQ(both.resolveFor({S::pressed, S::focused}, Brightness::light), Color::fromArgb(0x66BCBCBC));
  EXPECT_EQ(both.resolveFor({S::pressed}, Brightness::dark), Color::fromArgb(0x40CCCCCC));
  EXPECT_EQ(both.resolveFor({S::focused, S::hovered}, Brightness::dark), Color::fromArgb(0x1FFFFFFF));
  EXPECT_EQ(both.resolveFor({S::hovered}, Brightness::light), Color::fromArgb(0x0A000000));
  // With both flags off, hover and press resolve to no overlay at all, which is nullopt and not a
  // transparent colour. Focus still gets its colour.
  EXPECT_EQ(focusOnly.resolveFor({S::hovered, S::pressed}, Brightness::light), std::nullopt);
  EXPECT_EQ(focusOnly.resolveFor({S::focused}, Brightness::light), Color::fromArgb(0x1F000000));
}

TEST(PressRegions, HoverColourOnlyWhenHoverIsTheOnlyState) {
  RegionRig rig;
  const Color hover = Color::fromArgb(0x22FF0000);
  auto* region = new PressRegion(
      PressRegionConfig{.onPressed = [] {}, .overlay = StateOverlay{true, false}, .hoverColor = hover}, nullptr, &rig.host);
  region->resize(100, 40);
  region->show();
  enter(region);
  // overlayColor() is the target and changes at once; paintedOverlay() follows it through the
  // fade, hence the settle before it is compared.
  EXPECT_EQ(region->overlayColor(), hover);
  rig.settle();
  EXPECT_EQ(region->paintedOverlay(), hover);
  // The region stays hovered while it gains focus, so two states are now set and the custom hover
  // colour must give way to the focus colour.
  focustest::FocusMoves::focusByKey(region);
  EXPECT_EQ(region->overlayColor(), Color::fromArgb(0x1F000000));
  // The overlay fades over 50 ms.
  rig.clock.pump(milliseconds(10));
  // Whether or not the first frame counts towards the fade, 25 or 35 of the 50 ms have passed, so
  // the colour must lie between the two ends.
  rig.clock.pump(milliseconds(25));
  const Color mid = region->paintedOverlay();
  EXPECT_NE(mid, hover);
  EXPECT_NE(mid, Color::fromArgb(0x1F000000));
  rig.settle();
  EXPECT_EQ(region->paintedOverlay(), Color::fromArgb(0x1F000000));
}

// The focus highlight is the keyboard's: a focus handed back by code (a closed dialog returning
// it to the control that opened it) lights the region only while the keyboard is in use, so a
// row clicked open does not look selected beside the selected one when its dialog goes.
TEST(PressRegions, TheFocusHighlightFollowsTheKeyboardNotAFocusHandedBack) {
  // `byKey` picks the input sent before the focus event, `reason` is what that event carries, and
  // `lit` is the expected highlight.
  struct Case {
    const char* name;
    Qt::FocusReason reason;
    bool byKey;
    bool lit;
  };
  // The two handed-back cases share a reason and differ in `byKey` alone: the reason by itself
  // cannot decide the highlight.
  const Case cases[] = {
      {"Tab", Qt::TabFocusReason, true, true},
      {"Shift+Tab", Qt::BacktabFocusReason, true, true},
      {"click", Qt::MouseFocusReason, false, false},
      {"handed back after a click", Qt::OtherFocusReason, false, false},
      {"handed back while keys move focus", Qt::OtherFocusReason, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new region for each case, so no focused state carries over from the one before.
    RegionRig rig;
    auto* region = new PressRegion(PressRegionConfig{.onPressed = [] {}, .overlay = StateOverlay{true, false}}, nullptr, &rig.host);
    region->resize(100, 40);
    region->show();
    if (c.byKey) {
      QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
      QCoreApplication::sendEvent(&rig.host, &tab);
    } else {
      // (250, 150) is outside the 100 × 40 region: the click tells the tracker that the mouse is
      // in use without pressing the region.
      sendMouse(&rig.host, QEvent::MouseButtonPress, QPointF(250, 150));
      sendMouse(&rig.host, QEvent::MouseButtonRelease, QPointF(250, 150));
    }
    // The tracker is shared by the whole process, so the starting point is asserted. If it were
    // wrong, the highlight check below would prove nothing.
    ASSERT_EQ(FocusMovedByKey::instance().moved(), c.byKey);
    // The event is made by hand and sent to the region, so the test does not wait for the window
    // system to hand out focus.
    QFocusEvent focus(QEvent::FocusIn, c.reason);
    QCoreApplication::sendEvent(region, &focus);
    EXPECT_EQ(region->states().count(InteractionState::focused) > 0, c.lit);
  }
}

TEST(PressRegions, TapsPressStatesAndKeys) {
  RegionRig rig;
  int taps = 0;
  std::vector<bool> pressChanges;
  auto* region = new PressRegion(PressRegionConfig{.onPressed = [&] { ++taps; },
                                                   .onPressChange = [&](bool on) { pressChanges.push_back(on); },
                                                   .overlay = StateOverlay{true, true}},
                                 nullptr, &rig.host);
  region->resize(100, 40);
  sendMouse(region, QEvent::MouseButtonPress, QPointF(10, 10));
  EXPECT_TRUE(region->states().count(InteractionState::pressed));
  EXPECT_EQ(region->overlayColor(), Color::fromArgb(0x66BCBCBC));
  sendMouse(region, QEvent::MouseButtonRelease, QPointF(10, 10));
  EXPECT_EQ(taps, 1);
  // One pair for the one tap, compared before the drag below can add entries of its own.
  EXPECT_EQ(pressChanges, (std::vector<bool>{true, false}));
  // A drag past the slop cancels the tap.
  sendMouse(region, QEvent::MouseButtonPress, QPointF(10, 10));
  // 30 px from the press but still inside the 100 px wide region, so it is the distance moved that
  // cancels the tap and not leaving the region.
  sendMouse(region, QEvent::MouseMove, QPointF(40, 10));
  sendMouse(region, QEvent::MouseButtonRelease, QPointF(40, 10));
  EXPECT_EQ(taps, 1);
  // No key release is sent: the tap has to come from the key press.
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QCoreApplication::sendEvent(region, &space);
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(region->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(region->focusPolicy(), Qt::StrongFocus);
}

TEST(PressRegions, DisabledExcludedAndOverlayFree) {
  RegionRig rig;
  // With no onPressed the region counts as disabled: a press sets no state and it claims no cursor
  // of its own.
  auto* disabled = new PressRegion(PressRegionConfig{.overlay = StateOverlay{true, true}}, nullptr, &rig.host);
  sendMouse(disabled, QEvent::MouseButtonPress, QPointF(1, 1));
  EXPECT_TRUE(disabled->states().empty());
  EXPECT_FALSE(disabled->testAttribute(Qt::WA_SetCursor));
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(disabled);
  ASSERT_NE(a, nullptr);
  // A disabled region still offers an action interface, but with an empty list, and reports itself
  // as disabled.
  ASSERT_NE(a->actionInterface(), nullptr);
  EXPECT_TRUE(a->actionInterface()->actionNames().isEmpty());
  EXPECT_TRUE(a->state().disabled);

  // This one can be pressed, yet it names no action to assistive tools. The enabled region below
  // differs in not being excluded and does list the press action.
  auto* excluded = new PressRegion(PressRegionConfig{.onPressed = [] {}, .focusable = false, .excludeFromSemantics = true},
                                   new QWidget, &rig.host);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(excluded)->actionInterface()->actionNames().isEmpty());
  EXPECT_EQ(excluded->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(excluded->child()->focusPolicy(), Qt::NoFocus);
  auto* enabled = new PressRegion(PressRegionConfig{.onPressed = [] {}}, nullptr, &rig.host);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(enabled)->actionInterface()->actionNames(),
            QStringList{QAccessibleActionInterface::pressAction()});

  // Without an overlay, state changes rebuild nothing; an overlay of alpha 0 paints nothing.
  enter(enabled);
  // Entering changes the hover state, but with no overlay there is nothing for it to alter on
  // screen.
  EXPECT_EQ(enabled->stateRebuilds(), 0);
  auto* clear = new PressRegion(PressRegionConfig{.onPressed = [] {},
                                                  .overlay = OverlayResolver([](const InteractionStates&) {
                                                    return std::optional<Color>(Color::fromArgb(0x00FF0000));
                                                  })},
                                nullptr, &rig.host);
  clear->resize(20, 20);
  QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // The resolver ignores the states, so its alpha 0 colour applies without a hover or press.
  // DrawChildren leaves out the window background, which would otherwise cover the transparent
  // image.
  clear->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0);
}

TEST(PressSparkleFloats, FollowTheirLayout) {
  const Color ink = Color::fromArgb(0x1A336699);
  const QSizeF size(200, 100);
  const SparkleUniforms u = sparkleUniforms(ink, size, 0.0, 500.0, QPointF(20, 30));
  EXPECT_FLOAT_EQ(u[3], static_cast<float>(ink.a));
  EXPECT_FLOAT_EQ(u[4], 0.0f);
  EXPECT_FLOAT_EQ(u[6], 1.0f);
  EXPECT_FLOAT_EQ(u[7], 0.0f);
  EXPECT_FLOAT_EQ(u[8], 20.0f);  // at t 0 the ripple sits at the press point
  EXPECT_FLOAT_EQ(u[9], 30.0f);
  // Half the diagonal times 2.3: 223.6 / 2 · 2.3 is about 257.2.
  EXPECT_FLOAT_EQ(u[10], static_cast<float>(std::sqrt(200.0 * 200 + 100 * 100) / 2 * 2.3));
  EXPECT_FLOAT_EQ(u[11], 1.0f / 200);
  EXPECT_FLOAT_EQ(u[14], 2.1f / 100);
  EXPECT_FLOAT_EQ(u[15], 0.5f);
  // The offsets grow with the 500 passed as the fourth argument: here 0.75 + 5 · 0.679, about
  // 4.14, and for u[19] 0.3 - 3.3 · 0.625, about -1.76.
  EXPECT_FLOAT_EQ(u[16], static_cast<float>(0.75 + 0.01 * 500 * std::cos(0.825)));
  EXPECT_FLOAT_EQ(u[19], static_cast<float>(0.3 - 0.0066 * 500 * std::sin(0.675)));
  // 1.7π + 3.90625π = 5.60625π, whose cosine is about 0.33.
  const double r1 = 1.7 * std::numbers::pi + 500 * std::numbers::pi / 128;
  EXPECT_FLOAT_EQ(u[22], static_cast<float>(std::cos(r1)));
  // Halfway through the growth the centre has reached the middle.
  const SparkleUniforms later = sparkleUniforms(ink, size, 0.75, 500.0, QPointF(20, 30));
  // The growth is complete at t 0.75: the scale is 1 and the centre has moved from (20, 30) to
  // (200 / 2, 100 / 2).
  EXPECT_FLOAT_EQ(later[7], 1.0f);
  EXPECT_FLOAT_EQ(later[8], 100.0f);
  EXPECT_FLOAT_EQ(later[9], 50.0f);
  // Keyboard sparkles are centred from the start.
  EXPECT_FLOAT_EQ(sparkleUniforms(ink, size, 0.0, 1.0, std::nullopt)[8], 100.0f);
}

TEST(PressSparkleFloats, ClockSequences) {
  EXPECT_DOUBLE_EQ(sparkleAlpha(0.13), 1.0);
  EXPECT_DOUBLE_EQ(sparkleAlpha(0.40), 1.0);
  // The fade runs linearly from 0.40 to 1, so 0.70 is its midpoint.
  EXPECT_NEAR(sparkleAlpha(0.70), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(sparkleAlpha(1.0), 0.0);
  // The fade takes the last 50 of the 90 parts and starts at 40; 65 is 25 parts in, which is half.
  EXPECT_NEAR(sparkleRingAlpha(65.0 / 90.0), 0.5, 1e-9);  // weights 13, 27, 50 of 90
  EXPECT_DOUBLE_EQ(sparkleRingAlpha(40.0 / 90.0), 1.0);
  EXPECT_DOUBLE_EQ(sparkleRingAlpha(1.0), 0.0);
  EXPECT_DOUBLE_EQ(sparkleRadiusScale(0.75), 1.0);
  EXPECT_DOUBLE_EQ(sparkleRadiusScale(0.9), 1.0);
  // Half of the growth time gives more than half of the radius: the ripple starts fast and slows
  // down.
  EXPECT_GT(sparkleRadiusScale(0.375), 0.5);
}

TEST(PressSparkleProgram, AFailedLoadIsNeverRetried) {
  RegionRig rig;
  // The slot is static and keeps its outcome between tests, so it is reset at both ends.
  SparkleProgramSlot::resetForTest();
  int loads = 0;
  // The return type has to be written out: a body that only throws would be deduced as void.
  SparkleProgramSlot::setLoader([&]() -> std::unique_ptr<SparkleProgram> {
    ++loads;
    throw std::runtime_error("missing asset");
  });
  PressSparkles sparkles;
  sparkles.start(QPointF(1, 1), nullptr, rig.clock);
  sparkles.start(std::nullopt, nullptr, rig.clock);
  // The second start finds the failure recorded and does not call the loader again.
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(SparkleProgramSlot::program(), nullptr);
  // Without a program the clocks still run and end.
  QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  sparkles.paint(p, QRectF(0, 0, 50, 50), QPointF(), Color::fromArgb(0xFF000000));
  p.end();
  // The ink is opaque black, so anything drawn here would show in the alpha.
  EXPECT_EQ(qAlpha(image.pixel(25, 25)), 0);
  rig.clock.pumpUntilIdle(milliseconds(16));
  EXPECT_TRUE(sparkles.isEmpty());
  // The loader captures `loads` by reference and must be gone before that local is.
  SparkleProgramSlot::setLoader(nullptr);
  SparkleProgramSlot::resetForTest();
}

TEST(PressSparkleProgram, TheRasterProgramDrawsASoftRippleAndSparklesInsideIt) {
  SparkleProgramSlot::resetForTest();
  // With a null loader the slot uses its built-in program, which is ready when ensureLoading()
  // returns.
  SparkleProgramSlot::setLoader(nullptr);
  SparkleProgramSlot::ensureLoading();
  const SparkleProgram* program = SparkleProgramSlot::program();
  ASSERT_NE(program, nullptr);
  const QSizeF size(220, 72);
  // A third of the way through, pressed near the left: the ripple is grown and sparkling.
  const SparkleUniforms u = sparkleUniforms(Color::fromArgb(0xFF000000).withAlpha(0.1), size, 0.3, 420, QPointF(40, 24));
  QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    program->paint(p, size, u);
  }
  // Centre and radius are read from the very floats the program painted with, so the samples
  // follow the ripple as it drifts from the press point to the middle.
  const QPointF centre(u[8], u[9]);
  const double radius = u[10] * u[7];
  const int ripple = qAlpha(image.pixel(centre.toPoint()));
  EXPECT_GT(ripple, 0);
  // Sparkles: small dots well above the ripple's own alpha, several of them.
  int dots = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // The ink's alpha is 0.1, about 26 of 255, so a pixel 40 steps above the ripple's centre
      // stands out from it clearly.
      if (qAlpha(image.pixel(x, y)) > ripple + 40) ++dots;
    }
  }
  EXPECT_GE(dots, 8);
  // No band at the ripple's edge: along a ray from the centre outwards (between the dots) the
  // ripple only fades.
  int last = 255, rises = 0;
  for (double d = radius * 0.5; d < std::min(radius, 200.0); d += 1) {
    const QPoint at = (centre + QPointF(d, 0)).toPoint();
    // The ray runs to the right, so once it has left the image no later point can be inside.
    if (!image.rect().contains(at)) break;
    const int a = qAlpha(image.pixel(at));
    // `last` is kept as it was, so the pixel after a dot is compared with the ripple before the
    // dot and not with the dot.
    if (a > ripple + 10) continue;  // a sparkle on the ray
    // A slack of 2 steps allows for rounding; `last` starts at 255, so the first pixel cannot
    // count as a rise.
    if (a > last + 2) ++rises;
    last = a;
  }
  EXPECT_EQ(rises, 0);
  SparkleProgramSlot::resetForTest();
}

}  // namespace
}  // namespace orvia
