// The checkbox and the slider: pointer and keyboard use only ask the owner; the check animates
// on the frame clock; the slider snaps to divisions, clamps at its ends and reports the end of
// each interaction once.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

#include "orvia_ui/controls/checkbox.h"
#include "orvia_ui/controls/slider.h"
#include "orvia_ui/tests/controls/controls_test_support.h"

namespace orvia {
namespace {

using controls_test::ControlsRig;

// Drives the checkbox and the slider through small owner structs that stand in for the
// application. A control reports the value it wants, the owner logs it and hands it back through
// setConfig, and so the displayed value follows the owner. The tests send input as widget events,
// as pointer events passed straight to the slider or as accessibility actions, then compare the
// logs and the controls' getters. Animated state moves with the rig's clock, so a test steps or
// settles the rig before reading it.
struct CheckOwner {
  explicit CheckOwner(QWidget* parent, bool value = false, bool enabled = true, bool circular = false) {
    box = new Checkbox(config(value, enabled, circular), parent);
    box->show();
  }
  // The callback captures this, so an owner must stay at its address while its control can still
  // report. A disabled control is one whose config has no onChanged.
  CheckboxConfig config(bool value, bool enabled, bool circular) {
    CheckboxConfig c{.value = value, .circular = circular};
    if (enabled) {
      c.onChanged = [this, circular](bool wanted) {
        requests.push_back(wanted);
        // The rebuild passes true for enabled because this callback exists just in enabled
        // configs. It keeps the callback in place, so a second click can ask for the opposite
        // value.
        box->setConfig(config(wanted, true, circular));
      };
    }
    return c;
  }
  std::vector<bool> requests;
  Checkbox* box = nullptr;
};

TEST(CheckboxControl, PointerKeysAndAccessibilityOverTheStateSet) {
  struct Row {
    bool enabled;
    const char* input;
  };
  for (const Row& row : {Row{true, "click"}, Row{true, "space"}, Row{true, "enter"}, Row{true, "a11y"},
                         Row{false, "click"}, Row{false, "space"}, Row{false, "a11y"}}) {
    // A new rig and owner for each row keep focus, value and log from carrying over to the next
    // input.
    ControlsRig rig;
    CheckOwner owner(&rig.host, false, row.enabled);
    const std::string input = row.input;
    if (input == "click") QTest::mouseClick(owner.box->region(), Qt::LeftButton, {}, QPoint(20, 20));
    if (input == "space") QTest::keyClick(owner.box->region(), Qt::Key_Space);
    if (input == "enter") QTest::keyClick(owner.box->region(), Qt::Key_Return);
    if (input == "a11y") {
      controls_test::accessibleOf(owner.box)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    }
    // The box starts unchecked, so an enabled row must log exactly one request, for true. A
    // disabled row must log nothing.
    EXPECT_EQ(owner.requests, row.enabled ? std::vector<bool>{true} : std::vector<bool>{}) << input;
  }
}

TEST(CheckboxControl, PressReleaseAndCancel) {
  ControlsRig rig;
  CheckOwner owner(&rig.host);
  PressRegion* region = owner.box->region();
  QTest::mousePress(region, Qt::LeftButton, {}, QPoint(20, 20));
  // The press by itself shows in the states but asks nothing; the request waits for a release
  // inside the region.
  EXPECT_TRUE(region->states().count(InteractionState::pressed));
  EXPECT_TRUE(owner.requests.empty());
  // Released outside: a cancel, nothing asked.
  QTest::mouseMove(region, QPoint(200, 200));
  // The region is 40 by 40, so (200, 200) lies well outside it, while (20, 20) is its centre.
  QTest::mouseRelease(region, Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_FALSE(region->states().count(InteractionState::pressed));
  EXPECT_TRUE(owner.requests.empty());
  QTest::mousePress(region, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseRelease(region, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(owner.requests, std::vector<bool>{true});
}

TEST(CheckboxControl, AnimatesTowardTheOwnersValueOver150ms) {
  ControlsRig rig;
  CheckOwner owner(&rig.host);
  QTest::mouseClick(owner.box->region(), Qt::LeftButton, {}, QPoint(20, 20));
  // The owner has already accepted the new value, but progress stays at 0 until the clock is
  // stepped.
  EXPECT_EQ(owner.box->progress(), 0.0);
  rig.step(80);
  const double mid = owner.box->progress();
  EXPECT_GT(mid, 0.5);  // ease-out: more than half way at half time
  EXPECT_LT(mid, 1.0);
  rig.settle();
  EXPECT_EQ(owner.box->progress(), 1.0);
  // Unchecking eases out the same way, toward 0: more than half way back at half time.
  QTest::mouseClick(owner.box->region(), Qt::LeftButton, {}, QPoint(20, 20));
  rig.step(80);
  EXPECT_LT(owner.box->progress(), 0.5);
  EXPECT_GT(owner.box->progress(), 0.0);
  rig.settle();
  EXPECT_EQ(owner.box->progress(), 0.0);
  // Without an owner's rebuild nothing moves: the value is controlled.
  CheckOwner refused(&rig.host, false, false);
  QTest::mouseClick(refused.box->region(), Qt::LeftButton, {}, QPoint(20, 20));
  rig.settle();
  EXPECT_EQ(refused.box->progress(), 0.0);
}

TEST(CheckboxControl, ColoursAndHoverFocusStatesDrawNoOverlay) {
  ControlsRig rig;
  const ColorScheme c = rig.scheme();
  // Both boxes are checked and differ just in being enabled, so the colour differences below come
  // from the disabled state alone.
  CheckOwner on(&rig.host, true, true), off(&rig.host, true, false);
  EXPECT_EQ(on.box->checkLook().fill, c.primary);
  EXPECT_EQ(on.box->checkLook().outline, c.onSurfaceVariant);
  EXPECT_EQ(on.box->checkLook().check, c.onPrimary);
  EXPECT_EQ(off.box->checkLook().fill, c.onSurface.withAlpha(0.38));
  EXPECT_EQ(off.box->checkLook().outline, c.onSurface.withAlpha(0.38));
  EXPECT_EQ(off.box->checkLook().check, c.surface);
  PressRegion* region = on.box->region();
  controls_test::hoverInto(region);
  controls_test::focusByTab(region);
  // Both states are confirmed first; otherwise a missing overlay could simply mean that hover or
  // focus never arrived.
  EXPECT_TRUE(region->states().count(InteractionState::hovered));
  EXPECT_TRUE(region->states().count(InteractionState::focused));
  EXPECT_FALSE(region->overlayColor().has_value());
  EXPECT_EQ(on.box->sizeHint(), QSize(48, 48));
  EXPECT_EQ(region->size(), QSize(40, 40));
}

TEST(CheckboxControl, PaintsOutlineOnlyAtZeroAndNoOutlineAtOne) {
  // Fill, outline and check are pure blue, red and green, so one colour channel of a pixel tells
  // which layer painted it.
  CheckPaint look{.progress = 0.0, .shape = AppShape::all(2), .fill = Color::fromArgb(0xFF0000FF),
                  .outline = Color::fromArgb(0xFFFF0000), .check = Color::fromArgb(0xFF00FF00)};
  auto render = [&](double progress) {
    QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so without this fill the check for an empty inside would
    // read garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    look.progress = progress;
    paintCheck(p, QSizeF(18, 18), look);
    return image;
  };
  const QImage empty = render(0.0);
  EXPECT_EQ(empty.pixelColor(1, 9).red(), 255);   // the outline's left edge
  EXPECT_EQ(empty.pixelColor(9, 9).alpha(), 0);   // nothing inside
  const QImage full = render(1.0);
  EXPECT_EQ(full.pixelColor(4, 4), QColor(0, 0, 255));    // fill, no outline
  EXPECT_EQ(full.pixelColor(7, 12).green(), 255);         // on the check's first leg
  const QImage half = render(0.3);
  EXPECT_EQ(half.pixelColor(13, 7).green(), 0);  // the long leg is not drawn yet
}

TEST(CheckboxControl, AccessibilityReportsCheckedAndDisabled) {
  ControlsRig rig;
  CheckOwner on(&rig.host, true, true), off(&rig.host, false, false);
  QAccessibleInterface* a = controls_test::accessibleOf(on.box);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::CheckBox);
  EXPECT_TRUE(a->state().checked);
  EXPECT_FALSE(a->state().disabled);
  QAccessibleInterface* b = controls_test::accessibleOf(off.box);
  EXPECT_TRUE(b->state().disabled);
  // A disabled box still has an accessible interface, but it offers no actions.
  EXPECT_TRUE(controls_test::actionsOf(off.box).isEmpty());
}

// ---- Slider ----

struct SliderOwner {
  // The parameter hides the member of the same name and has been moved from by the time the body
  // runs, so the body must read this->base.
  explicit SliderOwner(QWidget* parent, SliderConfig base, bool enabled = true) : base(std::move(base)) {
    slider = new Slider(config(this->base.value, enabled), parent);
    // Pointer x maps to (x - 2) / 200 of the range: x = 52 gives 0.25. The positions in the tests
    // below depend on this width.
    slider->resize(204, 44);  // usable width 200 between the 2-pixel insets
    slider->show();
  }
  // Each rebuild copies base and replaces just the value, so range, divisions and label survive.
  // base.value keeps the starting value; the current one is in the slider's own config.
  SliderConfig config(double value, bool enabled) {
    SliderConfig c = base;
    c.value = value;
    if (enabled) {
      c.onChanged = [this](double v) {
        changes.push_back(v);
        slider->setConfig(config(v, true));
      };
      c.onChangeEnd = [this](double v) { ends.push_back(v); };
    }
    return c;
  }
  SliderConfig base;
  std::vector<double> changes;
  std::vector<double> ends;
  Slider* slider = nullptr;
};

TEST(SliderControl, DragReportsEachValueAndEndsOnce) {
  ControlsRig rig;
  SliderOwner owner(&rig.host, SliderConfig{.value = 0.0, .min = 0, .max = 100});
  Slider* s = owner.slider;
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(52, 22));
  QTest::mouseMove(s, QPoint(102, 22));
  QTest::mouseMove(s, QPoint(400, 22));  // past the end: clamped
  EXPECT_TRUE(owner.ends.empty());
  rig.step(120);
  EXPECT_EQ(s->activation(), 1.0);
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(400, 22));
  // x = 52 gives 50 / 200 of 100, which is 25, and x = 102 gives 50. x = 400 would give 199 and is
  // clamped to 100. The release at the same place adds no fourth change.
  EXPECT_EQ(owner.changes, (std::vector<double>{25, 50, 100}));
  EXPECT_EQ(owner.ends, std::vector<double>{100});
  rig.settle();
  EXPECT_EQ(s->activation(), 0.0);
}

TEST(SliderControl, HeldLookIgnoresTheAnimationSetting) {
  ControlsRig rig;
  ScopedAnimationsDisabled off(true);
  SliderOwner owner(&rig.host, SliderConfig{.value = 0.5});
  owner.slider->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(104, 22)});
  rig.step(60);
  EXPECT_GT(owner.slider->activation(), 0.0);
  EXPECT_LT(owner.slider->activation(), 1.0);  // still ramping over its 100 ms
  rig.settle();
  EXPECT_EQ(owner.slider->activation(), 1.0);
}

