// The main screen offscreen on a stepped frame clock: layouts by width, page switching with
// its position map and fade, the sidebar and dock, back handling and the keep scope, the page
// area's focus group and glass hosts, the held dock and the route's accessible container.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include "base/completion.h"
#include "components/zavedo_desktop_form.h"
#include "database/database.h"
#include "state/collections/profiles.h"
#include "orvia_ui/dock/navigation_dock.h"
#include "orvia_ui/dock/navigation_sidebar.h"
#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/keep_scope.h"
#include "orvia_ui/frame/navigation_bar.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/lists/animated_visibility.h"
#include "orvia_ui/navigation/bar_item_presence.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_data.h"
#include "l10n/app_localizations.h"
#include "shell/home/home_page.h"
#include "shell/ui_texts.h"
#include "shell/home/home_page_view.h"
#include "views/zavedo/zavedo_notices_page.h"
#include "state/providers/navigation.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::shell;

namespace {

TEST(HomePageSwitchPlan, JumpsNextToDistantTargetsAndAnimatesOnePage) {
  struct Case {
    int current, target, count;
    bool animate;
    PageSwitchPlan plan;
  };
  const Case cases[] = {
      // The first tab to the fourth: position 2 shows the first tab, then one move to 3.
      {0, 3, 4, true, {2, {2, 1, 0, 3}, 3}},
      {3, 0, 4, true, {1, {0, 3, 2, 1}, 0}},
      {1, 3, 4, true, {2, {0, 2, 1, 3}, 3}},
      {1, 2, 4, true, {std::nullopt, {}, 2}},  // neighbours move directly
      {2, 2, 4, true, {std::nullopt, {}, 2}},
      {0, 3, 4, false, {3, {}, std::nullopt}},  // laptop and desktop jump
  };
  for (const Case& c : cases) {
    EXPECT_EQ(planPageSwitch(c.current, c.target, c.count, c.animate), c.plan) << c.current << "->" << c.target;
  }
}

TEST(HomePageSwitchPlan, OffsetsPositionsAndTimings) {
  struct Offset {
    int position;
    double scroll, width, d;
  };
  for (const Offset& o : {Offset{2, 150, 100, 0.5}, Offset{0, 250, 100, -1}, Offset{3, 0, 100, 1},
                          Offset{1, 100, 100, 0}, Offset{1, 50, 0, 0}}) {
    EXPECT_DOUBLE_EQ(fadeTabOffset(o.position, o.scroll, o.width), o.d) << o.position << " " << o.scroll;
  }
  const std::vector<int> map{2, 1, 0, 3};
  EXPECT_EQ(itemAtPosition(map, 2), 0);
  EXPECT_EQ(positionOfItem(map, 0), 2);
  EXPECT_EQ(itemAtPosition({}, 2), 2);
  EXPECT_EQ(pageSwitchDuration(TabAnimation::fade), orvia::milliseconds(220));
  EXPECT_EQ(pageSwitchDuration(TabAnimation::slide), orvia::milliseconds(300));
  EXPECT_NEAR(pageSwitchCurve(TabAnimation::slide).transform(0.5), orvia::curves::easeOut().transform(0.5), 1e-12);
  EXPECT_NEAR(pageSwitchCurve(TabAnimation::fade).transform(0.5), orvia::curves::easeInOut().transform(0.5), 1e-12);
}

// The home page in a home route on a root navigator, under a theme, on a fake frame clock.
struct HomeRig {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride clockOverride{clock};
  // The dashboard's cards read the profile list from the database.
  QTemporaryDir dataDir;
  std::unique_ptr<Database> database = std::make_unique<Database>(dataDir.filePath(QStringLiteral("database.sqlite")));
  state::Container container{{state::databaseProvider.overrideWithValue(database.get())}};
  std::unique_ptr<orvia::Theme> theme;
  orvia::Navigator* root = nullptr;
  QPointer<HomePage> home;
  int closes = 0;

  explicit HomeRig(std::function<void(AppSettingProps&)> settings = {}) {
    orvia::AnimationSwitch::setAnimationsDisabled(false);
    AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
    if (settings) {
      container.notifier(state::appSettingProvider).update([&](AppSettingProps p) {
        settings(p);
        return p;
      });
    }
    theme = std::make_unique<orvia::Theme>(orvia::ThemeData::create(orvia::ThemeDataParams{}));
    orvia::setUiLocalizationsOf(theme.get(), &appUiLocalizations());
    root = new orvia::Navigator;
    theme->setChild(root);
    theme->resize(1280, 800);
    HomeHooks hooks;
    hooks.handleClose = [this]() -> QCoro::Task<void> {
      ++closes;
      co_return;
    };
    root->push(std::make_unique<HomeRoute>([this, hooks](QWidget* host) -> QWidget* {
      home = new HomePage(container, hooks, host);
      return home.data();
    }));
    theme->show();
    settle();
  }
  ~HomeRig() { theme.reset(); }

  void resize(int w, int h) {
    theme->resize(w, h);
    container.notifier(state::viewSizeProvider).setState(QSizeF(w, h));
    settle();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      clock.pumpUntilIdle(orvia::milliseconds(16), 400);
    }
    QCoreApplication::processEvents();
  }
  void select(PageLabel label) { container.notifier(state::currentPageLabelProvider).setState(label); }
  // At 1280 px, the page of `label` shown with one route pushed on its own navigator.
  orvia::Navigator* pageWithARouteOnTop(PageLabel label) {
    resize(1280, 800);
    select(label);
    settle();
    orvia::Navigator* nested = view()->pageOf(label)->navigator();
    if (!nested) return nullptr;
    nested->push(std::make_unique<orvia::CardPageRoute>([](QWidget* host) { return new QWidget(host); }));
    settle();
    return nested;
  }
  HomePageView* view() const { return home->pageView(); }
  double page() const { return view()->controller().page(); }
  bool active(PageLabel label) const {
    NavigationPage* p = view()->pageOf(label);
    return p && p->isActive();
  }
};

TEST(HomePage, BeforeTheFirstLayoutOnlyThePageColourShows) {
  HomeRig rig;
  ASSERT_TRUE(rig.home);
  EXPECT_EQ(rig.home->backScope(), nullptr) << "nothing is built before the view has a size";
  const QImage image = rig.home->grab().toImage();
  const QRgb corner = image.pixel(0, 0);
  EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), corner);
  EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), corner);
  rig.resize(1280, 800);
  EXPECT_NE(rig.home->backScope(), nullptr);
}

