// The dashboard's editor (remove, add, reorder, drag, keys, motion) and the view over the
// stored cards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "actions/actions_test_support.h"
#include "base/local_config_encryption.h"
#include "components/components_test_support.h"
#include "components/dashboard_test_support.h"
#include "components/record/record_feed_list.h"
#include "components/record/record_grouped_list.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/lists/keyed_animated_list.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/sheets/sheet_scroll.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "views/connection/requests_view.h"
#include "views/dns_queries/dns_queries_view.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/shapes/material_shapes.h"
#include "state/collections/profiles.h"
#include "state/global_state.h"
#include "state/providers/core_params.h"
#include "state/providers/route_tracker.h"
#include "state/providers/routed_probes.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"
#include "views/dashboard/cards/config_counts.h"
#include "views/dashboard/cards/current_outbound_card.h"
#include "views/dashboard/cards/live_cards.h"
#include "views/dashboard/cards/outbound_mode_guide.h"
#include "views/dashboard/cards/profile_cards.h"
#include "views/dashboard/cards/service_status_card.h"
#include "views/dashboard/cards/simple_cards.h"
#include "views/dashboard/dashboard_blocks.h"
#include "views/dashboard/dashboard_registry.h"
#include "views/dashboard/dashboard_view.h"
#include "views/dashboard/probe_start_hold.h"

using namespace veldra;
using W = DashboardWidget;
using dashboard_tests::kOffered;

namespace {
// The editor's motion stepped by the test: a fake clock drives the host, animations on.
struct SteppedHost {
  // Members are destroyed in reverse order, so this order matters: the host and the editor inside
  // it go first, while the container in the rig and the clock they use are still alive. The
  // override holds a reference to the clock, which must therefore be declared before it.
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override_{clock};
  // With false this scope holds animations on instead of off. A nested scope without the argument,
  // as the sway test opens, turns them off until its block ends.
  orvia::ScopedAnimationsDisabled animations{false};
  test::ActionsRig rig;
  QWidget host;
  SteppedHost() {
    // The host is given the clock by name as well as through the override, so a test moves the
    // editor's motion with pump() and need not wait in real time.
    orvia::setFrameClockOf(&host, &clock);
    test::installComponentTexts(&host);
  }
};
}  // namespace

// The stored list has one kind more than the editor is given, vpnButton, which lies between two
// shown cards. Each change is made on the shown cards and must be merged back into the stored list
// without losing that kind or its place.
TEST(DashboardEditor, RemoveAddReorderSaveOnEveryChange) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  c.notifier(state::appSettingProvider).update([](AppSettingProps s) {
    s.dashboardWidgets = {W::currentOutbound, W::vpnButton, W::networkSpeed, W::intranetIp};
    return s;
  });
  QWidget host;
  test::installComponentTexts(&host);
  orvia::ScopedAnimationsDisabled still;  // a removed card leaves at once
  auto* editor = new DashboardEditor(c, {.cards = {W::currentOutbound, W::networkSpeed, W::intranetIp}, .offered = kOffered}, &host);
  // The host has no layout, so the test sizes the editor by hand. Its height follows from the
  // width, and the cards get usable geometry only with both.
  editor->resize(500, editor->heightForWidth(500));
  EXPECT_EQ(editor->findChild<QWidget*>(QStringLiteral("remove-currentOutbound")), nullptr) << "the status card stays";
  EXPECT_NE(editor->findChild<QWidget*>(QStringLiteral("remove-networkSpeed")), nullptr);
  editor->remove(W::networkSpeed);
  EXPECT_EQ(c.read(state::appSettingProvider).dashboardWidgets, (std::vector<W>{W::currentOutbound, W::vpnButton, W::intranetIp}))
      << "saved at once; the kind not offered keeps its place";
  const auto addable = editor->addable();
  EXPECT_NE(std::find(addable.begin(), addable.end(), W::networkSpeed), addable.end());
  EXPECT_EQ(std::find(addable.begin(), addable.end(), W::vpnButton), addable.end()) << "not offered here";
  editor->add(W::memoryInfo);
  // The indices count shown cards, not stored ones. Shown is currentOutbound, intranetIp,
  // memoryInfo, so 2 is memoryInfo, while index 2 of the stored list would be intranetIp. After
  // the move vpnButton still follows currentOutbound, the card it stood behind.
  editor->reorder(2, 0);
  EXPECT_EQ(c.read(state::appSettingProvider).dashboardWidgets,
            (std::vector<W>{W::memoryInfo, W::currentOutbound, W::vpnButton, W::intranetIp}));
}

// Drives the drag through beginDrag, moveDrag and endDrag directly, in that order, without mouse
// events. The lift lasts from the first call to the last, and the new order is read after the
// drop.
TEST(DashboardEditor, DraggingACardMovesIt) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  QWidget host;
  test::installComponentTexts(&host);
  auto* editor = new DashboardEditor(c, {.cards = {W::currentOutbound, W::intranetIp, W::outboundMode}, .offered = kOffered}, &host);
  editor->resize(500, editor->heightForWidth(500));
  QWidget* last = editor->findChild<QWidget*>(QStringLiteral("editable-outboundMode"));
  ASSERT_NE(last, nullptr);
  const QPoint start = last->geometry().center();
  {
    // Without motion the dragged card still lifts, at once.
    orvia::ScopedAnimationsDisabled still;
    // Animations are off just for this call. The lift is therefore complete at once and can be
    // compared with exactly 1.0 below, with no frames to wait for.
    editor->beginDrag(W::outboundMode, start);
  }
  EXPECT_TRUE(editor->dragging());
  EXPECT_DOUBLE_EQ(editor->liftShown(), 1.0);
  EXPECT_NE(last->graphicsEffect(), nullptr) << "drawn lifted";
  // Only the height changes: y = 2 is at the very top of the editor, above the middle of the first
  // card, so the last card of three lands at index 0.
  editor->moveDrag(QPointF(start.x(), 2));
  editor->endDrag();
  EXPECT_EQ(last->graphicsEffect(), nullptr) << "dropped: drawn as usual again";
  EXPECT_EQ(editor->shown(), (std::vector<W>{W::outboundMode, W::currentOutbound, W::intranetIp}));
  // This test stores no card list of its own first, so just the front of the stored list is
  // checked and not its whole content.
  EXPECT_EQ(c.read(state::appSettingProvider).dashboardWidgets.front(), W::outboundMode);
}

