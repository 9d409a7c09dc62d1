// Mouse drags over a snap sheet's scrolling content: at the top of the content they move the
// sheet, mid-content they scroll it, and a reversal mid-drag hands over without a jump.
#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <QTest>

#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/tests/lists/list_test_support.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/tests/sheets/sheet_test_support.h"

namespace orvia {
namespace {

using sheettest::SheetHarness;
using sheettest::SheetTestScrollPane;

struct HandoverRig {
  SheetHarness h;
  SnapSheetRoute* route = nullptr;
  SheetTestScrollPane* pane = nullptr;
  quint64 t = 1000;
  QPointF at;

  // The content's metrics and activity at its first layout.
  std::optional<ScrollMetrics> firstLayout;
  ScrollPosition::Activity firstActivity = ScrollPosition::Activity::idle;

  explicit HandoverRig(bool expanded, double initialScrollOffset = 0) {
    SnapSheetOptions o;
    o.initiallyExpanded = expanded;
    o.initialScrollOffset = initialScrollOffset;
    auto r = std::make_unique<SnapSheetRoute>(
        [this](QWidget* parent, SheetScrollController* c) {
          pane = new SheetTestScrollPane(3000, c, parent);
          pane->onLaidOut = [this]() {
            if (firstLayout) return;
            firstLayout = pane->position().metrics();
            firstActivity = pane->position().activity();
          };
          return pane;
        },
        QColor(0, 0, 0, 80), QStringLiteral("Close"), o);
    route = r.get();
    h.navigator->push(std::move(r));
    h.settle();
  }
  SheetModel& model() { return *route->model(); }
  double pixels() { return pane->position().pixels(); }
  void press(QPointF p) {
    at = p;
    sheettest::sendSheetMouse(pane, QEvent::MouseButtonPress, at, t);
  }
  // One pointer move of `dy` (down positive), then one frame.
  void move(double dy) {
    t += 16;
    at += QPointF(0, dy);
    sheettest::sendSheetMouse(pane, QEvent::MouseMove, at, t);
    h.clock.pump(milliseconds(16));
  }
  void release() { sheettest::sendSheetMouse(pane, QEvent::MouseButtonRelease, at, t, Qt::NoButton); }
};

TEST(SheetHandover, DragDownAtTheTopOfTheContentMovesTheSheet) {
  HandoverRig rig(true);
  ASSERT_DOUBLE_EQ(rig.model().height(), 720);
  ASSERT_DOUBLE_EQ(rig.pixels(), 0);
  rig.press(QPointF(100, 100));
  for (int i = 0; i < 15; ++i) rig.move(10);
  EXPECT_DOUBLE_EQ(rig.pixels(), 0);
  EXPECT_LT(rig.model().height(), 720 - 100);
  EXPECT_TRUE(rig.route->viewport()->scrollController()->movingSheet());
  rig.release();
  rig.h.settle();
  EXPECT_DOUBLE_EQ(rig.pixels(), 0);  // the list does not fling
  EXPECT_EQ(*rig.model().stopIndex(), 0);
}

TEST(SheetHandover, DragMidContentOnlyScrolls) {
  HandoverRig rig(true);
  rig.pane->position().jumpTo(300);
  rig.press(QPointF(100, 100));
  for (int i = 0; i < 10; ++i) rig.move(10);
  EXPECT_NEAR(rig.pixels(), 300 - 100 + panSlopFor(PointerKind::mouse) * 0, 12);
  EXPECT_DOUBLE_EQ(rig.model().height(), 720);
  // Reaching the top within the same drag keeps scrolling, it never pulls the sheet.
  for (int i = 0; i < 30; ++i) rig.move(10);
  EXPECT_DOUBLE_EQ(rig.pixels(), 0);
  EXPECT_DOUBLE_EQ(rig.model().height(), 720);
  rig.release();
}

TEST(SheetHandover, ReversingMidDragHandsOverWithoutAJump) {
  HandoverRig rig(false);
  ASSERT_DOUBLE_EQ(rig.model().height(), 450);
  rig.press(QPointF(100, 300));
  struct Sample {
    double height, pixels;
  };
  std::vector<Sample> samples{{rig.model().height(), rig.pixels()}};
  // Up 400: the sheet grows to its top stop, then the content scrolls; then down 400.
  for (int i = 0; i < 40; ++i) {
    rig.move(-10);
    samples.push_back({rig.model().height(), rig.pixels()});
  }
  EXPECT_DOUBLE_EQ(rig.model().height(), 720);
  EXPECT_GT(rig.pixels(), 100);
  for (int i = 0; i < 40; ++i) {
    rig.move(10);
    samples.push_back({rig.model().height(), rig.pixels()});
  }
  EXPECT_DOUBLE_EQ(rig.pixels(), 0);
  EXPECT_LT(rig.model().height(), 720);
  // Each frame the pointer moved 10 px (the first move also crosses the 2 px slop): sheet and
  // content together follow it and neither ever jumps; only the frame in which the content
  // reaches its top on the way down loses the part of the step past the edge.
  int handOverFrames = 0;
  for (std::size_t i = 2; i < samples.size(); ++i) {
    const double dh = samples[i].height - samples[i - 1].height;
    const double dp = samples[i].pixels - samples[i - 1].pixels;
    EXPECT_LE(std::abs(dh), 10.0 + 1e-6) << "frame " << i;
    EXPECT_LE(std::abs(dp), 10.0 + 1e-6) << "frame " << i;
    EXPECT_LE(std::abs(dh + dp), 10.5) << "frame " << i;
    EXPECT_GE(std::abs(dh + dp), 5.0) << "frame " << i;
    if (std::abs(std::abs(dh + dp) - 10.0) > 0.5) ++handOverFrames;
  }
  EXPECT_LE(handOverFrames, 1);
  rig.release();
}

TEST(SheetHandover, WheelAtTheTopOfTheContentStepsTheSheet) {
  HandoverRig rig(false);
  SheetScrollController* c = rig.route->viewport()->scrollController();
  EXPECT_TRUE(c->wheel(40));  // toward the content's end: the sheet grows first
  rig.h.settle();
  EXPECT_TRUE(rig.model().isOpen());
  EXPECT_FALSE(c->wheel(40));  // open: the content scrolls
  EXPECT_TRUE(c->wheel(-40));  // toward the start at the top: the sheet shrinks
  rig.h.settle();
  EXPECT_EQ(*rig.model().stopIndex(), 0);
}

TEST(SheetHandover, ContentScrollbarShowsOnlyAtTheTopStop) {
  HandoverRig rig(false);
  ASSERT_FALSE(rig.model().isOpen());
  auto bar = std::make_unique<Scrollbar>(rig.pane->position(), rig.pane);
  EXPECT_DOUBLE_EQ(bar->sheetPresence(), 0);
  rig.press(QPointF(100, 300));
  for (int i = 0; i < 20; ++i) rig.move(-20);
  rig.release();
  rig.h.settle();
  ASSERT_TRUE(rig.model().isOpen());
  EXPECT_DOUBLE_EQ(bar->sheetPresence(), 1);
  // A sheet that lets go of its content's position leaves the bar alone.
  rig.route->viewport()->scrollController()->detach();
  EXPECT_EQ(ScrollbarSheetLink::of(&rig.pane->position()), nullptr);
}

// An initial offset past the content's end (the largest number: start at the end) is in range
// at the first layout, inside a sheet and outside one: no overscroll, no settling motion.
TEST(SheetScrollController, InitialOffsetPastTheEndStartsAtTheEndWithoutSettling) {
  HandoverRig rig(true, std::numeric_limits<double>::max());
  ASSERT_TRUE(rig.firstLayout.has_value());
  EXPECT_GT(rig.firstLayout->maxScrollExtent, 0);
  EXPECT_DOUBLE_EQ(rig.firstLayout->pixels, rig.firstLayout->maxScrollExtent);
  EXPECT_EQ(rig.firstActivity, ScrollPosition::Activity::idle);

  SheetHarness h;
  SheetScrollController plain(nullptr, 2000);
  QWidget parent(h.host.get());
  SheetTestScrollPane pane(1000, &plain, &parent);
  std::vector<double> seen;
  Subscription s = pane.position().listen([&]() {
    if (pane.position().hasContentDimensions()) seen.push_back(pane.position().pixels());
  });
  pane.resize(400, 600);
  parent.show();
  h.settle();
  EXPECT_DOUBLE_EQ(pane.position().pixels(), 400);
  EXPECT_TRUE(seen.empty());  // the dimensions came with the pixels already in range
  EXPECT_FALSE(h.clock.frameRequested());
}

// A snap sheet whose content is a real kit list view coupled to the sheet's controller, driven
// by touch points.
struct ListSheetRig {
  SheetHarness h;
  listtest::KeyedRows rows{200, 64, 64};
  SnapSheetRoute* route = nullptr;
  OrviaListView* view = nullptr;
  std::unique_ptr<QPointingDevice> device{QTest::createTouchDevice()};  // deleted with the rig
  quint64 t = 1000;
  double y = 0;