TEST(HomePage, WideLayoutsShowTheSidebarAndJumpWhateverTheAnimation) {
  for (const auto animation : {TabAnimation::slide, TabAnimation::fade}) {
    for (const int width : {700, 1280}) {
      HomeRig rig([&](AppSettingProps& s) { s.tabAnimation = animation; });
      rig.resize(width, 800);
      AppSidebarContainer* row = rig.home->sidebarContainer();
      EXPECT_TRUE(row->sidebarHolder()->shown()) << width;
      EXPECT_FALSE(rig.home->shell()->dockShown());
      EXPECT_FALSE(rig.home->shell()->barShown());
      EXPECT_EQ(rig.container.read(state::currentPageLabelProvider), PageLabel::dashboard) << "starts at the dashboard";
      row->selectItem(3);
      EXPECT_EQ(rig.container.read(state::currentPageLabelProvider), PageLabel::zavedoAccount);
      EXPECT_DOUBLE_EQ(rig.page(), 3.0) << "an immediate jump, width " << width;
      EXPECT_TRUE(rig.view()->positionMap().empty());
      rig.settle();
      EXPECT_TRUE(rig.active(PageLabel::zavedoAccount));
      EXPECT_FALSE(rig.active(PageLabel::dashboard));
      EXPECT_EQ(row->sidebar()->sidebar()->selectedIndex(), 3);
      // Pages opened from a page stay beside the sidebar: each page has its own navigator.
      ASSERT_NE(rig.view()->pageOf(PageLabel::zavedoAccount)->navigator(), nullptr);
      EXPECT_EQ(rig.view()->pageOf(PageLabel::zavedoAccount)->navigator()->objectName(), "zavedoAccount_navigator");
      EXPECT_EQ(rig.container.read(state::sideWidthProvider), width - rig.home->shell()->width());
      EXPECT_GT(rig.container.read(state::sideWidthProvider), 40);
    }
  }
}

// The caption bar draws the sidebar's band as wide as the home reports it: a home that leaves
// (signed out: the gate hides it and lets it go) takes its band along, one shown again brings it back.
TEST(HomePage, AHomeThatLeavesTakesTheSidebarsShareOfTheViewAlong) {
  HomeRig rig;
  rig.resize(1280, 800);
  ASSERT_GT(rig.container.read(state::sideWidthProvider), 40);
  rig.home->hide();
  rig.settle();
  EXPECT_EQ(rig.container.read(state::sideWidthProvider), 0) << "hidden";
  rig.home->show();
  rig.settle();
  EXPECT_GT(rig.container.read(state::sideWidthProvider), 40) << "shown again";
  rig.home->hide();
  rig.home->deleteLater();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  rig.settle();
  ASSERT_FALSE(rig.home);
  EXPECT_EQ(rig.container.read(state::sideWidthProvider), 0) << "gone";
}

TEST(HomePage, MobileSlideFromFirstToFourthTabMovesThroughOneNeighbour) {
  HomeRig rig([](AppSettingProps& s) { s.tabAnimation = TabAnimation::slide; });
  rig.resize(400, 800);
  EXPECT_TRUE(rig.home->shell()->dockShown());
  EXPECT_FALSE(rig.home->sidebarContainer()->sidebarHolder()->shown());
  rig.home->shell()->dock()->activate(3);
  EXPECT_EQ(rig.container.read(state::currentPageLabelProvider), PageLabel::zavedoAccount);
  // Position 2 now shows the first tab: the screen did not change.
  EXPECT_DOUBLE_EQ(rig.page(), 2.0);
  EXPECT_EQ(rig.view()->positionMap(), (std::vector<int>{2, 1, 0, 3}));
  EXPECT_EQ(rig.view()->itemAt(2), 0);
  EXPECT_EQ(rig.view()->positionOf(PageLabel::dashboard), 2);
  rig.clock.pump(orvia::milliseconds(16));
  rig.clock.pump(orvia::milliseconds(134));
  EXPECT_GT(rig.page(), 2.0);
  EXPECT_LT(rig.page(), 3.0);
  // Mid-move in slide mode both pages are images side by side.
  FadeTabPage* incoming = rig.view()->fadePageOf(PageLabel::zavedoAccount);
  FadeTabPage* outgoing = rig.view()->fadePageOf(PageLabel::dashboard);
  ASSERT_TRUE(incoming && outgoing);
  EXPECT_TRUE(incoming->drawsSnapshot());
  EXPECT_TRUE(outgoing->drawsSnapshot());
  EXPECT_LT(outgoing->x(), 0);
  EXPECT_GT(incoming->x(), 0);
  rig.clock.pump(orvia::milliseconds(160));
  rig.settle();
  EXPECT_DOUBLE_EQ(rig.page(), 3.0);
  EXPECT_TRUE(rig.view()->positionMap().empty()) << "every position shows its own tab again";
  EXPECT_EQ(rig.view()->itemAt(2), 2);
  EXPECT_FALSE(incoming->drawsSnapshot());
  EXPECT_EQ(rig.home->shell()->dock()->selectedIndex(), 3);
}

TEST(HomePage, ASecondQuickSwitchOwnsThePositionMap) {
  HomeRig rig([](AppSettingProps& s) { s.tabAnimation = TabAnimation::slide; });
  rig.resize(400, 800);
  rig.select(PageLabel::zavedoAccount);
  rig.clock.pump(orvia::milliseconds(16));
  rig.clock.pump(orvia::milliseconds(16));
  const int first = rig.view()->navigationCounter();
  // Still near position 2, which shows the first tab: the shop is two away again.
  rig.select(PageLabel::zavedoShop);
  EXPECT_EQ(rig.view()->navigationCounter(), first + 1);
  EXPECT_EQ(rig.view()->positionMap(), (std::vector<int>{1, 0, 2, 3}))
      << "the first map went at once; the second switch installed its own";
  rig.settle();
  EXPECT_DOUBLE_EQ(rig.page(), 2.0);
  EXPECT_TRUE(rig.view()->positionMap().empty());
  EXPECT_TRUE(rig.active(PageLabel::zavedoShop));
}