// Follows one card through being taken, moved and put down by keys. Arrow keys count only while a
// card is held. The stored list and the shown cards are equal here, since the three stored kinds
// are all offered, so the two can be compared directly.
TEST(DashboardEditor, AFocusedCardMovesWithTheKeys) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  c.notifier(state::appSettingProvider).update([](AppSettingProps s) {
    s.dashboardWidgets = {W::currentOutbound, W::intranetIp, W::outboundMode};
    return s;
  });
  QWidget host;
  test::installComponentTexts(&host);
  orvia::ScopedAnimationsDisabled still;
  auto* editor = new DashboardEditor(c, {.cards = {W::currentOutbound, W::intranetIp, W::outboundMode}, .offered = kOffered}, &host);
  editor->resize(500, editor->heightForWidth(500));
  host.resize(500, editor->height());
  host.show();
  // Focus is given below and checked with hasFocus(), which needs a window that is really shown;
  // setting it earlier would leave the result to chance.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  QWidget* mode = editor->findChild<QWidget*>(QStringLiteral("editable-outboundMode"));
  QWidget* ip = editor->findChild<QWidget*>(QStringLiteral("editable-intranetIp"));
  ASSERT_NE(mode, nullptr);
  ASSERT_NE(ip, nullptr);
  EXPECT_TRUE(mode->focusPolicy() & Qt::TabFocus) << "reached with Tab";
  EXPECT_FALSE(mode->accessibleName().isEmpty());
  mode->setFocus(Qt::TabFocusReason);
  // Both helpers read anew on each call, so every check sees the state after the last key press
  // and not a copy taken before it.
  const auto order = [&] { return editor->shown(); };
  const auto stored = [&] { return c.read(state::appSettingProvider).dashboardWidgets; };

  QTest::keyClick(mode, Qt::Key_Up);
  EXPECT_EQ(order(), (std::vector<W>{W::currentOutbound, W::intranetIp, W::outboundMode})) << "arrows alone do not move";
  QTest::keyClick(mode, Qt::Key_Space);
  EXPECT_EQ(editor->keyboardHeld(), W::outboundMode);
  EXPECT_TRUE(editor->drawnLifted(W::outboundMode));
  QTest::keyClick(mode, Qt::Key_Up);
  EXPECT_EQ(order(), (std::vector<W>{W::currentOutbound, W::outboundMode, W::intranetIp}));
  EXPECT_EQ(stored(), order()) << "saved on every step";
  QTest::keyClick(mode, Qt::Key_Up);
  QTest::keyClick(mode, Qt::Key_Up);  // already first: stays
  EXPECT_EQ(order(), (std::vector<W>{W::outboundMode, W::currentOutbound, W::intranetIp}));
  // The order list and the widgets' geometry are separate things: a step that changed the list but
  // did not lay the cards out again would pass the check above and fail here.
  EXPECT_LT(mode->geometry().top(), ip->geometry().top()) << "placed where it now stands";
  EXPECT_TRUE(mode->hasFocus()) << "the moved card keeps focus";
  // Escape puts the card down where it is and does not undo the steps: outboundMode, which began
  // last, is still first after this key and after the Down that follows.
  QTest::keyClick(mode, Qt::Key_Escape);
  EXPECT_EQ(editor->keyboardHeld(), std::nullopt);
  EXPECT_FALSE(editor->drawnLifted(W::outboundMode));
  QTest::keyClick(mode, Qt::Key_Down);
  EXPECT_EQ(order().front(), W::outboundMode) << "put down: arrows no longer move it";

  // Enter takes it too; leaving the card puts it down.
  QTest::keyClick(mode, Qt::Key_Return);
  // From index 0 the first Down gives currentOutbound, outboundMode, intranetIp, the second puts
  // outboundMode last at index 2, and the third has nowhere to go. A step past the end must
  // neither wrap around nor drop the card.
  QTest::keyClick(mode, Qt::Key_Down);
  QTest::keyClick(mode, Qt::Key_Down);
  QTest::keyClick(mode, Qt::Key_Down);  // already last: stays
  EXPECT_EQ(order(), (std::vector<W>{W::currentOutbound, W::intranetIp, W::outboundMode}));
  // Moving focus to another card is enough to end the hold. Otherwise arrow keys pressed on the
  // new card could meet a card that is still held elsewhere.
  ip->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(editor->keyboardHeld(), std::nullopt);
  EXPECT_FALSE(editor->drawnLifted(W::outboundMode));
  // Here intranetIp stands at index 1, so one Up brings it to the front. The second Space ends the
  // hold and leaves the order as it is.
  QTest::keyClick(ip, Qt::Key_Space);
  QTest::keyClick(ip, Qt::Key_Up);
  QTest::keyClick(ip, Qt::Key_Space);
  EXPECT_EQ(editor->keyboardHeld(), std::nullopt) << "Space again puts it down";
  EXPECT_EQ(stored(), (std::vector<W>{W::intranetIp, W::currentOutbound, W::outboundMode}));
}

