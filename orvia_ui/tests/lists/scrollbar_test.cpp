#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <limits>

#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/scroll_mixins.h"
#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/runtime/scroll_physics.h"
#include "orvia_ui/tests/lists/list_test_support.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
namespace {

using std::chrono::milliseconds;

struct BarHarness {
  BarHarness() : override(clock), position(clock, std::make_shared<ClampingScrollPhysics>()) {
    position.applyDimensions(600, 0, 9400);
    host.resize(400, 600);
  }
  FakeFrameClock clock;
  FrameClockOverride override;
  ScrubbableScrollPosition position;
  QWidget host;
};

TEST(KitScrollbar, ThumbGeometry) {
  ScrollMetrics m;
  m.viewportDimension = 600;
  m.maxScrollExtent = 9400;
  auto t = scrollbarThumb(m, 600, {});
  EXPECT_DOUBLE_EQ(t.length, 48);  // 6 % of the track is under the minimum
  EXPECT_DOUBLE_EQ(t.top, 0);
  m.pixels = 9400;
  t = scrollbarThumb(m, 600, QMarginsF(0, 120, 0, 0));
  EXPECT_DOUBLE_EQ(t.top + t.length, 600);
  m.pixels = 0;
  EXPECT_DOUBLE_EQ(scrollbarThumb(m, 600, {}, true).top, 600 - 48);
  m.maxScrollExtent = 600;
  EXPECT_DOUBLE_EQ(scrollbarThumb(m, 600, {}).length, 300);
  EXPECT_DOUBLE_EQ(floatingBarClearance(120, 40), 80);
  EXPECT_DOUBLE_EQ(floatingBarClearance(30, 40), 0);
}

TEST(KitScrollbar, TrackClearsAFloatingBar) {
  BarHarness h;
  QWidget page;
  FloatingBarScope::provide(&page, 120);
  Scrollbar bar(h.position, &page);
  bar.resize(400, 600);
  bar.setMediaTopPadding(40);
  EXPECT_DOUBLE_EQ(bar.thumb().top, 120);  // 40 of padding + 80 of clearance
  Scrollbar plain(h.position, &h.host);
  plain.resize(400, 600);
  EXPECT_DOUBLE_EQ(plain.thumb().top, 0);
  EXPECT_EQ(FloatingBarScope::of(&plain), std::nullopt);
}

TEST(KitScrollbar, ScrubRates) {
  const std::vector<std::pair<double, double>> touch = {{0, 1}, {47.9, 1}, {48, 0.5}, {100, 0.25}, {144, 0.125}, {400, 0.125}};
  for (auto [d, rate] : touch) {
    EXPECT_DOUBLE_EQ(scrollbarScrubRate(d, TargetPlatform::android), rate) << d;
    EXPECT_DOUBLE_EQ(scrollbarScrubRate(d, TargetPlatform::linux), 1) << d;
  }
}

TEST(KitScrollbar, TouchScrubFollowsAtAQuarterAndSetsTheFlag) {
  BarHarness h;
  Scrollbar bar(h.position, &h.host);
  bar.resize(400, 600);
  bar.setPlatform(TargetPlatform::iOS);
  bar.setScrubbable(&h.position);
  std::vector<std::optional<double>> told;
  bar.onScrub = [&](std::optional<double> r) { told.push_back(r); };
  ASSERT_TRUE(bar.pressAt(QPointF(396, 10)));
  EXPECT_TRUE(h.position.scrubbing);
  bar.dragTo(QPointF(396, 110));
  const double fullRate = h.position.pixels();
  bar.dragTo(QPointF(296, 110));  // 100 px sideways: rate 0.25
  bar.dragTo(QPointF(296, 210));
  EXPECT_NEAR(h.position.pixels() - fullRate, fullRate / 4, 1e-6);
  bar.release();
  EXPECT_FALSE(h.position.scrubbing);
  EXPECT_EQ(told, (std::vector<std::optional<double>>{1.0, 0.25, std::nullopt}));
  EXPECT_FALSE(h.position.isScrolling());  // no fling after scrubbing
}

TEST(KitScrollbar, DesktopIgnoresSidewaysMovement) {
  BarHarness h;
  Scrollbar bar(h.position, &h.host);
  bar.resize(400, 600);
  bar.setPlatform(TargetPlatform::windows);
  std::vector<std::optional<double>> told;
  bar.onScrub = [&](std::optional<double> r) { told.push_back(r); };
  bar.pressAt(QPointF(396, 10));
  bar.dragTo(QPointF(200, 110));
  EXPECT_DOUBLE_EQ(bar.scrubRate(), 1);
  EXPECT_NEAR(h.position.pixels(), 100.0 / (600 - 48) * 9400, 1e-6);
  bar.release();
  EXPECT_EQ(told, (std::vector<std::optional<double>>{1.0, std::nullopt}));
}

// A view's layout that moves the position to keep its rows in view (rows came in above) is no
// scroll: a hidden thumb stays hidden, a shown one follows.
TEST(KitScrollbar, AContentCorrectionShowsNoThumb) {
  BarHarness h;
  Scrollbar bar(h.position, &h.host);
  {
    const Scrollbar::ContentCorrection correcting(&bar);
    h.position.correctPixels(300);
    h.position.jumpWithin(400);
  }
  h.clock.pump(milliseconds(16));
  h.clock.pump(milliseconds(300));
  EXPECT_EQ(bar.presence(), 0);
  h.position.jumpTo(500);  // a scroll
  h.clock.pump(milliseconds(16));
  h.clock.pump(milliseconds(300));
  EXPECT_DOUBLE_EQ(bar.presence(), 1);
}

TEST(KitScrollbar, ThumbShowsOnScrollAndFadesWhenIdle) {
  BarHarness h;
  Scrollbar bar(h.position, &h.host);
  EXPECT_EQ(bar.presence(), 0);
  h.position.jumpTo(500);
  h.clock.pump(milliseconds(16));
  h.clock.pump(milliseconds(300));
  EXPECT_DOUBLE_EQ(bar.presence(), 1);
  h.clock.pump(milliseconds(1000));
  EXPECT_DOUBLE_EQ(bar.presence(), 1);  // still inside the idle time
  h.clock.pump(milliseconds(300));
  h.clock.pumpUntilIdle();
  EXPECT_DOUBLE_EQ(bar.presence(), 0);
  EXPECT_FALSE(h.clock.frameRequested());
}

TEST(KitScrollbar, HiddenInASheetBelowItsTopStopUnlessHeld) {
  BarHarness h;
  h.host.show();
  bool open = false;
  ChangeNotifier openChanged;
  const int sheet = 0;
  ScrollbarSheetLink::set(&h.position, ScrollbarSheetLink{&sheet, [&]() { return open; },
                                                          [&](std::function<void()> f) { return openChanged.listen(f); }});
  Scrollbar bar(h.position, &h.host);
  bar.resize(400, 600);
  bar.setAlwaysShowThumb(true);
  const auto alpha = [&]() { return bar.thumbColour().alphaF(); };
  EXPECT_DOUBLE_EQ(bar.sheetPresence(), 0);
  EXPECT_EQ(alpha(), 0);
  h.position.jumpTo(400);  // scrolling does not show it below the top stop
  h.clock.pumpUntilIdle();
  EXPECT_EQ(alpha(), 0);
  // At the top stop it fades in over 250 ms.
  open = true;
  openChanged.notify();
  h.clock.pump(milliseconds(0));
  h.clock.pump(milliseconds(125));
  EXPECT_GT(bar.sheetPresence(), 0.2);
  EXPECT_LT(bar.sheetPresence(), 0.8);
  h.clock.pump(milliseconds(130));
  EXPECT_DOUBLE_EQ(bar.sheetPresence(), 1);
  EXPECT_GT(alpha(), 0.2);
  // Held while the sheet leaves the stop: it stays; on release it fades out.
  ASSERT_TRUE(bar.pressAt(QPointF(395, bar.thumb().center())));
  open = false;
  openChanged.notify();
  h.clock.pumpUntilIdle();
  EXPECT_DOUBLE_EQ(bar.sheetPresence(), 1);
  bar.release();
  h.clock.pumpUntilIdle();
  EXPECT_DOUBLE_EQ(bar.sheetPresence(), 0);
  // Without the link (the sheet let go of the position) the bar shows again at once.
  ScrollbarSheetLink::set(&h.position, std::nullopt);
  EXPECT_DOUBLE_EQ(bar.sheetPresence(), 1);
}

TEST(FloatingScrollbar, PillLifecycle) {
  BarHarness h;
  FloatingScrollbar floating(h.position, &h.host);
  floating.resize(400, 600);
  floating.scrollbar().resize(400, 600);  // a hidden widget gets its resize event when shown
  floating.setPlatform(TargetPlatform::linux);
  std::vector<double> fractions;
  floating.labelBuilder = [&](double f) -> std::optional<QString> {
    fractions.push_back(f);
    return QStringLiteral("12:00:%1").arg(int(f * 59), 2, 10, QChar('0'));
  };
  EXPECT_FALSE(floating.pillMounted());
  floating.scrollbar().pressAt(QPointF(396, 10));
  EXPECT_TRUE(floating.pillMounted());
  h.clock.pumpUntilIdle();
  EXPECT_DOUBLE_EQ(floating.pillOpacity(), 1);
  floating.scrollbar().dragTo(QPointF(396, 600));
  const auto pill = floating.pill();
  ASSERT_TRUE(pill.has_value());
  EXPECT_EQ(pill->second, QStringLiteral("12:00:59"));
  EXPECT_LE(pill->first, 600 - 8);  // kept inside the view above the 8 px margin
  EXPECT_EQ(floating.rate(), std::optional<double>(1.0));
  floating.scrollbar().release();
  EXPECT_EQ(floating.rate(), std::nullopt);
  h.clock.pump(milliseconds(16));
  h.clock.pump(milliseconds(400));
  EXPECT_TRUE(floating.pillMounted());
  EXPECT_DOUBLE_EQ(floating.pillOpacity(), 1);
  // Pressing again within the delay keeps the pill without a fade.
  floating.scrollbar().pressAt(QPointF(396, floating.scrollbar().thumb().center()));
  h.clock.pump(milliseconds(600));
  EXPECT_DOUBLE_EQ(floating.pillOpacity(), 1);
  floating.scrollbar().release();
  h.clock.pumpUntilIdle();
  EXPECT_FALSE(floating.pillMounted());
}

TEST(FloatingScrollbar, NoLabelNoPill) {
  BarHarness h;
  FloatingScrollbar floating(h.position, &h.host);
  floating.resize(400, 600);
  floating.scrollbar().resize(400, 600);
  floating.labelBuilder = [](double) -> std::optional<QString> { return std::nullopt; };
  floating.scrollbar().pressAt(QPointF(396, 10));
  EXPECT_FALSE(floating.pill().has_value());
  h.position.applyDimensions(600, 0, 0);
  floating.labelBuilder = [](double) -> std::optional<QString> { return QStringLiteral("x"); };
  EXPECT_FALSE(floating.pill().has_value());  // content fits
}

// The application-wide behaviour puts the kit bar over vertical list views on desktop
// platforms as its scope and theme say; a view whose position has an own bar gets no second
// one, while a view nested in it with its own position keeps its bar.
TEST(ScrollBehaviorBar, FollowsTheBehaviourAndGivesWayToAnOwnBar) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  listtest::KeyedRows rows(200, 64, 64);
  Theme theme(ThemeData::create({.platform = TargetPlatform::windows}));
  theme.resize(400, 600);
  auto* view = new OrviaListView(rows, &theme);
  view->resize(400, 600);
  theme.show();
  view->layoutIfNeeded();
  Scrollbar* bar = view->behaviorBar().bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->parentWidget(), view);
  EXPECT_EQ(bar->geometry(), QRect(400 - ScrollBehaviorBar::kStripWidth, 0, ScrollBehaviorBar::kStripWidth, 600));
  EXPECT_FALSE(bar->ownBar());
  QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(bar);
  ASSERT_NE(announced, nullptr);
  EXPECT_TRUE(announced->state().invisible);  // a decoration, not a second thing to read out

  struct Case {
    const char* name;
    std::optional<ScrollBehavior> behavior;
    TargetPlatform platform;
    bool bar;
  };
  const std::vector<Case> cases = {
      {"root behaviour, desktop", std::nullopt, TargetPlatform::windows, true},
      {"root behaviour, touch", std::nullopt, TargetPlatform::android, false},
      {"shown bar, touch", ScrollBehavior::showBar(), TargetPlatform::android, true},
      {"hidden bar, desktop", ScrollBehavior::hiddenBar(), TargetPlatform::windows, false},
      {"base with padding, desktop", ScrollBehavior::base({0, 8, 0, 8}), TargetPlatform::macOS, true},
  };
  for (const Case& c : cases) {
    if (c.behavior) {
      Scope<ScrollBehavior>::provide(&theme, *c.behavior);
    } else {
      Scope<ScrollBehavior>::remove(&theme);
    }
    theme.setData(ThemeData::create({.platform = c.platform}));
    bar = view->behaviorBar().bar();
    ASSERT_EQ(bar != nullptr, c.bar) << c.name;
    if (bar) EXPECT_DOUBLE_EQ(bar->thumb().top, c.behavior ? c.behavior->padding.top() : 0.0) << c.name;
  }

  // A floating bar over the view's position is its own: the behaviour's bar goes, and comes
  // back with the floating one gone; a nested view keeps its bar meanwhile.
  auto* nested = new OrviaListView(rows, view);
  nested->resize(200, 300);
  ASSERT_NE(view->behaviorBar().bar(), nullptr);
  ASSERT_NE(nested->behaviorBar().bar(), nullptr);
  auto floating = std::make_unique<FloatingScrollbar>(view->position(), &theme);
  EXPECT_TRUE(Scrollbar::hasOwnBar(&view->position()));
  EXPECT_EQ(view->behaviorBar().bar(), nullptr);
  EXPECT_NE(nested->behaviorBar().bar(), nullptr);
  floating.reset();
  EXPECT_FALSE(Scrollbar::hasOwnBar(&view->position()));
  QTRY_VERIFY_WITH_TIMEOUT(view->behaviorBar().bar() != nullptr, 2000);
}