TEST(HomePage, FadeCrossFadesImagesInPlace) {
  HomeRig rig([](AppSettingProps& s) { s.tabAnimation = TabAnimation::fade; });
  rig.resize(400, 800);
  rig.select(PageLabel::proxies);
  rig.clock.pump(orvia::milliseconds(16));
  rig.clock.pump(orvia::milliseconds(94));
  FadeTabPage* incoming = rig.view()->fadePageOf(PageLabel::proxies);
  FadeTabPage* outgoing = rig.view()->fadePageOf(PageLabel::dashboard);
  ASSERT_TRUE(incoming && outgoing);
  EXPECT_EQ(incoming->x(), 0);
  EXPECT_EQ(outgoing->x(), 0);
  EXPECT_TRUE(incoming->isVisible() && outgoing->isVisible());
  EXPECT_NEAR(incoming->opacity() + outgoing->opacity(), 1.0, 1e-9);
  EXPECT_GT(incoming->opacity(), 0.0);
  EXPECT_LT(incoming->opacity(), 1.0);
  // The incoming page was inactive (hidden in its keep scope) and still yields its image.
  EXPECT_TRUE(incoming->drawsSnapshot());
  const QImage shot = incoming->grab().toImage();
  QSet<QRgb> colours;
  for (int y = 0; y < shot.height(); y += 7) {
    for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 3) << "an image of the page, not an empty box";
  rig.settle();
  EXPECT_FALSE(outgoing->isVisible());
  EXPECT_FALSE(incoming->drawsSnapshot());
  EXPECT_DOUBLE_EQ(incoming->opacity(), 1.0);
}

TEST(HomePage, PagesNotAmongTheTabsShowTheFirstTab) {
  HomeRig rig;
  rig.resize(1280, 800);
  rig.select(PageLabel::zavedoShop);
  rig.settle();
  rig.select(PageLabel::profiles);
  rig.settle();
  EXPECT_EQ(rig.container.read(state::currentPageLabelProvider), PageLabel::profiles);
  EXPECT_DOUBLE_EQ(rig.page(), 0.0);
  EXPECT_TRUE(rig.active(PageLabel::dashboard));
  EXPECT_EQ(rig.home->sidebarContainer()->sidebar()->sidebar()->selectedIndex(), 0);
}

TEST(HomePage, ResizingAcrossTheBreakpointKeepsThePageAndItsState) {
  HomeRig rig;
  rig.resize(1280, 800);
  rig.select(PageLabel::zavedoShop);
  rig.settle();
  QPointer<QWidget> view = rig.home->pageElementOf(PageLabel::zavedoShop);
  ASSERT_TRUE(view);
  view->setProperty("mark", 42);
  rig.resize(400, 800);
  EXPECT_DOUBLE_EQ(rig.page(), 2.0);
  EXPECT_TRUE(rig.home->shell()->dockShown());
  EXPECT_EQ(rig.home->shell()->dock()->selectedIndex(), 2);
  EXPECT_EQ(rig.view()->pageOf(PageLabel::zavedoShop)->navigator(), nullptr) << "mobile pages open on the root";
  ASSERT_TRUE(view) << "the page's view survived";
  EXPECT_EQ(rig.home->pageElementOf(PageLabel::zavedoShop), view.data());
  EXPECT_EQ(view->property("mark").toInt(), 42);
  rig.resize(1280, 800);
  EXPECT_DOUBLE_EQ(rig.page(), 2.0);
  EXPECT_EQ(rig.home->pageElementOf(PageLabel::zavedoShop), view.data());
  EXPECT_TRUE(rig.home->sidebarContainer()->sidebarHolder()->shown());
}

// A page opened from a navigation page stays open when the window crosses the mobile width:
// the desktop page's own navigator goes with the layout and the page opens again on the root
// navigator; back on the desktop layout it is still there.
TEST(HomePage, TheAnnouncementsPageStaysOpenAcrossTheBreakpoint) {
  HomeRig rig;
  rig.resize(1280, 800);
  rig.select(PageLabel::dashboard);
  rig.settle();
  QWidget* home = rig.home->pageElementOf(PageLabel::dashboard);
  ASSERT_NE(home, nullptr);
  const auto shownPages = [&] {
    int n = 0;
    for (QWidget* w : rig.theme->findChildren<QWidget*>()) n += dynamic_cast<ZAvedoNoticesPage*>(w) && w->isVisibleTo(rig.theme.get()) ? 1 : 0;
    return n;
  };
  showZAvedoNotices(home, rig.container);
  rig.settle();
  ASSERT_EQ(shownPages(), 1);
  ASSERT_EQ(rig.view()->pageOf(PageLabel::dashboard)->navigator()->depth(), 2) << "on the desktop, in the page area";
  for (const int width : {400, 1280, 400}) {
    rig.resize(width, 800);
    EXPECT_TRUE(test::spinUntil([&] { rig.settle(); return shownPages() == 1; }, 5000)) << width << ": still open, once";
  }
  EXPECT_EQ(rig.root->depth(), 2) << "on the phone layout it stands on the root navigator";
}

