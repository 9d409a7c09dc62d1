// The anchored popup route: its box against an anchor inside a scrolled page, re-reading the
// anchor after the window changed, dismissal by a press outside, the close that always lasts
// its nominal time, picked actions, and the context-menu region's triggers.
#include <gtest/gtest.h>

#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "orvia_ui/lists/sortable_items.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/popups/popup_route.h"
#include "orvia_ui/tests/popups/popups_test_support.h"

namespace orvia {
namespace {

using popuptest::PopupHarness;

// A fixed-size popup body.
class RouteTestBody : public QWidget {
 public:
  // The size given here becomes the popup's size through sizeHint, which is why the tests can
  // state exact popup rectangles such as 200 by 160.
  explicit RouteTestBody(QSize size, QWidget* parent) : QWidget(parent), size_(size) {}
  QSize sizeHint() const override { return size_; }

 private:
  QSize size_;
};

// Plain pointers into the harness's widget tree. They own nothing and go stale once the harness is
// gone.
struct ScrolledAnchorPage {
  QScrollArea* scroll = nullptr;
  QWidget* anchor = nullptr;
};

// Fills the home page with a scroll area whose content is 2000 high against a window of 600, which
// leaves enough range for the offsets of 120 and 400 used later. The anchor is a child of the
// content, so scrolling moves it relative to the navigator while its own geometry stays the same.
ScrolledAnchorPage buildScrolledPage(PopupHarness& h) {
  ScrolledAnchorPage page;
  page.scroll = new QScrollArea(h.home);
  // A frame would push the viewport inwards by its width, and the anchor would no longer sit at
  // exactly 600, 300 in the window.
  page.scroll->setFrameShape(QFrame::NoFrame);
  page.scroll->setGeometry(h.home->rect());
  auto* inner = new QWidget;
  inner->setFixedSize(780, 2000);
  page.anchor = new QWidget(inner);
  page.anchor->setGeometry(600, 300, 48, 40);
  // The scroll area takes ownership of the content widget here, so nothing else has to delete it.
  page.scroll->setWidget(inner);
  // The home page is already visible, and Qt keeps a child added to a visible parent hidden until
  // it is shown.
  page.scroll->show();
  return page;
}

// Pushes a popup with a body of fixed size and hands back a pointer that does not own the route.
// The navigator holds the route from then on, so use the pointer only until the popup has closed.
// The caller still has to settle the clock before reading a final position.
AnchoredPopupRoute* pushPopupOn(PopupHarness& h, std::function<std::optional<QRectF>()> anchor, PopupPlacement placement,
                                QSize body, PopupRouteOptions options = {}) {
  auto route = std::make_unique<AnchoredPopupRoute>(
      std::move(anchor), QStringLiteral("Close"),
      [body](QWidget* parent) -> QWidget* { return new RouteTestBody(body, parent); }, placement, options);
  // Taken before the move, because the unique pointer is empty afterwards.
  AnchoredPopupRoute* raw = route.get();
  h.navigator->push(std::move(route));
  return raw;
}

TEST(AnchoredPopupRouteTest, ThePopupFollowsAScrolledAnchorOnceTheWindowChanges) {
  PopupHarness h;
  ScrolledAnchorPage page = buildScrolledPage(h);
  QWidget* anchor = page.anchor;
  Navigator* nav = h.navigator;
  // The position is mapped on each call instead of being captured once, so a later call sees the
  // scroll offset of that moment. The route decides when to call it, and that timing is what this
  // test pins down.
  AnchoredPopupRoute* route = pushPopupOn(
      h, [anchor, nav]() -> std::optional<QRectF> { return QRectF(anchor->mapTo(nav, QPoint()), anchor->size()); },
      PopupPlacement::overAnchorEnd, QSize(200, 160));
  h.settle();
  // The anchor spans 600 to 648, so a width of 200 puts the left edge at 448. Its top is 300, and
  // 8 above that is 292.
  EXPECT_EQ(route->popupRect(), QRectF(448, 292, 200, 160));  // right edges aligned, 8 above
  // The page scrolls under the popup: nothing moves until the window changes.
  page.scroll->verticalScrollBar()->setValue(120);
  h.settle();
  EXPECT_EQ(route->popupRect().topLeft(), QPointF(448, 292));
  // A change of window size makes the route ask for its anchor again. The new height of 580 leaves
  // room for the popup, so the move from 292 to 172 comes from the scroll of 120 alone.
  h.resize(QSize(800, 580));
  h.clock.forceFrame();  // the anchor is read again after that frame
  EXPECT_EQ(route->anchorRect().top(), 180);
  EXPECT_EQ(route->popupRect(), QRectF(448, 172, 200, 160));
  // Scrolled up against the top edge: the popup stays inside the window.
  page.scroll->verticalScrollBar()->setValue(400);
  // New insets lead to a fresh reading of the anchor just as a resize does. The anchor is then at
  // 300 - 400 = -100, its popup would start at -108, and the top inset holds it at 24.
  route->setInsets(QMarginsF(0, 24, 0, 0));
  h.clock.forceFrame();
  EXPECT_EQ(route->anchorRect().top(), -100);
  EXPECT_EQ(route->popupRect().topLeft(), QPointF(448, 24));
}

// Each expected corner follows from an area of 400 by 300 and a margin of 16. A popup of 200 by
// 160 can start no further right than 400 - 16 - 200 = 184 and no further down than 300 - 16 - 160
// = 124. The first case keeps a top of 10 - 8 = 2, since popups placed over their anchor may enter
// the top margin.
TEST(AnchoredPopupRouteTest, APopupAtTheWindowEdgesStaysInsideTheMargin) {
  PopupHarness h(QSize(400, 300));
  struct Case {
    QRectF anchor;
    PopupPlacement placement;
    QPointF expected;
  } cases[] = {
      {QRectF(370, 10, 30, 30), PopupPlacement::overAnchorEnd, QPointF(184, 2)},
      {QRectF(0, 270, 30, 30), PopupPlacement::overAnchorStart, QPointF(16, 124)},
      {QRectF(390, 290, 0, 0), PopupPlacement::belowPoint, QPointF(184, 124)},  // flipped, then held clear
  };
  for (const Case& c : cases) {
    AnchoredPopupRoute* route = pushPopupOn(h, [a = c.anchor]() -> std::optional<QRectF> { return a; }, c.placement,
                                            QSize(200, 160));
    h.settle();
    EXPECT_EQ(route->popupRect().topLeft(), c.expected);
    // Closed and settled before the next round, so each case is measured with its own popup alone
    // above the home page.
    route->dismiss();
    h.settle();
  }
}

TEST(AnchoredPopupRouteTest, APressOutsideAModalPopupClosesItAndReachesNothingBelow) {
  PopupHarness h;
  int homePresses = 0;
  // Lies under the point pressed below: 60, 520 falls inside its box of 20 to 120 by 500 to 540. A
  // press that leaked through the popup's page would raise the counter.
  auto* button = new PressRegion(PressRegionConfig{.onPressed = [&homePresses] { ++homePresses; }}, nullptr, h.home);
  button->setGeometry(20, 500, 100, 40);
  button->show();
  AnchoredPopupRoute* route =
      pushPopupOn(h, []() -> std::optional<QRectF> { return QRectF(400, 100, 0, 0); }, PopupPlacement::belowPoint, QSize(200, 100));
  h.settle();
  QWidget* layer = route->page();
  // Sent straight to the route's page, which covers the home page while the popup is modal. The
  // point is far from the popup, whose top left corner is at 400, 100.
  popuptest::popupMouse(layer, QEvent::MouseButtonPress, QPointF(60, 520));
  popuptest::popupMouse(layer, QEvent::MouseButtonRelease, QPointF(60, 520));
  h.settle();
  // Depth 1 means that only the home page is left.
  EXPECT_EQ(h.navigator->depth(), 1);
  EXPECT_EQ(homePresses, 0);
}

// The counterpart of the modal case: one press has to do both things, close the popup and work the
// button beneath it.
TEST(AnchoredPopupRouteTest, APressOutsideANonModalPopupClosesItAndGoesOnBelow) {
  PopupHarness h;
  int homePresses = 0;
  auto* button = new PressRegion(PressRegionConfig{.onPressed = [&homePresses] { ++homePresses; }}, nullptr, h.home);
  button->setGeometry(20, 500, 100, 40);
  button->show();
  PopupRouteOptions options;
  options.modal = false;
  AnchoredPopupRoute* route = pushPopupOn(h, []() -> std::optional<QRectF> { return QRectF(400, 100, 0, 0); },
                                          PopupPlacement::belowPoint, QSize(200, 100), options);
  h.settle();
  // The route's page lets the press through outside the popup's box.
  QWidget* hit = h.host->childAt(QPoint(60, 520));
  // The events below go directly to the button and skip Qt's search for the widget under the
  // pointer. This check stands in for that search, and without it the test would pass even if the
  // page covered the button.
  ASSERT_EQ(hit, button);
  // The same point as 60, 520 in the window, now relative to the button at 20, 500.
  popuptest::popupMouse(button, QEvent::MouseButtonPress, QPointF(40, 20));
  popuptest::popupMouse(button, QEvent::MouseButtonRelease, QPointF(40, 20));
  h.settle();
  EXPECT_EQ(h.navigator->depth(), 1);
  EXPECT_EQ(homePresses, 1);
  (void)route;
}

// Runs once for the plain close and once for the fold back, which is chosen by giving the options
// a source image. Each has its own nominal duration.
TEST(AnchoredPopupRouteTest, ClosingAlwaysLastsItsNominalTime) {
  for (bool folds : {false, true}) {
    PopupHarness h;
    PopupRouteOptions options;
    if (folds) options.sourceImage = std::make_shared<PopupSourceImage>();
    AnchoredPopupRoute* route = pushPopupOn(h, []() -> std::optional<QRectF> { return QRectF(100, 100, 40, 40); },
                                            PopupPlacement::overAnchorStart, QSize(100, 100), options);
    // The opening is stopped partway, at the first frame where its value reaches 0.3. A close that
    // took only as long as the distance left to travel would end early here and miss the lower
    // bound.
    h.clock.pump();
    while (route->animation().value() < 0.3) h.clock.pump();
    EXPECT_TRUE(route->platter());
    route->dismiss();
    // Read after the dismissal and before any further frame, so the measured time covers the whole
    // close.
    const Duration start = h.clock.now();
    h.clock.pumpUntilIdle();
    const Duration took = h.clock.now() - start;
    const Duration nominal = folds ? AnchoredPopupRoute::kFoldBackDuration : AnchoredPopupRoute::kCloseDuration;
    EXPECT_GE(took, nominal);
    // Time moves in frames, so the close can end somewhat after its nominal time but not before
    // it.
    EXPECT_LE(took, nominal + milliseconds(34));
    EXPECT_EQ(h.navigator->depth(), 1);
  }
}

// A picked action runs inside the runPicked call when the popup simply closes, and is held back
// until the close is over when the popup folds into its anchor.
TEST(AnchoredPopupRouteTest, PickedActionsWaitForTheFoldBackOnlyWhenThePopupFoldsIntoItsAnchor) {
  for (bool folds : {false, true}) {
    PopupHarness h;
    PopupRouteOptions options;
    if (folds) options.sourceImage = std::make_shared<PopupSourceImage>();
    AnchoredPopupRoute* route = pushPopupOn(h, []() -> std::optional<QRectF> { return QRectF(100, 100, 40, 40); },
                                            PopupPlacement::overAnchorStart, QSize(100, 100), options);
    h.settle();
    // The platter is there only while the popup is in motion. The previous test finds it at 0.3,
    // and here, after settling, it is gone.
    EXPECT_FALSE(route->platter());
    int ran = 0;
    // Dismissal comes first, so runPicked finds a popup that is already closing.
    route->dismiss();
    route->runPicked([&ran] { ++ran; });
    EXPECT_EQ(ran, folds ? 0 : 1);
    h.settle();
    // Lets work queued on the Qt event loop run as well, since the fake clock drives only frames.
    // The count of exactly 1 then also rules out a second run.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
  }
}

// Follows one anchor through press, release, a second open call and dismissal, then shows that a
// control without a press handler does not open its popup.
TEST(PopupAnchorTest, APressOpensThePopupOnPointerDownAndNotTwice) {
  PopupHarness h;
  int pressed = 0;
  auto* anchor = new PopupAnchor(
      [&pressed](std::function<void()>, QWidget* parent) -> QWidget* {
        // The builder is also handed a callback for opening the popup, which this control ignores.
        // The opening seen below therefore comes from the anchor noticing the press on its
        // control.
        return new PressRegion(PressRegionConfig{.onPressed = [&pressed] { ++pressed; }}, nullptr, parent);
      },
      [](QWidget* parent) -> QWidget* { return new RouteTestBody(QSize(180, 120), parent); }, PopupPlacement::overAnchorEnd,
      false, h.home);
  anchor->setGeometry(700, 20, 48, 40);
  anchor->show();
  popuptest::popupMouse(anchor->control(), QEvent::MouseButtonPress, QPointF(10, 10));
  // Checked before any frame is pumped: the route exists as soon as the press has been delivered.
  ASSERT_NE(anchor->route(), nullptr);
  EXPECT_EQ(h.navigator->depth(), 2);
  EXPECT_FALSE(anchor->canOpen());
  popuptest::popupMouse(anchor->control(), QEvent::MouseButtonRelease, QPointF(10, 10));
  // With a route already open this call does nothing, so the depth stays at 2.
  anchor->open();
  EXPECT_EQ(h.navigator->depth(), 2);
  h.settle();
  // The anchor's right edge is 748, and 748 - 180 = 568. The margin would allow a left edge up to
  // 800 - 16 - 180 = 604, so no shift is needed.
  EXPECT_EQ(anchor->route()->popupRect(), QRectF(568, 12, 180, 120));  // 8 above, inside the margin
  anchor->route()->dismiss();
  h.settle();
  // The anchor forgets its route once the close has finished, and that is what allows it to open
  // again.
  EXPECT_EQ(anchor->route(), nullptr);
  EXPECT_TRUE(anchor->canOpen());

  auto* disabled = new PopupAnchor(
      [](std::function<void()>, QWidget* parent) -> QWidget* { return new PressRegion(PressRegionConfig{}, nullptr, parent); },
      [](QWidget* parent) -> QWidget* { return new RouteTestBody(QSize(180, 120), parent); }, PopupPlacement::overAnchorEnd,
      false, h.home);
  disabled->setGeometry(600, 20, 48, 40);
  disabled->show();
  popuptest::popupMouse(disabled->control(), QEvent::MouseButtonPress, QPointF(10, 10));
  EXPECT_EQ(h.navigator->depth(), 1);
}

// The region sits inside a sortable item, below the widget that provides the sort mode. Both ways
// of opening the menu are tried while sorting, then the same region is used again after the mode
// is switched off, without being rebuilt.
TEST(ContextMenuRegionTest, SortModeSwitchesTheMenuOff) {
  PopupHarness h;
  SortModeScope::provide(h.home, true);
  auto* row = new PressRegion(PressRegionConfig{.onPressed = [] {}}, nullptr, nullptr);
  auto* region = new ContextMenuRegion({PopupMenuItem::make({.label = "Rename", .onSelected = [] {}})}, row, nullptr);
  auto* item = new SortableItem(0, region, h.home);
  item->setGeometry(100, 200, 400, 56);
  item->show();
  popuptest::popupMouse(row, QEvent::MouseButtonRelease, QPointF(30, 20), Qt::RightButton);
  row->setFocus();
  QTest::keyClick(row, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(h.navigator->depth(), 1);
  EXPECT_EQ(region->route(), nullptr);
  SortModeScope::provide(h.home, false);
  popuptest::popupMouse(row, QEvent::MouseButtonRelease, QPointF(30, 20), Qt::RightButton);
  EXPECT_NE(region->route(), nullptr);
  h.settle();
}

// The region drops its route within the call that turns sorting on, while the page is checked only
// after the frames have run.
TEST(ContextMenuRegionTest, ASortBeginningWhileTheMenuIsOpenClosesItAfterTheFrame) {
  PopupHarness h;
  SortModeScope::provide(h.home, false);
  auto* row = new PressRegion(PressRegionConfig{.onPressed = [] {}}, nullptr, nullptr);
  auto* region = new ContextMenuRegion({PopupMenuItem::make({.label = "Rename", .onSelected = [] {}})}, row, nullptr);
  auto* item = new SortableItem(0, region, h.home);
  item->setGeometry(100, 200, 400, 56);
  item->show();
  popuptest::popupMouse(row, QEvent::MouseButtonRelease, QPointF(30, 20), Qt::RightButton);
  ASSERT_NE(region->route(), nullptr);
  h.settle();
  // The menu has to be fully open first, otherwise the later depth of 1 would prove nothing.
  ASSERT_EQ(h.navigator->depth(), 2);

  SortModeScope::provide(h.home, true);
  EXPECT_EQ(region->route(), nullptr);
  h.settle();
  EXPECT_EQ(h.navigator->depth(), 1);
  // Ending the sort opens nothing by itself.
  SortModeScope::provide(h.home, false);
  h.settle();
  EXPECT_EQ(h.navigator->depth(), 1);
}

TEST(ContextMenuRegionTest, SecondaryClickAndShiftF10OpenTheMenuAndF10AloneDoesNot) {
  PopupHarness h;
  auto* row = new PressRegion(PressRegionConfig{.onPressed = [] {}}, nullptr, nullptr);
  auto* region = new ContextMenuRegion({PopupMenuItem::make({.label = "Rename", .onSelected = [] {}})}, row, h.home);
  region->setGeometry(100, 200, 400, 56);
  region->show();
  popuptest::popupMouse(row, QEvent::MouseButtonPress, QPointF(30, 20), Qt::RightButton);
  EXPECT_EQ(h.navigator->depth(), 1);  // opens at the release
  popuptest::popupMouse(row, QEvent::MouseButtonRelease, QPointF(30, 20), Qt::RightButton);
  ASSERT_NE(region->route(), nullptr);
  h.settle();
  // The row fills the region at 100, 200, so a click at 30, 20 puts the menu's corner at 130, 220,
  // right at the pointer.
  EXPECT_EQ(region->route()->popupRect().topLeft(), QPointF(130, 220));
  region->route()->dismiss();
  h.settle();

  row->setFocus();
  QTest::keyClick(row, Qt::Key_F10);
  // The first press of F10 has no modifier and must leave the navigator alone.
  EXPECT_EQ(h.navigator->depth(), 1);
  QTest::keyClick(row, Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_NE(region->route(), nullptr);
  h.settle();
  // Under the region's bottom-left corner and clear of the region: above it when it fits.
  const QRectF popup = region->route()->popupRect();
  // A menu opened from the keyboard has no pointer position, so it lines up with the region's left
  // edge. Its bottom may reach 192 at most, which is 8 above the region's top at 200.
  EXPECT_EQ(popup.left(), 100);
  EXPECT_LE(popup.bottom(), 192);
  region->route()->dismiss();
  h.settle();

  // Without items the region offers nothing.
  region->setItems({});
  popuptest::popupMouse(row, QEvent::MouseButtonRelease, QPointF(30, 20), Qt::RightButton);
  EXPECT_EQ(h.navigator->depth(), 1);
}

// A finger or a pen held 500 ms on a row opens its menu where it went down, clear of the row,
// and the press does not also tap the row; a mouse held as long, or a finger that moves, does not.
TEST(ContextMenuRegionTest, ALongPressOfAFingerOrPenOpensTheMenuWhereItWentDown) {
  // Made by hand so that the events carry a touch or pen device. They are declared outside the
  // loop because the cases and the events refer to them by pointer.
  const QPointingDevice finger(QStringLiteral("finger"), 11, QInputDevice::DeviceType::TouchScreen,
                               QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 1, 0);
  const QPointingDevice pen(QStringLiteral("pen"), 12, QInputDevice::DeviceType::Stylus,
                            QPointingDevice::PointerType::Pen, QInputDevice::Capability::Position, 1, 0);
  struct Case {
    const char* name;
    const QPointingDevice* device;
    // Relative to the row, like the press at 30, 20. A shift to 34, 22 still counts as holding
    // still, while 30, 60 is 40 further down and gives up the long press.
    QPointF moveTo;  // where the pointer is before the 500 ms are up
    bool opens;
  };
  const Case cases[] = {
      {"finger", &finger, QPointF(34, 22), true},
      {"pen", &pen, QPointF(30, 20), true},
      {"mouse", QPointingDevice::primaryPointingDevice(), QPointF(30, 20), false},
      {"finger that moves", &finger, QPointF(30, 60), false},
  };
  for (const Case& c : cases) {
    PopupHarness h;
    int taps = 0;
    auto* row = new PressRegion(PressRegionConfig{.onPressed = [&taps] { ++taps; }}, nullptr, nullptr);
    auto* region = new ContextMenuRegion({PopupMenuItem::make({.label = "Rename", .onSelected = [] {}})}, row, h.home);
    region->setGeometry(100, 200, 400, 56);
    region->show();
    auto send = [&](QEvent::Type type, QPointF local) {
      // Qt reports the buttons still held after the event, so a release carries none.
      const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
      QMouseEvent e(type, local, local, row->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier, c.device);
      QApplication::sendEvent(row, &e);
    };
    send(QEvent::MouseButtonPress, QPointF(30, 20));
    send(QEvent::MouseMove, c.moveTo);
    // Frames of 16 ms: the press is 464 ms old at the 30th, 528 at the 34th.
    for (int frame = 0; frame < 30; ++frame) h.clock.pump(std::chrono::milliseconds(16));
    // The count starts at the first frame, so 30 pumps make 29 steps of 16 ms, or 464 ms, and no
    // menu may be open yet. Four more give 33 steps, or 528 ms, which is past the limit.
    EXPECT_EQ(region->route(), nullptr) << c.name;
    for (int frame = 0; frame < 4; ++frame) h.clock.pump(std::chrono::milliseconds(16));
    EXPECT_EQ(region->route() != nullptr, c.opens) << c.name;
    // The pointer is let go only after the menu has opened, the moment at which an ordinary press
    // would turn into a tap.
    send(QEvent::MouseButtonRelease, c.moveTo);
    h.settle();
    if (c.opens) {
      EXPECT_EQ(taps, 0) << c.name;
      // The row must also lose its pressed look, or it would stay highlighted under the menu.
      EXPECT_FALSE(row->states().count(InteractionState::pressed)) << c.name;
      ASSERT_NE(region->route(), nullptr) << c.name;
      const QRectF popup = region->route()->popupRect();
      EXPECT_FALSE(popup.intersects(QRectF(100, 200, 400, 56))) << c.name;
      // 100 + 30 is where the press began. The finger had moved on to 34 by the time the menu
      // opened, so using its latest position would give 134 and fail the tolerance of 1.
      EXPECT_NEAR(popup.left(), 130, 1) << c.name;
    } else {
      EXPECT_EQ(h.navigator->depth(), 1) << c.name;
    }
  }
}

}  // namespace
}  // namespace orvia