// Adding a card by keys makes the add rows again, the pressed button with them: the keyboard
// goes on to the card it added (the one brought into view), also for a leaving card turned
// around.
TEST(DashboardEditor, AddingByKeysGivesTheKeyboardToTheAddedCard) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  // The editor starts with every offered kind but the last, so one add must leave addable() empty,
  // and there is a single row whose button can be pressed.
  std::vector<W> cards = kOffered;
  const W added = cards.back();
  cards.pop_back();
  QWidget host;
  test::installComponentTexts(&host);
  auto* editor = new DashboardEditor(c, {.cards = cards, .offered = kOffered}, &host);
  editor->resize(500, editor->heightForWidth(500));
  host.resize(500, editor->height());
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  // The button is recognised by accepting Tab focus, as it has no name to look for here. It must
  // be looked up anew after each add or remove, because the rows are made again and an old pointer
  // may no longer be valid.
  const auto addButton = [&](W kind) -> QWidget* {
    QWidget* row = editor->findChild<QWidget*>(QStringLiteral("addRow-") + enumNameQ(kind));
    if (!row) return nullptr;
    for (QWidget* w : row->findChildren<QWidget*>()) {
      if (w->focusPolicy() & Qt::TabFocus) return w;
    }
    return nullptr;
  };
  const auto settle = [] {
    // processEvents() alone can leave widgets queued with deleteLater() alive. Sending the
    // deferred deletes first makes sure that a later findChild() does not return a row that is
    // already replaced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  };
  const auto card = [&](W kind) { return editor->findChild<QWidget*>(QStringLiteral("editable-") + enumNameQ(kind)); };
  QWidget* add = addButton(added);
  ASSERT_NE(add, nullptr);
  add->setFocus(Qt::TabFocusReason);
  QTest::keyClick(add, Qt::Key_Space);
  settle();
  ASSERT_TRUE(editor->addable().empty()) << "added";
  // A new card takes the focus only once it shows, which happens over time, so this is waited for.
  // In the second half the card never left the screen, and the same check is made without waiting.
  EXPECT_TRUE(test::spinUntil([&] { return QApplication::focusWidget() == card(added); })) << "once it shows";

  // Removed, and added again by keys while it still leaves: it turns around and has the keyboard.
  editor->remove(added);
  settle();
  add = addButton(added);
  ASSERT_NE(add, nullptr) << "offered again while it leaves";
  add->setFocus(Qt::TabFocusReason);
  QTest::keyClick(add, Qt::Key_Space);
  settle();
  EXPECT_EQ(QApplication::focusWidget(), card(added)) << "shown all along";
  // A click adds without moving any keyboard focus the user did not bring there.
  editor->remove(cards.back());
  settle();
  QWidget* elsewhere = card(cards.front());
  elsewhere->setFocus(Qt::TabFocusReason);
  // Calling add() directly stands for the click: no add button has keyboard focus at that moment,
  // so there is no focus to hand on to the new card.
  editor->add(cards.back());
  // The condition is never true, so this runs for its whole limit. A focus change that comes late,
  // once the card shows, would then still be caught by the check after it.
  test::spinUntil([] { return false; }, 400);
  EXPECT_EQ(QApplication::focusWidget(), elsewhere);
}