// A page open in a destination the user is not on stays with that destination when the layout
// changes: it does not come up over the shown page, and it is there when the user goes back to
// its destination. The page of the shown destination stays open across the change.
TEST(HomePage, APageOfAnotherDestinationStaysWithItAcrossALayoutChange) {
  struct Crossing {
    int from;
    int to;
  };
  for (const Crossing crossing : {Crossing{1280, 400}, Crossing{720, 400}, Crossing{400, 1280}}) {
    SCOPED_TRACE(testing::Message() << crossing.from << " -> " << crossing.to);
    HomeRig rig;
    // Pages open on the wide layouts; the narrow start gets there from the desktop.
    rig.resize(crossing.from == 400 ? 1280 : crossing.from, 800);
    const auto open = [&](PageLabel label, const QString& name) {
      rig.select(label);
      rig.settle();
      QWidget* context = rig.home->pageElementOf(label);
      ASSERT_NE(context, nullptr);
      (void)orvia::BaseNavigator::push(context, [name](QWidget* parent) {
        auto* page = new QWidget(parent);
        page->setObjectName(name);
        return page;
      });
      rig.settle();
    };
    const auto shown = [&](const QString& name) {
      int n = 0;
      for (QWidget* w : rig.theme->findChildren<QWidget*>(name)) n += w->isVisibleTo(rig.theme.get()) ? 1 : 0;
      return n;
    };
    open(PageLabel::zavedoAccount, QStringLiteral("settingsSubPage"));
    ASSERT_EQ(shown(QStringLiteral("settingsSubPage")), 1);
    open(PageLabel::dashboard, QStringLiteral("dashboardSubPage"));
    ASSERT_EQ(shown(QStringLiteral("dashboardSubPage")), 1);
    ASSERT_EQ(shown(QStringLiteral("settingsSubPage")), 0) << "its destination is not shown";
    if (crossing.from == 400) rig.resize(400, 800);
    rig.resize(crossing.to, 800);
    rig.settle();
    EXPECT_EQ(shown(QStringLiteral("dashboardSubPage")), 1) << "the shown destination's page stays open";
    EXPECT_EQ(shown(QStringLiteral("settingsSubPage")), 0) << "the other destination's page stays with it";
    // Back closes the dashboard's page and uncovers the dashboard itself.
    rig.root->maybePop();
    rig.settle();
    EXPECT_EQ(shown(QStringLiteral("dashboardSubPage")), 0);
    EXPECT_EQ(shown(QStringLiteral("settingsSubPage")), 0);
    EXPECT_TRUE(rig.home->pageElementOf(PageLabel::dashboard)->isVisibleTo(rig.theme.get()));
    // Going to settings shows its page where that layout opens pages.
    rig.select(PageLabel::zavedoAccount);
    rig.settle();
    EXPECT_EQ(shown(QStringLiteral("settingsSubPage")), 1) << "kept for its destination";
    if (crossing.to == 400) {
      EXPECT_EQ(rig.root->depth(), 2) << "on the phone layout it stands on the root navigator";
    } else {
      ASSERT_NE(rig.view()->pageOf(PageLabel::zavedoAccount)->navigator(), nullptr);
      EXPECT_EQ(rig.view()->pageOf(PageLabel::zavedoAccount)->navigator()->depth(), 2) << "in the page area";
      EXPECT_EQ(rig.root->depth(), 1);
    }
    EXPECT_EQ(rig.closes, 0);
  }
}

TEST(HomePage, BottomBarInPlaceOfTheDockBySetting) {
  HomeRig rig([](AppSettingProps& s) { s.floatingNavigationBar = false; });
  rig.resize(400, 800);
  EXPECT_TRUE(rig.home->shell()->barShown());
  EXPECT_FALSE(rig.home->shell()->dockShown());
  EXPECT_LE(rig.view()->height(), 800 - orvia::NavigationBar::kBarHeight) << "the bar sits below the page area";
  EXPECT_EQ(orvia::bottomInsetOf(rig.view()->pageOf(PageLabel::dashboard)), 0.0);
  // A tap on a destination of the bar selects its page.
  QWidget* destination = rig.home->shell()->bar()->destinationWidget(1);
  ASSERT_NE(destination, nullptr);
  QTest::mouseClick(destination, Qt::LeftButton, {}, destination->rect().center());
  rig.settle();
  EXPECT_EQ(rig.container.read(state::currentPageLabelProvider), PageLabel::proxies);
  EXPECT_EQ(rig.home->shell()->bar()->selectedIndex(), 1);
  rig.container.notifier(state::appSettingProvider).update([](AppSettingProps p) {
    p.floatingNavigationBar = true;
    return p;
  });
  rig.settle();
  EXPECT_TRUE(rig.home->shell()->dockShown());
  EXPECT_GT(orvia::bottomInsetOf(rig.view()->pageOf(PageLabel::dashboard)), 0.0) << "pages keep the dock's inset free";
}

// The names a screen reader reads in `root`'s shown part (rows, bar items, dock slots).
QStringList shownNames(QWidget* root) {
  QStringList names;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root)) continue;
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w)) {
      const QString name = a->text(QAccessible::Name);
      if (!name.isEmpty()) names << name;
    }
  }
  return names;
}

