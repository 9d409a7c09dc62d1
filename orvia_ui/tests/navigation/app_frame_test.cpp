// The application frame and page scaffolding: theme choice and its cross-fade, the text-scale
// clamp, view facts by aspect, the scaffold's layers and the navigation bar's choice.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <limits>

#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/navigation_bar.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/tests/navigation/nav_test_support.h"

namespace orvia {
namespace {

// Without the dark flag, darkTheme stays unset, which is the state the fallback check in
// ThemeFollowsModeAndPlatform relies on. The home builder hands its widget to the parent it is
// given, so that parent owns it.
OrviaAppConfig frameTestConfig(bool withDark) {
  OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  ThemeDataParams light;
  light.brightness = Brightness::light;
  config.theme = ThemeData::create(light);
  if (withDark) {
    ThemeDataParams dark;
    dark.brightness = Brightness::dark;
    config.darkTheme = ThemeData::create(dark);
  }
  config.home = [](QWidget* parent) { return new QWidget(parent); };
  return config;
}

TEST(AppFrameTest, TextScaleIsClamped) {
  // As the maximum, infinity leaves the upper side open, so the platform's 2.0 comes through
  // unchanged.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<double> forced;
    double platform, min, max, expected;
  } cases[] = {
      {std::nullopt, 2.0, 0.8, 1.4, 1.4},
      {0.5, 1.0, 0.8, 1.4, 0.8},
      {std::nullopt, 2.0, 0.0, inf, 2.0},
      {1.1, 2.0, 0.8, 1.4, 1.1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(effectiveTextScale(c.forced, c.platform, c.min, c.max), c.expected);
}

TEST(AppFrameTest, ThemeFollowsModeAndPlatform) {
  OrviaAppConfig config = frameTestConfig(false);
  config.themeMode = ThemeMode::dark;
  EXPECT_EQ(OrviaApp::themeOf(config, true), config.theme);  // no dark theme: the light one
  // The fresh config also drops the forced dark mode, so the next two checks run in the default
  // mode, where the platform flag alone picks the theme.
  config = frameTestConfig(true);
  EXPECT_EQ(OrviaApp::themeOf(config, true), config.darkTheme);
  EXPECT_EQ(OrviaApp::themeOf(config, false), config.theme);
  config.themeMode = ThemeMode::light;
  EXPECT_EQ(OrviaApp::themeOf(config, true), config.theme);
}

TEST(AppFrameTest, APlatformSwitchCrossFadesOver200Milliseconds) {
  navtest::NavHarness h;
  OrviaAppConfig config = frameTestConfig(true);
  config.minTextScale = 0.8;
  config.maxTextScale = 1.4;
  OrviaApp app(config, h.host.get());
  app.resize(400, 300);
  app.show();
  EXPECT_EQ(OrviaApp::rootNavigator(), app.navigator());
  EXPECT_EQ(app.navigator()->depth(), 1);
  // The limits set above cut 2.0 to 1.4, and the navigator must read that clamped factor from its
  // scope, not the raw platform value.
  app.setPlatformTextScale(2.0);
  EXPECT_DOUBLE_EQ(app.textScale(), 1.4);
  EXPECT_DOUBLE_EQ(Scope<TextScale>::of(app.navigator()).factor, 1.4);

  // The theme host holds the new data at once; only the look is still fading, so the two are
  // checked separately.
  app.setPlatformDark(true);
  EXPECT_EQ(app.themeHost()->data(), config.darkTheme);
  EXPECT_TRUE(app.isCrossFading());
  h.clock.pump();  // the fade's first frame
  // Time is counted from the fade's first frame, since the switch itself happens between frames.
  // The end is seen only on a frame, hence the upper limit of 200 ms plus two refresh intervals.
  const Duration started = h.clock.now();
  h.clock.pump(milliseconds(100));
  EXPECT_TRUE(app.isCrossFading());
  EXPECT_GT(app.crossFadeProgress(), 0.3);
  h.clock.pumpUntilIdle();
  EXPECT_FALSE(app.isCrossFading());
  EXPECT_GE(h.clock.now() - started, milliseconds(200));
  EXPECT_LE(h.clock.now() - started, milliseconds(200) + 2 * h.clock.refreshInterval());
}

TEST(ViewScopeTest, WatchersHearOnlyTheirAspect) {
  QWidget root;
  auto* child = new QWidget(&root);
  // The facts are in place before the watchers subscribe, so the counters record later changes
  // only.
  ViewScope::provide(&root, ViewFacts{QSizeF(500, 800), isMobileWidth(500), QSizeF(0, 0)});
  int sizeChanges = 0, mobileChanges = 0, controlChanges = 0;
  Subscription a = ViewScope::watch(child, [&]() { ++sizeChanges; }, kViewSize);
  Subscription b = ViewScope::watch(child, [&]() { ++mobileChanges; }, kViewIsMobile);
  Subscription c = ViewScope::watch(child, [&]() { ++controlChanges; }, kViewWindowControls);
  // A width of 550 still counts as mobile, so only the size watcher hears it. The step to 700
  // below flips the mobile fact too, giving counts of 2 and 1, while the unchanged window controls
  // stay at 0.
  ViewScope::provide(&root, ViewFacts{QSizeF(550, 800), isMobileWidth(550), QSizeF(0, 0)});
  EXPECT_EQ(sizeChanges, 1);
  EXPECT_EQ(mobileChanges, 0);
  ViewScope::provide(&root, ViewFacts{QSizeF(700, 800), isMobileWidth(700), QSizeF(0, 0)});
  EXPECT_EQ(sizeChanges, 2);
  EXPECT_EQ(mobileChanges, 1);
  EXPECT_EQ(controlChanges, 0);
  EXPECT_EQ(ViewScope::windowControlsOf(child), QSizeF(0, 0));
  // With nothing provided for them, these lookups fall back: the page counts as active, the bottom
  // inset is zero and the top inset is empty rather than zero.
  EXPECT_TRUE(isPageActive(child));
  EXPECT_DOUBLE_EQ(bottomInsetOf(child), 0.0);
  EXPECT_FALSE(topInsetOf(child).has_value());
  int insetChanges = 0;
  Scope<TopInset>::provide(&root, TopInset{});
  Subscription d = Scope<TopInset>::watch(child, [&](const TopInset*, AspectMask) { ++insetChanges; });
  // Providing an equal value again must not wake the watcher, or each rebuild that repeats the
  // same inset would cause needless work below.
  Scope<TopInset>::provide(&root, TopInset{});
  EXPECT_EQ(insetChanges, 0);
}

TEST(ScaffoldTest, TheBodyScrollsUnderTheFloatingBar) {
  QWidget root;
  root.setAttribute(Qt::WA_DontShowOnScreen);
  ViewScope::provide(&root, ViewFacts{QSizeF(400, 600), true, QSizeF(0, 0)});
  auto* scaffold = new OrviaScaffold(&root);
  auto* body = new QWidget;
  scaffold->setBody(body);
  auto* foot = new QWidget;
  foot->setFixedHeight(48);
  scaffold->setFoot(foot);
  scaffold->resize(400, 600);
  root.show();
  // The body gets the full page, behind both the bar and the foot. It learns what is covered
  // through the insets checked below: the bar's height plus 12 at the top, the foot's fixed 48 at
  // the bottom.
  EXPECT_EQ(body->geometry(), QRect(0, 0, 400, 600));
  EXPECT_EQ(scaffold->appBar()->geometry(), QRect(0, 0, 400, AppBar::kHeight + AppBar::kScrimExtension));
  EXPECT_EQ(scaffold->appBar()->edgeSpace(), 16);  // mobile-sized view
  EXPECT_EQ(scaffold->appBar()->leadingWidth(), 72);
  EXPECT_EQ(topInsetOf(body), AppBar::kHeight + 12.0);
  EXPECT_DOUBLE_EQ(bottomInsetOf(body), 48.0);
  scaffold->appBar()->setTitle(QStringLiteral("Profiles"));
  EXPECT_EQ(scaffold->appBar()->titleRect().left(), 16);
  scaffold->appBar()->setCenterTitle(true);
  // QRectF keeps the exact centre. The integer QRect::center() rounds down: a rect at 150 with
  // width 100 would give 199, not 200.
  EXPECT_DOUBLE_EQ(QRectF(scaffold->appBar()->titleRect()).center().x(), 200.0);
  // The scaffold keeps its 400 px width here; the edge space follows the provided view facts, not
  // the bar's own size.
  ViewScope::provide(&root, ViewFacts{QSizeF(900, 600), false, QSizeF(0, 0)});
  EXPECT_EQ(scaffold->appBar()->edgeSpace(), 20);
}

TEST(ScaffoldTest, FocusUnderTheBarScrollsTheControlIntoView) {
  navtest::NavHarness h;
  // Focus needs an active window, so the host is hidden while the attribute changes and shown
  // again once the scaffold is in place.
  h.host->hide();  // a window the offscreen platform can activate
  h.host->setAttribute(Qt::WA_DontShowOnScreen, false);
  auto* scaffold = new OrviaScaffold(h.host.get());
  auto* area = new QScrollArea;
  auto* column = new QWidget;
  column->resize(400, 2000);
  auto* field = new QLineEdit(column);
  field->setGeometry(10, 300, 200, 30);
  auto* first = new QLineEdit(column);
  first->setGeometry(10, 1000, 200, 30);
  area->setWidget(column);
  scaffold->setBody(area);
  scaffold->setGeometry(0, 0, 400, 600);
  scaffold->raise();
  h.host->show();
  h.host->activateWindow();
  (void)QTest::qWaitForWindowActive(h.host.get(), 1000);
  // Focus starts on the far field so that focusing the other one later is a real change. If the
  // platform grants no focus, the test is skipped.
  first->setFocus();
  if (QApplication::focusWidget() != first) GTEST_SKIP() << "no focus on this platform";
  h.settle();
  area->verticalScrollBar()->setValue(280);  // the field's top is about 20 px from the page top, under the bar
  const int fieldTop = field->mapTo(scaffold, QPoint()).y();
  ASSERT_LT(fieldTop, AppBar::kHeight);
  field->setFocus();
  // The focus change alone moves nothing; the scroll waits for the next frame, which forceFrame()
  // supplies.
  EXPECT_EQ(area->verticalScrollBar()->value(), 280);  // after the frame
  h.clock.forceFrame();
  // The page scrolls back by just the hidden part: a field top at 20 moves down by the bar's
  // height less 20 and ends at the bar's lower edge.
  EXPECT_EQ(area->verticalScrollBar()->value(), 280 - (AppBar::kHeight - fieldTop));
  EXPECT_EQ(field->mapTo(scaffold, QPoint()).y(), AppBar::kHeight);  // just below the bar
  const int settled = area->verticalScrollBar()->value();
  // At 1000 in the column, with the scroll value below 280, this field lies past the 600 px page.
  // Only controls under the bar are brought back, so the value must hold.
  first->setFocus();  // far below the bar: nothing moves
  h.clock.forceFrame();
  EXPECT_EQ(area->verticalScrollBar()->value(), settled);
}

TEST(NavigationBarTest, TapsReportTheIndexAndThePillFollowsTheCaller) {
  navtest::NavHarness h;
  NavigationBar bar({{nullptr, QStringLiteral("Home")}, {nullptr, QStringLiteral("Proxies")},
                     {nullptr, QStringLiteral("Connections")}, {nullptr, QStringLiteral("Settings")}},
                    0, h.host.get());
  bar.resize(400, NavigationBar::kBarHeight);
  EXPECT_DOUBLE_EQ(bar.destinationRect(1).width(), 100.0);
  EXPECT_DOUBLE_EQ(bar.pillValue(0), 1.0);  // shown at once on the first build
  std::vector<int> chosen;
  bar.setOnDestinationSelected([&](int i) { chosen.push_back(i); });
  // Four destinations share 400 px, so x = 50 is the middle of each 100 px cell, in that cell's
  // own coordinates.
  const QPoint middle(50, NavigationBar::kBarHeight / 2);
  QTest::mouseClick(bar.destinationWidget(0), Qt::LeftButton, {}, middle);  // the selected one again
  QTest::mouseClick(bar.destinationWidget(2), Qt::LeftButton, {}, middle);
  QTest::mousePress(bar.destinationWidget(1), Qt::LeftButton, {}, middle);
  // The move ends at x = 250, well outside the 100 px cell, so the release there must add nothing
  // to the chosen list.
  navtest::sendNavMouse(bar.destinationWidget(1), QEvent::MouseMove, middle + QPoint(200, 0), 5000);
  QTest::mouseRelease(bar.destinationWidget(1), Qt::LeftButton, {}, middle + QPoint(200, 0));  // moved off: no choice
  h.clock.pumpUntilIdle();
  EXPECT_EQ(chosen, (std::vector<int>{0, 2}));
  EXPECT_EQ(bar.selectedIndex(), 0);  // the caller decides
  bar.setSelectedIndex(2);
  // Both pills are read in mid-run: the new one has begun to grow and the old one to fade, and
  // neither jumps to its end value.
  h.clock.pump(milliseconds(250));
  h.clock.pump(milliseconds(100));
  EXPECT_GT(bar.pillValue(2), 0.0);
  EXPECT_LT(bar.pillValue(2), 1.0);
  EXPECT_LT(bar.pillValue(0), 1.0);
  h.clock.pumpUntilIdle();
  EXPECT_DOUBLE_EQ(bar.pillValue(2), 1.0);
  EXPECT_DOUBLE_EQ(bar.pillValue(0), 0.0);
  bar.setBottomPadding(20);
  EXPECT_EQ(bar.sizeHint().height(), 100);
}

}  // namespace
}  // namespace orvia