// First checks the pure functions against values worked out by hand, then a live editor, in which
// the sway must stop and start again with the animation switch while the editor stays open.
TEST(DashboardEditor, SwayOutOfStepAndStillWithoutMotion) {
  // (index, sway value) → offset down, degrees: 1.25 cos φ and 0.7 sin φ, φ = 2π v f + 1.7 k.
  struct Row {
    int k;
    double v;
    double down, degrees;
  };
  // The rows imply f = 6, 7 and 5 for cards 0, 1 and 2. For card 0 at v = 0.25, φ is 2π · 0.25 · 6
  // = 3π, which gives -1.25 down and 0 degrees. For card 1 at v = 0.5, φ is 7π + 1.7, about 0.16
  // down and -0.69 degrees. With a whole f the pose at v = 1 equals the one at v = 0, so a
  // repeated run has no jump.
  for (const Row& r : {Row{0, 0, 1.25, 0}, Row{1, 0, 1.25 * std::cos(1.7), 0.7 * std::sin(1.7)},
                       Row{0, 0.25, 1.25 * std::cos(3 * M_PI), 0.7 * std::sin(3 * M_PI)},
                       Row{1, 0.5, 1.25 * std::cos(7 * M_PI + 1.7), 0.7 * std::sin(7 * M_PI + 1.7)},
                       Row{2, 0.1, 1.25 * std::cos(M_PI + 3.4), 0.7 * std::sin(M_PI + 3.4)}}) {
    const auto [down, degrees] = DashboardEditor::swayAt(r.k, r.v);
    EXPECT_NEAR(down, r.down, 1e-9) << r.k << " " << r.v;
    EXPECT_NEAR(degrees, r.degrees, 1e-9) << r.k << " " << r.v;
  }
  // Room then appearance, split at 13/23 of the run.
  EXPECT_DOUBLE_EQ(DashboardEditor::roomAt(0, false), 0);
  // 13/23 is about 0.565. The room is complete exactly there and the appearance is still 0 at 0.5,
  // so a card does not begin to fade in before it has its full room.
  EXPECT_DOUBLE_EQ(DashboardEditor::roomAt(13.0 / 23.0, false), 1);
  // The second argument picks the curve, false for a growing and true for a shrinking card. At the
  // same point of the run, 0.2, the two must differ.
  EXPECT_GT(DashboardEditor::roomAt(0.2, false), DashboardEditor::roomAt(0.2, true)) << "grows fast, shrinks slow to start";
  EXPECT_DOUBLE_EQ(DashboardEditor::appearAt(0.5), 0);
  EXPECT_GT(DashboardEditor::appearAt(0.8), 0);
  EXPECT_DOUBLE_EQ(DashboardEditor::appearAt(1), 1);

  SteppedHost stepped;
  auto& clock = stepped.clock;
  state::Container& c = *stepped.rig.container;
  QWidget& host = stepped.host;
  auto* editor = new DashboardEditor(c, {.cards = {W::currentOutbound, W::intranetIp, W::outboundMode}, .offered = kOffered}, &host);
  editor->resize(500, editor->heightForWidth(500));
  host.show();
  EXPECT_TRUE(editor->swaying());
  clock.pump();
  clock.pump(orvia::milliseconds(300));
  QWidget* first = editor->findChild<QWidget*>(QStringLiteral("editable-currentOutbound"));
  ASSERT_NE(first, nullptr);
  // Only the presence of an effect is checked. The exact pose after 300 ms depends on how long one
  // sway takes, and the formula itself is covered above.
  EXPECT_NE(first->graphicsEffect(), nullptr) << "a swaying card is drawn moved";
  {
    // The switch is turned while the editor is open, and no frame is pumped before the checks: the
    // effect has to be taken off at once, or a card would stay drawn tilted.
    orvia::ScopedAnimationsDisabled still;
    EXPECT_FALSE(editor->swaying()) << "the platform asks for no motion: the cards stand still";
    EXPECT_EQ(first->graphicsEffect(), nullptr);
    editor->beginDrag(W::outboundMode, editor->findChild<QWidget*>(QStringLiteral("editable-outboundMode"))->geometry().center());
    EXPECT_TRUE(editor->drawnLifted(W::outboundMode)) << "the dragged card still lifts";
    // The drag ends inside the scope, so the drop has no motion either and nothing of the drag is
    // left when the sway resumes.
    editor->endDrag();
  }
  EXPECT_TRUE(editor->swaying()) << "and sways again afterwards";
}

// Follows one widget through removal, return and a second card's final exit. The shown and stored
// lists change at once, whereas the widget and its room follow over the pumped frames, so each
// step checks both sides.
TEST(DashboardEditor, CardsGrowInAndShrinkAwayAndALeavingCardTurnsAround) {
  SteppedHost stepped;
  auto& clock = stepped.clock;
  state::Container& c = *stepped.rig.container;
  QWidget& host = stepped.host;
  c.notifier(state::appSettingProvider).update([](AppSettingProps s) {
    s.dashboardWidgets = {W::currentOutbound, W::intranetIp, W::outboundMode};
    return s;
  });
  auto* editor = new DashboardEditor(c, {.cards = {W::currentOutbound, W::intranetIp, W::outboundMode}, .offered = kOffered}, &host);
  editor->resize(500, editor->heightForWidth(500));
  // This pointer is used throughout, also after the card is removed and added back. That holds
  // only because a leaving card which returns keeps its widget instead of getting a new one.
  QWidget* middle = editor->findChild<QWidget*>(QStringLiteral("editable-intranetIp"));
  ASSERT_NE(middle, nullptr);
  const int full = middle->height();
  // Guards the comparisons below: with a card that had no real height, the checks for shrinking
  // and for full room would say nothing.
  ASSERT_GT(full, 20);
  auto settle = [&] {
    // 40 frames of 16 ms are 640 ms, which must outlast a whole entrance or exit. The deferred
    // deletes come last, because a widget queued for deletion is still found by findChild().
    for (int i = 0; i < 40; ++i) clock.pump(orvia::milliseconds(16));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };

  // Removing: saved at once without the card, which shrinks away before it is gone.
  editor->remove(W::intranetIp);
  EXPECT_EQ(c.read(state::appSettingProvider).dashboardWidgets.size(), 2u);
  EXPECT_EQ(editor->shown(), (std::vector<W>{W::currentOutbound, W::outboundMode}));
  // From here the card is in neither the shown nor the stored list, yet its widget is still there.
  // Code that needs to know about it has to ask leaving() or presenceOf().
  EXPECT_TRUE(editor->leaving(W::intranetIp));
  const auto addable = editor->addable();
  EXPECT_NE(std::find(addable.begin(), addable.end(), W::intranetIp), addable.end()) << "offered again while it leaves";
  clock.pump();
  clock.pump(orvia::milliseconds(120));
  // An exit runs the entrance backwards. Presence falls from 1 towards 13/23, about 0.565, while
  // the card fades and keeps its room; below that the room closes. After 120 ms it is still in the
  // first part, after 300 ms in the second.
  EXPECT_EQ(middle->height(), full) << "it fades and shrinks first, keeping its room";
  EXPECT_LT(editor->presenceOf(W::intranetIp), 1);
  clock.pump(orvia::milliseconds(180));
  const double midway = editor->presenceOf(W::intranetIp);
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 1);
  EXPECT_LT(middle->height(), full) << "its room shrinks";
  // Added back while still leaving: it turns around in its old place and is saved back.
  editor->add(W::intranetIp);
  EXPECT_FALSE(editor->leaving(W::intranetIp));
  EXPECT_EQ(editor->shown(), (std::vector<W>{W::currentOutbound, W::intranetIp, W::outboundMode}));
  EXPECT_EQ(c.read(state::appSettingProvider).dashboardWidgets,
            (std::vector<W>{W::currentOutbound, W::intranetIp, W::outboundMode}));
  settle();
  EXPECT_DOUBLE_EQ(editor->presenceOf(W::intranetIp), 1);
  EXPECT_EQ(middle->height(), full);

  // Removed for good: gone from the cards once its exit has run.
  editor->remove(W::outboundMode);
  settle();
  // Unlike shown(), which dropped the earlier card right after remove(), this list is read after
  // the exit has run, when the widget must be gone as well.
  EXPECT_EQ(editor->cards(), (std::vector<W>{W::currentOutbound, W::intranetIp}));
  EXPECT_EQ(editor->findChild<QWidget*>(QStringLiteral("editable-outboundMode")), nullptr);

  // Adding grows the card's room first, then fades it in.
  editor->add(W::memoryInfo);
  QWidget* added = editor->findChild<QWidget*>(QStringLiteral("editable-memoryInfo"));
  ASSERT_NE(added, nullptr);
  EXPECT_LE(added->height(), 1) << "no room yet";
  clock.pump();
  clock.pump(orvia::milliseconds(100));
  EXPECT_GT(added->height(), 1);
  // 100 ms into the entrance the card has some height but is below 13/23 of the run, so it is
  // still making room and has not begun to fade in.
  EXPECT_LT(editor->presenceOf(W::memoryInfo), 13.0 / 23.0);
  settle();
  EXPECT_DOUBLE_EQ(editor->presenceOf(W::memoryInfo), 1);
  EXPECT_GT(added->height(), 20);
  EXPECT_EQ(c.read(state::appSettingProvider).dashboardWidgets,
            (std::vector<W>{W::currentOutbound, W::intranetIp, W::memoryInfo}));
}