// A language change alone reaches the sidebar, the floating dock and the bottom bar at once,
// as soon as its tables are in use.
TEST(HomePage, ALanguageChangeRenamesTheSidebarDockAndBarAtOnce) {
  struct Case {
    int width;
    bool floating;
    const char* where;
  };
  for (const Case& c : {Case{1280, true, "sidebar"}, Case{400, true, "dock"}, Case{400, false, "bar"}}) {
    SCOPED_TRACE(c.where);
    HomeRig rig([&](AppSettingProps& s) { s.floatingNavigationBar = c.floating; });
    rig.resize(c.width, 800);
    QWidget* navigation = c.width > 600 ? static_cast<QWidget*>(rig.home->sidebarContainer()->sidebar())
                          : c.floating ? static_cast<QWidget*>(rig.home->shell()->dock())
                                       : static_cast<QWidget*>(rig.home->shell()->bar());
    ASSERT_NE(navigation, nullptr);
    const QString english = AppLocalizations().zavedoShop();
    ASSERT_TRUE(shownNames(navigation).contains(english)) << shownNames(navigation).join(",").toStdString();
    for (const Locale& locale : {Locale{QStringLiteral("ru")}, Locale{QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")}}) {
      SCOPED_TRACE(locale.toString().toStdString());
      rig.container.notifier(state::appSettingProvider).update([&](AppSettingProps p) {
        p.locale = locale.toString();
        return p;
      });
      AppLocalizations::load(locale);
      rig.container.notifier(state::loadedLocaleProvider).setState(locale.toString());
      rig.settle();
      navigation = c.width > 600 ? static_cast<QWidget*>(rig.home->sidebarContainer()->sidebar())
                   : c.floating ? static_cast<QWidget*>(rig.home->shell()->dock())
                                : static_cast<QWidget*>(rig.home->shell()->bar());
      const QStringList names = shownNames(navigation);
      const AppLocalizations now;
      for (const QString& name : {now.zavedoShop(), now.dashboard()}) {
        EXPECT_TRUE(names.contains(name)) << name.toStdString() << " in " << names.join(",").toStdString();
      }
      EXPECT_FALSE(names.contains(english)) << names.join(",").toStdString();
    }
    AppLocalizations::load(Locale{QStringLiteral("en")});
  }
}

TEST(HomePage, DesktopToggleFlipsTheStoredSettingLaptopUsesTheOverlay) {
  HomeRig rig;
  rig.resize(1280, 800);
  orvia::NavigationSidebar* sidebar = rig.home->sidebarContainer()->sidebar()->sidebar();
  EXPECT_TRUE(sidebar->expanded()) << "expanded by default on desktop";
  sidebar->toggle();
  rig.settle();
  EXPECT_FALSE(rig.container.read(state::appSettingProvider).sidebarExpanded);
  EXPECT_FALSE(rig.home->sidebarContainer()->sidebar()->sidebar()->expanded());
  rig.resize(700, 800);
  sidebar = rig.home->sidebarContainer()->sidebar()->sidebar();
  EXPECT_FALSE(sidebar->expanded()) << "never expanded in place on laptop";
  sidebar->toggle();
  rig.settle();
  EXPECT_TRUE(sidebar->overlayShown());
  EXPECT_FALSE(rig.container.read(state::appSettingProvider).sidebarExpanded) << "the setting is left alone";
}

// The settings page with a page opened from it, one opened from that and a dialog or sheet over
// them: crossing the mobile width either way moves that whole stack, as it is, to where the new
// layout opens pages (the root navigator on the phone layout, the page's own beside the sidebar
// otherwise); a dialog of the window itself stays above it all on the root navigator. Back then
// closes the same things in the same order, and the first page's opener gets its result.
TEST(HomePage, CrossingTheMobileWidthKeepsTheWholeRouteStack) {
  enum class Top { dialog, sheet };
  struct Case {
    int from, to;
    Top top;
    bool windowDialog;
  };
  const auto cross = [](const Case c) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " -> " << c.from);
    HomeRig rig;
    rig.theme->activateWindow();
    rig.resize(c.from, 800);
    rig.select(PageLabel::zavedoAccount);
    rig.settle();
    const auto pageOf = [](const QString& name, QPointer<QWidget>& made) {
      return [name, &made](QWidget* parent) -> QWidget* {
        made = new QWidget(parent);
        made->setObjectName(name);
        made->setFocusPolicy(Qt::StrongFocus);
        return made.data();
      };
    };
    QPointer<QWidget> system, rules, layer, windowLayer;
    const orvia::RouteFuture<QVariant> systemResult =
        orvia::BaseNavigator::push(rig.home->pageElementOf(PageLabel::zavedoAccount), pageOf(QStringLiteral("system"), system));
    rig.settle();
    ASSERT_TRUE(system);
    (void)orvia::BaseNavigator::push(system, pageOf(QStringLiteral("rules"), rules));
    rig.settle();
    ASSERT_TRUE(rules);
    if (c.top == Top::dialog) (void)orvia::showFloatingDialog(rules, pageOf(QStringLiteral("layer"), layer));
    else (void)orvia::showSheet(pageOf(QStringLiteral("layer"), layer), rules);
    rig.settle();
    ASSERT_TRUE(layer);
    if (c.windowDialog) (void)orvia::showFloatingDialog(rig.root, pageOf(QStringLiteral("window"), windowLayer));
    rig.settle();
    const std::vector<orvia::Route*> pages{orvia::Route::of(system), orvia::Route::of(rules), orvia::Route::of(layer)};
    orvia::Route* windowRoute = windowLayer ? orvia::Route::of(windowLayer) : nullptr;

    // Where the pages stand for a width: the same routes, in order, with the window's dialog on top.
    const auto expectStack = [&](int width) {
      SCOPED_TRACE(testing::Message() << "at " << width);
      ASSERT_TRUE(system && rules && layer) << "nothing was built again or dropped";
      EXPECT_EQ(orvia::Route::of(system), pages[0]);
      EXPECT_EQ(orvia::Route::of(rules), pages[1]);
      EXPECT_EQ(orvia::Route::of(layer), pages[2]);
      std::vector<orvia::Route*> root{rig.root->routeAt(0)};
      std::vector<orvia::Route*> nested;
      NavigationPage* page = rig.view()->pageOf(PageLabel::zavedoAccount);
      if (width <= 600) {
        root.insert(root.end(), pages.begin(), pages.end());
        EXPECT_EQ(page->navigator(), nullptr);
        EXPECT_TRUE(rig.home->shell()->dockShown());
      } else {
        ASSERT_NE(page->navigator(), nullptr);
        nested = {page->navigator()->routeAt(0)};
        nested.insert(nested.end(), pages.begin(), pages.end());
        std::vector<orvia::Route*> now;
        for (int i = 0; i < page->navigator()->depth(); ++i) now.push_back(page->navigator()->routeAt(i));
        EXPECT_EQ(now, nested) << "in the page area, beside the sidebar";
        EXPECT_TRUE(rig.home->sidebarContainer()->sidebarHolder()->shown());
      }
      if (windowRoute) root.push_back(windowRoute);
      std::vector<orvia::Route*> now;
      for (int i = 0; i < rig.root->depth(); ++i) now.push_back(rig.root->routeAt(i));
      EXPECT_EQ(now, root);
      EXPECT_TRUE(rules->isVisibleTo(rig.theme.get())) << "the page the user was on stays in sight";
      EXPECT_TRUE(layer->isVisibleTo(rig.theme.get()));
      EXPECT_EQ(QApplication::focusWidget(), windowLayer ? windowLayer.data() : layer.data()) << "the keyboard stays put";
    };
    expectStack(c.from);
    rig.resize(c.to, 800);
    expectStack(c.to);
    rig.resize(c.from, 800);
    expectStack(c.from);

    // Back: the window's dialog, the layer, the rules, then the system page with a result.
    if (windowLayer) {
      rig.root->maybePop();
      rig.settle();
      EXPECT_FALSE(windowLayer);
    }
    rig.root->maybePop();
    rig.settle();
    EXPECT_FALSE(layer);
    EXPECT_TRUE(rules && rules->isVisibleTo(rig.theme.get()));
    rig.root->maybePop();
    rig.settle();
    EXPECT_FALSE(rules);
    ASSERT_TRUE(system && system->isVisibleTo(rig.theme.get()));
    orvia::Navigator::of(system)->pop(QStringLiteral("done"));
    rig.settle();
    EXPECT_FALSE(system);
    ASSERT_TRUE(systemResult.isDone());
    EXPECT_EQ(systemResult.value().toString(), QStringLiteral("done"));
    EXPECT_TRUE(rig.home->pageElementOf(PageLabel::zavedoAccount)->isVisibleTo(rig.theme.get()));
    EXPECT_EQ(rig.root->depth(), 1);
    EXPECT_EQ(rig.closes, 0);
  };
  for (const Case c : {Case{720, 400, Top::dialog, false}, Case{1280, 400, Top::sheet, true}, Case{400, 720, Top::dialog, true},
                       Case{400, 1280, Top::sheet, false}}) {
    cross(c);
  }
}