TEST(SliderControl, DivisionsSnapDragsAndTaps) {
  ControlsRig rig;
  SliderOwner owner(&rig.host, SliderConfig{.value = 0.0, .min = 10, .max = 20, .divisions = 4});
  Slider* s = owner.slider;
  struct Row {
    int x;
    double value;
  };
  // The fraction is rounded to the nearest quarter. Offset 70 is 0.35, or 1.4 divisions, so it
  // goes to 1 and 12.5; offset 76 is 1.52 divisions, so it goes to 2 and 15. x = 0 lies left of
  // the inset and clamps to 10.
  for (const Row& row : {Row{2 + 30, 12.5}, Row{2 + 70, 12.5}, Row{2 + 76, 15.0}, Row{2 + 190, 20.0}, Row{0, 10.0}}) {
    owner.changes.clear();
    s->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(row.x, 22)});
    s->handlePointerEvent({PointerEvent::Type::up, 1, PointerKind::mouse, QPointF(row.x, 22)});
    EXPECT_EQ(s->config().value, row.value) << row.x;
    EXPECT_EQ(owner.ends.back(), row.value) << row.x;
  }
  // The step is a fraction of the range, 1 / 4, not the 2.5 units it covers between 10 and 20.
  EXPECT_EQ(s->step(), 0.25);
}