// Holds a card still near the edge of a page that is too short for its cards. The scrolling has to
// go on by frames alone, since no further move arrives while the pointer rests.
TEST(DashboardEditor, AHeldCardScrollsThePageNearItsEdge) {
  SteppedHost stepped;
  auto& clock = stepped.clock;
  state::Container& c = *stepped.rig.container;
  QWidget& host = stepped.host;
  host.resize(500, 400);
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.top = 0, .bottom = 0}, &host);
  column->setGeometry(0, 0, 500, 400);
  auto* editor = new DashboardEditor(
      c, {.cards = {W::currentOutbound, W::intranetIp, W::outboundMode, W::networkSpeed, W::memoryInfo}, .offered = kOffered});
  column->add(editor);
  host.show();
  // The scroll range is known only after the column has laid out the editor, so events are
  // processed before the bar is read. The maximum must exceed 100 because the page is later
  // expected to scroll beyond that.
  QCoreApplication::processEvents();
  QScrollBar* bar = column->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 100) << "five cards are taller than the page";
  QWidget* card = editor->findChild<QWidget*>(QStringLiteral("editable-intranetIp"));
  ASSERT_NE(card, nullptr);
  editor->beginDrag(W::intranetIp, card->geometry().center());
  // Held near the page's lower edge.
  const QPoint edge = editor->mapFrom(column->viewport(), QPoint(250, column->viewport()->height() - 6));
  // The point is 6 pixels above the viewport's lower edge, mapped into the editor, as the drag
  // takes editor coordinates. It is sent once; the 30 frames after it, 480 ms, must scroll the
  // page on their own.
  editor->moveDrag(edge);
  for (int i = 0; i < 30; ++i) clock.pump(orvia::milliseconds(16));
  EXPECT_GT(bar->value(), 100) << "the page scrolled under the held card";
  // Back in the middle it stops.
  editor->moveDrag(editor->mapFrom(column->viewport(), QPoint(250, 200)));
  // One frame is pumped before the value is taken, so that a last step still under way is counted.
  // The ten frames after it must then change nothing.
  clock.pump(orvia::milliseconds(16));
  const int stopped = bar->value();
  for (int i = 0; i < 10; ++i) clock.pump(orvia::milliseconds(16));
  EXPECT_EQ(bar->value(), stopped);
  editor->endDrag();
  const auto order = editor->shown();
  // The card began at index 1. How far it travels depends on the card heights and the scroll
  // speed, so the test asks just that it left that place.
  EXPECT_NE(std::find(order.begin(), order.end(), W::intranetIp) - order.begin(), 1) << "dropped further down";
}

