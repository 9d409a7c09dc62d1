// The switch: taps, drags, keys and cancels only ask the owner; the owner's new value moves the
// thumb on the frame clock; disabled switches ignore everything and use the disabled colours.
#include <gtest/gtest.h>

#include <vector>

#include "orvia_ui/controls/switch.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/tests/controls/controls_test_support.h"

namespace orvia {
namespace {

using controls_test::ControlsRig;

// An owner that records requests and, when it accepts them, rebuilds with the new value.
struct SwitchOwner {
  // The widget belongs to the parent it is given, so the owner never frees it. The callback made
  // by config() captures this, so an owner must stay where it was built and must outlive any input
  // sent to its switch.
  explicit SwitchOwner(QWidget* parent, bool value = false, bool enabled = true, bool accepts = true)
      : accepts(accepts) {
    widget = new Switch(config(value, enabled), parent);
    widget->resize(widget->sizeHint());
    widget->show();
  }
  SwitchConfig config(bool value, bool enabled) {
    SwitchConfig c{.value = value, .semanticLabel = QStringLiteral("Wi-Fi")};
    if (enabled) {
      // A disabled config leaves onChanged empty. That missing callback is the one thing that
      // makes the switch disabled, as there is no separate flag for it.
      c.onChanged = [this](bool wanted) {
        requests.push_back(wanted);
        // The rebuild runs inside the callback, so an accepted value is already in the widget's
        // config when the input call returns. It passes true for enabled because only an enabled
        // switch has this callback. With accepts false the request is recorded and the widget
        // keeps its old value.
        if (this->accepts) widget->setConfig(config(wanted, true));
      };
    }
    return c;
  }
  bool accepts;
  std::vector<bool> requests;
  // Null while the constructor builds the first config. The callback reads it only when a request
  // arrives, by which time it is set.
  Switch* widget = nullptr;
};

// Follows one tap through its stages: the swell while held, the request on release, the crossing
// with the swell kept up, and rest at the new value.
TEST(SwitchControl, TapAsksThenMovesTheThumbWithALift) {
  ControlsRig rig;
  SwitchOwner owner(&rig.host);
  Switch* s = owner.widget;
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(30, 20));
  rig.step(170);  // the first frame starts the 150 ms swell
  EXPECT_NEAR(s->pressValue(), 1.0, 1e-9);  // held: swollen
  EXPECT_TRUE(owner.requests.empty());      // nothing asked before the release
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(30, 20));
  ASSERT_EQ(owner.requests, std::vector<bool>{true});
  EXPECT_TRUE(s->config().value);
  // The 100 ms must end inside the crossing. A longer step could find the thumb already at 1.0 and
  // fail the strict bounds below.
  rig.step(100);
  EXPECT_GT(s->toggleValue(), 0.0);
  EXPECT_LT(s->toggleValue(), 1.0);
  EXPECT_GT(s->pressValue(), 0.99);  // still held while it crosses
  rig.settle();
  EXPECT_EQ(s->toggleValue(), 1.0);
  EXPECT_EQ(s->pressValue(), 0.0);
  // The track is 52 wide and the thumb's centre rests 16 from either end, so on is 52 - 16 = 36
  // from the left and off is 16. The travel between them is 20, the distance the drag tests divide
  // by.
  EXPECT_NEAR(s->thumbRect().center().x(), s->trackRect().left() + 36, 1e-9);
}

TEST(SwitchControl, RefusingOwnerKeepsTheThumbAndEndsTheSwell) {
  ControlsRig rig;
  SwitchOwner owner(&rig.host, false, true, false);
  Switch* s = owner.widget;
  QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_EQ(owner.requests, std::vector<bool>{true});
  // Press and release came with no frame between them, so the swell has yet to play. After 150 ms
  // its end is still pending, and it must finish by itself because no new value will arrive to
  // start a crossing.
  rig.step(150);
  EXPECT_TRUE(s->liftPending());
  rig.settle();
  EXPECT_FALSE(s->liftPending());
  EXPECT_EQ(s->toggleValue(), 0.0);
  EXPECT_EQ(s->pressValue(), 0.0);
}