TEST(HomePage, BackPopsThePagesOwnNavigatorThenRunsTheCloseHandling) {
  HomeRig rig;
  orvia::Navigator* nested = rig.pageWithARouteOnTop(PageLabel::proxies);
  ASSERT_NE(nested, nullptr);
  ASSERT_EQ(nested->depth(), 2);
  // The system back goes to the root navigator; the home route's guard handles it.
  rig.root->maybePop();
  rig.settle();
  EXPECT_EQ(nested->depth(), 1);
  EXPECT_EQ(rig.closes, 0);
  EXPECT_EQ(rig.root->depth(), 1) << "the home route is never popped";
  rig.root->maybePop();
  rig.settle();
  EXPECT_EQ(rig.closes, 1) << "nothing to pop: hide or exit by the close setting";
  EXPECT_EQ(rig.root->depth(), 1);
}

// The back action reaches the page's top route the way a back request does: through that
// route's own guards (an open menu folds its submenu first, a saving form stays).
TEST(HomePage, BackRespectsTheGuardsOfThePagesTopRoute) {
  HomeRig rig;
  orvia::Navigator* nested = rig.pageWithARouteOnTop(PageLabel::proxies);
  ASSERT_NE(nested, nullptr);
  ASSERT_EQ(nested->depth(), 2);
  orvia::Route* top = nested->current();
  ASSERT_NE(top, nullptr);
  bool holding = true;
  std::vector<bool> invoked;
  orvia::Subscription scope = top->addPopScope(orvia::Route::PopScope{
      [&holding] { return !holding; }, [&invoked](bool didPop, const QVariant&) { invoked.push_back(didPop); }});
  rig.root->maybePop();
  rig.settle();
  EXPECT_EQ(nested->depth(), 2) << "a guarded route is not popped by the back action";
  EXPECT_EQ(invoked, std::vector<bool>{false});
  EXPECT_EQ(rig.closes, 0) << "a refused back is not a close";
  holding = false;
  rig.root->maybePop();
  rig.settle();
  EXPECT_EQ(nested->depth(), 1);
  EXPECT_EQ(rig.closes, 0);
}

TEST(HomePage, MobileBackPopsTheRootNavigatorFirst) {
  HomeRig rig;
  rig.resize(400, 800);
  rig.root->push(std::make_unique<orvia::CardPageRoute>([](QWidget* host) { return new QWidget(host); }));
  rig.settle();
  rig.root->maybePop();
  rig.settle();
  EXPECT_EQ(rig.root->depth(), 1);
  EXPECT_EQ(rig.closes, 0);
  rig.root->maybePop();
  rig.settle();
  EXPECT_EQ(rig.closes, 1);
}

TEST(HomePage, PageAreaIsOneFocusGroupThatSkipsKeptPagesAndEachPageHasItsGlassHost) {
  HomeRig rig;
  rig.resize(1280, 800);
  rig.select(PageLabel::proxies);
  rig.settle();
  rig.select(PageLabel::dashboard);
  rig.settle();
  orvia::PageFocusScope* group = rig.home->shell()->pageGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->isAncestorOf(rig.view()));
  QWidget* shownView = rig.home->pageElementOf(PageLabel::dashboard);
  QWidget* keptView = rig.home->pageElementOf(PageLabel::proxies);
  ASSERT_TRUE(shownView && keptView);
  auto* shown = new QPushButton(QStringLiteral("shown"), shownView);
  auto* kept = new QPushButton(QStringLiteral("kept"), keptView);
  shown->show();
  kept->show();
  // Leaving a page, Tab and arrows go on in the group's order: the kept page is not in it.
  const std::vector<QWidget*> order = group->readingOrder();
  EXPECT_NE(std::find(order.begin(), order.end(), shown), order.end());
  EXPECT_EQ(std::find(order.begin(), order.end(), kept), order.end());
  // Arrows stop at the page area's edges: Left from a control at the page's start edge (one
  // that leaves the arrows to its page, as the kit's controls do) does not leave for the sidebar.
  rig.theme->activateWindow();
  QApplication::setActiveWindow(rig.theme.get());
  auto* edge = new QWidget(shownView);
  edge->setFocusPolicy(Qt::StrongFocus);
  edge->setGeometry(0, 200, 80, 30);
  edge->show();
  edge->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(edge->hasFocus());
  QTest::keyClick(edge, Qt::Key_Left);
  EXPECT_EQ(QApplication::focusWidget(), edge) << "the sidebar is not reached by arrows from the page";
  // Panes inside a page take their backdrop from the host of the page's position.
  for (const PageLabel label : {PageLabel::dashboard, PageLabel::proxies}) {
    FadeTabPage* position = rig.view()->fadePageOf(label);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(orvia::LiquidGlassHost::hostOf(rig.home->pageElementOf(label)), position->glassHost());
  }
}

// A route that makes the page below recede: held bar items follow its motion.
class CoveringRoute : public orvia::CardPageRoute {
 public:
  using CardPageRoute::CardPageRoute;
  bool recedesPrevious() const override { return true; }
};

TEST(HomePage, TheDockIsHeldWhileARouteCoversTheHomeRoute) {
  HomeRig rig;
  rig.resize(400, 800);
  orvia::BarItemPresence* presence = rig.home->shell()->dockPresence();
  ASSERT_NE(presence, nullptr);
  EXPECT_EQ(presence->kind(), orvia::BarItemKind::held);
  EXPECT_EQ(presence->child(), rig.home->shell()->dock());
  EXPECT_NE(orvia::BarItemPresence::filledOf(rig.home->shell()->dock()), nullptr) << "the dock reads its presence";
  EXPECT_DOUBLE_EQ(presence->presence(), 1);
  auto cover = std::make_unique<CoveringRoute>([](QWidget* host) { return new QWidget(host); });
  orvia::Route* covering = cover.get();
  rig.root->push(std::move(cover));
  int followed = 0;
  for (int i = 0; i < 60 && !covering->animation().isCompleted(); ++i) {
    rig.clock.pump(orvia::milliseconds(16));
    const double v = covering->animation().value();
    if (v > 0 && v < 1) {
      EXPECT_NEAR(presence->presence(), 1 - v, 1e-9);
      ++followed;
    }
  }
  EXPECT_GT(followed, 3);
  rig.settle();
  EXPECT_DOUBLE_EQ(presence->presence(), 0);
  rig.root->pop();
  rig.settle();
  EXPECT_DOUBLE_EQ(presence->presence(), 1);
  EXPECT_FALSE(presence->lifted());
}