TEST(SliderControl, TapOnTheCurrentValueReportsOnlyTheEnd) {
  ControlsRig rig;
  SliderOwner owner(&rig.host, SliderConfig{.value = 0.5, .min = 0, .max = 1, .divisions = 2});
  // x = 104 is 0.51 of the track, which snaps to 0.5, the value already held, so no change is
  // reported.
  owner.slider->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(104, 22)});
  // A cancel closes the interaction just as a release does, and still reports the end value.
  owner.slider->handlePointerEvent({PointerEvent::Type::cancel, 1, PointerKind::mouse, QPointF(104, 22)});
  EXPECT_TRUE(owner.changes.empty());
  EXPECT_EQ(owner.ends, std::vector<double>{0.5});
}

TEST(SliderControl, KeyboardStepsClampAndMirror) {
  struct Row {
    double value;
    std::optional<int> divisions;
    Qt::Key key;
    bool rtl;
    // Empty means that neither a change nor an end may be reported.
    std::optional<double> reported;
  };
  const Row rows[] = {
      {0.5, std::nullopt, Qt::Key_Right, false, 0.6},  // a tenth without divisions
      {0.5, std::nullopt, Qt::Key_Left, false, 0.4},
      {0.5, 4, Qt::Key_Right, false, 0.75},
      {1.0, 4, Qt::Key_Right, false, std::nullopt},  // at the end: nothing
      {0.0, 4, Qt::Key_Left, false, std::nullopt},
      {0.5, 4, Qt::Key_Right, true, 0.25},  // right to left: mirrored
      {0.95, std::nullopt, Qt::Key_Right, false, 1.0},  // clamped to the range
  };
  for (const Row& row : rows) {
    ControlsRig rig;
    SliderOwner owner(&rig.host, SliderConfig{.value = row.value, .divisions = row.divisions});
    if (row.rtl) owner.slider->setLayoutDirection(Qt::RightToLeft);
    QTest::keyClick(owner.slider, row.key);
    if (row.reported) {
      // One key press is a complete interaction: one change and one end with the same value. The
      // size is asserted before the element is read.
      ASSERT_EQ(owner.changes.size(), 1u) << row.value;
      EXPECT_NEAR(owner.changes[0], *row.reported, 1e-9);
      ASSERT_EQ(owner.ends.size(), 1u);
      EXPECT_NEAR(owner.ends[0], *row.reported, 1e-9);
    } else {
      EXPECT_TRUE(owner.changes.empty()) << row.value;
      EXPECT_TRUE(owner.ends.empty());
    }
  }
}