// On the phone layout the page scrolls under the floating bottom bar: a card added at the end,
// and a card moved down by keys, come to rest above the bar, not under it.
TEST(DashboardEditor, AddedAndMovedCardsComeToRestAboveTheBottomBar) {
  SteppedHost stepped;
  auto& clock = stepped.clock;
  state::Container& c = *stepped.rig.container;
  QWidget& host = stepped.host;
  constexpr double kBar = 90;
  // The bar's height is given twice: as an inset that widgets under the host can read, and as
  // bottom padding of the column, without which the last card could not be scrolled clear of the
  // bar.
  orvia::Scope<orvia::BottomInset>::provide(&host, orvia::BottomInset{kBar});
  host.resize(500, 400);
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.top = 0, .bottom = kBar}, &host);
  column->setGeometry(0, 0, 500, 400);
  const std::vector<W> shown{W::currentOutbound, W::intranetIp, W::outboundMode, W::networkSpeed};
  auto* editor = new DashboardEditor(c, {.cards = shown, .offered = kOffered});
  column->add(editor);
  host.show();
  QCoreApplication::processEvents();
  const auto card = [&](W kind) { return editor->findChild<QWidget*>(QStringLiteral("editable-") + enumNameQ(kind)); };
  const auto settle = [&] {
    // 60 frames of 16 ms are 960 ms, time for the card to grow and the page to follow it. Events
    // are processed after each frame because layout changes reach the scroll range through them.
    for (int i = 0; i < 60; ++i) {
      clock.pump(orvia::milliseconds(16));
      QCoreApplication::processEvents();
    }
  };
  // The card's lower edge is measured in the viewport and not in the editor, so the scroll
  // position counts. With a viewport 400 high and a bar of 90, the edge must be at 310 or above.
  const auto bottomInView = [&](W kind) { return card(kind)->mapTo(column->viewport(), QPoint(0, card(kind)->height())).y(); };
  const int visibleBottom = column->viewport()->height() - int(kBar);

  const W added = W::memoryInfo;
  ASSERT_NE(std::find(kOffered.begin(), kOffered.end(), added), kOffered.end());
  editor->add(added);
  settle();
  ASSERT_NE(card(added), nullptr);
  EXPECT_LE(bottomInView(added), visibleBottom) << "the added card rests above the bar";
  // The lower bound catches scrolling too far. For a card 100 high, the edge has to end between
  // 210 and 310; at 210 or less the card would stand a full card height higher than needed.
  EXPECT_GT(bottomInView(added), visibleBottom - card(added)->height()) << "and no further than needed";

  // The first card carried to the end by keys shows whole above the bar as it goes.
  column->verticalScrollBar()->setValue(0);
  QWidget* moved = card(W::currentOutbound);
  moved->setFocus(Qt::TabFocusReason);
  QTest::keyClick(moved, Qt::Key_Space);
  // The list has four kinds, but memoryInfo was added above, so five cards are shown. Four presses
  // therefore take the card from index 0 to index 4, the end.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    QTest::keyClick(moved, Qt::Key_Down);
    settle();
  }
  ASSERT_EQ(editor->shown().back(), W::currentOutbound);
  EXPECT_LE(bottomInView(W::currentOutbound), visibleBottom);
}

// Renders the editor (cards swaying, one card growing in) over a glass host, the recent
// requests feed sheet and the service status sheet, at a phone and a desktop width in both
// brightnesses, under "screens/".
TEST(DashboardView, EditorAndFeedSheetRenderInLightAndDarkAtBothWidths) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  c.notifier(state::profilesProvider).put(Profile::normal(QStringLiteral("One")));
  // Stored before the test goes on: a write still running would outlive the database.
  ASSERT_TRUE(test::spinUntil([&] { return c.notifier(state::profilesProvider).pendingWrites() == 0; }));
  // Finished writes do not by themselves show that the provider lists the profile, so that is
  // waited for separately before any view reads it.
  ASSERT_TRUE(test::spinUntil([&] { return !c.read(state::profilesProvider).empty(); }));
  c.notifier(state::appSettingProvider).update([](AppSettingProps s) {
    s.dashboardWidgets = {W::currentOutbound, W::outboundMode, W::intranetIp, W::connectionStats};
    return s;
  });
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  // QImage::save() does not create missing folders, so without this each save below would return
  // false and fail its check.
  QDir().mkpath(dir);
  for (const bool dark : {false, true}) {
    for (const int width : {400, 1280}) {
      const QString tag = QStringLiteral("%1_%2").arg(width).arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
      const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                   orvia::Color::fromArgb(0xFF007AFF));
      // The theme is the root of the round: the navigator, its pages and their sheets hang below
      // it, and deleting it at the end of the loop body takes them along.
      auto* theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
      test::installComponentTexts(theme);
      // These scopes are provided on the root before the navigator and the page exist, so that the
      // widgets find the width class and the glass setting when they are built.
      orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(width, 800), orvia::isMobileWidth(width), QSizeF()});
      orvia::LiquidGlassScope::provide(theme, true, orvia::LiquidGlassQuality::standard);
      theme->resize(width, 800);
      theme->setAutoFillBackground(true);
      QPalette pal = theme->palette();
      pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
      theme->setPalette(pal);
      auto* navigator = new orvia::Navigator(theme);
      theme->setChild(navigator);
      theme->show();
      DashboardView* view = nullptr;
      // The page is built by the route through this function, which fills in view by reference.
      // Until then view is null, which is why the wait below tests the pointer before asking
      // whether it is visible.
      navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) {
        auto* glass = new orvia::LiquidGlassHost(parent);
        view = new DashboardView(c, glass);
        auto* layout = new QVBoxLayout(glass);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        return glass;
      }));
      ASSERT_TRUE(test::spinUntil([&] { return view && view->isVisible(); }, 5000)) << tag.toStdString();
      view->setEditing(true);
      ASSERT_NE(view->editor(), nullptr);
      view->editor()->add(W::memoryInfo);
      QTest::qWait(700);  // the new card has grown in
      EXPECT_DOUBLE_EQ(view->editor()->presenceOf(W::memoryInfo), 1.0) << tag.toStdString();
      // One card reached by keyboard: its focus ring shows.
      QWidget* focused = view->editor()->findChild<QWidget*>(QStringLiteral("editable-outboundMode"));
      ASSERT_NE(focused, nullptr);
      focused->setFocus(Qt::TabFocusReason);
      QTest::qWait(50);
      const QImage editing = theme->grab().toImage();
      EXPECT_TRUE(editing.save(dir + QStringLiteral("/dashboard_editor_") + tag + QStringLiteral(".png")));
      {
        // A card held up: lifted, with its shadow.
        QWidget* held = view->editor()->findChild<QWidget*>(QStringLiteral("editable-intranetIp"));
        ASSERT_NE(held, nullptr);
        // geometry() is relative to the card's parent, while beginDrag() takes a point in the
        // editor, so the center is mapped across.
        const QPoint at = view->editor()->mapFrom(held->parentWidget(), held->geometry().center());
        view->editor()->beginDrag(W::intranetIp, at);
        view->editor()->moveDrag(QPointF(at) + QPointF(0, -30));
        QTest::qWait(400);
        EXPECT_TRUE(theme->grab().toImage().save(dir + QStringLiteral("/dashboard_editor_held_") + tag + QStringLiteral(".png")));
        // The card is dropped, and its motion given time to end, before editing stops; the editor
        // is not closed in the middle of a drag.
        view->editor()->endDrag();
        QTest::qWait(400);
      }
      view->setEditing(false);
      QTest::qWait(100);
      auto* card = dynamic_cast<CurrentOutboundCard*>(view->cardWidget(W::currentOutbound));
      ASSERT_NE(card, nullptr);
      EXPECT_NE(card->toggle()->glass(), nullptr) << tag.toStdString() << ": the run control is glass";
      const QImage cards = theme->grab().toImage();
      EXPECT_TRUE(cards.save(dir + QStringLiteral("/dashboard_glass_") + tag + QStringLiteral(".png")));
      // Read after the grab above, because grab() paints the widgets: before any paint there would
      // be nothing drawn to report.
      EXPECT_NE(card->toggle()->glass()->lastDrawn(), orvia::LiquidGlass::Drawn::nothing) << tag.toStdString();
      openDashboardFeed(view, c, DashboardFeed::requests);
      QTest::qWait(900);
      const QImage sheet = theme->grab().toImage();
      EXPECT_TRUE(sheet.save(dir + QStringLiteral("/dashboard_feed_sheet_") + tag + QStringLiteral(".png")));
      // The grab without a sheet is the baseline for both sheets. The images must merely differ;
      // what the sheet looks like is left to the saved picture.
      EXPECT_NE(sheet, cards) << tag.toStdString() << ": the sheet shows";
      // The service status sheet with every service's icon.
      navigator->pop();
      // The feed sheet must be gone before the next one opens. Anything left of it would make the
      // image differ from the baseline even if the services sheet did not show.
      QTest::qWait(600);
      showServiceStatusSheet(view, c);
      QTest::qWait(900);
      const QImage services = theme->grab().toImage();
      EXPECT_TRUE(services.save(dir + QStringLiteral("/dashboard_services_sheet_") + tag + QStringLiteral(".png")));
      EXPECT_NE(services, cards) << tag.toStdString() << ": the services sheet shows";
      delete theme;
      // The cleared card list comes back for the next round.
      c.notifier(state::appSettingProvider).update([](AppSettingProps s) {
        s.dashboardWidgets = {W::currentOutbound, W::outboundMode, W::intranetIp, W::connectionStats};
        return s;
      });
    }
  }
}

