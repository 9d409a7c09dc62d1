// A style's background builder: the button keeps its content in one holder while the builder
// wraps it anew for every state set, the padding lies inside the background, the tonal glass
// pane is reused across states and follows press and selection, and the hover feedback is an
// elastic hover alone and a slot of the group's mark from the group's second button on.
#include <gtest/gtest.h>

#include <QPointer>

#include "orvia_ui/controls/button_style.h"
#include "orvia_ui/controls/hover_mark.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/tests/controls/controls_test_support.h"

namespace orvia {
namespace {

using controls_test::ControlsRig;
using S = InteractionState;

template <typename T>
int attachedTo(QWidget* w) {
  int n = 0;
  for (QObject* o : w->children()) n += dynamic_cast<T*>(o) != nullptr;
  return n;
}

TEST(ButtonBackgrounds, BuilderWrapsTheSameContentForEveryStateSet) {
  ControlsRig rig;
  struct Call {
    QWidget* content;
    InteractionStates states;
    QWidget* current;
  };
  std::vector<Call> calls;
  // A new wrapper while pressed, the same one otherwise.
  ButtonStyle own;
  own.padding = QMarginsF(10, 4, 10, 4);
  own.visualDensity = VisualDensity{0, 0};
  own.backgroundBuilder = [&calls](QWidget* content, const InteractionStates& states, QWidget* current) -> QWidget* {
    calls.push_back({content, states, current});
    const bool pressed = states.count(S::pressed) != 0;
    if (current && current != content && current->property("pressedLook").toBool() == pressed) return current;
    auto* wrap = new QWidget(content->parentWidget());
    wrap->setProperty("pressedLook", pressed);
    content->setParent(wrap);
    return wrap;
  };
  auto* b = new LabelButton(LabelButtonKind::filled,
                            LabelButtonConfig{.label = QStringLiteral("Connect"), .onPressed = [] {}, .style = own}, &rig.host);
  b->resize(b->sizeHint());
  b->show();
  QWidget* const content = b->content();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().content, b->holder()->padded());
  QPointer<QWidget> rest = b->holder()->background();
  EXPECT_TRUE(b->resolvedConfig().clipsChild);
  // The padding is the content's: the background covers the whole surface, the label sits inset.
  EXPECT_EQ(b->config().padding, QMarginsF());
  EXPECT_EQ(rest->geometry(), b->holder()->rect());
  EXPECT_EQ(content->mapTo(b->holder(), QPoint(0, 0)), QPoint(10, 4));

  controls_test::hoverInto(b);
  EXPECT_TRUE(calls.back().states.count(S::hovered));
  EXPECT_EQ(calls.back().current, rest.data());
  EXPECT_EQ(b->holder()->background(), rest.data());  // kept

  b->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(8, 8)});
  rig.step(200);
  ASSERT_TRUE(b->states().count(S::pressed));
  QWidget* held = b->holder()->background();
  EXPECT_NE(held, rest.data());
  EXPECT_TRUE(held->isAncestorOf(content));
  EXPECT_EQ(b->content(), content);  // the content survives its backgrounds
  EXPECT_FALSE(rest->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(rest.isNull());  // the old background goes once events are through
  EXPECT_EQ(held->geometry(), b->holder()->rect());
}

TEST(ButtonBackgrounds, TonalGlassPaneFollowsPressAndSelection) {
  ControlsRig rig;
  const ColorScheme s = rig.scheme();
  auto* scope = new QWidget(&rig.host);
  scope->resize(300, 100);
  scope->show();
  LiquidGlassScope::provide(scope, true, LiquidGlassQuality::ultra);
  TonalButtonTheme::provide(scope, false, true, TonalButtonSize::bar);
  auto* icon = new IconButton(IconButtonConfig{.onPressed = [] {}, .icon = Glyphs::heart()}, scope);
  auto* selected = new IconButton(IconButtonConfig{.onPressed = [] {}, .icon = Glyphs::heart(), .isSelected = true}, scope);
  auto* filled = new LabelButton(LabelButtonKind::filled, LabelButtonConfig{.label = QStringLiteral("Go"), .onPressed = [] {}}, scope);
  auto* disabledFilled = new LabelButton(LabelButtonKind::filled, LabelButtonConfig{.label = QStringLiteral("Go")}, scope);
  int x = 0;
  for (StyledButton* b : std::initializer_list<StyledButton*>{icon, selected, filled, disabledFilled}) {
    b->setGeometry(x, 0, b->sizeHint().width(), b->sizeHint().height());
    b->show();
    x += 80;
  }
  auto paneOf = [](StyledButton* b) { return dynamic_cast<LiquidGlass*>(b->holder()->background()); };
  const LiquidGlassStyle tinted = LiquidGlassStyle::tinted(s, s.primary), regular = LiquidGlassStyle::regular(s);
  struct Row {
    StyledButton* button;
    LiquidGlassStyle look;
  };
  for (const Row& row : {Row{icon, regular}, Row{selected, tinted}, Row{filled, tinted}, Row{disabledFilled, regular}}) {
    ASSERT_NE(paneOf(row.button), nullptr);
    EXPECT_EQ(paneOf(row.button)->glassStyle(), row.look);
    EXPECT_EQ(paneOf(row.button)->geometry(), row.button->holder()->rect());  // the pane covers the button
  }
  // One pane through hover, press and release; its press follows the pressed state.
  LiquidGlass* pane = paneOf(icon);
  controls_test::hoverInto(icon);
  icon->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(10, 10)});
  rig.step(200);
  EXPECT_EQ(paneOf(icon), pane);
  EXPECT_FALSE(pane->fading());
  EXPECT_GT(pane->press(), 0.0);
  icon->handlePointerEvent({PointerEvent::Type::up, 1, PointerKind::mouse, QPointF(10, 10)});
  rig.settle();
  EXPECT_EQ(paneOf(icon), pane);
  EXPECT_TRUE(pane->fading());
  EXPECT_EQ(pane->press(), 0.0);
}

TEST(ButtonBackgrounds, HoverFeedbackBecomesSlotsOfTheGroupsMark) {
  ControlsRig rig;
  auto* group = new TonalButtonGroup(TonalButtonSize::section, &rig.host);
  auto* first = new IconButton(IconButtonConfig{.onPressed = [] {}, .icon = Glyphs::heart()}, group);
  group->addButton(first);
  // Alone in its group: no mark, the button lifts the elastic press around it instead.
  EXPECT_EQ(attachedTo<ElasticHover>(first->holder()->background()), 1);
  EXPECT_EQ(attachedTo<HoverSlot>(first->holder()->background()), 0);
  auto* second = new IconButton(IconButtonConfig{.onPressed = [] {}, .icon = Glyphs::pin()}, group);
  group->addButton(second);
  ASSERT_NE(group->mark(), nullptr);
  for (StyledButton* b : {static_cast<StyledButton*>(first), static_cast<StyledButton*>(second)}) {
    QWidget* background = b->holder()->background();
    EXPECT_EQ(attachedTo<ElasticHover>(background), 0);
    ASSERT_EQ(attachedTo<HoverSlot>(background), 1);
  }
  // State changes reuse the slot; the group going away with hovered buttons is safe.
  group->resize(group->sizeHint());
  group->show();
  controls_test::hoverInto(second);
  rig.settle();
  EXPECT_EQ(group->mark()->slot(), second->holder()->background());
  EXPECT_EQ(attachedTo<HoverSlot>(second->holder()->background()), 1);
  delete group;
}

}  // namespace
}  // namespace orvia