TEST(SliderControl, DisabledTakesNothingAndEqualBoundsSitAtTheStart) {
  ControlsRig rig;
  SliderOwner owner(&rig.host, SliderConfig{.value = 0.5}, false);
  QTest::mouseClick(owner.slider, Qt::LeftButton, {}, QPoint(150, 22));
  QTest::keyClick(owner.slider, Qt::Key_Right);
  controls_test::accessibleOf(owner.slider)->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_TRUE(owner.changes.empty());
  EXPECT_EQ(owner.slider->focusPolicy(), Qt::NoFocus);
  // With equal bounds the usual (value - min) / (max - min) would be 0 / 0, so the expected
  // position is fixed at 0.
  SliderOwner flat(&rig.host, SliderConfig{.value = 3, .min = 3, .max = 3});
  EXPECT_EQ(flat.slider->normalized(), 0.0);
}

TEST(SliderControl, StopDotsSkipTheThumbsGap) {
  // Width 204, four divisions, thumb at 0: five dots, the first hidden by the thumb's gap.
  EXPECT_EQ(GappedSliderShape::visibleDots(204, 4, 102, 4).size(), 4u);
  // A thumb far off the track hides nothing, so the dots at 2, 52, 102, 152 and 202 all remain.
  EXPECT_EQ(GappedSliderShape::visibleDots(204, 4, -100, 4).size(), 5u);
  const auto dots = GappedSliderShape::visibleDots(204, 4, 2, 4);
  ASSERT_EQ(dots.size(), 4u);
  EXPECT_EQ(dots.front(), 52.0);
}

