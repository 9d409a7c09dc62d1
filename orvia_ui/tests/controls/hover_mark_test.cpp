// The shared hover mark of a tonal button group: it fades in under the hovered button, slides
// between buttons without blinking, fades out in place, and ignores disabled buttons.
#include <gtest/gtest.h>

#include "orvia_ui/controls/hover_mark.h"

#include <QMouseEvent>
#include <QPointingDevice>

#include "orvia_ui/glass/goo_surface.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/tests/controls/controls_test_support.h"

namespace orvia {
namespace {

using controls_test::ControlsRig;

struct GroupRig {
  explicit GroupRig(QWidget* host, int count, bool lastEnabled = true) {
    group = new TonalButtonGroup(TonalButtonSize::section, host);
    for (int i = 0; i < count; ++i) {
      const bool enabled = i < count - 1 || lastEnabled;
      auto* b = new IconButton(IconButtonConfig{.onPressed = enabled ? std::function<void()>([] {}) : std::function<void()>(),
                                                .icon = Glyphs::heart()},
                               group);
      group->addButton(b);
    }
    group->resize(group->sizeHint());
    group->show();
  }
  IconButton* button(int i) const { return static_cast<IconButton*>(group->buttons()[static_cast<std::size_t>(i)]); }
  // A button's hover slot sits on what its background builder returned.
  QWidget* slotOf(int i) const { return button(i)->holder()->background(); }
  TonalButtonGroup* group;
};

TEST(HoverMarks, OneButtonHasNoMarkAndGroupedButtonsDrawNoFill) {
  ControlsRig rig;
  GroupRig one(&rig.host, 1);
  EXPECT_EQ(one.group->mark(), nullptr);
  const PressSurfaceConfig c = one.button(0)->resolvedConfig();
  EXPECT_EQ(c.color, Color());
  EXPECT_EQ(c.foregroundColor, rig.scheme().onSurface);
  EXPECT_EQ(c.look, PressLook::none);
  EXPECT_EQ(c.minimum.minWidth, 36.0);
  GroupRig two(&rig.host, 2);
  EXPECT_NE(two.group->mark(), nullptr);
}

TEST(HoverMarks, FadesInSlidesAndFadesOutInPlace) {
  ControlsRig rig;
  GroupRig g(&rig.host, 3);
  HoverMark* mark = g.group->mark();
  ASSERT_NE(mark, nullptr);
  controls_test::hoverInto(g.button(0));
  rig.settle();
  EXPECT_NEAR(mark->fade(), 1.0, 1e-3);
  const QRectF first = *mark->rect();
  EXPECT_EQ(first, QRectF(2, 4, 32, 28));  // the 36 × 36 slot inset by 2 × 4
  // Along the row: exit then enter; the fade never drops out and the mark slides.
  controls_test::hoverOut(g.button(0));
  controls_test::hoverInto(g.button(1));
  rig.step(30);
  EXPECT_GT(mark->fade(), 0.9);
  const QRectF mid = *mark->rect();
  EXPECT_GT(mid.left(), first.left());
  EXPECT_LT(mid.left(), 38.0);
  rig.settle();
  const QRectF second = *mark->rect();  // the spring settles within its tolerance
  EXPECT_NEAR(second.left(), 38.0, 0.01);
  EXPECT_NEAR(second.width(), 32.0, 0.01);
  EXPECT_EQ(second.top(), 4.0);
  // A late exit from another slot changes nothing.
  mark->leave(g.slotOf(0));
  EXPECT_EQ(mark->slot(), g.slotOf(1));
  controls_test::hoverOut(g.button(1));
  rig.step(60);
  ASSERT_TRUE(mark->rect().has_value());
  EXPECT_EQ(mark->rect()->left(), second.left());  // fading where it was
  rig.settle();
  EXPECT_FALSE(mark->rect().has_value());
  // Hidden again: the next enter shows up in place without sliding.
  controls_test::hoverInto(g.button(2));
  rig.step(20);
  EXPECT_EQ(mark->rect()->left(), 74.0);
}

TEST(HoverMarks, DisabledButtonsShowNothingAndDisablingFadesOut) {
  ControlsRig rig;
  GroupRig g(&rig.host, 2, false);
  HoverMark* mark = g.group->mark();
  controls_test::hoverInto(g.button(1));
  rig.settle();
  EXPECT_LT(mark->fade(), 0.01);
  controls_test::hoverInto(g.button(0));
  rig.settle();
  EXPECT_NEAR(mark->fade(), 1.0, 1e-3);
  g.button(0)->setIconConfig(IconButtonConfig{.icon = Glyphs::heart()});  // now disabled
  rig.settle();
  EXPECT_LT(mark->fade(), 0.01);
}

TEST(HoverMarks, ClippedByWidgetsBetweenSlotAndStack) {
  ControlsRig rig;
  auto* stack = new QWidget(&rig.host);
  stack->setGeometry(0, 0, 200, 100);
  auto* clip = new QWidget(stack);
  clip->setGeometry(0, 0, 50, 100);
  auto* slot = new QWidget(clip);
  slot->setGeometry(30, 10, 40, 40);
  stack->show();
  HoverMark mark(rig.clock, stack);
  mark.enter(slot);
  ASSERT_TRUE(mark.slotRect().has_value());
  EXPECT_EQ(*mark.slotRect(), QRectF(32, 14, 16, 32));  // (30..50) × (10..50), then inset
}

// The container follows what the group sits in, also when it is moved to another parent.
TEST(HoverMarks, GroupContainerIsGooGlassOrThePill) {
  ControlsRig rig;
  auto* plain = new QWidget(&rig.host);
  auto* glassy = new QWidget(&rig.host);
  TonalButtonTheme::provide(glassy, false, true, TonalButtonSize::bar);
  auto* goo = new GooSurface(&rig.host);
  struct Case {
    QWidget* parent;
    TonalButtonGroup::Container want;
  } cases[] = {{plain, TonalButtonGroup::Container::pill},
               {glassy, TonalButtonGroup::Container::glass},
               {goo, TonalButtonGroup::Container::goo}};
  auto* moved = new TonalButtonGroup(TonalButtonSize::section, plain);
  for (const Case& c : cases) {
    TonalButtonGroup group(TonalButtonSize::section, c.parent);
    EXPECT_EQ(group.container(), c.want);
    moved->setParent(c.parent);
    EXPECT_EQ(moved->container(), c.want);
    QWidget* pane = moved->containerWidget();
    EXPECT_EQ(pane == nullptr, c.want == TonalButtonGroup::Container::pill);
    if (c.want == TonalButtonGroup::Container::goo) EXPECT_NE(dynamic_cast<GooPane*>(pane), nullptr);
    if (c.want == TonalButtonGroup::Container::glass) {
      auto* glass = dynamic_cast<LiquidGlass*>(pane);
      ASSERT_NE(glass, nullptr);
      EXPECT_TRUE(glass->glassStyle() == LiquidGlassStyle::regular(rig.scheme()));
    }
  }
}

// The glass pane is pressed from the first primary press on the group until that same
// pointer lets go; a second pointer neither replaces it nor ends the hold.
TEST(HoverMarks, GlassGroupHoldsTheFirstPointer) {
  ControlsRig rig;
  auto* glassy = new QWidget(&rig.host);
  glassy->resize(300, 60);
  glassy->show();
  TonalButtonTheme::provide(glassy, false, true, TonalButtonSize::bar);
  GroupRig g(glassy, 2);
  auto* glass = static_cast<LiquidGlass*>(g.group->containerWidget());
  ASSERT_NE(glass, nullptr);
  QPointingDevice other(QStringLiteral("second mouse"), 4242, QInputDevice::DeviceType::Mouse,
                        QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3);
  auto send = [](QWidget* to, QEvent::Type type, Qt::MouseButton button, const QPointingDevice* device) {
    const QPointF at(5, 5);
    QMouseEvent e(type, at, to->mapToGlobal(at), button, type == QEvent::MouseButtonPress ? button : Qt::NoButton,
                  Qt::NoModifier, device);
    QCoreApplication::sendEvent(to, &e);
  };
  const QPointingDevice* mouse = QPointingDevice::primaryPointingDevice();
  send(g.button(0), QEvent::MouseButtonPress, Qt::RightButton, mouse);
  EXPECT_FALSE(g.group->pointerHeld());
  send(g.button(0), QEvent::MouseButtonPress, Qt::LeftButton, mouse);
  EXPECT_TRUE(g.group->pointerHeld());
  send(g.button(1), QEvent::MouseButtonPress, Qt::LeftButton, &other);
  send(g.button(1), QEvent::MouseButtonRelease, Qt::LeftButton, &other);
  EXPECT_TRUE(g.group->pointerHeld());
  rig.settle();
  EXPECT_NEAR(glass->press(), 1.0, 1e-6);
  send(g.button(0), QEvent::MouseButtonRelease, Qt::LeftButton, mouse);
  EXPECT_FALSE(g.group->pointerHeld());
  rig.settle();
  EXPECT_NEAR(glass->press(), 0.0, 1e-6);
  // Hiding the group mid-press ends the hold: no release will come.
  send(g.group, QEvent::MouseButtonPress, Qt::LeftButton, mouse);
  EXPECT_TRUE(g.group->pointerHeld());
  g.group->hide();
  EXPECT_FALSE(g.group->pointerHeld());
}

// The whole row sits in an elastic press beside the group, always enabled, so the swell is not
// clipped: it follows the group's place, parent and visibility, swells with one button or
// several (even when every button is disabled), and goes with the group.
TEST(HoverMarks, GroupSwellsInAnElasticPressBesideIt) {
  for (const int count : {1, 3}) {
    SCOPED_TRACE(count);
    ControlsRig rig;
    GroupRig g(&rig.host, count, /*lastEnabled=*/false);
    QPointer<ElasticPress> press = g.group->press();
    ASSERT_TRUE(press);
    EXPECT_EQ(press->parentWidget(), &rig.host);
    EXPECT_TRUE(press->config().enabled);
    EXPECT_EQ(press->config().growDistance, 16.0);
    EXPECT_TRUE(press->isAncestorOf(g.group->row()));
    EXPECT_TRUE(press->isAncestorOf(g.button(0)));
    EXPECT_EQ(ElasticPress::maybeOf(g.button(0)), press.data());
    g.group->move(40, 30);
    EXPECT_EQ(press->layoutGeometry(), QRect(QPoint(40, 30), g.group->sizeHint()));
    EXPECT_TRUE(press->isVisible());
    press->press(g.button(0)->mapToGlobal(QPointF(10, 10)));
    rig.step(100);
    EXPECT_GT(press->pressValue(), 0.1);
    press->release();
    rig.settle();
    g.group->hide();
    EXPECT_FALSE(press->isVisible());
    // Moved elsewhere, the press moves along and the buttons still see the group's mark.
    auto* other = new QWidget(&rig.host);
    other->show();
    g.group->setParent(other);
    g.group->show();
    EXPECT_EQ(press->parentWidget(), other);
    EXPECT_TRUE(press->isVisible());
    EXPECT_EQ(HoverMarkScope::maybeOf(g.button(0)), g.group->mark());
    delete g.group;
    EXPECT_TRUE(press.isNull());
  }
}

}  // namespace
}  // namespace orvia
