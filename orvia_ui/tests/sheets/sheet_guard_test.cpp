// A sheet holding an unsaved form asks before it closes, whether it is flung away, closed by its
// close button or by Escape; a refusal leaves it open, a yes closes it.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPushButton>

#include "orvia_ui/frame/pop_scope.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/tests/sheets/sheet_test_support.h"

namespace orvia {
namespace {

using sheettest::SheetHarness;

// Each value picks one branch of the switch in AsksBeforeClosing, and so the input that tries to
// close the sheet.
enum class CloseBy { drag, closeButton, escape, scrim };

struct GuardCase {
  // Becomes the suffix of the test's name, so it must be unique among the cases and hold only
  // letters, digits and underscores.
  const char* name;
  CloseBy by;
  // What the guard's future resolves to: true lets the close go on, false keeps the sheet open.
  bool answer;
};

class UnsavedSheetForm : public ::testing::TestWithParam<GuardCase> {};

TEST_P(UnsavedSheetForm, AsksBeforeClosing) {
  const GuardCase c = GetParam();
  SheetHarness h;
  int asked = 0;
  // Filled in by the content builder below, so it can be clicked only once the pushed route has
  // built its content.
  QPushButton* closeButton = nullptr;
  auto route = std::make_unique<SnapSheetRoute>(
      [&](QWidget* parent, SheetScrollController*) {
        auto* form = new QWidget(parent);
        closeButton = new QPushButton(QStringLiteral("Close"), form);
        QObject::connect(closeButton, &QPushButton::clicked, form, [form]() { closeSheetOf(form); });
        // Counts each question and answers with a future that is already resolved, so the outcome
        // depends on the case alone and not on a wait for the user.
        new PopGuard(form, [&asked, &c]() {
          ++asked;
          return RouteFuture<bool>::ready(c.answer);
        });
        return form;
      },
      QColor(0, 0, 0, 80), QStringLiteral("Close"), SnapSheetOptions{});
  // Taken before the move hands the route to the navigator. After the closing attempt it is read
  // only in the refused branch, where the route is still on the stack.
  SnapSheetRoute* sheet = route.get();
  RouteFuture<QVariant> result = h.navigator->push(std::move(route));
  h.settle();
  ASSERT_EQ(h.navigator->current(), sheet);

  switch (c.by) {
    case CloseBy::drag: {
      QWidget* surface = sheet->viewport()->surface();
      // Ten moves of 30 px, 10 ms apart, make 300 px in 100 ms: a downward fling of 3000 px/s. The
      // timestamps are set by hand, so the speed doesn't depend on how fast the test runs.
      quint64 t = 1000;
      QPointF at(100, 20);
      sheettest::sendSheetMouse(surface, QEvent::MouseButtonPress, at, t);
      for (int i = 0; i < 10; ++i) {
        t += 10;
        at += QPointF(0, 30);
        sheettest::sendSheetMouse(surface, QEvent::MouseMove, at, t);
      }
      sheettest::sendSheetMouse(surface, QEvent::MouseButtonRelease, at, t, Qt::NoButton);
      break;
    }
    case CloseBy::closeButton:
      closeButton->click();
      break;
    case CloseBy::escape: {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      // Delivered straight to the viewport, so the test needs no keyboard focus or active window.
      QApplication::sendEvent(sheet->viewport(), &key);
      break;
    }
    case CloseBy::scrim:
      // Aimed at the viewport rather than its surface, and a press alone: no release follows.
      sheettest::sendSheetMouse(sheet->viewport(), QEvent::MouseButtonPress, QPointF(200, 20), 1000);
      break;
  }
  h.settle();
  // Zero would mean this way of closing bypassed the guard, two that one attempt asked twice.
  EXPECT_EQ(asked, 1) << c.name;
  EXPECT_EQ(result.isDone(), c.answer) << c.name;
  // With the sheet pushed the depth is 2; an allowed close pops it and leaves 1.
  EXPECT_EQ(h.navigator->depth(), c.answer ? 1 : 2) << c.name;
  if (!c.answer) {
    // Refused: the sheet is fully presented again.
    EXPECT_DOUBLE_EQ(sheet->animation().value(), 1.0) << c.name;
    EXPECT_EQ(h.navigator->current(), sheet);
  }
}

// The last argument names the instances, so a failure reads as AsksBeforeClosing/drag_refused
// instead of a bare index.
INSTANTIATE_TEST_SUITE_P(
    Ways, UnsavedSheetForm,
    ::testing::Values(GuardCase{"drag_refused", CloseBy::drag, false}, GuardCase{"drag_allowed", CloseBy::drag, true},
                      GuardCase{"button_refused", CloseBy::closeButton, false},
                      GuardCase{"button_allowed", CloseBy::closeButton, true},
                      GuardCase{"escape_refused", CloseBy::escape, false},
                      GuardCase{"escape_allowed", CloseBy::escape, true},
                      GuardCase{"scrim_refused", CloseBy::scrim, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SnapSheetDismiss, ARegisteredHandlerRunsInsteadOfThePop) {
  SheetHarness h;
  int handled = 0;
  auto route = std::make_unique<SnapSheetRoute>(
      [&](QWidget* parent, SheetScrollController*) {
        auto* content = new QWidget(parent);
        SheetDismissScope::of(content)->set(
            [&handled]() {
              ++handled;
              // False reports that nothing was closed, which fits the unchanged depth checked at
              // the end.
              return RouteFuture<bool>::ready(false);
            },
            content);
        return content;
      },
      QColor(0, 0, 0, 80), QStringLiteral("Close"), SnapSheetOptions{});
  SnapSheetRoute* sheet = route.get();
  h.navigator->push(std::move(route));
  h.settle();
  sheettest::sendSheetMouse(sheet->viewport(), QEvent::MouseButtonPress, QPointF(200, 20), 1000);
  h.settle();
  EXPECT_EQ(handled, 1);
  // The handler ran, yet the route is still there: the press on the viewport did not also pop it.
  EXPECT_EQ(h.navigator->depth(), 2);
}

TEST(SnapSheetDismiss, FlingVelocityCarriesIntoTheCloseOnce) {
  SheetHarness h;
  auto route = std::make_unique<SnapSheetRoute>([](QWidget* parent, SheetScrollController*) { return new QWidget(parent); },
                                                QColor(0, 0, 0, 80), QStringLiteral("Close"), SnapSheetOptions{});
  SnapSheetRoute* sheet = route.get();
  h.navigator->push(std::move(route));
  h.settle();
  // Lowest total height 450: a downward release of 2250 px/s closes at −5 per second.
  sheet->closeSheet(-2250.0 / 450);
  EXPECT_DOUBLE_EQ(sheet->releaseVelocity(), 0.0);  // read by the pop that just started
  // Checked before settling, while the closing animation is still under way; the depth drops to 1
  // afterwards.
  EXPECT_TRUE(sheet->closing());
  h.settle();
  EXPECT_EQ(h.navigator->depth(), 1);
}

}  // namespace
}  // namespace orvia