TEST(SliderControl, BubbleShowsOnlyWithDivisionsWhileHeld) {
  ControlsRig rig;
  SliderOwner stepped(&rig.host, SliderConfig{.value = 0.5, .divisions = 4, .label = QStringLiteral("50%")});
  stepped.slider->move(100, 200);
  // The bubble does not exist until the first hold. After the release it is kept and hidden, which
  // is why the later check can still call isVisible on it.
  EXPECT_EQ(stepped.slider->bubble(), nullptr);
  stepped.slider->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(104, 22)});
  rig.step(120);
  ASSERT_NE(stepped.slider->bubble(), nullptr);
  EXPECT_TRUE(stepped.slider->bubble()->isVisible());
  // The rectangle is in the slider's coordinates: 32 high, ending 10 above the slider's top edge.
  // The press at x = 104 snaps to 0.5, so the centre is at 102, not under the pointer.
  const QRectF r = stepped.slider->bubbleRect();
  EXPECT_EQ(r.top(), -42);
  EXPECT_EQ(r.bottom(), -10);
  EXPECT_NEAR(r.center().x(), 102, 1e-9);  // centred over the thumb (2 + 200 × 0.5)
  // The widget's geometry includes the slider's own y of 200, so its top is at 158.
  EXPECT_EQ(stepped.slider->bubble()->geometry().top(), 200 - 42);
  stepped.slider->handlePointerEvent({PointerEvent::Type::up, 1, PointerKind::mouse, QPointF(104, 22)});
  rig.settle();
  EXPECT_FALSE(stepped.slider->bubble()->isVisible());

  // The label alone is not enough: without divisions no bubble is created, even while held.
  SliderOwner continuous(&rig.host, SliderConfig{.value = 0.5, .label = QStringLiteral("50%")});
  continuous.slider->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(104, 22)});
  rig.step(120);
  EXPECT_EQ(continuous.slider->bubble(), nullptr);
}

TEST(SliderControl, AccessibilityValueAndActions) {
  ControlsRig rig;
  SliderOwner owner(&rig.host, SliderConfig{.value = 0.426});
  QAccessibleInterface* a = controls_test::accessibleOf(owner.slider);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Slider);
  // The value is read out as a rounded percentage: 42.6 becomes 43%. After a step of a tenth, 52.6
  // becomes 53%, read through the same interface.
  EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("43%"));
  EXPECT_FALSE(a->state().disabled);
  a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  ASSERT_EQ(owner.changes.size(), 1u);
  EXPECT_NEAR(owner.changes[0], 0.526, 1e-9);
  EXPECT_EQ(owner.ends.size(), 1u);
  EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("53%"));
}

}  // namespace
}  // namespace orvia