TEST(SwitchControl, DragPastTheMiddleAsksAndBeforeItSpringsBack) {
  struct Row {
    int dx;
    bool asks;
  };
  // A drag covers dx / 20 of the travel, and the release asks once that is past one half: 14 gives
  // 0.7 and asks, 8 gives 0.4 and springs back. 40 and -10 run past the ends and are clamped to 1
  // and 0. A new rig for each row keeps requests and animations apart.
  for (const Row& row : {Row{14, true}, Row{8, false}, Row{40, true}, Row{-10, false}}) {
    ControlsRig rig;
    SwitchOwner owner(&rig.host);
    Switch* s = owner.widget;
    s->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(20, 20)});
    s->handlePointerEvent({PointerEvent::Type::move, 1, PointerKind::mouse, QPointF(20 + row.dx, 20)});
    EXPECT_TRUE(s->dragging()) << row.dx;
    // No frame is pumped between the move and this check, so a drag has to set the value in the
    // event itself and not through an animation.
    EXPECT_NEAR(s->toggleValue(), std::clamp(row.dx / 20.0, 0.0, 1.0), 1e-9) << row.dx;
    // During a drag the drawn position equals the raw value, with no easing in between, or the
    // thumb would slip away from the pointer.
    EXPECT_NEAR(s->position(), s->toggleValue(), 1e-9);  // follows the pointer linearly
    s->handlePointerEvent({PointerEvent::Type::up, 1, PointerKind::mouse, QPointF(20 + row.dx, 20)});
    rig.settle();
    EXPECT_EQ(owner.requests.size(), row.asks ? 1u : 0u) << row.dx;
    EXPECT_EQ(s->toggleValue(), row.asks ? 1.0 : 0.0) << row.dx;
  }
}

TEST(SwitchControl, RightToLeftMirrorsThumbAndDrag) {
  ControlsRig rig;
  SwitchOwner owner(&rig.host);
  Switch* s = owner.widget;
  s->setLayoutDirection(Qt::RightToLeft);
  // Off rests at the right end here, 16 in from the edge, which mirrors the left-to-right layout.
  EXPECT_NEAR(s->thumbRect().center().x(), s->trackRect().right() - 16, 1e-9);
  s->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(40, 20)});
  // Moving left is towards on in this direction: from 40 to 25 is 15 of the 20 travel, hence 0.75.
  s->handlePointerEvent({PointerEvent::Type::move, 1, PointerKind::mouse, QPointF(25, 20)});
  EXPECT_NEAR(s->toggleValue(), 0.75, 1e-9);
}

TEST(SwitchControl, CancelReleasesWithoutAsking) {
  ControlsRig rig;
  SwitchOwner owner(&rig.host);
  Switch* s = owner.widget;
  s->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::touch, QPointF(20, 20)});
  // Lets the swell get under way first, so the cancel has something to undo.
  rig.step(150);
  s->handlePointerEvent({PointerEvent::Type::cancel, 1, PointerKind::touch, QPointF(20, 20)});
  rig.settle();
  EXPECT_TRUE(owner.requests.empty());
  EXPECT_EQ(s->pressValue(), 0.0);
  // A cancelled drag settles back to the shown value.
  s->handlePointerEvent({PointerEvent::Type::down, 2, PointerKind::touch, QPointF(20, 20)});
  // 30 is past the whole travel, so an up here would have asked for true. Only the cancel makes
  // the difference.
  s->handlePointerEvent({PointerEvent::Type::move, 2, PointerKind::touch, QPointF(50, 20)});
  s->handlePointerEvent({PointerEvent::Type::cancel, 2, PointerKind::touch, QPointF(50, 20)});
  rig.settle();
  EXPECT_TRUE(owner.requests.empty());
  EXPECT_EQ(s->toggleValue(), 0.0);
}

