#include <gtest/gtest.h>

#include <QWheelEvent>

#include <QTest>

#include <QApplication>

#include <functional>
#include <string>

#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/runtime/target_platform.h"
#include "orvia_ui/tests/lists/list_test_support.h"

namespace orvia {
namespace {

using listtest::KeyedRows;

struct ListHarness {
  explicit ListHarness(std::size_t count, double extent = 64, double estimate = 64)
      : override(clock), rows(count, extent, estimate), view(rows) {
    view.resize(360, 640);
    view.layoutIfNeeded();
  }
  double top(std::size_t index) {
    const auto r = view.itemRect(index);
    return r ? r->top() : -1e9;
  }
  void scrollTo(double pixels) {
    view.position().jumpTo(pixels);
    clock.pumpUntilIdle();
    view.layoutIfNeeded();
  }
  FakeFrameClock clock;
  FrameClockOverride override;
  KeyedRows rows;
  OrviaListView view;
};

TEST(SuperSliverList, BuildsOnlyTheCacheWindow) {
  ListHarness h(100000);
  // 640 visible + 250 cache below at 64 each: 14 rows.
  EXPECT_EQ(h.view.list().children().size(), 14u);
  EXPECT_DOUBLE_EQ(h.view.list().totalExtent(), 64.0 * 100000);
  EXPECT_DOUBLE_EQ(h.view.position().metrics().maxScrollExtent, 64.0 * 100000 - 640);
}

TEST(SuperSliverList, HundredThousandRowsKeepFewRowObjects) {
  ListHarness h(100000, 72, 64);
  std::size_t maxAlive = 0;
  const std::size_t visible = 640 / 72 + 2;
  // Scroll through a stretch frame by frame, then jump far and back.
  for (int frame = 0; frame < 2000; ++frame) {
    h.view.position().jumpTo(h.view.position().pixels() + 37);
    h.view.layoutIfNeeded();
    maxAlive = std::max<std::size_t>(maxAlive, std::size_t(h.rows.alive));
  }
  h.scrollTo(64.0 * 90000);
  maxAlive = std::max<std::size_t>(maxAlive, std::size_t(h.rows.alive));
  h.clock.pumpUntilIdle();
  h.view.layoutIfNeeded();
  h.scrollTo(100);
  maxAlive = std::max<std::size_t>(maxAlive, std::size_t(h.rows.alive));
  // The cache window (250 px each side) holds 8 more rows; the recycling pool at most 8.
  EXPECT_LE(maxAlive, visible + 8 + 8);
  EXPECT_EQ(std::size_t(h.rows.alive), h.view.list().liveItemObjects());
  EXPECT_LE(h.view.list().createdItemObjects(), visible + 8 + 8);
}

// Where the change happens, relative to the viewport showing rows 20.. at the top.
struct AnchorCase {
  std::string name;
  std::function<void(KeyedRows&)> change;
  // The row (by its old index) that must stay where it was; its new index.
  std::size_t anchorOld;
  std::size_t anchorNew;
};

TEST(SuperSliverList, RowsInViewStayPutWhenRowsChange) {
  const std::vector<AnchorCase> cases = {
      {"insert far above", [](KeyedRows& r) { r.insert(2, 5, 64); }, 20, 25},
      {"insert just above (in cache)", [](KeyedRows& r) { r.insert(19, 3, 90); }, 20, 23},
      {"remove far above", [](KeyedRows& r) { r.remove(3, 4); }, 20, 16},
      {"remove just above", [](KeyedRows& r) { r.remove(18, 2); }, 20, 18},
      {"resize above", [](KeyedRows& r) { r.rows()[19].extent = 150; }, 20, 20},
      {"insert inside", [](KeyedRows& r) { r.insert(23, 2, 64); }, 20, 20},
      {"remove inside", [](KeyedRows& r) { r.remove(22, 3); }, 20, 20},
      {"resize inside", [](KeyedRows& r) { r.rows()[22].extent = 120; }, 20, 20},
      {"insert below", [](KeyedRows& r) { r.insert(60, 10, 64); }, 20, 20},
      {"remove below", [](KeyedRows& r) { r.remove(60, 10); }, 20, 20},
      {"resize below", [](KeyedRows& r) { r.rows()[40].extent = 300; }, 20, 20},
  };
  for (const AnchorCase& c : cases) {
    ListHarness h(200);
    h.scrollTo(20 * 64);
    const double before = h.top(c.anchorOld);
    ASSERT_DOUBLE_EQ(before, 0) << c.name;
    const double neighbourBefore = h.top(c.anchorOld + 1);
    c.change(h.rows);
    h.view.dataChanged();
    h.view.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(h.top(c.anchorNew), before) << c.name;
    if (c.name.find("above") != std::string::npos || c.name.find("below") != std::string::npos) {
      EXPECT_DOUBLE_EQ(h.top(c.anchorNew + 1), neighbourBefore) << c.name;
    }
    // Scrolling up to the start afterwards ends with row 0 exactly at the top.
    h.scrollTo(0);
    for (int i = 0; i < 40 && h.view.position().pixels() > 0; ++i) {
      h.view.position().jumpTo(std::max(0.0, h.view.position().pixels() - 200));
      h.view.layoutIfNeeded();
    }
    h.view.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(h.top(0), 0) << c.name;
  }
}

// Rows added before the first row while the list stands at its start: the rows in view stay,
// and the added rows are built and reachable above them, in a list that scrolls and in one
// that fits its viewport (sized to its rows, as a list inside a scrolling page is).
TEST(SuperSliverList, RowsAddedAtTheStartAreBuilt) {
  struct Case {
    std::string name;
    std::size_t count;
    std::size_t added;
    bool sizedToRows;
  };
  const std::vector<Case> cases = {
      {"scrolling list, one row", 200, 1, false},
      {"scrolling list, many rows", 200, 30, false},
      {"list that fits", 4, 2, false},
      {"list sized to its rows", 5, 1, true},
  };
  for (const Case& c : cases) {
    ListHarness h(c.count);
    if (c.sizedToRows) h.view.resize(360, int(c.count * 64));
    h.view.layoutIfNeeded();
    ASSERT_DOUBLE_EQ(h.top(0), 0) << c.name;
    const ItemKey firstKey = h.rows.keyOf(0);
    h.rows.insert(0, c.added, 64);
    h.view.dataChanged();
    if (c.sizedToRows) h.view.resize(360, int((c.count + c.added) * 64));
    h.view.layoutIfNeeded();
    const bool fits = double(c.count + c.added) * 64 <= h.view.height();
    // A list that scrolls keeps its old first row where it was; one that fits shows all rows.
    EXPECT_DOUBLE_EQ(h.top(c.added), fits ? double(c.added) * 64 : 0.0) << c.name;
    EXPECT_EQ(h.rows.keyOf(c.added), firstKey);
    h.scrollTo(0);
    h.view.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(h.top(0), 0) << c.name;
    for (std::size_t i = 1; i <= c.added && double(i) * 64 < h.view.height(); ++i) {
      EXPECT_DOUBLE_EQ(h.top(i), double(i) * 64) << c.name << " row " << i;
    }
    EXPECT_DOUBLE_EQ(h.view.position().metrics().maxScrollExtent,
                     std::max(0.0, double(c.count + c.added) * 64 - h.view.height()))
        << c.name;
  }
}

TEST(SuperSliverList, MeasuredRowsAboveDoNotMoveTheView) {
  // Estimated 64, measured 100: scrolling up into unmeasured rows corrects by +36 per row.
  ListHarness h(500, 100, 64);
  h.view.position().jumpTo(64.0 * 300);
  h.view.layoutIfNeeded();
  h.clock.pumpUntilIdle();
  h.view.layoutIfNeeded();
  const auto firstVisible = h.view.indexAt(QPointF(10, 1));
  ASSERT_TRUE(firstVisible.has_value());
  const double top = h.top(*firstVisible);
  for (int step = 0; step < 10; ++step) {
    const double before = h.top(*firstVisible);
    h.view.position().jumpTo(h.view.position().pixels() - 30);
    h.view.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(h.top(*firstVisible), before + 30) << step;
  }
  EXPECT_DOUBLE_EQ(h.top(*firstVisible), top + 300);
}

TEST(SuperSliverList, JumpToIndexCentresItExactly) {
  for (std::size_t target : {std::size_t{5000}, std::size_t{99999}, std::size_t{0}, std::size_t{42}}) {
    ListHarness h(100000, 90, 64);  // estimates are wrong everywhere
    h.scrollTo(64.0 * 700);
    h.view.controller().jumpToItem(target, h.view.position());
    h.view.layoutIfNeeded();
    h.clock.pumpUntilIdle();
    h.view.layoutIfNeeded();
    const auto rect = h.view.itemRect(target);
    ASSERT_TRUE(rect.has_value()) << target;
    const double maxScroll = h.view.position().metrics().maxScrollExtent;
    if (target == 0) {
      EXPECT_NEAR(h.view.position().pixels(), 0, 1e-6);
      EXPECT_NEAR(rect->top(), 0, 1e-6);
    } else if (target == 99999) {
      EXPECT_NEAR(h.view.position().pixels(), maxScroll, 1e-6);
      EXPECT_NEAR(rect->bottom(), 640, 1e-6);
    } else {
      EXPECT_NEAR(rect->center().y(), 320, 1e-6) << target;
    }
    // The cache window fills in the frame after the jump.
    h.clock.pumpUntilIdle();
    h.view.layoutIfNeeded();
    EXPECT_NEAR(h.view.itemRect(target)->top(), rect->top(), 1e-6) << target;
  }
}

TEST(SuperSliverList, JumpToTopWhenAlreadyThereDoesNothing) {
  ListHarness h(50);
  h.view.controller().jumpToItem(0, h.view.position());
  EXPECT_EQ(h.view.position().pixels(), 0);
  h.view.layoutIfNeeded();
  EXPECT_EQ(h.view.position().pixels(), 0);
}

TEST(SuperSliverList, EmptyListReportsUnderflow) {
  FakeFrameClock clock;
  FrameClockOverride o(clock);
  KeyedRows rows(0, 64, 64);
  SuperSliverList list(rows);
  const SliverGeometry g = list.layout({0, 600, 360, 250});
  EXPECT_TRUE(g.underflow);
  EXPECT_EQ(g.scrollExtent, 0);
  EXPECT_TRUE(list.children().empty());
}

// A jump still waiting for its item when the data shrinks past that item: an emptied list
// reports zero extents, a shorter one shows its rows from the top.
TEST(SuperSliverList, DataShrinkingUnderAPendingJump) {
  for (const std::size_t remaining : {std::size_t{0}, std::size_t{10}}) {
    ListHarness h(1000);
    h.view.controller().jumpToItem(500, h.view.position());
    ASSERT_TRUE(h.view.list().hasPendingEstimation());
    h.rows.replaceAll(remaining, 64);
    h.view.dataChanged();
    h.view.layoutIfNeeded();
    h.clock.pumpUntilIdle();
    h.view.layoutIfNeeded();
    EXPECT_FALSE(h.view.list().hasPendingEstimation()) << remaining;
    EXPECT_DOUBLE_EQ(h.view.list().totalExtent(), 64.0 * remaining);
    EXPECT_NEAR(h.view.position().pixels(), 0, 1e-9) << remaining;
    EXPECT_EQ(h.view.list().children().size(), remaining);
  }
}

TEST(SuperSliverList, ViewDeletedBeforeTheRelayoutAfterAJump) {
  FakeFrameClock clock;
  FrameClockOverride o(clock);
  KeyedRows rows(100000, 64, 64);
  auto* view = new OrviaListView(rows);
  view->resize(360, 640);
  view->layoutIfNeeded();
  view->position().jumpTo(64.0 * 90000);
  view->layoutIfNeeded();
  ASSERT_EQ(clock.postFrameCallbackCount(), 1);  // the cache window fills in after the frame
  delete view;
  EXPECT_EQ(clock.postFrameCallbackCount(), 0);
  clock.pumpUntilIdle();  // under the sanitizers: no write into the deleted view
}

TEST(SuperSliverList, EndStaysWhenTotalGrowsAtEnd) {
  ListHarness h(30);
  const double end = 30 * 64 - 640;
  h.scrollTo(end);
  EXPECT_DOUBLE_EQ(h.top(29) + 64, 640);
  h.rows.insert(30, 2, 64);
  h.view.dataChanged();
  h.view.layoutIfNeeded();
  EXPECT_DOUBLE_EQ(h.top(29) + 64, 640);
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

TEST(OrviaListView, TapReportsTheRowAndPressIsTracked) {
  ListHarness h(100);
  std::vector<std::size_t> taps;
  std::vector<std::optional<std::size_t>> pressed;
  h.view.onTap = [&](std::size_t i) { taps.push_back(i); };
  h.view.onPressChanged = [&]() { pressed.push_back(h.view.pressedIndex()); };
  const QPointF row2 = h.view.itemRect(2)->center();
  listtest::sendListMouse(&h.view, QEvent::MouseButtonPress, row2);
  // The press shows 150 ms after the pointer went down (the list can scroll).
  for (int t = 0; t < 8; ++t) h.clock.pump(std::chrono::milliseconds(16));
  EXPECT_EQ(h.view.pressedIndex(), std::nullopt);
  for (int t = 0; t < 6; ++t) h.clock.pump(std::chrono::milliseconds(16));
  EXPECT_EQ(h.view.pressedIndex(), std::optional<std::size_t>(2));
  EXPECT_TRUE(h.view.pressStates().has(InteractionState::pressed));
  listtest::sendListMouse(&h.view, QEvent::MouseButtonRelease, row2);
  EXPECT_EQ(taps, std::vector<std::size_t>{2});
  ASSERT_FALSE(pressed.empty());
  EXPECT_EQ(pressed.front(), std::optional<std::size_t>(2));
  EXPECT_EQ(h.view.pressedIndex(), std::nullopt);
  EXPECT_FALSE(h.view.pressStates().has(InteractionState::pressed));
  // A quick tap is reported without the press ever showing.
  pressed.clear();
  const QPointF row4 = h.view.itemRect(4)->center();
  listtest::sendListMouse(&h.view, QEvent::MouseButtonPress, row4);
  h.clock.pump(std::chrono::milliseconds(16));
  h.clock.pump(std::chrono::milliseconds(16));
  listtest::sendListMouse(&h.view, QEvent::MouseButtonRelease, row4);
  for (int t = 0; t < 12; ++t) h.clock.pump(std::chrono::milliseconds(16));
  EXPECT_EQ(taps, (std::vector<std::size_t>{2, 4}));
  EXPECT_TRUE(pressed.empty());
  // A drag scrolls instead of tapping.
  listtest::sendListMouse(&h.view, QEvent::MouseButtonPress, QPointF(100, 400));
  for (int y = 390; y >= 200; y -= 10) listtest::sendListMouse(&h.view, QEvent::MouseMove, QPointF(100, y));
  listtest::sendListMouse(&h.view, QEvent::MouseButtonRelease, QPointF(100, 200));
  EXPECT_EQ(taps.size(), 2u);
  EXPECT_GT(h.view.position().pixels(), 100);
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

TEST(ScrollCorrection, CorrectByKeepsDragAndFlingGoing) {
  FakeFrameClock clock;
  FrameClockOverride o(clock);
  ScrollPosition pos(clock, defaultScrollPhysics(hostTargetPlatform()));
  pos.applyDimensions(600, 0, 10000);
  pos.jumpTo(1000);
  int notifications = 0;
  auto sub = pos.listenNotifications([&](const ScrollNotification&) { ++notifications; });
  pos.beginDrag();
  notifications = 0;
  pos.correctBy(36);
  EXPECT_EQ(pos.activity(), ScrollPosition::Activity::drag);
  EXPECT_DOUBLE_EQ(pos.pixels(), 1036);
  EXPECT_EQ(notifications, 0);
  pos.updateDrag(-10);  // the drag continues from the corrected place
  EXPECT_DOUBLE_EQ(pos.pixels(), 1046);
  pos.endDrag(-3000);
  ASSERT_EQ(pos.activity(), ScrollPosition::Activity::ballistic);
  clock.pump(std::chrono::milliseconds(50));
  const double flung = pos.pixels();
  pos.correctBy(-100);
  EXPECT_EQ(pos.activity(), ScrollPosition::Activity::ballistic);
  EXPECT_DOUBLE_EQ(pos.pixels(), flung - 100);
  clock.pump(std::chrono::milliseconds(16));
  // The fling keeps moving forward from the corrected place instead of snapping back.
  EXPECT_GT(pos.pixels(), flung - 100);
  EXPECT_LT(pos.pixels(), flung);
}

TEST(ScrollCorrection, MeasuredRowsAboveDoNotStopAFling) {
  ListHarness h(500, 100, 64);
  h.view.position().jumpTo(64.0 * 300);
  h.view.layoutIfNeeded();
  h.clock.pumpUntilIdle();
  h.view.layoutIfNeeded();
  int ends = 0;
  auto sub = h.view.position().listenNotifications([&](const ScrollNotification& n) {
    if (n.kind == ScrollNotification::Kind::end) ++ends;
  });
  h.view.position().goBallistic(-3000);  // toward the start, into rows never measured
  h.clock.pump(std::chrono::milliseconds(16));  // the fling's first frame is its start
  int corrected = 0;
  for (int frame = 0; frame < 10; ++frame) {
    const double before = h.view.position().pixels();
    h.clock.pump(std::chrono::milliseconds(16));
    const double moved = h.view.position().pixels();
    h.view.layoutIfNeeded();
    if (h.view.position().pixels() != moved) ++corrected;
    EXPECT_LT(moved, before);
  }
  EXPECT_GT(corrected, 0);
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(h.view.position().activity(), ScrollPosition::Activity::ballistic);
}

// A press held still for the long-press time reports the row and where it rests, and its
// release taps nothing; a shorter press taps; a press that turns into a scroll does neither.
// A reversed view runs upwards: row 0 at the bottom edge, a tap finds the row drawn there, a
// drag or wheel moves the rows the way the hand goes, and the arrow keys follow the rows shown.
TEST(OrviaListView, AReversedViewRunsUpwardsForPaintTapDragWheelAndKeys) {
  ListHarness h(100);
  h.view.setReverse(true);
  h.view.layoutIfNeeded();
  ASSERT_TRUE(h.view.itemRect(0));
  EXPECT_DOUBLE_EQ(h.view.itemRect(0)->bottom(), 640);
  EXPECT_DOUBLE_EQ(h.view.itemRect(1)->bottom(), 640 - 64);
  std::vector<std::size_t> taps;
  h.view.onTap = [&](std::size_t i) { taps.push_back(i); };
  const QPointF row2 = h.view.itemRect(2)->center();
  EXPECT_EQ(h.view.indexAt(row2), std::optional<std::size_t>(2));
  listtest::sendListMouse(&h.view, QEvent::MouseButtonPress, row2);
  listtest::sendListMouse(&h.view, QEvent::MouseButtonRelease, row2);
  for (int t = 0; t < 12; ++t) h.clock.pump(std::chrono::milliseconds(16));
  EXPECT_EQ(taps, std::vector<std::size_t>{2});
  // A drag downwards brings the rows above into view: larger offsets, rows move down.
  listtest::sendListMouse(&h.view, QEvent::MouseButtonPress, QPointF(100, 200));
  for (int y = 210; y <= 400; y += 10) listtest::sendListMouse(&h.view, QEvent::MouseMove, QPointF(100, y));
  listtest::sendListMouse(&h.view, QEvent::MouseButtonRelease, QPointF(100, 400));
  h.clock.pumpUntilIdle();
  h.view.layoutIfNeeded();
  const double dragged = h.view.position().pixels();
  EXPECT_GT(dragged, 100);
  EXPECT_NEAR(h.view.itemRect(4) ? h.view.itemRect(4)->bottom() : -1, 640 - 4 * 64 + dragged, 1.0);
  // A wheel notch down moves back toward the start.
  QWheelEvent down(QPointF(100, 300), QPointF(100, 300), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(&h.view, &down);
  h.clock.pumpUntilIdle();
  EXPECT_LT(h.view.position().pixels(), dragged);
  // Down goes to the row shown below: the previous index.
  h.view.setFocusedIndex(3);
  QTest::keyClick(&h.view, Qt::Key_Down);
  EXPECT_EQ(h.view.focusedIndex(), std::optional<std::size_t>(2));
  QTest::keyClick(&h.view, Qt::Key_Up);
  QTest::keyClick(&h.view, Qt::Key_Up);
  EXPECT_EQ(h.view.focusedIndex(), std::optional<std::size_t>(4));
  // Sort mode is not offered on a reversed view.
  h.view.setSorting(true);
  EXPECT_FALSE(h.view.sorting());
}

TEST(OrviaListView, LongPressReportsTheRowInsteadOfATap) {
  struct Case {
    const char* name;
    int heldFrames;  // of 16 ms
    bool drags;
    std::vector<std::size_t> taps;
    std::vector<std::size_t> longPresses;
  };
  const Case cases[] = {
      {"held 528 ms", 33, false, {}, {3}},
      {"held 304 ms", 19, false, {3}, {}},
      {"dragged", 40, true, {}, {}},
  };
  for (const Case& c : cases) {
    ListHarness h(100);
    std::vector<std::size_t> taps, longPresses;
    QPointF reportedAt;
    h.view.onTap = [&](std::size_t i) { taps.push_back(i); };
    h.view.onLongPress = [&](std::size_t i, QPointF at) {
      longPresses.push_back(i);
      reportedAt = at;
    };
    const QPointF row3 = h.view.itemRect(3)->center();
    listtest::sendListMouse(&h.view, QEvent::MouseButtonPress, row3);
    QPointF last = row3;
    for (int t = 0; t < c.heldFrames; ++t) {
      if (c.drags && t < 10) {
        last -= QPointF(0, 12);
        listtest::sendListMouse(&h.view, QEvent::MouseMove, last);
      }
      h.clock.pump(std::chrono::milliseconds(16));
    }
    if (!c.longPresses.empty()) {
      EXPECT_EQ(reportedAt, h.view.mapToGlobal(row3)) << c.name;
      EXPECT_EQ(h.view.pressedIndex(), std::nullopt) << c.name << ": the press goes with the long press";
    }
    listtest::sendListMouse(&h.view, QEvent::MouseButtonRelease, last);
    for (int t = 0; t < 4; ++t) h.clock.pump(std::chrono::milliseconds(16));
    EXPECT_EQ(taps, c.taps) << c.name;
    EXPECT_EQ(longPresses, c.longPresses) << c.name;
  }
}

}  // namespace
}  // namespace orvia