// A floating bar torn down with its window, before the view it stood over, leaves that view
// no bar to make under the dying window; a floating bar removed on its own gives the view its
// bar back on the next turn of the event loop.
TEST(ScrollBehaviorBar, MakesNoBarWhileItsWindowGoes) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  listtest::KeyedRows rows(200, 64, 64);
  auto window = std::make_unique<Theme>(ThemeData::create({.platform = TargetPlatform::windows}));
  window->resize(400, 600);
  ScrubbableScrollPosition shared(clock, std::make_shared<ClampingScrollPhysics>());
  // Children go in creation order: the front layer (holding the floating bars) first, then
  // the views under it.
  auto* front = new QWidget(window.get());
  new FloatingScrollbar(shared, front);
  auto* view = new OrviaListView(rows, window.get());
  view->resize(400, 600);
  auto* other = new OrviaListView(rows, window.get());
  other->resize(400, 300);
  window->show();
  view->layoutIfNeeded();
  ASSERT_NE(view->behaviorBar().bar(), nullptr);
  ASSERT_NE(other->behaviorBar().bar(), nullptr);

  // Over the view's own position: a floating bar that goes alone hands the bar back later.
  auto* over = new FloatingScrollbar(view->position(), window.get());
  EXPECT_EQ(view->behaviorBar().bar(), nullptr);
  delete over;
  EXPECT_EQ(view->behaviorBar().bar(), nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(view->behaviorBar().bar() != nullptr, 2000);

  // The window going takes the floating bars first; the views must not build under it.
  new FloatingScrollbar(view->position(), front);
  ASSERT_EQ(view->behaviorBar().bar(), nullptr);
  int made = 0;
  struct Counter : QObject {
    int* made;
    explicit Counter(int* m) : made(m) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::ChildAdded) ++*made;
      return false;
    }
  } counter(&made);
  view->installEventFilter(&counter);
  other->installEventFilter(&counter);
  window.reset();
  EXPECT_EQ(made, 0);
}