  ListSheetRig(bool expanded, bool reversed = false) {
    SnapSheetOptions o;
    o.initiallyExpanded = expanded;
    auto r = std::make_unique<SnapSheetRoute>(
        [this, reversed](QWidget* parent, SheetScrollController* c) {
          view = new OrviaListView(rows, parent);
          view->setReverse(reversed);
          c->attach(view, view->position());
          return view;
        },
        QColor(0, 0, 0, 80), QStringLiteral("Close"), o);
    route = r.get();
    h.navigator->push(std::move(r));
    h.settle();
    view->layoutIfNeeded();
  }
  SheetModel& model() { return *route->model(); }
  SheetScrollController& controller() { return *route->viewport()->scrollController(); }
  double pixels() { return view->position().pixels(); }
  bool send(QEvent::Type type, QEventPoint::State state) {
    // The finger stands still on the screen while the sheet moves under it.
    const QPointF global = h.host->mapToGlobal(QPointF(100, y));
    QEventPoint point(1, state, view->mapFromGlobal(global), global);
    QTouchEvent e(type, device.get(), Qt::NoModifier, {point});
    e.setTimestamp(t);
    QApplication::sendEvent(view, &e);
    return e.isAccepted();
  }
  void down(double at) {
    y = at;
    send(QEvent::TouchBegin, QEventPoint::State::Pressed);
  }
  // Moves the finger by `dy` (down positive) in steps of 10, a frame each.
  void move(double dy) {
    const int steps = int(std::abs(dy) / 10);
    for (int i = 0; i < steps; ++i) {
      t += 16;
      y += dy > 0 ? 10 : -10;
      send(QEvent::TouchUpdate, QEventPoint::State::Updated);
      h.clock.pump(milliseconds(16));
    }
  }
  void up() {
    t += 16;
    send(QEvent::TouchEnd, QEventPoint::State::Released);
  }
};

TEST(SheetHandover, TouchOverAKitListGrowsTheSheetThenScrollsInOneMovement) {
  ListSheetRig rig(false);
  const double low = rig.model().height();
  ASSERT_LT(low, 720);
  rig.down(600);
  rig.move(10);  // within the slop: the list still has the finger
  EXPECT_EQ(rig.model().height(), low);
  rig.move(-(720 - low) - 110);
  EXPECT_DOUBLE_EQ(rig.model().height(), 720);
  // The rest of the movement (slop included) went on to the list in the same movement; the
  // floating sheet took a little more than its growth, as it is scaled while it floats.
  EXPECT_GT(rig.pixels(), 60);
  EXPECT_LE(rig.pixels(), 100 + 1e-6);
  rig.up();
  rig.h.settle();

  // Scrolled halfway: a finger moving down only scrolls the list back.
  const double before = rig.pixels();
  rig.down(300);
  rig.move(60);
  EXPECT_DOUBLE_EQ(rig.model().height(), 720);
  EXPECT_LT(rig.pixels(), before);
  rig.up();
  rig.h.settle();
}

TEST(SheetHandover, TouchDownOnAListAtItsTopPullsTheSheetAndTheListDoesNotFling) {
  ListSheetRig rig(true);
  ASSERT_DOUBLE_EQ(rig.model().height(), 720);
  rig.down(100);
  rig.move(150);
  EXPECT_DOUBLE_EQ(rig.pixels(), 0);
  EXPECT_LT(rig.model().height(), 720 - 100);
  EXPECT_TRUE(rig.controller().movingSheet());
  rig.up();
  rig.h.settle();
  EXPECT_DOUBLE_EQ(rig.pixels(), 0);
}

// A reversed list meets the sheet's top with its end: there it counts as not scrolled, a finger
// moving down pulls the sheet, and a finger moving up scrolls the content away from that end.
TEST(SheetHandover, AReversedListHandsOverAtItsEnd) {
  ListSheetRig rig(true, true);
  const double end = rig.view->position().metrics().maxScrollExtent;
  ASSERT_GT(end, 0);
  rig.view->position().jumpTo(end);
  EXPECT_FALSE(rig.controller().contentScrolled());
  rig.view->position().jumpTo(end - 100);
  EXPECT_TRUE(rig.controller().contentScrolled());
  rig.view->position().jumpTo(end);

  rig.down(300);
  rig.move(-60);  // the sheet is open: the content scrolls away from its end
  EXPECT_DOUBLE_EQ(rig.model().height(), 720);
  EXPECT_NEAR(rig.pixels(), end - 60, 1);
  rig.up();
  rig.h.settle();
  rig.view->position().jumpTo(end);
  rig.down(100);
  rig.move(150);
  EXPECT_LT(rig.model().height(), 720 - 100);
  // Still at its end: the shrinking sheet took the content with its top edge.
  rig.view->layoutIfNeeded();
  EXPECT_NEAR(rig.pixels(), rig.view->position().metrics().maxScrollExtent, 1e-6);
  rig.up();
  rig.h.settle();
}

// A reversed kit list runs upwards from the sheet's bottom; scrolled 100 px from its start it
// keeps its rows under the sheet's top edge while the sheet grows: the offset drops by the
// growth, and the row at the top edge stays there.
TEST(SheetHandover, AReversedListMovesWithTheSheetsTopEdgeAsTheSheetGrows) {
  ListSheetRig rig(false, true);
  ASSERT_TRUE(rig.controller().reversed());
  // The first row stands at the bottom edge.
  EXPECT_EQ(rig.view->indexAt(QPointF(100, rig.view->height() - 2)), std::optional<std::size_t>(0));
  rig.view->position().jumpTo(100);
  rig.view->layoutIfNeeded();
  const QPointF topEdge(100, 2);
  const auto topRow = rig.view->indexAt(topEdge);
  ASSERT_TRUE(topRow);
  const double topRowY = rig.view->mapTo(rig.h.host.get(), rig.view->itemRect(*topRow)->topLeft()).y();
  const double viewBefore = rig.view->height();
  // The sheet grows by 50 (the list is scrolled, so a finger would scroll it instead).
  const double low = rig.model().height();
  rig.model().dragBy(50, false);
  rig.h.clock.pump(milliseconds(16));
  rig.view->layoutIfNeeded();
  const double growth = rig.view->height() - viewBefore;
  ASSERT_GT(growth, 40) << "the content grew with the sheet (sheet " << low << " → " << rig.model().height() << ")";
  EXPECT_NEAR(rig.pixels(), 100 - growth, 1e-6);
  EXPECT_NEAR(rig.view->mapTo(rig.h.host.get(), rig.view->itemRect(*topRow)->topLeft()).y(), topRowY - growth, 1.0)
      << "the row moved up with the top edge";
  rig.model().dragEnd(0);
  rig.h.settle();
}

// A kit list in a sheet that fits its content, and a list on a page of a paged sheet, take the
// sheet's controller without asking for it: at the top stop a drag down scrolls the list back,
// the sheet stays.
TEST(SheetHandover, AListInASheetDrivesTheSheetWithoutBeingAttached) {
  for (const bool paged : {false, true}) {
    SheetHarness h;
    listtest::KeyedRows rows{200, 64, 64};
    OrviaListView* view = nullptr;
    PagedSheetRoute* page = nullptr;
    SnapSheetOptions o;
    o.fitsContent = true;
    o.initiallyExpanded = true;
    auto r = std::make_unique<SnapSheetRoute>(
        [&](QWidget* parent, SheetScrollController*) -> QWidget* {
          if (!paged) {
            view = new OrviaListView(rows, parent);
            view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);  // fills the sheet
            return view;
          }
          auto* sheet = new NestedPagedSheet([&](QWidget* pageParent) -> QWidget* {
            view = new OrviaListView(rows, pageParent);
            view->setMinimumHeight(2000);  // fills the sheet
            return view;
          }, {}, {}, parent);
          page = dynamic_cast<PagedSheetRoute*>(sheet->pages()->current());
          return sheet;
        },
        QColor(0, 0, 0, 80), QStringLiteral("Close"), o);
    SnapSheetRoute* route = r.get();
    h.navigator->push(std::move(r));
    h.settle();
    ASSERT_NE(view, nullptr);
    view->layoutIfNeeded();
    SheetScrollController* held = paged ? page->scrollController() : route->viewport()->scrollController();
    ASSERT_NE(held, nullptr) << paged;
    EXPECT_EQ(held->position(), &view->position()) << paged;
    if (paged) continue;  // the drag below is the same once coupled
    ASSERT_DOUBLE_EQ(route->model()->height(), 720);
    view->position().jumpTo(500);
    quint64 t = 1000;
    QPointF at(100, 300);
    sheettest::sendSheetMouse(view, QEvent::MouseButtonPress, at, t);
    for (int i = 0; i < 15; ++i) {
      t += 16;
      at += QPointF(0, 10);
      sheettest::sendSheetMouse(view, QEvent::MouseMove, at, t);
      h.clock.pump(milliseconds(16));
    }
    EXPECT_DOUBLE_EQ(route->model()->height(), 720);
    EXPECT_NEAR(view->position().pixels(), 350, 3);
    sheettest::sendSheetMouse(view, QEvent::MouseButtonRelease, at, t, Qt::NoButton);
    h.settle();
  }
}

}  // namespace
}  // namespace orvia
