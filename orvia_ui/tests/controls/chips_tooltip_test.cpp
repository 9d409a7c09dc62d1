// Chips, the segmented control and tooltips.
#include <gtest/gtest.h>

#include <memory>

#include <QPointingDevice>

#include <vector>

#include "orvia_ui/controls/chips.h"
#include "orvia_ui/controls/long_press_feedback.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/tests/controls/controls_test_support.h"

namespace orvia {
namespace {

using controls_test::ControlsRig;

// Drives chips, segmented controls and tooltips through Qt events and direct calls, then checks
// the state they expose. Tests that build widgets start from a ControlsRig, which installs a fake
// clock, switches animations on and shows the theme host the widgets sit in. Frames pass when a
// test calls step, settle or clock.pump, so a check right after an event sees the state before any
// new frame. step(120) is twelve frames of 10 ms; settle pumps until the clock is idle, which also
// runs out a tooltip's hide delay.
TEST(ChipControls, SelectedDeletableChipIsNotShownSelectedAndDeletes) {
  ControlsRig rig;
  int deletes = 0, presses = 0;
  auto* chip = new Chip(ChipConfig{.label = QStringLiteral("Proxy"), .onDeleted = [&] { ++deletes; },
                                   .onPressed = [&] { ++presses; }, .selected = true},
                        &rig.host);
  chip->resize(chip->sizeHint());
  chip->show();
  // The config asks for selected, but a chip that can be deleted does not show it.
  EXPECT_FALSE(chip->shownSelected());
  EXPECT_EQ(chip->sizeHint().height(), 36);
  // The order is left, top, right, bottom: the side where the label starts gets 16, the other 12,
  // and the height comes from elsewhere.
  EXPECT_EQ(chip->card()->cardConfig().padding, QMarginsF(16, 0, 12, 0));
  // No input has been sent, so the zeros show that building, sizing and showing the chip call
  // neither callback.
  EXPECT_EQ(deletes, 0);
  EXPECT_EQ(presses, 0);
}

TEST(ChipControls, ChipWithoutActionTakesNothingButKeepsItsColours) {
  ControlsRig rig;
  auto* chip = new Chip(ChipConfig{.label = QStringLiteral("Idle")}, &rig.host);
  chip->show();
  // With neither onPressed nor onDeleted the card is suspended, which also makes it
  // non-interactive.
  EXPECT_TRUE(chip->card()->cardConfig().suspended);
  EXPECT_FALSE(chip->card()->interactive());
  QTest::keyClick(chip->card(), Qt::Key_Space);  // nothing to call, nothing happens
  // Selected and pressable like the chip in the first test, but without onDeleted, and now the
  // selection does show.
  auto* selected = new Chip(ChipConfig{.label = QStringLiteral("On"), .onPressed = [] {}, .selected = true}, &rig.host);
  EXPECT_TRUE(selected->shownSelected());
  EXPECT_TRUE(selected->card()->cardConfig().highlightsSelection);
}

TEST(ChipControls, TonalChipWidthAndCapCentring) {
  ControlsRig rig;
  // 12 is the width left when there is no text; a label adds to it.
  EXPECT_EQ(TonalChip::widthOf(&rig.host, QString()), 12.0);
  EXPECT_GT(TonalChip::widthOf(&rig.host, QStringLiteral("TLS")), 12.0);
  // 12 × 2.0 = 24, and the cap height is 0.7 of that, 16.8. In the childTop check below, a 7 high
  // cap centred in 20 starts at 6.5 and ends on a baseline at 13.5; the child's own baseline is 10
  // below its top, so its top is 13.5 - 10 = 3.5.
  EXPECT_DOUBLE_EQ(CapCentered::capHeightOf(12, 2.0), 16.8);
  // Box 20 high, cap 7, baseline 10 below the child's top: the child sits 3.5 down.
  EXPECT_DOUBLE_EQ(CapCentered::childTop(20, 7, 10), 3.5);
  int taps = 0;
  auto* tappable = new TonalChip(TonalChipConfig{.label = QStringLiteral("TLS"), .color = Color::fromArgb(0xFF336699),
                                                 .textColor = Color::fromArgb(0xFFFFFFFF), .onPressed = [&] { ++taps; }},
                                 &rig.host);
  // A press surface exists here because onPressed is set. The assertion has to stop the test on
  // null, since the next lines dereference the surface.
  ASSERT_NE(tappable->surface(), nullptr);
  EXPECT_EQ(tappable->surface()->config().look, PressLook::ink);
  QTest::keyClick(tappable->surface(), Qt::Key_Return);
  EXPECT_EQ(taps, 1);
  // Without onPressed the chip gets no surface at all, so callers must expect null from surface().
  auto* still = new TonalChip(TonalChipConfig{.label = QStringLiteral("TLS")}, &rig.host);
  EXPECT_EQ(still->surface(), nullptr);
}

TEST(SegmentedControls, PillSlidesToTheChosenSegment) {
  ControlsRig rig;
  std::vector<int> asked;
  using Control = SegmentedControl<int>;
  // Segments are value and label pairs, and the next argument is the selected value, not an index.
  auto* seg = new Control({{10, QStringLiteral("Rule")}, {20, QStringLiteral("Global")}, {30, QStringLiteral("Direct")}}, 10,
                          [&](int v) { asked.push_back(v); }, &rig.host);
  seg->setGeometry(0, 0, 308, 44);
  seg->show();
  // The pill is inset by 4 on every side: (308 - 8) / 3 = 100 wide and 44 - 8 = 36 high. Segment i
  // therefore starts at 4 + 100 × i, which gives 4, 104 and 204.
  EXPECT_EQ(seg->pillRect(), QRectF(4, 4, 100, 36));
  EXPECT_EQ(seg->cell(0)->config().look, PressLook::none);
  EXPECT_EQ(seg->cell(1)->config().look, PressLook::ink);
  QTest::keyClick(seg->cell(0), Qt::Key_Space);  // the selected segment does nothing
  QTest::keyClick(seg->cell(2), Qt::Key_Space);
  // The callback receives the segment's value, 30, not its index, 2. The single entry also proves
  // that Space on the selected segment asked for nothing.
  EXPECT_EQ(asked, std::vector<int>{30});
  EXPECT_EQ(seg->selectedIndex(), 0);  // controlled: nothing moves until the owner says so
  const ColorScheme scheme = rig.scheme();
  seg->setSelected(30);
  // 120 ms lands inside the slide. The bounds are the two resting places, 4 and 204, so the check
  // holds for different easing curves as long as the pill is still on its way.
  rig.step(120);
  const double mid = seg->pillRect().left();
  EXPECT_GT(mid, 4.0);
  EXPECT_LT(mid, 204.0);
  // The labels change their look over 200 ms: half way, between the plain and selected colours.
  const QColor leaving = *seg->labelStyle(0).color, coming = *seg->labelStyle(2).color;
  EXPECT_NE(leaving, scheme.onPrimary.toQColor());
  EXPECT_NE(leaving, scheme.onSurfaceVariant.toQColor());
  EXPECT_NE(coming, scheme.onPrimary.toQColor());
  EXPECT_NE(coming, scheme.onSurfaceVariant.toQColor());
  rig.settle();
  // At rest the pill must be exactly on the segment, without a tolerance.
  EXPECT_EQ(seg->pillRect(), QRectF(204, 4, 100, 36));
  EXPECT_EQ(*seg->labelStyle(0).color, scheme.onSurfaceVariant.toQColor());
  EXPECT_EQ(*seg->labelStyle(2).color, scheme.onPrimary.toQColor());
  EXPECT_EQ(seg->labelStyle(2).fontWeight, 600);
  EXPECT_EQ(seg->labelStyle(0).fontWeight, 400);
  EXPECT_TRUE(seg->cell(2)->config().selected);
  EXPECT_TRUE(seg->cell(2)->config().ringStandsOff);
}

TEST(SegmentedControls, NoMatchOneSegmentAndRightToLeft) {
  ControlsRig rig;
  using Control = SegmentedControl<QString>;
  auto* none = new Control({{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("b"), QStringLiteral("B")}},
                           QStringLiteral("z"), [](QString) {}, &rig.host);
  none->setGeometry(0, 0, 208, 44);
  // The value z matches no segment: the pill is empty rather than falling back to the first
  // segment, and both cells stay enabled so that a choice can still be made.
  EXPECT_TRUE(none->pillRect().isEmpty());
  EXPECT_TRUE(none->cell(0)->enabled());
  EXPECT_TRUE(none->cell(1)->enabled());
  auto* one = new Control({{QStringLiteral("a"), QStringLiteral("A")}}, QStringLiteral("a"), [](QString) {}, &rig.host);
  one->setGeometry(0, 0, 108, 44);
  EXPECT_EQ(one->pillRect(), QRectF(4, 4, 100, 36));
  auto* rtl = new Control({{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("b"), QStringLiteral("B")}},
                          QStringLiteral("a"), [](QString) {}, &rig.host);
  rtl->setLayoutDirection(Qt::RightToLeft);
  rtl->setGeometry(0, 0, 208, 44);
  rtl->show();
  // Mirrored, the first segment is the rightmost: (208 - 8) / 2 = 100 wide, so it starts at 4 +
  // 100 = 104. The cell must agree with the pill, or the highlight would sit under the wrong
  // label.
  EXPECT_EQ(rtl->pillRect(), QRectF(104, 4, 100, 36));
  EXPECT_EQ(rtl->cell(0)->geometry().left(), 104);
}

TEST(Tooltips, PlacementBelowAboveAndClamped) {
  struct Row {
    const char* what;
    QPointF centre;
    QSizeF bubble;
    QSizeF overlay;
    bool preferBelow;
    // The bubble's top left corner, then whether it ended up below the centre.
    TooltipPlacement expected;
  };
  // The bubble is centred on x and keeps 24 from the centre. For the first rows x = 200 - 40 =
  // 160, y = 200 + 24 = 224 below, or 200 - 24 - 24 = 152 above. At y 380, below would end at 428,
  // past 400, so it flips to 332. Sideways a margin of 10 holds: 5 - 40 becomes 10, and the right
  // limit is 400 - 80 - 10 = 310. A 390 wide bubble exceeds the 380 between the margins and is
  // centred at 5. When neither side fits, the preferred side stays at 20 + 24 = 44 although the
  // bubble overflows.
  const Row rows[] = {
      {"fits both, prefers below", {200, 200}, {80, 24}, {400, 400}, true, {{160, 224}, true}},
      {"fits both, prefers above", {200, 200}, {80, 24}, {400, 400}, false, {{160, 152}, false}},
      {"only above fits", {200, 380}, {80, 24}, {400, 400}, true, {{160, 332}, false}},
      {"only below fits", {200, 20}, {80, 24}, {400, 400}, false, {{160, 44}, true}},
      {"clamped to the left margin", {5, 200}, {80, 24}, {400, 400}, true, {{10, 224}, true}},
      {"clamped to the right margin", {398, 200}, {80, 24}, {400, 400}, true, {{310, 224}, true}},
      {"too wide: centred", {50, 200}, {390, 24}, {400, 400}, true, {{5, 224}, true}},
      {"fits neither: preference, clamped", {20, 20}, {40, 400}, {100, 100}, true, {{10, 44}, true}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(placeTooltip(row.centre, row.bubble, row.overlay, row.preferBelow), row.expected) << row.what;
  }
  // The bubble contrasts with the theme: white under black text in dark, grey under white text in
  // light. The leading E6 is the alpha, 230 of 255, so both fills are slightly see-through.
  EXPECT_EQ(tooltipLook(Brightness::dark).fill, Color::fromArgb(0xE6FFFFFF));
  EXPECT_EQ(tooltipLook(Brightness::dark).text, Color::fromArgb(0xFF000000));
  EXPECT_EQ(tooltipLook(Brightness::light).fill, Color::fromArgb(0xE6616161));
  EXPECT_EQ(tooltipLook(Brightness::light).text, Color::fromArgb(0xFFFFFFFF));
}

// A list that shifts carries a hovered target away under a still pointer, which then gets no
// leave: its bubble goes as soon as the target or a box it sits in moves or hides, and once
// gone a move shows nothing.
TEST(Tooltips, ATargetCarriedAwayTakesItsBubbleWithIt) {
  for (const char* what : {"the row moves", "the target moves", "the row hides"}) {
    // A fresh rig for each case, so no hover or bubble is carried over from the one before.
    ControlsRig rig;
    auto* row = new QWidget(&rig.host);
    row->setGeometry(20, 100, 200, 40);
    // The target is nested because moving a parent leaves the child's own geometry unchanged and
    // Qt sends the child no move event; watching the target alone would miss the first case.
    auto* target = new QWidget(row);
    target->setGeometry(150, 0, 40, 40);
    row->show();
    auto* tip = new Tooltip(target, QStringLiteral("Remove"));
    controls_test::hoverInto(target);
    rig.step(160);
    ASSERT_TRUE(tip->showing()) << what;
    // Wrapping both sides compares the text; a bare == on the char pointers would compare
    // addresses.
    if (QLatin1String(what) == QLatin1String("the row moves")) row->move(20, 160);
    if (QLatin1String(what) == QLatin1String("the target moves")) target->move(100, 0);
    if (QLatin1String(what) == QLatin1String("the row hides")) row->hide();
    rig.settle();
    EXPECT_FALSE(tip->showing()) << what;
    EXPECT_FALSE(tip->bubble()->isVisible()) << what;
    // Brings the row back in the case that hid it and changes nothing in the other two. The move
    // after it then runs with the bubble already gone in each case.
    row->show();
    row->move(20, 220);
    rig.settle();
    EXPECT_FALSE(tip->showing()) << what << ": nothing comes back";
  }
}

TEST(Tooltips, ShowAtOnceHideAfterLeavingAndOnTap) {
  ControlsRig rig;
  auto* target = new QWidget(&rig.host);
  target->setGeometry(100, 100, 40, 40);
  target->show();
  auto* tip = new Tooltip(target, QStringLiteral("Copy"), true, true);
  EXPECT_TRUE(tip->semanticsTooltip().isEmpty());  // excluded from semantics, still shows
  controls_test::hoverInto(target);
  // No frame has been pumped since the enter, so the bubble must be created and made visible
  // within the event itself.
  ASSERT_TRUE(tip->bubble());
  EXPECT_TRUE(tip->bubble()->isVisible());
  // The target spans 100 to 140, so its centre is at 120, and the bubble starts 24 below it as in
  // the placement table.
  EXPECT_EQ(tip->bubble()->geometry().top(), 120 + 24);
  rig.step(160);
  EXPECT_EQ(tip->opacity(), 1.0);
  controls_test::hoverOut(target);
  rig.step(60);
  EXPECT_EQ(tip->opacity(), 1.0);  // 100 ms grace after leaving
  rig.settle();
  EXPECT_EQ(tip->opacity(), 0.0);
  EXPECT_FALSE(tip->bubble()->isVisible());
  controls_test::hoverInto(target);
  rig.settle();
  // There is no release and no leave: the press by itself dismisses the bubble while the pointer
  // is still over the target.
  QTest::mousePress(target, Qt::LeftButton);
  rig.settle();
  EXPECT_FALSE(tip->showing());

  auto* bare = new QWidget(&rig.host);
  auto* empty = new Tooltip(bare, QString());
  controls_test::hoverInto(bare);
  // A tooltip without text builds no bubble even when hovered, so bubble() can be null after an
  // enter.
  EXPECT_EQ(empty->bubble(), nullptr);
}

// With animations switched off (the platform's reduced motion) the bubble still shows, at once,
// and still goes when the pointer leaves.
TEST(Tooltips, ShowWithAnimationsOff) {
  ControlsRig rig;
  // Must come after the rig, which switches animations on for itself; being declared later, it
  // also ends first.
  ScopedAnimationsDisabled still;
  auto* target = new QWidget(&rig.host);
  target->setGeometry(100, 100, 40, 40);
  target->show();
  auto* tip = new Tooltip(target, QStringLiteral("Copy"));
  controls_test::hoverInto(target);
  ASSERT_TRUE(tip->bubble());
  EXPECT_TRUE(tip->bubble()->isVisible());
  // Full opacity without a single frame pumped: there is no fade to wait for.
  EXPECT_EQ(tip->opacity(), 1.0);
  controls_test::hoverOut(target);
  rig.settle();
  EXPECT_FALSE(tip->bubble()->isVisible());
}

// A mouse event as Qt synthesises it from a finger on a touch screen.
void touchMouse(QWidget* target, QEvent::Type type, QPointF at) {
  // Static, so the device is created once and a press, its moves and its release come from the
  // same screen.
  static QPointingDevice* screen = QTest::createTouchDevice();
  // Qt's buttons value is the state after the event: nothing is held once released, while a press
  // or move still has the left button down.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier, screen);
  QCoreApplication::sendEvent(target, &e);
}

TEST(Tooltips, TouchLongPressShowsAndStaysAfterTheFingerLifts) {
  ControlsRig rig;
  // Only the long press itself asks the platform for its feedback, once, for its target.
  std::vector<QWidget*> feedback;
  LongPressFeedback::setHook([&feedback](QWidget* w) { feedback.push_back(w); });
  // The hook is shared by the whole process, so it is cleared on leaving the test. The order
  // matters: feedback is declared earlier and outlives this guard, so the hook is gone before the
  // vector it refers to.
  struct Restore {
    ~Restore() { LongPressFeedback::setHook({}); }
  } restore;
  auto* target = new QWidget(&rig.host);
  target->setGeometry(100, 100, 40, 40);
  target->show();
  auto* tip = new Tooltip(target, QStringLiteral("Copy"));
  // A finger arriving is no hover.
  const std::unique_ptr<QPointingDevice> finger(QTest::createTouchDevice());
  // hoverInto names no device and so counts as the primary pointer; here the touch device marks
  // the enter as a finger's.
  QEnterEvent fingerIn(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20), finger.get());
  QCoreApplication::sendEvent(target, &fingerIn);
  EXPECT_FALSE(tip->showing());
  // A short touch is a tap: nothing shows.
  touchMouse(target, QEvent::MouseButtonPress, QPointF(20, 20));
  rig.step(300);
  touchMouse(target, QEvent::MouseButtonRelease, QPointF(20, 20));
  rig.settle();
  EXPECT_FALSE(tip->showing());
  // A finger that wanders off before the long press is a drag: nothing shows.
  touchMouse(target, QEvent::MouseButtonPress, QPointF(20, 20));
  rig.step(100);
  touchMouse(target, QEvent::MouseMove, QPointF(20, 60));
  // 100 + 600 ms is well past the 500 ms hold, so it is the 40 pixel move that cancels the long
  // press, not a lack of time.
  rig.step(600);
  touchMouse(target, QEvent::MouseButtonRelease, QPointF(20, 60));
  rig.settle();
  EXPECT_FALSE(tip->showing());
  EXPECT_TRUE(feedback.empty());
  // Held 500 ms: shows, and stays 1.5 s after the release.
  touchMouse(target, QEvent::MouseButtonPress, QPointF(20, 20));
  rig.step(520);
  EXPECT_TRUE(tip->showing());
  EXPECT_EQ(feedback, std::vector<QWidget*>{target});
  // Longer than the 1.5 s stay, which shows that the stay is counted from the release and not from
  // when the bubble appeared.
  rig.step(2000);
  EXPECT_TRUE(tip->showing());  // still held
  touchMouse(target, QEvent::MouseButtonRelease, QPointF(20, 20));
  controls_test::hoverOut(target);  // the finger's leave does not cut the 1.5 s short
  // 1400 ms is still inside the 1500 ms stay, so the opacity must not have started to drop.
  rig.step(1400);
  EXPECT_EQ(tip->opacity(), 1.0);
  rig.settle();
  EXPECT_FALSE(tip->showing());
  // A mouse press is not a finger: it only dismisses.
  QTest::mousePress(target, Qt::LeftButton);
  // Past the 500 ms a finger would need, yet a held mouse button shows nothing and adds no
  // feedback call.
  rig.step(800);
  EXPECT_FALSE(tip->showing());
  QTest::mouseRelease(target, Qt::LeftButton);
  EXPECT_EQ(feedback.size(), 1u);
}

TEST(Tooltips, HoverTooltipWaitsForTheFirstEnter) {
  ControlsRig rig;
  auto* target = new QWidget(&rig.host);
  target->show();
  auto* lazy = new HoverTooltip(target, QStringLiteral("Latency"));
  // The tooltip object is put off until the first enter, but the accessible description is set at
  // once, so assistive tools need no hover to read it.
  EXPECT_EQ(lazy->tooltip(), nullptr);
  EXPECT_EQ(target->accessibleDescription(), QStringLiteral("Latency"));
  QTest::mousePress(target, Qt::LeftButton);
  EXPECT_EQ(lazy->tooltip(), nullptr);
  controls_test::hoverInto(target);
  ASSERT_NE(lazy->tooltip(), nullptr);
  // The enter that creates the tooltip must also show it, as no second enter follows.
  EXPECT_TRUE(lazy->tooltip()->bubble()->isVisible());
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

TEST(TooltipLabels, GetTheTooltipOnlyWhileCutAfterTheFrame) {
  controls_test::ControlsRig rig;
  auto* label = new TooltipLabel(QStringLiteral("A rather long proxy group name"), std::nullopt, 1, &rig.host);
  // Ten pixels more than the hint, so the whole text fits and painting has no cut to report.
  label->resize(label->sizeHint() + QSize(10, 0));
  label->show();
  label->handleCut(false);
  rig.settle();
  EXPECT_FALSE(label->cut());
  EXPECT_EQ(label->tooltip(), nullptr);
  // Several reports in one frame: one change, with the last value.
  label->handleCut(false);
  label->handleCut(true);
  // handleCut just records the report; cut() and the tooltip change with the next frame, so the
  // earlier false is overwritten by true before it counts.
  EXPECT_FALSE(label->cut());
  rig.clock.pump();
  EXPECT_TRUE(label->cut());
  ASSERT_NE(label->tooltip(), nullptr);
  EXPECT_EQ(label->tooltip()->message(), QStringLiteral("A rather long proxy group name"));
  // Painting narrow reports the cut; painting wide again removes the tooltip.
  label->resize(40, label->height());
  // grab() paints the label synchronously, which makes it report whether its text is cut; the pump
  // then applies that report.
  label->grab();
  rig.clock.pump();
  EXPECT_TRUE(label->cut());
  label->resize(label->sizeHint() + QSize(10, 0));
  label->grab();
  rig.clock.pump();
  EXPECT_FALSE(label->cut());
  EXPECT_EQ(label->tooltip(), nullptr);
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

TEST(ChipAccessibility, ChipsAndSegmentsReadAsButtons) {
  controls_test::ControlsRig rig;
  auto* chip = new Chip(ChipConfig{.label = QStringLiteral("On"), .onPressed = [] {}, .selected = true}, &rig.host);
  auto* idle = new Chip(ChipConfig{.label = QStringLiteral("Idle")}, &rig.host);
  // The card inside the chip carries the button role, state and actions, so that is the widget to
  // query.
  QAccessibleInterface* a = controls_test::accessibleOf(chip->card());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_TRUE(a->state().selected);
  EXPECT_TRUE(controls_test::actionsOf(chip->card()).contains(QAccessibleActionInterface::pressAction()));
  // A chip with nothing to call offers no press action to assistive tools.
  EXPECT_TRUE(controls_test::actionsOf(idle->card()).isEmpty());
  std::vector<int> asked;
  auto* seg = new SegmentedControl<int>({{1, QStringLiteral("A")}, {2, QStringLiteral("B")}}, 1,
                                        [&](int v) { asked.push_back(v); }, &rig.host);
  QAccessibleInterface* cell = controls_test::accessibleOf(seg->cell(1));
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->state().selected);
  EXPECT_TRUE(controls_test::accessibleOf(seg->cell(0))->state().selected);
  // Pressing through accessibility sends no mouse or key event but must reach the same callback,
  // again with the value 2 and not the index 1.
  cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(asked, std::vector<int>{2});
}

}  // namespace
}  // namespace orvia