// A floating bar laid over a list as the list's child lets every press, move and release off
// its thumb through to the list: a tap on a row under it reaches the row.
TEST(FloatingScrollbar, PassesPointerInputOffTheBarToTheListUnder) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  listtest::KeyedRows rows(200, 64, 64);
  Theme theme(ThemeData::create({.platform = TargetPlatform::windows}));
  theme.resize(400, 600);
  auto* view = new OrviaListView(rows, &theme);
  view->resize(400, 600);
  auto* floating = new FloatingScrollbar(view->position(), view);
  floating->setGeometry(view->rect());
  theme.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&theme));
  view->layoutIfNeeded();
  std::vector<std::size_t> taps;
  view->onTap = [&taps](std::size_t i) { taps.push_back(i); };
  // Through the window, as the system delivers it (to the topmost widget under the pointer).
  QWindow* window = theme.windowHandle();
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(taps, std::vector<std::size_t>{1});
  const double before = view->position().pixels();
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(396, 10));
  EXPECT_TRUE(floating->scrollbar().dragging());
  QTest::mouseMove(window, QPoint(396, 300));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(396, 300));
  EXPECT_GT(view->position().pixels(), before);
  EXPECT_EQ(taps.size(), 1u);
}

TEST(InitialPixelsInRange, ClampsBeforeTheFirstLayout) {
  struct Case {
    double initial;
    double expected;
    bool final;
  };
  const std::vector<Case> cases = {{2000, 500, false},
                                   {std::numeric_limits<double>::max(), 500, false},
                                   {std::nan(""), 500, false},
                                   {200, 200, true}};
  for (const Case& c : cases) {
    FakeFrameClock clock;
    ScrubbableScrollPosition position(clock, std::make_shared<ClampingScrollPhysics>());
    EXPECT_FALSE(position.scrubbing);
    InitialPixelsInRange::start(position, c.initial);
    EXPECT_EQ(position.applyDimensions(600, 0, 500), c.final) << c.initial;
    EXPECT_EQ(position.hasContentDimensions(), c.final) << c.initial;
    // Laid out again at the clamped pixels, the dimensions are final.
    EXPECT_TRUE(position.applyDimensions(600, 0, 500)) << c.initial;
    EXPECT_DOUBLE_EQ(position.pixels(), c.expected) << c.initial;
    EXPECT_FALSE(position.isScrolling());
    EXPECT_FALSE(clock.frameRequested());
  }
}

TEST(InitialPixelsInRange, LaterDimensionsAndLateStartsAreOrdinary) {
  FakeFrameClock clock;
  ScrollPosition position(clock, std::make_shared<ClampingScrollPhysics>());
  InitialPixelsInRange::start(position, 400);
  ASSERT_TRUE(position.applyDimensions(600, 0, 500));
  // The content shrinks under the offset: the base processing settles it as usual.
  EXPECT_TRUE(position.applyDimensions(600, 0, 300));
  clock.pumpUntilIdle();
  EXPECT_NEAR(position.pixels(), 300, 1e-6);
  // Started after the first layout: a jump into range.
  InitialPixelsInRange::start(position, 2000);
  EXPECT_NEAR(position.pixels(), 300, 1e-6);
  InitialPixelsInRange::start(position, 120);
  EXPECT_DOUBLE_EQ(position.pixels(), 120);
}

}  // namespace
}  // namespace orvia