// networkTakeover is stored at index 1 but not offered, so the view shows three of four cards.
// Removing intranetIp in the editor must take out that kind alone, and leaving the editor must
// show the saved list again.
TEST(DashboardView, ShowsTheStoredCardsAndEdits) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  c.notifier(state::appSettingProvider).update([](AppSettingProps s) {
    s.dashboardWidgets = {W::currentOutbound, W::networkTakeover, W::intranetIp, W::outboundMode};
    return s;
  });
  QWidget host;
  test::installComponentTexts(&host);
  auto* view = new DashboardView(c, &host);
  view->resize(800, 800);
  EXPECT_EQ(view->shownCards(), (std::vector<W>{W::currentOutbound, W::intranetIp, W::outboundMode}))
      << "a kind not offered here is kept in the list but not shown";
  view->setEditing(true);
  ASSERT_NE(view->editor(), nullptr);
  view->editor()->remove(W::intranetIp);
  view->setEditing(false);
  EXPECT_EQ(view->shownCards(), (std::vector<W>{W::currentOutbound, W::outboundMode}));
  EXPECT_EQ(c.read(state::appSettingProvider).dashboardWidgets, (std::vector<W>{W::currentOutbound, W::networkTakeover, W::outboundMode}));
}

TEST(DashboardView, UnknownStoredNamesStayUntouchedAndTheRestShows) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  c.notifier(state::appSettingProvider).update([](AppSettingProps) {
    // The list is read from JSON because futureCard has no enum value and cannot be set through
    // dashboardWidgets. The same holds for the check at the end, which compares the written JSON.
    return AppSettingProps::fromJson(Json::parse(R"({"dashboardWidgets":["currentOutbound","futureCard","intranetIp","outboundMode"]})"));
  });
  QWidget host;
  test::installComponentTexts(&host);
  auto* view = new DashboardView(c, &host);
  view->resize(800, 800);
  EXPECT_EQ(view->shownCards(), (std::vector<W>{W::currentOutbound, W::intranetIp, W::outboundMode}));
  view->setEditing(true);
  ASSERT_NE(view->editor(), nullptr);
  // Of the shown cards, index 2 is outboundMode. Moving it to the front gives outboundMode,
  // currentOutbound, futureCard, intranetIp in the stored list, and the removal then takes off
  // intranetIp, so futureCard ends up last.
  view->editor()->reorder(2, 0);
  view->editor()->remove(W::intranetIp);
  view->setEditing(false);
  EXPECT_EQ(c.read(state::appSettingProvider).toJson()["dashboardWidgets"],
            Json::parse(R"(["outboundMode","currentOutbound","futureCard"])"))
      << "the unknown name follows the card that preceded it";
}

