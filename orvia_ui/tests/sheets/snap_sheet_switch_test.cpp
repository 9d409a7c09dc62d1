// `showSnapSheet` across width-class changes and dropped content: one result for the caller.
#include <gtest/gtest.h>

#include <QLabel>

#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/sheets/side_sheet.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/tests/sheets/sheet_test_support.h"

namespace orvia {
namespace {

using sheettest::SheetHarness;

struct SwitchRig {
  SheetHarness h{QSize(500, 800)};
  int builds = 0;
  RouteFuture<QVariant> result;
  void provideView(bool mobile) { ViewScope::provide(h.host.get(), ViewFacts{QSizeF(h.host->size()), mobile, {}}); }
  void open() {
    result = showSnapSheet(h.navigator->current()->page(), [this](QWidget* parent, SheetScrollController*) {
      ++builds;
      return new QLabel(QStringLiteral("content"), parent);
    });
    h.settle();
  }
};

TEST(SnapSheetSwitch, FollowsTheWidthClassWithOneResult) {
  SwitchRig rig;
  rig.provideView(true);
  rig.open();
  ASSERT_NE(dynamic_cast<SnapSheetRoute*>(rig.h.navigator->current()), nullptr);
  EXPECT_EQ(rig.builds, 1);
  // The window widens: the bottom sheet gives way to a side sheet, the caller still waits.
  rig.provideView(false);
  rig.h.settle();
  EXPECT_NE(dynamic_cast<ModalSideSheetRoute*>(rig.h.navigator->current()), nullptr);
  EXPECT_EQ(rig.h.navigator->depth(), 2);
  EXPECT_EQ(rig.builds, 2);
  EXPECT_FALSE(rig.result.isDone());
  // And back.
  rig.provideView(true);
  rig.h.settle();
  EXPECT_NE(dynamic_cast<SnapSheetRoute*>(rig.h.navigator->current()), nullptr);
  EXPECT_EQ(rig.h.navigator->depth(), 2);
  EXPECT_FALSE(rig.result.isDone());
  // A normal close completes the caller's result with the route's value.
  rig.h.navigator->pop(QVariant(7));
  rig.h.settle();
  ASSERT_TRUE(rig.result.isDone());
  EXPECT_EQ(rig.result.await_resume(), QVariant(7));
  EXPECT_EQ(rig.h.navigator->depth(), 1);
  EXPECT_EQ(rig.builds, 3);
}

TEST(SnapSheetSwitch, ASheetUnderAnotherRouteDoesNotSwitch) {
  SwitchRig rig;
  rig.provideView(true);
  rig.open();
  rig.h.navigator->push(std::make_unique<CardPageRoute>([](QWidget* parent) { return new QWidget(parent); }));
  rig.h.settle();
  rig.provideView(false);
  rig.h.settle();
  EXPECT_NE(dynamic_cast<SnapSheetRoute*>(rig.h.navigator->routeAt(1)), nullptr);
  EXPECT_EQ(rig.builds, 1);
}

TEST(SnapSheetSwitch, DroppedContentOpensAgain) {
  SwitchRig rig;
  rig.provideView(false);
  rig.open();
  auto* side = dynamic_cast<ModalSideSheetRoute*>(rig.h.navigator->current());
  ASSERT_NE(side, nullptr);
  // The content goes away while its route is still open.
  delete side->viewport()->content();
  rig.h.settle();
  EXPECT_EQ(rig.builds, 2);
  EXPECT_FALSE(rig.result.isDone());
  EXPECT_EQ(rig.h.navigator->depth(), 3);
  // The new opening's completion reaches the caller; the old route's never does.
  rig.h.navigator->pop(QVariant(2));
  rig.h.settle();
  ASSERT_TRUE(rig.result.isDone());
  EXPECT_EQ(rig.result.await_resume(), QVariant(2));
  rig.h.navigator->pop(QVariant(1));
  rig.h.settle();
  EXPECT_EQ(rig.result.await_resume(), QVariant(2));
}

}  // namespace
}  // namespace orvia