TEST(HomePage, TheRouteScopesItsPageInAnAccessibleContainer) {
  HomeRig rig;
  rig.resize(1280, 800);
  auto* scope = dynamic_cast<HomeRouteScope*>(rig.home->parentWidget());
  ASSERT_NE(scope, nullptr) << "the home page sits in the route's container";
  EXPECT_EQ(scope->child(), rig.home.data());
  EXPECT_EQ(rig.home->geometry(), scope->rect());
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(scope);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role(), QAccessible::Grouping);
  // The page's own nodes stay below it as nodes of their own rather than merging into it (the
  // page's plain containers give way to what they hold).
  std::function<bool(QAccessibleInterface*)> holdsDestination = [&](QAccessibleInterface* n) {
    for (int i = 0; i < n->childCount(); ++i) {
      QAccessibleInterface* child = n->child(i);
      if (!child) continue;
      if (child->role() == QAccessible::Button && child->text(QAccessible::Name) == pageLabelText(PageLabel::proxies))
        return true;
      if (holdsDestination(child)) return true;
    }
    return false;
  };
  EXPECT_TRUE(holdsDestination(node));
  EXPECT_EQ(node->text(QAccessible::Name), QString()) << "nothing merged into the container";
}

// The pieces of the navigation as made: the sidebar, the dock, the bar, their holders and the
// widgets of one destination in each.
struct NavigationPieces {
  QWidget* homeSidebar;
  QWidget* sidebar;
  QWidget* dock;
  QWidget* bar;
  QWidget* row;
  QWidget* slot;
  QWidget* item;
  bool operator==(const NavigationPieces&) const = default;
};

NavigationPieces piecesOf(HomePage* home) {
  const QString id = destinationId(PageLabel::proxies);
  orvia::NavigationSidebar* sidebar = home->sidebarContainer()->sidebar()->sidebar();
  QWidget* item = nullptr;
  for (QWidget* w : home->shell()->bar()->findChildren<QWidget*>()) {
    if (orvia::focusIdOf(w) == id) item = w;
  }
  return {home->sidebarContainer()->sidebar(), sidebar, home->shell()->dock(), home->shell()->bar(),
          sidebar->pane()->rowOf(id), home->shell()->dock()->slotOf(id), item};
}

// The widgets the accessibility tree holds below `root` (as a screen reader walks it).
QSet<QObject*> accessibleObjects(QWidget* root) {
  QSet<QObject*> found;
  std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
    if (!node || depth > 64) return;
    if (node->object()) found.insert(node->object());
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
  };
  walk(QAccessible::queryAccessibleInterface(root), 0);
  return found;
}

// Width and language changes change the sidebar, the dock and the bar in place: the same
// objects, the same widget for each destination. The pieces not shown, and those on their way
// out, are no Tab stop and no node of the accessibility tree.
TEST(HomePage, TheNavigationIsKeptAcrossWidthAndLanguageChanges) {
  struct Step {
    const char* what;
    int width;
    std::optional<Locale> locale;
  };
  const Step steps[] = {
      {"400", 400, std::nullopt},
      {"720", 720, std::nullopt},
      {"Russian at 720", 720, Locale{QStringLiteral("ru")}},
      {"1280", 1280, std::nullopt},
      {"Chinese at 1280", 1280, Locale{QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")}},
      {"400 in Chinese", 400, std::nullopt},
      {"English at 400", 400, Locale{QStringLiteral("en")}},
  };
  HomeRig rig([](AppSettingProps& s) { s.floatingNavigationBar = true; });
  rig.resize(1280, 800);
  const NavigationPieces made = piecesOf(rig.home);
  ASSERT_NE(made.row, nullptr);
  ASSERT_NE(made.slot, nullptr);
  ASSERT_NE(made.item, nullptr);
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    const bool wide = rig.container.read(state::viewSizeProvider).width() > 600;
    const std::vector<QWidget*> stops = orvia::FocusCoordinator::tabOrder(rig.theme.get());
    const QSet<QObject*> nodes = accessibleObjects(rig.theme.get());
    const auto stopsIn = [&](QWidget* piece) {
      return std::count_if(stops.begin(), stops.end(), [piece](QWidget* w) { return piece->isAncestorOf(w); });
    };
    const auto nodesIn = [&](QWidget* piece) {
      return std::count_if(nodes.begin(), nodes.end(), [piece](QObject* o) {
        return o == piece || (o->isWidgetType() && piece->isAncestorOf(static_cast<QWidget*>(o)));
      });
    };
    // Shown: the sidebar's toggle and destination, or the dock's destination (the bar is off).
    EXPECT_EQ(stopsIn(made.sidebar), wide ? 2 : 0);
    EXPECT_EQ(stopsIn(made.dock), wide ? 0 : 1);
    EXPECT_EQ(stopsIn(made.bar), 0);
    EXPECT_EQ(nodesIn(made.sidebar) > 0, wide);
    EXPECT_EQ(nodesIn(made.dock) > 0, !wide);
    EXPECT_EQ(nodesIn(made.bar), 0);
  };
  check("at first");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.locale) {
      AppLocalizations::load(*step.locale);
      rig.container.notifier(state::loadedLocaleProvider).setState(step.locale->toString());
    } else {
      rig.theme->resize(step.width, 800);
      rig.container.notifier(state::viewSizeProvider).setState(QSizeF(step.width, 800));
      // On the way: what hides is already out of reach.
      for (int i = 0; i < 4; ++i) rig.clock.pump(orvia::milliseconds(16));
      check("moving");
    }
    rig.settle();
    EXPECT_EQ(piecesOf(rig.home), made);
    check("settled");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(made.row)->text(QAccessible::Name), pageLabelText(PageLabel::proxies));
  }
  AppLocalizations::load(Locale{QStringLiteral("en")});
}