namespace {

// Where each card (and each "Available to add" row) of a dashboard stands, in the view.
using Placement = std::vector<std::pair<QString, QRect>>;

// Cards come first, in shown order, then the add rows in the order in which findChildren() meets
// them. Two placements are equal only if names, order and rectangles all match, so both dashboards
// must be in the same mode.
Placement placementOf(DashboardView* view) {
  Placement out;
  for (const W kind : view->editing() ? view->editor()->shown() : view->shownCards()) {
    QWidget* card = view->cardWidget(kind);
    if (!card) continue;
    // Positions are mapped into the view, however deep the card is nested, so rectangles from two
    // separately built dashboards can be compared.
    out.emplace_back(enumNameQ(kind), QRect(card->mapTo(view, QPoint(0, 0)), card->size()));
  }
  if (view->editing()) {
    for (QWidget* row : view->editor()->findChildren<QWidget*>()) {
      if (row->objectName().startsWith(QStringLiteral("addRow-")))
        out.emplace_back(row->objectName(), QRect(row->mapTo(view, QPoint(0, 0)), row->size()));
    }
  }
  return out;
}

}  // namespace

namespace std {
// gtest finds this overload by argument-dependent lookup, for which std is the namespace of pair.
// A failed comparison of placements then prints entries such as "networkSpeed 280x120 at 0,140"
// instead of raw bytes.
void PrintTo(const pair<QString, QRect>& p, ostream* os) {
  const QRect& r = p.second;
  *os << p.first.toStdString() << " " << r.width() << "x" << r.height() << " at " << r.x() << "," << r.y();
}
}  // namespace std

namespace {

// A whole dashboard at a given text scale, either built at it or switched to it later with
// setScale(). The container is declared before the host, so the view inside the host is destroyed
// while its container still exists.
struct ScaledDashboard {
  test::ActionsRig actions;
  orvia::Theme host{orvia::ThemeData::create({})};
  DashboardView* view = nullptr;
  ScaledDashboard(double scale, bool editing) {
    actions.container->notifier(state::appSettingProvider).update([](AppSettingProps s) {
      s.dashboardWidgets = {W::currentOutbound, W::outboundMode, W::networkSpeed};
      return s;
    });
    test::installComponentTexts(&host);
    // Provided before the view is built, so its texts are laid out at this scale from the start.
    // setScale() makes the same call on a finished view, which is the case under test.
    orvia::Scope<orvia::TextScale>::provide(&host, orvia::TextScale{scale});  // as the frame does
    // The widgets count as shown and are laid out, but no window appears on the screen.
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(600, 1400);
    view = new DashboardView(*actions.container, &host);
    host.setChild(view);
    host.show();
    view->setEditing(editing);
    settle();
  }
  void setScale(double scale) {
    orvia::Scope<orvia::TextScale>::provide(&host, orvia::TextScale{scale});
    settle();
  }
  // The condition is never true, so this processes events for the full time. There is no single
  // signal that layout has ended, as one card's new height moves the ones after it.
  void settle() { test::spinUntil([] { return false; }, 150); }
};

}  // namespace

// The dashboard places its cards by hand, in the plain page and in the editor: a card whose
// texts are laid out at a new text scale is placed again at its new height, where a page built
// at that scale places it; the editor's "Available to add" rows grow with their texts too.
TEST(DashboardView, CardsArePlacedAgainWhenTheTextScaleChanges) {
  // Without motion the cards neither sway nor grow, so the rectangles are the resting ones and can
  // be compared exactly.
  orvia::ScopedAnimationsDisabled still;
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "editing" : "plain");
    ScaledDashboard rig(1.0, editing);
    const Placement plain = placementOf(rig.view);
    ASSERT_GE(plain.size(), 3u);
    rig.setScale(1.4);
    const Placement live = placementOf(rig.view);
    // The reference is a second dashboard built at 1.4 from the start, with its own container.
    // Comparing with it avoids writing expected pixel sizes into the test, which would depend on
    // the fonts.
    ScaledDashboard built(1.4, editing);
    EXPECT_EQ(live, placementOf(built.view)) << "a live change places the cards as a page built at the scale";
    // Ends the test here if an entry is missing, since the loop below uses one index for both
    // lists.
    ASSERT_EQ(live.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      // A card must become strictly taller at 1.4, whereas an add row may keep its height if its
      // texts still fit. Rows are told apart by the prefix that placementOf() leaves in their
      // names.
      const bool card = !plain[i].first.startsWith(QStringLiteral("addRow-"));
      if (card) EXPECT_GT(live[i].second.height(), plain[i].second.height()) << plain[i].first.toStdString();
      else EXPECT_GE(live[i].second.height(), plain[i].second.height()) << plain[i].first.toStdString();
      // QRect::bottom() is top + height - 1: an entry at y = 0 with height 100 has bottom 99, so
      // the next one may start at 99 or lower down. The check relies on the entries being listed
      // from top to bottom.
      if (i > 0) EXPECT_GE(live[i].second.top(), live[i - 1].second.bottom()) << plain[i].first.toStdString() << ": no overlap";
    }
    rig.setScale(1.0);
    // Going back must restore the first placement exactly, which would fail if a card kept the
    // larger height from the 1.4 layout.
    EXPECT_EQ(placementOf(rig.view), plain) << "back at 100 %";
  }
}