TEST(SwitchControl, KeysAndAccessibilityOnlyAskWhenEnabled) {
  struct Row {
    bool enabled;
    int key;
  };
  // Each row sends three inputs, a key, a click and the accessibility toggle, so an enabled switch
  // must record three requests and a disabled one none. The owner accepts each request, so the
  // value goes true, false, true; the test counts requests and does not look at their values.
  for (const Row& row : {Row{true, Qt::Key_Space}, Row{true, Qt::Key_Return}, Row{true, Qt::Key_Enter},
                         Row{false, Qt::Key_Space}, Row{false, Qt::Key_Return}}) {
    ControlsRig rig;
    SwitchOwner owner(&rig.host, false, row.enabled);
    Switch* s = owner.widget;
    QTest::keyClick(s, static_cast<Qt::Key>(row.key));
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(30, 20));
    // Called on disabled switches too, although they offer no toggle action. The action interface
    // must therefore exist in both states, and the call itself must be ignored when disabled.
    controls_test::accessibleOf(s)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    rig.settle();
    EXPECT_EQ(owner.requests.size(), row.enabled ? 3u : 0u) << row.key;
    EXPECT_EQ(s->focusPolicy() == Qt::NoFocus, !row.enabled);
    EXPECT_EQ(s->cursor().shape(), row.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
}

TEST(SwitchControl, ColoursOverTheStateSet) {
  ControlsRig rig;
  const ColorScheme c = rig.scheme();
  struct Row {
    bool value;
    bool enabled;
    Color track;
    Color thumb;
    Color trackOutline;  // the off track keeps an edge; the on track none
  };
  // The rows cover the four pairs of value and enabled. A hidden outline is expected as its own
  // colour at alpha 0, not as some default transparent colour, so the comparison is against that
  // exact value.
  const Row rows[] = {
      {false, true, c.surfaceContainerHighest, c.outline, c.outline},
      {true, true, c.primary, c.onPrimary, c.outline.withAlpha(0)},
      {false, false, c.surfaceContainerHighest.withAlpha(0.12), c.onSurface.withAlpha(0.38), c.onSurface.withAlpha(0.12)},
      {true, false, c.onSurface.withAlpha(0.12), c.surface, c.onSurface.withAlpha(0)},
  };
  for (const Row& row : rows) {
    SwitchOwner owner(&rig.host, row.value, row.enabled);
    const Switch::Look look = owner.widget->look();
    EXPECT_EQ(look.track, row.track) << row.value << row.enabled;
    EXPECT_EQ(look.thumb, row.thumb) << row.value << row.enabled;
    EXPECT_EQ(look.trackOutline, row.trackOutline) << row.value << row.enabled;
    EXPECT_FALSE(look.shadow.has_value());
    EXPECT_FALSE(look.ring);
    // The switches share one host, so each is removed before the next is built. The owner has no
    // destructor that touches the widget, which makes deleting it here harmless.
    delete owner.widget;
  }
}

TEST(SwitchControl, FocusRingFollowsKeyboardFocusOnly) {
  ControlsRig rig;
  SwitchOwner owner(&rig.host);
  Switch* s = owner.widget;
  // Mouse focus goes first and Tab second on the same switch, so the ring has to depend on how
  // focus arrived and not only on having it.
  controls_test::focusByMouse(s);
  EXPECT_FALSE(s->look().ring);
  controls_test::focusByTab(s);
  EXPECT_TRUE(s->look().ring);
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(30, 20));  // a pointer down drops it
  EXPECT_FALSE(s->look().ring);
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(30, 20));
  controls_test::hoverInto(s);
  EXPECT_TRUE(s->hovered());
  controls_test::hoverOut(s);
  EXPECT_FALSE(s->hovered());
}

TEST(SwitchControl, SizesFollowTheTapTargetPolicy) {
  for (TapTargetSize tap : {TapTargetSize::padded, TapTargetSize::shrinkWrap}) {
    ControlsRig rig(Brightness::light, tap);
    SwitchOwner owner(&rig.host);
    // The room around the 52 by 32 track fits the held thumb of 40 by 40. Centred 16 from the
    // track's end it reaches 20 - 16 = 4 past it, so 4 on each side gives 60 by 40. The padded
    // policy adds height only, up to 48, and leaves track and thumb as they are.
    EXPECT_EQ(owner.widget->sizeHint(), QSize(60, tap == TapTargetSize::padded ? 48 : 40));
    EXPECT_EQ(owner.widget->trackRect().size(), QSizeF(52, 32));
    EXPECT_EQ(owner.widget->thumbRect().size(), QSizeF(24, 24));
  }
}

TEST(SwitchControl, WithoutAnimationsTheThumbJumps) {
  ControlsRig rig;
  // Stays in scope for the rest of the test, so the click and the settling both run with
  // animations off. One pump is then enough to reach the new value.
  ScopedAnimationsDisabled off(true);
  SwitchOwner owner(&rig.host);
  QTest::mouseClick(owner.widget, Qt::LeftButton, {}, QPoint(30, 20));
  rig.clock.pump();
  EXPECT_EQ(owner.widget->toggleValue(), 1.0);
  rig.settle();
  EXPECT_EQ(owner.widget->pressValue(), 0.0);
}