// The first frame of a home shows its navigation in place: the sidebar (or the dock) is there
// at its full size, not sliding in as if it had just been switched on.
TEST(HomePage, TheFirstFrameShowsTheNavigationInPlace) {
  for (const int width : {1280, 400}) {
    SCOPED_TRACE(width);
    HomeRig rig;
    rig.theme->resize(width, 800);
    rig.container.notifier(state::viewSizeProvider).setState(QSizeF(width, 800));
    QCoreApplication::processEvents();  // no frame has run yet
    orvia::AnimatedVisibility* sidebar = rig.home->sidebarContainer()->sidebarHolder();
    if (width > 600) {
      EXPECT_DOUBLE_EQ(sidebar->value(), 1.0);
      EXPECT_EQ(sidebar->sizeHint().width(), rig.home->sidebarContainer()->sidebar()->sizeHint().width());
      EXPECT_FALSE(sidebar->controller().isAnimating());
    } else {
      EXPECT_TRUE(rig.home->shell()->dockShown());
      EXPECT_DOUBLE_EQ(rig.home->shell()->dockHolder()->value(), 1.0);
      EXPECT_FALSE(rig.home->shell()->dockHolder()->controller().isAnimating());
      EXPECT_DOUBLE_EQ(sidebar->value(), 0.0);
    }
  }
}

// The sidebar's rows and the dock follow a live change of the text scale: taller rows, a
// taller dock, without a rebuild.
TEST(HomePage, TheSidebarAndTheDockFollowALiveTextScale) {
  HomeRig rig;
  rig.resize(1280, 800);
  QWidget* row = rig.home->sidebarContainer()->sidebar()->sidebar()->pane()->row(0);
  const int rowAt1 = row->height();
  orvia::Scope<orvia::TextScale>::provide(rig.theme.get(), orvia::TextScale{1.4});
  rig.settle();
  EXPECT_EQ(rig.home->sidebarContainer()->sidebar()->sidebar()->pane()->row(0), row);
  EXPECT_GT(row->height(), rowAt1);
  rig.resize(400, 800);
  orvia::NavigationDock* dock = rig.home->shell()->dock();
  const int dockAt14 = dock->sizeHint().height();
  orvia::Scope<orvia::TextScale>::provide(rig.theme.get(), orvia::TextScale{1.0});
  rig.settle();
  EXPECT_LT(dock->sizeHint().height(), dockAt14);
  EXPECT_EQ(dock->height(), dock->sizeHint().height()) << "laid out at its new height";
}

// While the shown page has an open desktop form, a barrier covers the sidebar: its rows are
// no Tab stop and take no assistive press, and a click on the barrier closes the form.
TEST(HomePage, AnOpenDesktopFormPutsABarrierOverTheSidebar) {
  for (const int width : {720, 1280}) {
    SCOPED_TRACE(width);
    HomeRig rig;
    rig.resize(width, 800);
    HomeSidebar* sidebar = rig.home->sidebarContainer()->sidebar();
    EXPECT_FALSE(sidebar->barrier()->isVisible());
    auto form = ZAvedoDesktopForm::create(rig.container, rig.home->pageElementOf(PageLabel::dashboard),
                                          [](QWidget* parent) { return new QPushButton(QStringLiteral("in the form"), parent); });
    Completion<> shown = Completion<>::from(form->show());
    rig.settle();
    ASSERT_EQ(form->pageLabel(), PageLabel::dashboard);
    ASSERT_TRUE(sidebar->barrier()->isVisible());
    EXPECT_EQ(sidebar->barrier()->geometry(), sidebar->rect());
    QPointer<QWidget> row = sidebar->sidebar()->pane()->row(2);
    const std::vector<QWidget*> stops = orvia::FocusCoordinator::tabOrder(rig.theme.get());
    EXPECT_TRUE(std::none_of(stops.begin(), stops.end(), [&](QWidget* w) { return sidebar->isAncestorOf(w); }));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(node, nullptr);
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    rig.settle();
    EXPECT_EQ(rig.container.read(state::currentPageLabelProvider), PageLabel::dashboard) << "the row under the barrier";
    EXPECT_FALSE(shown.isDone());
    ASSERT_FALSE(row.isNull());
    QTest::mouseClick(sidebar->barrier(), Qt::LeftButton, {},
                      sidebar->barrier()->mapFrom(sidebar, row->mapTo(sidebar, row->rect().center())));
    rig.settle();
    EXPECT_TRUE(shown.isDone()) << "a touch on the barrier closes the form";
    EXPECT_EQ(rig.container.read(state::currentPageLabelProvider), PageLabel::dashboard) << "and selects nothing";
    EXPECT_FALSE(sidebar->barrier()->isVisible());
    EXPECT_FALSE(orvia::isInert(row));
    // A form opened from a row by keys and closed by Escape gives the keyboard back to that row
    // once its barrier has gone (as after the support chat), not to the first destination.
    orvia::SidebarPane* pane = sidebar->sidebar()->pane();
    ASSERT_GT(pane->rowCount(), 1);
    QWidget* opener = pane->row(pane->rowCount() - 1);
    rig.theme->activateWindow();
    QApplication::setActiveWindow(rig.theme.get());
    opener->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(opener->hasFocus());
    auto again = ZAvedoDesktopForm::create(rig.container, rig.home->pageElementOf(PageLabel::dashboard),
                                           [](QWidget* parent) { return new QPushButton(QStringLiteral("in the form"), parent); });
    Completion<> closed = Completion<>::from(again->show());
    rig.settle();
    ASSERT_TRUE(sidebar->barrier()->isVisible());
    QWidget* inForm = QApplication::focusWidget();
    ASSERT_TRUE(inForm && !sidebar->isAncestorOf(inForm)) << "the form takes the keyboard";
    QTest::keyClick(inForm, Qt::Key_Escape);
    rig.settle();
    EXPECT_TRUE(closed.isDone());
    EXPECT_EQ(QApplication::focusWidget(), opener);
  }
}

TEST(KeepScope, KeepsTheChildAndItsStateWhileInactive) {
  QWidget host;
  auto* child = new QWidget;
  auto* inner = new QWidget(child);
  auto* scope = new orvia::KeepScope(child, true, &host);
  host.resize(200, 100);
  scope->resize(200, 100);
  host.show();
  EXPECT_TRUE(orvia::tickersEnabledOf(inner));
  scope->setActive(false);
  EXPECT_FALSE(orvia::tickersEnabledOf(inner));
  EXPECT_FALSE(child->isVisible()) << "an inactive page paints nothing and takes no focus";
  EXPECT_EQ(scope->snapshot().size(), QSize(200, 100)) << "its image can still be taken";
  scope->setActive(true);
  EXPECT_TRUE(child->isVisible());
  EXPECT_EQ(child->size(), QSize(200, 100));
  EXPECT_TRUE(orvia::tickersEnabledOf(inner));
}

}  // namespace
