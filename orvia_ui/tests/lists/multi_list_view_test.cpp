#include <gtest/gtest.h>

#include <QApplication>

#include "orvia_ui/lists/multi_list_view.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/tests/lists/list_test_support.h"

namespace orvia {
namespace {

// Two lists in one viewport: the first's rows measure 100 against an estimate of 64.
struct TwoListsRig {
  TwoListsRig() : override(clock), first(300, 100, 64), second(300, 64, 64) {
    view.resize(360, 640);
    view.addList(first);
    view.addList(second);
    view.layoutIfNeeded();
  }
  double top(std::size_t n, std::size_t index) {
    const auto r = view.itemRect(n, index);
    return r ? r->top() : -1e9;
  }
  FakeFrameClock clock;
  FrameClockOverride override;
  listtest::KeyedRows first;
  listtest::KeyedRows second;
  MultiListView view;
};

TEST(MultiListView, SecondListStartsAfterTheFirstsExtent) {
  TwoListsRig rig;
  EXPECT_DOUBLE_EQ(rig.view.precedingScrollExtent(0), 0);
  // Only a few of the first list's rows were measured; the rest count at the estimate.
  const double firstExtent = rig.view.list(0).scrollExtent();
  EXPECT_DOUBLE_EQ(rig.view.precedingScrollExtent(1), firstExtent);
  EXPECT_EQ(rig.view.list(1).children().size(), 0u);  // far below the viewport and its cache
}

TEST(MultiListView, JumpToAnItemOfTheSecondListLandsOnIt) {
  TwoListsRig rig;
  rig.view.jumpToItem(1, 150);
  rig.view.layoutIfNeeded();
  rig.clock.pumpUntilIdle();
  rig.view.layoutIfNeeded();
  const auto r = rig.view.itemRect(1, 150);
  ASSERT_TRUE(r.has_value());
  EXPECT_NEAR(r->center().y(), 320, 1e-6);
}

TEST(MultiListView, RowsAboveCorrectOnlyWhileNothingBeforeTheListIsOnScreen) {
  TwoListsRig rig;
  // Deep in the first list, then upward into rows never measured: the view holds still.
  rig.view.position().jumpTo(64.0 * 200);
  rig.view.layoutIfNeeded();
  rig.clock.pumpUntilIdle();
  rig.view.layoutIfNeeded();
  const std::size_t anchor = rig.view.list(0).children().back().index - 3;
  for (int step = 0; step < 10; ++step) {
    const double before = rig.top(0, anchor);
    rig.view.position().jumpTo(rig.view.position().pixels() - 30);
    rig.view.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(rig.top(0, anchor), before + 30) << step;
  }
  // With the end of the first list on screen, the second list's rows (measured as estimated)
  // follow it directly.
  rig.view.position().jumpTo(rig.view.precedingScrollExtent(1) - 300);
  rig.view.layoutIfNeeded();
  rig.clock.pumpUntilIdle();
  rig.view.layoutIfNeeded();
  const auto lastOfFirst = rig.view.itemRect(0, 299);
  ASSERT_TRUE(lastOfFirst.has_value());
  EXPECT_DOUBLE_EQ(rig.top(1, 0), lastOfFirst->bottom());
}

}  // namespace
}  // namespace orvia