TEST(SwitchControl, AccessibilityReadsLabelStateAndActions) {
  ControlsRig rig;
  // One switch is on and enabled, the other off and disabled, so every state flag read below is
  // seen both set and clear.
  SwitchOwner on(&rig.host, true, true), off(&rig.host, false, false);
  QAccessibleInterface* a = controls_test::accessibleOf(on.widget);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::CheckBox);
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Wi-Fi"));
  EXPECT_TRUE(a->state().checked);
  EXPECT_FALSE(a->state().disabled);
  EXPECT_TRUE(controls_test::actionsOf(on.widget).contains(QAccessibleActionInterface::toggleAction()));
  QAccessibleInterface* b = controls_test::accessibleOf(off.widget);
  EXPECT_TRUE(b->state().disabled);
  EXPECT_FALSE(b->state().checked);
  EXPECT_TRUE(controls_test::actionsOf(off.widget).isEmpty());
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

// Two switches get the same input at the same time, one inside a glass scope and one outside, so
// any difference between them comes from the scope alone.
TEST(SwitchControl, HeldThumbIsAGlassLensOnlyWhereGlassIsOn) {
  ControlsRig rig;
  const ColorScheme s = rig.scheme();
  auto* glassy = new QWidget(&rig.host);
  glassy->resize(200, 100);
  glassy->show();
  LiquidGlassScope::provide(glassy, true, LiquidGlassQuality::ultra);
  SwitchOwner withGlass(glassy), plain(&rig.host);
  for (SwitchOwner* owner : {&withGlass, &plain}) {
    EXPECT_EQ(owner->widget->glassThumb(), nullptr);  // at rest the thumb is painted
    owner->widget->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(20, 20)});
  }
  // 60 ms is inside the 150 ms swell, so the press value lies strictly between 0 and 1 and the
  // lens strength can be checked part way.
  rig.step(60);
  EXPECT_EQ(plain.widget->glassThumb(), nullptr);
  LiquidGlass* lens = withGlass.widget->glassThumb();
  ASSERT_NE(lens, nullptr);
  const double p = withGlass.widget->pressValue();
  ASSERT_GT(p, 0.0);
  ASSERT_LT(p, 1.0);
  // The lens weakened by the press, the thumb's shadow, over the thumb's place.
  EXPECT_EQ(lens->glassStyle(), LiquidGlassStyle::lens(s).scale(p));
  // The lens widget may carry margins around its content, so its centre is compared with the
  // thumb's centre and only its contents rect with the thumb's size. The size is the thumb
  // rectangle rounded outward to whole pixels.
  EXPECT_EQ(QRectF(lens->geometry()).center(), withGlass.widget->thumbRect().center());
  EXPECT_EQ(lens->contentsRect().size(), withGlass.widget->thumbRect().toAlignedRect().size());
  rig.step(200);
  EXPECT_EQ(withGlass.widget->glassThumb()->glassStyle(), LiquidGlassStyle::lens(s).scale(withGlass.widget->pressValue()));
  // Fully held at rest, lens and painted thumb alike are 40 × 40, swelling past the track.
  ASSERT_EQ(plain.widget->pressValue(), 1.0);
  EXPECT_EQ(withGlass.widget->thumbRect().size(), QSizeF(40, 40));
  EXPECT_EQ(plain.widget->thumbRect().size(), QSizeF(40, 40));
  for (SwitchOwner* owner : {&withGlass, &plain}) {
    owner->widget->handlePointerEvent({PointerEvent::Type::up, 1, PointerKind::mouse, QPointF(20, 20)});
  }
  rig.settle();
  // The pointer never moved, so this counts as a tap and asks for true, with the lens in place
  // just as without it.
  EXPECT_EQ(withGlass.requests, std::vector<bool>{true});
  EXPECT_EQ(withGlass.widget->pressValue(), 0.0);
  EXPECT_EQ(withGlass.widget->glassThumb(), nullptr);  // released: the painted thumb again
}

}  // namespace
}  // namespace orvia
