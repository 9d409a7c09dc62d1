/*
 * Checks that a tab controller and its paged view stay in step, whichever of the two starts a
 * change. A selection goes from the controller to the view, which slides its panels; a swipe goes
 * the other way and sets the controller's index and offset. Everything runs on a fake clock, so a
 * move advances only when a test pumps frames, and results that depend on a finished move are read
 * after pumping until idle. The later tests replace the set of tabs, read the panels' accessible
 * nodes, and build pages on demand.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>
#include <map>

#include "orvia_ui/lists/tab_view.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace orvia {
namespace {

// Members are destroyed in reverse order, so the host and the view inside it go before the
// controller the view refers to, and the clock goes last. The clock override must likewise stand
// before the controller and the view.
struct TabsHarness {
  explicit TabsHarness(int count, int initial = 0) : override(clock), controller(clock, count, initial) {
    host.resize(400, 300);
    for (int i = 0; i < count; ++i) pages.push_back(new QWidget);
    view = new TabBarView(controller, pages, &host);
    view->resize(400, 300);
    // The host is not shown, and Qt holds back the resize event of a hidden widget until it is
    // shown. Sending it by hand makes the view lay out its panels at 400 by 300.
    QResizeEvent e(QSize(400, 300), QSize());
    QCoreApplication::sendEvent(view, &e);
  }
  // A panel exactly one page away starts at x = 400 and does not intersect the view, so a resting
  // neighbour counts as off screen.
  bool onScreen(int page) const {
    return view->panelOf(pages[std::size_t(page)])->geometry().intersects(QRect(0, 0, 400, 300));
  }
  FakeFrameClock clock;
  FrameClockOverride override;
  TabController controller;
  QWidget host;
  std::vector<QWidget*> pages;
  TabBarView* view;
};

TEST(TabController, NoChangeNotifiesNobody) {
  FakeFrameClock clock;
  TabController tabs(clock, 3, 1);
  int notified = 0;
  // The returned subscription is kept in a variable for the whole test, so a count of 0 means no
  // notification was sent.
  auto sub = tabs.listen([&]() { ++notified; });
  tabs.animateTo(1);
  EXPECT_EQ(notified, 0);
  TabController single(clock, 1);
  auto sub2 = single.listen([&]() { ++notified; });
  single.animateTo(0);
  single.setIndex(0);
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(single.index(), 0);
}

TEST(TabController, AnimatesOverThreeHundredMilliseconds) {
  FakeFrameClock clock;
  TabController tabs(clock, 5, 1);
  std::vector<bool> changing;
  auto sub = tabs.listen([&]() { changing.push_back(tabs.indexIsChanging()); });
  tabs.animateTo(3);
  EXPECT_EQ(tabs.index(), 3);
  EXPECT_EQ(tabs.priorIndex(), 1);
  // A pump of zero gives the animation its first tick. The next 150 ms land midway, and 160 more
  // make 310, just past the 300 ms duration.
  clock.pump(std::chrono::milliseconds(0));
  clock.pump(std::chrono::milliseconds(150));
  EXPECT_GT(tabs.animation()->value(), 1);
  EXPECT_LT(tabs.animation()->value(), 3);
  clock.pump(std::chrono::milliseconds(160));
  EXPECT_DOUBLE_EQ(tabs.animation()->value(), 3);
  // Listeners hear exactly twice: at the start, with the index already 3 but still changing, and
  // at the end.
  EXPECT_EQ(changing, (std::vector<bool>{true, false}));
  tabs.dispose();
  EXPECT_EQ(tabs.animation(), nullptr);
}

TEST(TabBarView, FarSelectionSlidesInFromTheNeighbour) {
  TabsHarness h(5, 1);
  h.controller.animateTo(4);
  // The clock must tick once before the order is read, as animateTo alone has not yet rearranged
  // the pages.
  h.clock.pump(std::chrono::milliseconds(0));  // the controller's first tick starts the page move
  // The page the user looked at stands next to the destination; 2 and 3 never pass by.
  EXPECT_EQ(h.view->order()[3], h.pages[1]);
  // Thirty frames of 16 ms cover 480 ms, longer than the controller's own 300 ms animation, and
  // each frame is checked.
  for (int frame = 0; frame < 30; ++frame) {
    h.clock.pump(std::chrono::milliseconds(16));
    EXPECT_FALSE(h.onScreen(2)) << frame;
    EXPECT_FALSE(h.onScreen(3)) << frame;
  }
  h.clock.pumpUntilIdle();
  EXPECT_EQ(h.view->order(), h.pages);  // the first order again
  EXPECT_DOUBLE_EQ(h.view->page(), 4);
  EXPECT_EQ(h.view->panelOf(h.pages[4])->geometry().x(), 0);
  EXPECT_FALSE(h.controller.indexIsChanging());
}

TEST(TabBarView, SwipeDrivesTheOffset) {
  TabsHarness h(5, 2);
  h.view->beginSwipe();
  // The view is 400 wide, so 200 pixels are half a page; the offset is measured from index 2,
  // which stays until the swipe settles.
  h.view->swipeBy(-200);  // halfway towards tab 3
  EXPECT_EQ(h.controller.index(), 2);
  EXPECT_DOUBLE_EQ(h.controller.offset(), 0.5);
  // The total is now 220 pixels, or 0.55 of a page. Past the middle, a release without speed goes
  // on to tab 3.
  h.view->swipeBy(-20);
  h.view->endSwipe(0);
  h.clock.pumpUntilIdle();
  EXPECT_EQ(h.controller.index(), 3);
  EXPECT_DOUBLE_EQ(h.controller.offset(), 0);
}

TEST(TabBarView, FastSwipeMovesIndexAtOnce) {
  TabsHarness h(6, 1);
  h.view->beginSwipe();
  // Starting at 1, the position becomes 2.25. A whole page has been crossed, so the index moves to
  // 2 during the drag and the offset restarts from there.
  h.view->swipeBy(-500);  // 1.25 pages
  EXPECT_EQ(h.controller.index(), 2);
  EXPECT_NEAR(h.controller.offset(), 0.25, 1e-9);
  // The nearest page to 2.25 is 2, so it is the release speed that carries the view on to 3.
  h.view->endSwipe(-2000);
  h.clock.pumpUntilIdle();
  EXPECT_EQ(h.controller.index(), 3);
}

TEST(TabBarView, PagesReplacedDuringAMoveWaitForIt) {
  TabsHarness h(5, 0);
  h.controller.animateTo(1);
  h.clock.pump(std::chrono::milliseconds(16));
  ASSERT_TRUE(h.view->pageMoveRunning());
  std::vector<QWidget*> next;
  for (int i = 0; i < 5; ++i) next.push_back(new QWidget);
  // Swapping pages in the middle of a slide would change what is moving, so the old order stands
  // until the move ends and the new pages then take over.
  h.view->setPages(next);
  EXPECT_EQ(h.view->order(), h.pages);
  h.clock.pumpUntilIdle();
  EXPECT_EQ(h.view->order(), next);
}

// A new set of tabs keeps the pages that stay, deletes those left out, and shows the
// controller's index at once.
TEST(TabBarView, NewTabsKeepThePagesThatStay) {
  TabsHarness h(4, 2);
  // QPointer turns null when its widget is deleted, which lets the test tell a kept page from a
  // deleted one without touching freed memory.
  QPointer<QWidget> kept = h.pages[2], gone = h.pages[1], gonePanel = h.view->panelOf(h.pages[1]);
  auto* added = new QWidget;
  // The controller gets the new count and index first, so the three pages match it when they
  // arrive. The page shown at index 2 is now at index 1 and stays in view.
  h.controller.setTabCount(3, 1);
  h.view->setPages({h.pages[0], h.pages[2], added});
  EXPECT_TRUE(kept) << "a page that stays is the same widget";
  EXPECT_FALSE(gone) << "a page left out is deleted with its panel";
  EXPECT_EQ(h.controller.tabCount(), 3);
  EXPECT_EQ(h.view->order(), (std::vector<QWidget*>{h.pages[0], kept.data(), added}));
  EXPECT_DOUBLE_EQ(h.view->page(), 1.0);
  EXPECT_TRUE(h.view->panelOf(kept)->geometry().intersects(QRect(0, 0, 400, 300)));
  EXPECT_FALSE(gonePanel);
  h.controller.animateTo(2);
  h.clock.pumpUntilIdle();
  EXPECT_EQ(h.controller.index(), 2);
  EXPECT_TRUE(h.view->panelOf(added)->geometry().intersects(QRect(0, 0, 400, 300)));
}

TEST(TabBarView, OneTabNeverChanges) {
  TabsHarness h(1, 0);
  h.view->beginSwipe();
  h.view->swipeBy(-300);
  // The drag and the fast release both push towards a next tab that does not exist, and the index
  // must stay 0.
  h.view->endSwipe(-3000);
  h.clock.pumpUntilIdle();
  EXPECT_EQ(h.controller.index(), 0);
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

TEST(TabBarView, PagesAreTabPanelsForAssistiveTechnology) {
  TabsHarness h(3, 1);
  for (int i = 0; i < 3; ++i) {
    TabPanel* panel = h.view->panelOf(h.pages[std::size_t(i)]);
    ASSERT_NE(panel, nullptr);
    // The view puts each page inside a panel of its own; the panel, not the page, carries the
    // accessible role and the selected state.
    EXPECT_EQ(h.pages[std::size_t(i)]->parentWidget(), panel);
    AccessibleNode storage;
    const AccessibleNode* node = accessibleNodeOf(panel, storage);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role, QAccessible::Pane);
    EXPECT_EQ(node->selected, i == 1) << i;
  }
  EXPECT_EQ(h.pages[1]->size(), QSize(400, 300));
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

// With a builder, only the shown tab, its neighbours and the tabs on screen have pages: a far
// move builds the destination, the pages left behind go, and a new set of tabs keeps a page
// the builder hands back.
TEST(TabBarView, BuiltOnDemandPagesExistOnlyNearTheView) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  TabController controller(clock, 100, 50);
  QWidget host;
  host.resize(400, 300);
  std::vector<int> built;
  // The view owns the pages; these pointers only watch them and turn null when it deletes one.
  std::map<int, QPointer<QWidget>> pages;
  auto* view = new TabBarView(
      controller, 100,
      [&](int i) -> QWidget* {
        // A page still alive is handed back, otherwise a new one is made and noted in built. The
        // lookup itself adds an empty entry for a new index, which alive skips.
        if (pages[i]) return pages[i];
        built.push_back(i);
        return pages[i] = new QWidget;
      },
      &host);
  view->resize(400, 300);
  QResizeEvent e(QSize(400, 300), QSize());
  QCoreApplication::sendEvent(view, &e);
  const auto alive = [&] {
    std::vector<int> out;
    for (auto& [i, p] : pages) {
      if (p) out.push_back(i);
    }
    return out;
  };
  EXPECT_EQ(alive(), (std::vector<int>{49, 50, 51}));
  controller.animateTo(90);
  clock.pumpUntilIdle();
  EXPECT_EQ(alive(), (std::vector<int>{89, 90, 91}));
  EXPECT_TRUE(view->panelOf(pages[90])->geometry().intersects(QRect(0, 0, 400, 300)));
  // Tab 70 lies between 50 and 90. The builder must not be asked for it even while the move is
  // running, which the list of live pages at the end could not show.
  EXPECT_EQ(std::count(built.begin(), built.end(), 70), 0) << "no page between is built";
  // Watches the page itself: had the view deleted it and had it built again, this pointer would be
  // null and the comparison below would fail.
  QPointer<QWidget> shown = pages[90];
  controller.setTabCount(95, 90);
  view->setPageCount(95);
  EXPECT_EQ(pages[90], shown.data()) << "a page handed back stays";
  EXPECT_EQ(alive(), (std::vector<int>{89, 90, 91}));
}

}  // namespace
}  // namespace orvia
