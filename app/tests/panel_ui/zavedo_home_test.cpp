/*
 * Exercises the ZAvedo home page, its cards, the plan sheet, the mode guide and the notices page,
 * mostly as real widgets fed by a test panel. A StoreRig supplies the controller, an overridden
 * provider in a state container hands it to the widgets, and the widgets are put in a themed,
 * navigator or application host. The tests then change the panel's answers, the settings or the
 * window size, let events run, and read back widget state, geometry, accessibility nodes or
 * pixels. Hosts are destroyed before the containers and databases their widgets use, which rests
 * on declaration order. Many tests also save pictures beside the test binary.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <iostream>
#include <map>

#include "actions/provider_wait.h"
#include "components/icon_cache.h"
#include "models/profile.h"
#include "models/selector_state.h"
#include "state/providers/core_params.h"
#include "panel/zavedo_notice_feed.h"
#include "panel_ui/store_rig.h"
#include "views/zavedo/zavedo_data_page.h"
#include "views/zavedo/zavedo_notices_page.h"
#include "views/dashboard/dashboard_registry.h"
#include "views/zavedo/zavedo_home.h"
#include "views/zavedo/zavedo_page_pieces.h"
#include "views/zavedo/zavedo_plan_card.h"
#include "views/dashboard/cards/profile_cards.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "views/dashboard/dashboard_view.h"
#include "views/dashboard/cards/current_outbound_card.h"
#include "views/dashboard/dashboard_blocks.h"
#include "views/dashboard/dashboard_card.h"
#include "views/dashboard/cards/outbound_mode_guide.h"
#include "state/collections/profiles.h"
#include "database/database.h"
#include <QTemporaryDir>
#include "state/providers/runtime_providers.h"
#include "actions/update_action.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "manager/dialogs.h"
#include "views/zavedo/zavedo_guidance.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "state/providers/navigation.h"
#include "state/providers/settings.h"

namespace veldra {
namespace {

using test::StoreRig;
using W = DashboardWidget;
using S = ZAvedoSubscriptionStatus;

// The cards the home page shows for a chosen list, by plan status and state.
TEST(ZAvedoHomeTest, CardsFollowThePlanTheEditorAndThePlatform) {
  // Used both as a stored list and as the expected result of adaptive mode, so it has to equal the
  // list that adaptive mode produces whatever is stored.
  const std::vector<W> fresh{W::currentOutbound, W::outboundMode, W::profiles};
  const std::vector<W> stored{W::networkSpeed, W::vpnButton, W::currentOutbound, W::memoryInfo};
  struct Case {
    const char* name;
    std::vector<W> stored;
    bool adaptive;
    // An empty status and S::noPlan are different cases: with no subscription known yet the cards
    // stay, while noPlan outside the editor leaves none.
    std::optional<S> status;
    // The status card goes only when the profile is not ready, the proxy is stopped and the editor
    // is closed. Rows one, two and four each lift one of these conditions and keep the card.
    bool editing, profileReady, running;
    std::vector<W> shown;
    bool lapsed;
  };
  // A row reads as inputs, then the expected list and the lapsed flag. For example, the stored
  // list of speed, VPN, outbound and memory comes out as speed, outbound and memory in the VPN
  // row, and as just the profiles card once the plan has expired, although profiles was not in
  // that list.
  const std::vector<Case> cases{
      {"fresh, ready", fresh, false, S::active, false, true, false, fresh, false},
      {"no subscription yet counts as not noPlan", fresh, false, std::nullopt, false, false, true, fresh, false},
      {"profile not ready, proxy stopped", fresh, false, S::active, false, false, false, {W::outboundMode, W::profiles}, false},
      {"the same while editing", fresh, false, S::active, true, false, false, fresh, false},
      {"adaptive ignores the stored list", stored, true, S::active, false, true, false, fresh, false},
      {"VPN card never offered", stored, false, S::active, false, true, false, {W::networkSpeed, W::currentOutbound, W::memoryInfo}, false},
      {"expired: only the plan", stored, false, S::expired, true, true, true, {W::profiles}, true},
      {"exhausted: only the plan", fresh, false, S::exhausted, false, true, true, {W::profiles}, true},
      {"no plan: guidance only", fresh, false, S::noPlan, false, true, true, {}, false},
      {"no plan while editing", fresh, false, S::noPlan, true, true, true, fresh, false},
  };
  for (const Case& c : cases) {
    const ZAvedoHomeCards got = zavedoHomeCards(c.stored, c.adaptive, true, c.status, c.editing, c.profileReady, c.running);
    EXPECT_EQ(got.shown, c.shown) << c.name;
    EXPECT_EQ(got.lapsed, c.lapsed) << c.name;
    // A lapsed plan wins over the editor: the expired row asks for editing and must be told it is
    // not editing, whereas noPlan leaves editing possible.
    EXPECT_EQ(got.editing, c.editing && !c.lapsed) << c.name;
  }
  // A save from the editor keeps the kinds not offered where they were.
  const ZAvedoHomeCards cards = zavedoHomeCards(stored, false, true, S::active, true, true, false);
  // The editor can hand back only the kinds it was offered, so the VPN card is missing from its
  // new order. It has to come back between the speed and outbound cards, its neighbours in the
  // stored list, which moves it from index 1 to index 2.
  EXPECT_EQ(keepingUnavailableWidgets(cards.chosen, {W::memoryInfo, W::networkSpeed, W::currentOutbound}, cards.offered),
            (std::vector<W>{W::memoryInfo, W::networkSpeed, W::vpnButton, W::currentOutbound}));
}

// All usage goes into "u" and "d" stays 0, so the plan's total use equals `used`. Without an
// expiry, "expired_at" is a default Json value and not a number.
Json planJson(std::optional<QDateTime> expiry, qint64 used, qint64 total) {
  return Json{{"plan_id", 1},     {"plan", {{"name", "Pro yearly"}}},
              {"u", used},        {"d", 0},
              {"transfer_enable", total},
              {"expired_at", expiry ? Json(expiry->toSecsSinceEpoch()) : Json()}};
}

// Runs one sheet through three states without rebuilding it: exactly 90 % used, slightly more
// after a refresh, and signed out. The same object must follow the controller each time.
TEST(ZAvedoHomeTest, PlanSheetShowsThePanelsFiguresAndOffersAResetPastNinetyPercent) {
  const qint64 gib = 1024LL * 1024 * 1024;
  // One minute short of ten days, so the whole days left are nine. The expected "10 days" below
  // therefore shows that a started day counts as a full one, and the minute keeps the test's own
  // running time from mattering.
  const QDateTime expiry = QDateTime::currentDateTimeUtc().addDays(10).addSecs(-60);
  StoreRig store([&](test::TestPanel& panel, test::PanelUiRig&) { panel.setSubscription(planJson(expiry, 9 * gib, 10 * gib)); });
  // No profile database here: the sheet reads an empty profile list.
  state::Container container({zavedoControllerProvider.overrideWith([c = store.controller](state::Ref&) { return test::readyStoreController(c); }),
                              state::profilesStateProvider.overrideWithValue(ProfilesState{})});
  // Declared after the store and the container so that it is destroyed first, while what the sheet
  // was given still exists.
  test::PanelThemedHost host;
  auto* sheet = new ZAvedoPlanDetailSheet(container, store.controller, host.theme);
  sheet->resize(440, 700);
  test::storeFlush();
  EXPECT_EQ(sheet->cell("name"), QStringLiteral("Pro yearly"));
  EXPECT_EQ(sheet->cell("remaining"), QStringLiteral("10 days"));
  // Compared through the same formatter the sheet's text should come from, so the machine's time
  // zone and date format do not affect the result.
  EXPECT_EQ(sheet->cell("expiry"), zavedoPlanTime(expiry));
  EXPECT_EQ(sheet->cell("reset"), QStringLiteral("No reset time available"));
  // Sizes are divided by 1024 three times although the label says GB: 9 * gib bytes reads as 9.
  EXPECT_EQ(sheet->trafficText(), QStringLiteral("9 GB / 10 GB"));
  EXPECT_DOUBLE_EQ(sheet->usageShown(), 0.9);
  EXPECT_FALSE(sheet->resetOffered());  // exactly 90 %
  {
    // The four cells stand two to a row, all as tall as the tallest: the reset text takes two
    // lines at this width, and the plan's row is as tall as the reset's.
    host.theme->resize(440, 700);
    host.theme->show();
    // A predicate that is never true turns spinUntil into a plain pause: events are handled until
    // the 100 ms run out, and the false result is ignored. The same idiom is used throughout for
    // letting layouts and painting settle.
    test::spinUntil([] { return false; }, 100);
    std::vector<QRect> cells;
    // The order is by row, left to right: cells 0 and 1 form the first row, cells 2 and 3 the
    // second. The index arithmetic below depends on it.
    for (const char* id : {"name", "remaining", "expiry", "reset"}) {
      const QWidget* cell = sheet->findChild<QWidget*>(QStringLiteral("zavedo-plan-") + QString::fromLatin1(id));
      ASSERT_NE(cell, nullptr) << id;
      cells.push_back(cell->geometry());
    }
    // The reset cell is the reference because its text wraps and so sets the height for the
    // others.
    for (const QRect& r : cells) EXPECT_EQ(r.height(), cells[3].height());
    EXPECT_EQ(cells[0].top(), cells[1].top());
    // QRect::bottom() and right() name the last pixel inside the rectangle, so 1 is added to reach
    // the outer edge before the gap of 8.
    EXPECT_EQ(cells[2].top(), cells[0].bottom() + 1 + 8);
    EXPECT_EQ(cells[1].left(), cells[0].right() + 1 + 8);
    const auto* value = sheet->findChild<QWidget*>(QStringLiteral("zavedo-plan-reset"))->findChild<QLabel*>(QStringLiteral("zavedo-plan-value"));
    ASSERT_NE(value, nullptr);
    // One line measures about one font height and two lines about two, so a limit of one and a
    // half tells them apart without depending on the exact font.
    EXPECT_GT(value->height(), value->fontMetrics().height() * 3 / 2) << "two lines";
  }

  // A hundredth of a GiB more makes 9.01 of 10, or 90.1 %, just over the limit that exactly 90 %
  // did not cross.
  store.panel.setSubscription(planJson(expiry, 9 * gib + gib / 100, 10 * gib));
  // Changing the panel's answer alone does not reach the sheet; the controller has to fetch it
  // again.
  test::runSync(store.controller->refresh());
  test::storeFlush();
  EXPECT_TRUE(sheet->resetOffered());

  // Signed out: the sheet becomes the sign-in page.
  test::runSync(store.controller->logout());
  test::storeFlush();
  // With nobody signed in there is no plan cell to read, and the sheet reports an empty string for
  // it.
  EXPECT_TRUE(sheet->cell("name").isEmpty());
}

// The plan detail opened from the card: on a wide window a desktop form that slides up from
// below (pictured mid-slide and settled), on a narrow one a bottom sheet; light and dark
// (build folder, panel_ui/plan_detail_*.png).
TEST(ZAvedoHomeTest, ThePlanDetailSlidesUpOnWideWindowsAndIsABottomSheetOnNarrowOnes) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui");
  QDir().mkpath(folder);
  const qint64 gib = 1024LL * 1024 * 1024;
  const QDateTime expiry = QDateTime::currentDateTimeUtc().addDays(10);
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      // The same limit of 600 feeds the overridden view provider and the expectations below, so
      // the sheet's choice and the test's cannot drift apart.
      const bool mobile = size.width() < 600;
      const QString tag = QStringLiteral("%1_%2x%3").arg(brightness == orvia::Brightness::dark ? "dark" : "light").arg(size.width()).arg(size.height());
      StoreRig store([&](test::TestPanel& panel, test::PanelUiRig&) { panel.setSubscription(planJson(expiry, 3 * gib, 10 * gib)); });
      state::Container container({zavedoControllerProvider.overrideWith([c = store.controller](state::Ref&) { return test::readyStoreController(c); }),
                                  state::profilesStateProvider.overrideWithValue(ProfilesState{}),
                                  state::isMobileViewProvider.overrideWithValue(mobile)});
      // Animations advance only when this clock is pumped, which lets the test stop partway
      // through the slide regardless of the machine's speed. It is declared before the host so
      // that it outlives the widgets that use it.
      orvia::FakeFrameClock clock;
      orvia::FrameClockOverride overriding(clock);
      // Passed false so that motion stays on here; without it there would be no slide to catch
      // halfway.
      orvia::ScopedAnimationsDisabled motion(false);
      // Filled in by the builder lambda while the host is being constructed, so it is set by the
      // time the sheet is opened from it.
      QWidget* opener = nullptr;
      test::PanelNavigatorHost h(size, [&](QWidget* parent) { return opener = new QWidget(parent); }, brightness);
      // The theme widget is given the fake clock as well, and pumping it until idle finishes the
      // start-up animations, so what moves later is the sheet.
      orvia::setFrameClockOf(h.themed.theme, &clock);
      clock.pumpUntilIdle();
      // Remembered so that the check after opening proves a new route was pushed; otherwise
      // current() would simply return the home route.
      orvia::Route* first = h.navigator->current();
      showZAvedoPlanDetail(opener, container, store.controller);
      orvia::Route* route = h.navigator->current();
      ASSERT_NE(route, first) << tag.toStdString();
      // The two casts are checked as a pair: at 1280 the route must be a form sheet and not a snap
      // sheet, at 400 the reverse.
      EXPECT_EQ(dynamic_cast<orvia::FormSheetRoute*>(route) != nullptr, !mobile) << tag.toStdString();
      EXPECT_EQ(dynamic_cast<orvia::SnapSheetRoute*>(route) != nullptr, mobile) << tag.toStdString();
      // Steps of 16 ms until the slide is a little over a third done. The cap of 100 steps, 1.6 s
      // of fake time, keeps an animation that does not move from looping forever.
      for (int i = 0; i < 100 && route->animation().value() < 0.35; ++i) clock.pump(orvia::Duration(std::chrono::milliseconds(16)));
      test::storeFlush();
      // A positive vertical offset means the box is painted lower than where it is laid out, which
      // also shows that the slide comes from below and not from above.
      if (!mobile) EXPECT_GT(route->box()->paintTransform().dy(), 0) << tag.toStdString() << ": still below its place";
      EXPECT_TRUE(h.themed.theme->grab().save(folder + QStringLiteral("/plan_detail_mid_%1.png").arg(tag)));
      // Pumped, then spun in real time, then pumped again: events handled during the real wait can
      // start further frames on the fake clock, and those must finish too before the settled
      // picture.
      clock.pumpUntilIdle();
      test::spinUntil([] { return false; }, 200);
      clock.pumpUntilIdle();
      EXPECT_FALSE(route->box()->isTransformed()) << tag.toStdString() << ": settled in place";
      EXPECT_TRUE(h.themed.theme->grab().save(folder + QStringLiteral("/plan_detail_settled_%1.png").arg(tag)));
      // The route is taken away and its animation run out while the fake clock and the container
      // are still alive.
      h.navigator->removeRoutes({route});
      clock.pumpUntilIdle();
    }
  }
}

// The outbound mode guide (the panel card's "Help"): its first card starts below the sheet's
// floating title, at 400 and 1280, light and dark (pictures in tests/panel_ui/).
TEST(ZAvedoHomeTest, OutboundGuideCardsStartBelowTheSheetTitle) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui");
  QDir().mkpath(folder);
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const QSize size : {QSize(1280, 800), QSize(720, 800), QSize(400, 800)}) {
      const QString tag = QStringLiteral("%1_%2").arg(brightness == orvia::Brightness::dark ? "dark" : "light").arg(size.width());
      // No overrides are needed, because the guide is opened without a controller or panel data.
      state::Container container;
      orvia::FakeFrameClock clock;
      orvia::FrameClockOverride overriding(clock);
      QWidget* opener = nullptr;
      test::PanelNavigatorHost h(size, [&](QWidget* parent) { return opener = new QWidget(parent); }, brightness);
      orvia::setFrameClockOf(h.themed.theme, &clock);
      clock.pumpUntilIdle();
      (void)showOutboundModeHelp(opener, container, true);
      clock.pumpUntilIdle();
      test::spinUntil([] { return false; }, 100);
      clock.pumpUntilIdle();
      // Searched inside the top route's box, so a widget of the same name elsewhere in the window
      // cannot be picked up.
      QWidget* help = h.navigator->current()->box()->findChild<QWidget*>(QStringLiteral("outboundModeHelp"));
      ASSERT_NE(help, nullptr) << tag.toStdString();
      QWidget* card = help->findChild<QWidget*>(QStringLiteral("outboundModeExplanation"));
      orvia::AppBar* bar = nullptr;
      // All child widgets are walked with a cast, and bars that are not visible are passed over.
      // If several are visible, the last one found is used.
      for (QWidget* w : help->findChildren<QWidget*>()) {
        if (auto* b = dynamic_cast<orvia::AppBar*>(w); b && b->isVisible()) bar = b;
      }
      ASSERT_TRUE(card && bar) << tag.toStdString();
      // Both positions are mapped into the theme widget, since the card and the bar have different
      // parents and their own coordinates cannot be compared.
      const int cardTop = card->mapTo(h.themed.theme, QPoint()).y();
      // The point at y = height is the first row below the bar, so a card that starts exactly
      // there does not overlap it and the comparison allows equality.
      const int barBottom = bar->mapTo(h.themed.theme, QPoint(0, bar->height())).y();
      EXPECT_GE(cardTop, barBottom) << tag.toStdString() << ": the first card lies under the title";
      EXPECT_TRUE(h.themed.theme->grab().save(folder + QStringLiteral("/outbound_guide_%1.png").arg(tag)));
    }
  }
}

// The "My plan" card: a plan with traffic is the dashboard's profiles card over the plan, with
// its usage line and wavy meter; without a subscription yet, the same card over the stored
// managed profile, with its meter or, lacking usage, its configuration counts; a plan without
// traffic is the plain card, without any bar. Pictures of the meter at 400 and 1280, light and
// dark (panel_ui/plan_card_*.png).
TEST(ZAvedoHomeTest, TheMyPlanCardIsTheProfilesCardWithItsUsageMeter) {
  const qint64 gib = 1024LL * 1024 * 1024;
  const QDateTime expiry = QDateTime::currentDateTimeUtc().addDays(10);
  using Form = ZAvedoProfileCard::Form;
  struct Case {
    const char* name;
    std::optional<Json> subscription;  // none: the panel does not answer it
    std::optional<SubscriptionInfo> stored;  // the managed profile's, when one is stored
    Form form;
    // Empty means that no meter may exist at all, which is different from a meter standing at 0.
    std::optional<double> meter;
    bool counts;
  };
  // The meters follow from the figures: 3 of 10 GiB is 0.3, 19 of 20 is 0.95, and the stored
  // profile's 1 up plus 1 down of 8 is 0.25. A total of 0 gives no meter, either from the panel or
  // from the stored profile.
  const std::vector<Case> cases{
      {"plan with traffic", planJson(expiry, 3 * gib, 10 * gib), std::nullopt, Form::usage, 0.3, false},
      {"nearly used up", planJson(expiry, 19 * gib, 20 * gib), std::nullopt, Form::usage, 0.95, false},
      {"no traffic", planJson(expiry, 0, 0), std::nullopt, Form::plain, std::nullopt, false},
      {"stored profile with usage", std::nullopt, SubscriptionInfo{.upload = gib, .download = gib, .total = 8 * gib}, Form::storedProfile,
       0.25, false},
      {"stored profile without usage", std::nullopt, SubscriptionInfo{}, Form::storedProfile, std::nullopt, true},
  };
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui");
  QDir().mkpath(folder);
  for (const Case& c : cases) {
    StoreRig store([&](test::TestPanel& panel, test::PanelUiRig&) {
      if (c.subscription) {
        panel.setSubscription(*c.subscription);
      } else {
        // Just the subscription request fails. The sign-in itself must still work, because the
        // managed profile below takes its id from the session.
        panel.setPathStatus("/api/v1/user/getSubscribe", 500);
      }
    });
    ProfilesState profiles;
    if (c.stored) {
      Profile managed = Profile::normal(QStringLiteral("Managed plan"), QStringLiteral("https://panel.example/sub"));
      // The session's profile id ties the stored profile to the account; a profile with another id
      // would not stand for the managed plan.
      managed.id = store.controller->session()->profileId;
      managed.subscriptionInfo = *c.stored;
      profiles.profiles << managed;
    }
    // The profiles card reads the stored profile list from a database.
    QTemporaryDir dir;
    // The directory is declared before the database and so is removed after the database object is
    // gone. The container comes later still, because it holds a pointer to the database.
    Database db{dir.filePath(QStringLiteral("database.sqlite"))};
    state::Container container({zavedoControllerProvider.overrideWith([ctl = store.controller](state::Ref&) { return test::readyStoreController(ctl); }),
                                state::profilesStateProvider.overrideWithValue(profiles), state::databaseProvider.overrideWithValue(&db)});
    for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
      for (const int width : {400, 1280}) {
        test::PanelThemedHost host(brightness, QSize(width, 320));
        auto* card = new ZAvedoProfileCard(container, store.controller, host.theme);
        host.theme->setChild(card);
        host.theme->show();
        test::spinUntil([] { return false; }, 50);
        test::storeFlush();
        const std::string tag = std::string(c.name) + " at " + std::to_string(width);
        EXPECT_EQ(card->form(), c.form) << tag;
        // By the class itself: these widgets have no meta object of their own for findChild.
        const auto has = [&](auto* typed) {
          using T = std::remove_pointer_t<decltype(typed)>;
          // The null pointers passed to this lambda carry nothing but a type for the cast; they
          // are not dereferenced.
          const QList<QWidget*> all = card->findChildren<QWidget*>();
          return std::any_of(all.begin(), all.end(), [](QWidget* w) { return dynamic_cast<T*>(w) != nullptr; });
        };
        EXPECT_EQ(has(static_cast<ProfilesCard*>(nullptr)), c.form != Form::plain) << tag;
        // Exact comparison works for these doubles: dividing 3 * 2^30 by 10 * 2^30 rounds to the
        // same value as the literal 0.3, because both operands are represented exactly.
        EXPECT_EQ(card->usage(), c.meter) << tag;
        auto* bar = card->findChild<QWidget*>(QStringLiteral("profileUsageBar"));
        EXPECT_EQ(bar != nullptr, c.meter.has_value()) << tag;
        EXPECT_FALSE(has(static_cast<orvia::LinearProgressIndicator*>(nullptr))) << tag << ": no plain bar";
        EXPECT_EQ(has(static_cast<ConfigStatsRow*>(nullptr)), c.counts) << tag;
        EXPECT_NE(card->summary(), nullptr) << tag << ": the plan's summary in the card";
        if (bar) {
          EXPECT_EQ(bar->height(), 12) << tag;
          // The bar is drawn by hand, so its role, name and value must be supplied to assistive
          // tools on purpose. The value has to match the percentage text the dashboard shows.
          QAccessibleInterface* node = QAccessible::queryAccessibleInterface(bar);
          EXPECT_EQ(node->role(), QAccessible::ProgressBar) << tag;
          EXPECT_FALSE(node->text(QAccessible::Name).isEmpty()) << tag;
          EXPECT_EQ(node->text(QAccessible::Value), dashboardTrafficPercent(*c.meter)) << tag;
        }
        // Just the 0.95 row at width 400 in the light theme gets this far; one combination is
        // enough to check the colour.
        if (bar && c.meter && brightness == orvia::Brightness::light && width == 400 && *c.meter >= 0.9) {
          // From 90 % the wave turns orange.
          const QImage wave = bar->grab().toImage();
          bool orange = false;
          // A wave rises and falls around its middle, so a fixed pixel on the centre row could
          // miss the stroke. Scanning that row finds a crossing, and at 95 % the left half lies
          // well within the filled part.
          for (int x = 2; x < wave.width() / 2 && !orange; ++x) {
            const QColor px = wave.pixelColor(x, wave.height() / 2);
            // A range and not an exact colour, because the stroke's edges are smoothed: strong
            // red, medium green and little blue.
            orange = px.red() > 200 && px.green() > 110 && px.green() < 190 && px.blue() < 80;
          }
          EXPECT_TRUE(orange) << tag;
        }
        // Names are turned into std::string first, since comparing two const char pointers would
        // compare addresses and not text.
        if (std::string(c.name) == "plan with traffic" || std::string(c.name) == "stored profile without usage") {
          // Shrunk or stretched to the height the card asks for at this width, so the picture
          // shows the card without spare space around its content.
          host.theme->resize(width, card->heightForWidth(width));
          test::spinUntil([] { return false; }, 30);
          host.theme->grab().save(folder + QStringLiteral("/plan_card_%1_%2_%3.png")
                                               .arg(QString::fromLatin1(c.name).replace(u' ', u'_'))
                                               .arg(brightness == orvia::Brightness::dark ? "dark" : "light")
                                               .arg(width));
        }
        // Deleted while its host still exists; Qt takes a deleted child out of its parent, so the
        // host does not delete it a second time.
        delete card;
      }
    }
  }
}

// Checks the conversion alone, without any widget: with no subscription from the panel, the
// profile's name stands in for the plan's name and its figures for the plan's traffic.
TEST(ZAvedoHomeTest, PlanSheetFallsBackToTheManagedProfilesFigures) {
  Profile profile = Profile::normal(QStringLiteral("Managed plan"), QStringLiteral("https://panel.example/sub"));
  // The uploads and downloads add up to 3 GiB of 10. An expire value of 0 means that no expiry is
  // known and must come out as an empty date, not as the start of the epoch.
  profile.subscriptionInfo = SubscriptionInfo{.upload = 1LL << 30, .download = 2LL << 30, .total = 10LL << 30, .expire = 0};
  const auto sub = zavedoPlanDetailSubscription(std::nullopt, profile);
  ASSERT_TRUE(sub.has_value());
  EXPECT_EQ(sub->planName, QStringLiteral("Managed plan"));
  EXPECT_EQ(sub->upload + sub->download, 3LL << 30);
  EXPECT_EQ(sub->transferEnable, 10LL << 30);
  EXPECT_FALSE(sub->expiresAt.has_value());
  // A bare profile has nothing to show, so the result is empty and not a plan full of zeros.
  EXPECT_FALSE(zavedoPlanDetailSubscription(std::nullopt, Profile::normal()).has_value());
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

// The two notices differ on purpose: one has HTML and a creation time in seconds, the other
// Markdown and a time as text. The second is more than a day later than the first, so their order
// is the same in any time zone. Its banner is the one picture that may be requested.
Json noticesFixture() {
  return Json::array({
      Json{{"id", 7},
           {"title", "Maintenance on Sunday"},
           {"created_at", 1767225600},
           {"content",
            "<p>Dear user, <b>node HK-2</b> is under <i>maintenance</i> from 02:00.</p>"
            "<ul><li>Switch to <a href=\"https://panel.example/status\">another node</a></li><li>Or wait an hour</li></ul>"
            "<p>Plain links stay text: <a href=\"http://panel.example/x\">insecure</a>.</p><script>alert(1)</script>"}},
      Json{{"id", 8},
           {"title", "New plans"},
           {"created_at", "2026-01-02 09:30:00"},
           {"content",
            "## Faster plans\n\nWe added **two plans**:\n\n1. *Lite* for phones\n2. ~~Old~~ **Pro** for everyone\n\n"
            "> Prices stay the same.\n\nSee the [shop](https://panel.example/shop).\n\n![banner](https://img.example/b.png)"}},
  });
}

// mkpath also succeeds when the folder already exists, so each test can call this just before
// saving without caring which of them runs first.
QString shotDir() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/panel");
  QDir().mkpath(dir);
  return dir;
}

TEST(ZAvedoNoticesPageTest, RendersHtmlAndMarkdownNoticesAndMarksThemReadOnceSeen) {
  StoreRig store([](test::TestPanel& panel, test::PanelUiRig&) { panel.setNotices(noticesFixture(), 0, Json(2)); });
  // Pictures are asked of the icon cache only; here nothing is ever fetched.
  QStringList fetched;
  IconCache::Options options;
  // Records the address and answers that there is no picture, so the test needs no network. The
  // lambda holds `fetched` by reference, which is why the cache is taken out again before the test
  // ends.
  options.fetch = [&fetched](QUrl url, qint64) -> QCoro::Task<std::optional<QByteArray>> {
    fetched << url.toString();
    co_return std::nullopt;
  };
  options.directory = QDir::temp().filePath(QStringLiteral("veldra-notice-icons"));
  // Installed before any page is built, so the first picture request already goes to this cache.
  setIconCacheForTesting(std::make_unique<IconCache>(options));
  // Watched for the whole test, as the home action does: unwatched, the feed is released.
  Subscription keep = store.container->listen(zavedoNoticeFeedProvider, [](const auto&, const auto&) {});
  const auto feed = test::runSync(actions::settledValueOf(*store.container, zavedoNoticeFeedProvider));
  ASSERT_TRUE(feed);
  (void)test::runSync(feed->load());
  // Checked before a page exists; together with the opposite check after the loop it shows that
  // displaying the notices is what marks them read.
  EXPECT_TRUE(feed->unread());
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      test::PanelThemedHost host(brightness, size);
      auto* page = new ZAvedoNoticesPage(*store.container, host.theme);
      page->resize(size);
      host.theme->show();
      // Having the data is not enough: the page marks notices once they have been seen, and the
      // checks after the loop need those marks.
      ASSERT_TRUE(test::spinUntil([&] { return page->dataPage()->data().has_value() && page->marks() > 0; }));
      test::storeFlush();
      QStringList titles;
      // The collected labels follow the order of the widget tree, which stands for the order on
      // the page. The static cast relies on this object name being given to labels only.
      for (QWidget* w : page->findChildren<QWidget*>()) {
        if (w->objectName() == QStringLiteral("zavedo-notice-title")) titles << static_cast<QLabel*>(w)->text();
      }
      // The fixture lists them the other way round, so this order can come only from sorting by
      // time.
      EXPECT_EQ(titles, (QStringList{"New plans", "Maintenance on Sunday"}));  // newest first
      const QString name = QStringLiteral("/notices_%1_%2x%3.png")
                               .arg(brightness == orvia::Brightness::light ? "light" : "dark")
                               .arg(size.width())
                               .arg(size.height());
      test::spinUntil([] { return false; }, 300);
      EXPECT_TRUE(host.theme->grab().save(shotDir() + name));
    }
  }
  EXPECT_FALSE(feed->unread());
  // Four pages are built in turn and each may ask for the banner, so repeats are dropped before
  // the comparison.
  fetched.removeDuplicates();
  // Both no request and a single banner request are accepted. What must not appear is any other
  // address, such as the target of one of the links in the notices.
  EXPECT_TRUE(fetched.isEmpty() || fetched == QStringList{"https://img.example/b.png"}) << fetched.join(u' ').toStdString();
  // Taken out while `fetched`, which its fetch function refers to, is still in scope.
  setIconCacheForTesting(nullptr);
  // Marks belong to this account's key only.
  ASSERT_TRUE(feed->readKey().has_value());
  // The stored mark is the text "id:" followed by the notice's number, not the bare number.
  EXPECT_TRUE(feed->readIds().contains(QStringLiteral("id:7")));
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

// The unread dot of the announcements action is the scheme's destructive red in both themes,
// not its error colour.
TEST(ZAvedoHomeActionsTest, TheUnreadDotIsTheDestructiveColour) {
  StoreRig store([](test::TestPanel& panel, test::PanelUiRig&) { panel.setNotices(noticesFixture(), 0, Json(2)); });
  Subscription keep = store.container->listen(zavedoNoticeFeedProvider, [](const auto&, const auto&) {});
  const auto feed = test::runSync(actions::settledValueOf(*store.container, zavedoNoticeFeedProvider));
  ASSERT_TRUE(feed);
  (void)test::runSync(feed->load());
  ASSERT_TRUE(feed->unread());
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    test::PanelThemedHost host(brightness, QSize(200, 100));
    auto* action = new ZAvedoNoticeAction(*store.container, host.theme);
    host.theme->setChild(action);
    host.theme->show();
    // The action learns of the unread notices through the feed, so the dot may come some events
    // after the widget is shown.
    ASSERT_TRUE(test::spinUntil([&] { return action->unreadShown(); }, 5000));
    QWidget* dot = action->findChild<QWidget*>(QStringLiteral("zavedo-unread-notices"));
    ASSERT_NE(dot, nullptr);
    const QImage image = dot->grab().toImage();
    // Read from the dot's own place in the tree, so the expected colour comes from the theme the
    // dot is really drawn under.
    const orvia::ColorScheme scheme = orvia::Theme::of(orvia::WidgetThemeContext(dot))->colorScheme();
    // If the two reds were equal in a theme, the next check could not tell which one was used, so
    // the test stops here.
    ASSERT_NE(scheme.destructive().toQColor().rgb(), scheme.error.toQColor().rgb());
    // The centre pixel lies away from the dot's smoothed edge and so holds the plain fill colour.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).rgb(), scheme.destructive().toQColor().rgb());
  }
}

// A signed-in home page with the proxy running and a stored card list.
struct HomeRig {
  // The settings, the text scale and the running state are all set before the page is made, so its
  // first build already sees them. The card list is copied into the update lambda.
  explicit HomeRig(std::vector<W> cards, QSize size = QSize(1280, 900), orvia::Brightness brightness = orvia::Brightness::light,
                   double textScale = 1.0)
      : container({zavedoControllerProvider.overrideWith([c = store.controller](state::Ref&) { return test::readyStoreController(c); }),
                   state::databaseProvider.overrideWithValue(&db)}),
        host(brightness, size) {
    orvia::Scope<orvia::TextScale>::provide(host.theme, orvia::TextScale{textScale});  // as the frame does
    container.notifier(state::appSettingProvider).update([cards](AppSettingProps s) {
      s.zavedoDashboardWidgets = cards;
      // With adaptive mode on, the stored list would be ignored and the tests could not choose
      // their cards.
      s.adaptiveZavedoDashboard = false;
      return s;
    });
    container.notifier(state::runTimeProvider).setState(qint64(1));  // the proxy runs
    page = new ZAvedoHomePage(container, host.theme);
    host.theme->setChild(page);
    host.theme->show();
  }
  // The page may arrange its cards in a column, an editor or a plain stack, so any one of the
  // three counts as ready. For the stack, the first shown card must have its widget. On a timeout
  // the page's state is printed, because a bare false would not show which part was missing.
  bool ready() {
    const bool ok = test::spinUntil([&] { return !page->shownCards().empty() && (page->column() || page->editor() || page->cardWidget(page->shownCards().front())); }, 10000);
    if (!ok) {
      std::cerr << "home: cards " << page->shownCards().size() << ", builds " << page->builds() << ", column " << (page->column() != nullptr)
                << ", visible " << page->isVisible() << ", size " << page->width() << "x" << page->height() << "\n";
    }
    return ok;
  }
  // Members are built in this order and destroyed in reverse. The container takes the controller
  // and the database's address, so both come before it; the host comes after, so its page is gone
  // before the state it listens to.
  StoreRig store;
  // The status card reads the profile list and the selections from the database.
  QTemporaryDir dir;
  Database db{dir.filePath(QStringLiteral("database.sqlite"))};
  state::Container container;
  test::PanelThemedHost host;
  ZAvedoHomePage* page = nullptr;
};

// Switching to the editor and back keeps each card's own widget, so what it holds stays; back
// in the column the card takes input again.
TEST(ZAvedoHomePageTest, CardsKeepTheirWidgetsBetweenTheColumnAndTheEditor) {
  HomeRig rig({W::outboundMode, W::memoryInfo, W::profiles});
  ASSERT_TRUE(rig.ready());
  // A QPointer turns null when its widget is deleted. That catches a card that was destroyed and
  // rebuilt, even if the new one happened to get the same address.
  QPointer<QWidget> mode = rig.page->cardWidget(W::outboundMode);
  QPointer<QWidget> memory = rig.page->cardWidget(W::memoryInfo);
  ASSERT_TRUE(mode && memory);
  memory->setProperty("probe", 7);  // stands for what the card has gathered since it was made

  rig.page->setEditing(true);
  test::storeFlush();
  ASSERT_NE(rig.page->editor(), nullptr);
  // The same pointer must come back, which means the card was moved into the editor and not built
  // again for it.
  EXPECT_EQ(rig.page->editor()->cardWidget(W::outboundMode), mode.data());
  EXPECT_EQ(rig.page->editor()->cardWidget(W::memoryInfo), memory.data());
  EXPECT_TRUE(test::spinUntil([&] { return mode->isVisible(); }, 3000)) << "shown inside the editor";
  // A change is saved at once and the same editor goes on showing it.
  DashboardEditor* editor = rig.page->editor();
  editor->add(W::intranetIp);
  test::storeFlush();
  // Read from the settings straight after add(), with no separate save step; the new kind goes to
  // the end of the list.
  EXPECT_EQ(rig.container.read(state::appSettingProvider).zavedoDashboardWidgets,
            (std::vector<W>{W::outboundMode, W::memoryInfo, W::profiles, W::intranetIp}));
  EXPECT_EQ(rig.page->editor(), editor);
  EXPECT_EQ(rig.page->shownCards(), (std::vector<W>{W::outboundMode, W::memoryInfo, W::profiles, W::intranetIp}));

  rig.page->setEditing(false);
  test::storeFlush();
  ASSERT_TRUE(mode && memory) << "the editor's frames did not take the cards with them";
  EXPECT_EQ(rig.page->cardWidget(W::outboundMode), mode.data());
  EXPECT_EQ(rig.page->cardWidget(W::memoryInfo), memory.data());
  // The property lives on the widget object, so it survives only if the card that returns is the
  // one that left.
  EXPECT_EQ(memory->property("probe").toInt(), 7);
  EXPECT_TRUE(test::spinUntil([&] { return memory->isVisible(); }, 3000));
  EXPECT_FALSE(memory->testAttribute(Qt::WA_TransparentForMouseEvents)) << "takes input again outside the editor";
}

// "Edit dashboard" sits in the bar beside the two home actions; the update button joins them
// only while an update downloads (an empty slot for it folded the pencil into the menu).
TEST(ZAvedoHomePageTest, EditDashboardIsABarActionAndTheUpdateButtonOnlyShowsWhileDownloading) {
  HomeRig rig({W::outboundMode, W::profiles});
  ASSERT_TRUE(rig.ready());
  // Flushes first so that each call sees the current bar. Actions are told apart by tooltip, and
  // one without a tooltip adds an empty string.
  const auto barActions = [&] {
    test::storeFlush();
    QStringList names;
    for (QWidget* w : rig.page->findChildren<QWidget*>()) {
      if (auto* b = dynamic_cast<orvia::AppBarActionButton*>(w)) names << b->data().tooltip.value_or(QString());
    }
    return names;
  };
  EXPECT_TRUE(barActions().contains(QStringLiteral("Edit dashboard"))) << barActions().join(u',').toStdString();
  EXPECT_EQ(rig.page->findChild<QWidget*>(QStringLiteral("updateProgressButton")), nullptr);
  rig.container.notifier(actions::updateDownloadStateProvider).setState(UpdateDownload(UpdateDownloading{"2.0.0", 10, 100}));
  // First waits for the page's own flag and then flushes, because the search below looks at the
  // widget tree, which has to follow that flag.
  ASSERT_TRUE(test::spinUntil([&] { return rig.page->updateProgressShown(); }, 3000));
  test::storeFlush();
  EXPECT_NE(rig.page->findChild<QWidget*>(QStringLiteral("updateProgressButton")), nullptr);
  // A default UpdateDownload stands for no download in progress; the button must leave the tree
  // altogether and not merely be hidden.
  rig.container.notifier(actions::updateDownloadStateProvider).setState(UpdateDownload());
  ASSERT_TRUE(test::spinUntil([&] { return !rig.page->updateProgressShown(); }, 3000));
  test::storeFlush();
  EXPECT_EQ(rig.page->findChild<QWidget*>(QStringLiteral("updateProgressButton")), nullptr);
  EXPECT_TRUE(barActions().contains(QStringLiteral("Edit dashboard")));
}

// The card editor at the phone, tablet and desktop widths in both themes, pictured (build
// folder, panel/zavedo_home_editor_*.png): every card stays inside the window, at most 560
// wide and centred.
TEST(ZAvedoHomePageTest, TheCardEditorAtEachWidthInBothThemes) {
  const std::vector<W> cards{W::currentOutbound, W::outboundMode, W::profiles, W::memoryInfo};
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const int width : {400, 720, 1280}) {
      const QString what = QStringLiteral("%1 %2").arg(brightness == orvia::Brightness::light ? "light" : "dark").arg(width);
      HomeRig rig(cards, QSize(width, 900), brightness);
      // The width class of the window, as the program publishes it.
      orvia::ViewScope::provide(rig.host.theme, orvia::ViewFacts{QSizeF(width, 900), orvia::isMobileWidth(width), QSizeF()});
      ASSERT_TRUE(rig.ready()) << what.toStdString();
      rig.page->setEditing(true);
      test::storeFlush();
      ASSERT_NE(rig.page->editor(), nullptr) << what.toStdString();
      DashboardEditor* editor = rig.page->editor();
      // A card taken over by the editor can have a widget before it has a size, so being present,
      // visible and wider than 0 are all required before anything is measured.
      ASSERT_TRUE(test::spinUntil([&] {
        for (const W kind : rig.page->shownCards()) {
          QWidget* card = editor->cardWidget(kind);
          if (!card || !card->isVisible() || card->width() <= 0) return false;
        }
        return true;
      }, 5000)) << what.toStdString();
      test::spinUntil([] { return false; }, 300);
      for (const W kind : rig.page->shownCards()) {
        QWidget* card = editor->cardWidget(kind);
        const QRect at(card->mapTo(rig.host.theme, QPoint()), card->size());
        EXPECT_GE(at.left(), 0) << what.toStdString();
        // right() is the last pixel inside the card, hence width - 1 for the window's last column.
        EXPECT_LE(at.right(), width - 1) << what.toStdString();
        EXPECT_LE(at.width(), 560) << what.toStdString();
        // Compares the free space on both sides. A card of 560 in a window of 1280 starts at 360
        // and ends at 919, leaving 360 on the right too. The tolerance of 1 covers an odd
        // remainder.
        EXPECT_NEAR(at.left(), width - 1 - at.right(), 1) << what.toStdString() << ": centred";
      }
      const QString name = QStringLiteral("/zavedo_home_editor_%1_%2x900.png")
                               .arg(brightness == orvia::Brightness::light ? "light" : "dark")
                               .arg(width);
      EXPECT_TRUE(rig.host.theme->grab().save(shotDir() + name)) << name.toStdString();
    }
  }
}

// The home page in the application frame, so that its reminder is the application's dialog;
// the plan expires in two days.
struct ReminderHomeRig {
  ReminderHomeRig()
      : store([](test::TestPanel& panel, test::PanelUiRig&) {
          // The extra hour keeps the time left above two full days while the test runs, so the day
          // count cannot change halfway through.
          const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(2 * 86400 + 3600);
          panel.setSubscription(Json{{"plan_id", 1}, {"plan", Json{{"name", "Basic"}}}, {"u", 10}, {"d", 0},
                                     {"transfer_enable", 100}, {"expired_at", expiry.toSecsSinceEpoch()}});
        }),
        container({zavedoControllerProvider.overrideWith([c = store.controller](state::Ref&) { return test::readyStoreController(c); }),
                   state::databaseProvider.overrideWithValue(&db)}) {
    container.notifier(state::appSettingProvider).update([](AppSettingProps s) {
      s.zavedoDashboardWidgets = {W::currentOutbound, W::networkSpeed, W::profiles};
      s.adaptiveZavedoDashboard = false;
      return s;
    });
    container.notifier(state::runTimeProvider).setState(qint64(1));
    // Made last, after the settings and the running state, so the page's first build uses them.
    // The builder lambda stores the page as the frame creates it.
    app = test::panelAppFrame([this](QWidget* parent) { return page = new ZAvedoHomePage(container, parent); });
  }
  // Looks up by object name and gives null when no reminder is open, so it serves for checking
  // both that one came and that none did.
  orvia::AlertDialog* dialog() const { return app->findChild<orvia::AlertDialog*>(QStringLiteral("zavedo-reminder-dialog")); }
  // Waits for the page to build again, then gives a reminder time to come.
  bool rebuilt(int before) {
    // The build count must be read before the change that should cause a build, or that build
    // could be missed. The wait after it runs in either case, since a reminder would come slightly
    // later than the build.
    const bool ok = test::spinUntil([&] { return page->builds() > before; }, 5000);
    test::spinUntil([] { return false; }, 300);
    return ok;
  }
  StoreRig store;
  QTemporaryDir dir;
  Database db{dir.filePath(QStringLiteral("database.sqlite"))};
  state::Container container;
  ZAvedoHomePage* page = nullptr;
  // The last member, so the frame and the page in it are destroyed before the container and the
  // database.
  std::unique_ptr<orvia::OrviaApp> app;
};

// The page builds again on a change across the 0.6 aspect ratio, a language change and a
// failed refresh: an open reminder stays open through it, and one closed by a tap outside does
// not come back while the page lives.
TEST(ZAvedoHomePageTest, TheReminderComesOncePerExpiryHoweverOftenThePageRebuilds) {
  ReminderHomeRig rig;
  ASSERT_TRUE(test::spinUntil([&] { return rig.dialog() != nullptr; }, 10000));
  // Held weakly: if a rebuild closed the dialog this becomes null, and comparing it with dialog()
  // also reveals a second dialog that replaced it.
  QPointer<orvia::AlertDialog> open = rig.dialog();
  QPointer<ZAvedoSubscriptionGuidance> guidance = rig.page->guidance();
  ASSERT_TRUE(guidance);

  int builds = rig.page->builds();
  // 400 by 800 gives a ratio of 0.5; the later 1280 by 800 gives 1.6, so both resizes cross the
  // limit and force a build.
  rig.app->resize(400, 800);  // below 0.6: no short-window column
  ASSERT_TRUE(rig.rebuilt(builds));
  EXPECT_TRUE(open) << "the open reminder was closed by the rebuild";
  EXPECT_EQ(rig.dialog(), open.data()) << "and not queued again";
  // The guidance object has to outlive the rebuilds, because a new one would not know that its
  // reminder had been shown.
  EXPECT_EQ(rig.page->guidance(), guidance.data());

  manager::closeDialogOf(open);  // a tap outside: no answer
  ASSERT_TRUE(test::spinUntil([&] { return rig.dialog() == nullptr; }, 5000));

  builds = rig.page->builds();
  rig.app->resize(1280, 800);
  ASSERT_TRUE(rig.rebuilt(builds));
  EXPECT_EQ(rig.dialog(), nullptr) << "back after the aspect ratio changed";

  builds = rig.page->builds();
  rig.container.notifier(state::loadedLocaleProvider).setState(QStringLiteral("en"));
  ASSERT_TRUE(rig.rebuilt(builds));
  EXPECT_EQ(rig.dialog(), nullptr) << "back after a language change";

  // The first refresh gets an unreadable answer and the second a good one, so the plan's state
  // changes twice without a new expiry.
  rig.store.panel.setFault(0, test::PanelFault::malformed);
  test::runSync(rig.store.controller->refresh());
  rig.store.panel.setFault(0, test::PanelFault::none);
  test::runSync(rig.store.controller->refresh());
  // A fixed wait and not rebuilt(): the point is that no reminder appears, whether or not the
  // refreshes made the page build again.
  test::spinUntil([] { return false; }, 300);
  EXPECT_EQ(rig.dialog(), nullptr) << "back after a failed refresh and its recovery";
  EXPECT_EQ(rig.page->guidance(), guidance.data());
  EXPECT_FALSE(rig.store.controller->reminderDismissals()) << "a tap outside stores nothing";
}

// Walks up the QObject parents and counts the card itself as inside. A null object gives false.
bool inside(const QWidget* card, const QObject* o) {
  for (; o; o = o->parent()) {
    if (o == card) return true;
  }
  return false;
}

// Every node a screen reader is offered: the accessibility tree without invisible nodes.
void readable(QAccessibleInterface* node, std::vector<QObject*>& out, int depth = 0) {
  // An invisible node ends the walk for its whole subtree, so a visible child below it is not
  // counted. The depth limit keeps the recursion bounded.
  if (!node || depth > 80 || node->state().invisible) return;
  // A node without a QObject cannot be placed in a card and is left out, but its children are
  // still visited.
  if (node->object()) out.push_back(node->object());
  for (int i = 0; i < node->childCount(); ++i) readable(node->child(i), out, depth + 1);
}

// A short window drops the network-speed card: no Tab stop and no readable node lies in it,
// while the rest of the page can still be reached both ways; taller again, it is read out.
TEST(ZAvedoHomePageTest, TheDroppedSpeedCardIsNeitherTabbedToNorReadOut) {
  HomeRig rig({W::currentOutbound, W::networkSpeed, W::outboundMode, W::profiles});
  ASSERT_TRUE(rig.ready());
  ASSERT_NE(rig.page->column(), nullptr) << "the column is used when the status and speed cards are both shown";
  QWidget* speed = rig.page->cardWidget(W::networkSpeed);
  ASSERT_NE(speed, nullptr);
  // Walks the tree afresh on each call, since resizing changes which nodes are visible.
  const auto readOut = [&] {
    std::vector<QObject*> nodes;
    readable(QAccessible::queryAccessibleInterface(rig.host.theme), nodes);
    return nodes;
  };
  const auto anyIn = [&](const std::vector<QObject*>& nodes) {
    return std::any_of(nodes.begin(), nodes.end(), [&](QObject* o) { return inside(speed, o); });
  };
  ASSERT_TRUE(test::spinUntil([&] { return rig.page->column()->hiddenChild() == nullptr; }, 5000));
  // Proves that the walk can find the card at all; otherwise the check for its absence below could
  // pass for the wrong reason.
  EXPECT_TRUE(anyIn(readOut())) << "tall enough: the card is read out";

  rig.host.theme->resize(1280, 420);
  ASSERT_TRUE(test::spinUntil([&] { return rig.page->column() && rig.page->column()->hiddenChild() == speed; }, 5000));
  const std::vector<QObject*> shortNodes = readOut();
  EXPECT_FALSE(anyIn(shortNodes)) << "nothing of the dropped card is offered to a screen reader";
  // The counterpart to the check above: the walk still finds another card, so an empty tree would
  // not pass as success.
  EXPECT_TRUE(std::any_of(shortNodes.begin(), shortNodes.end(), [&](QObject* o) { return inside(rig.page->cardWidget(W::outboundMode), o); }));

  // Tab through the whole window twice over.
  QApplication::setActiveWindow(rig.host.theme);
  // Qt reports a focus widget only in the active window, which is why the window was activated
  // before focus is set.
  rig.host.theme->setFocus();
  std::set<QWidget*> stops;
  for (int i = 0; i < 120; ++i) {
    // Falls back to the window when nothing has focus, so that the next Tab still has a receiver
    // and the round can start again.
    QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : rig.host.theme;
    QTest::keyClick(at, Qt::Key_Tab);
    if (QWidget* now = QApplication::focusWidget()) stops.insert(now);
  }
  EXPECT_FALSE(stops.empty()) << "the page has Tab stops";
  for (QWidget* w : stops) EXPECT_FALSE(inside(speed, w)) << "a Tab stop in the dropped card: " << w->objectName().toStdString();
  // Reaching a card beyond the dropped one shows that Tab skips over it and does not stop in front
  // of it.
  EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [&](QWidget* w) { return inside(rig.page->cardWidget(W::outboundMode), w); }))
      << "the outbound mode below it is reached";

  rig.host.theme->resize(1280, 900);
  ASSERT_TRUE(test::spinUntil([&] { return rig.page->column() && rig.page->column()->hiddenChild() == nullptr; }, 5000));
  EXPECT_TRUE(anyIn(readOut()));

  // Dropped again, then as short but narrow (no column): the card is back in the stack, shown.
  rig.host.theme->resize(1280, 420);
  ASSERT_TRUE(test::spinUntil([&] { return rig.page->column() && rig.page->column()->hiddenChild() == speed; }, 5000));
  // 240 by 420 is a ratio of about 0.57, below the 0.6 limit, so the column goes although the
  // window is still as short as before.
  rig.host.theme->resize(240, 420);
  ASSERT_TRUE(test::spinUntil([&] { return rig.page->column() == nullptr; }, 5000));
  // The same widget must move from the column to the stack. The column had hidden it, so the next
  // check waits until it is really shown again.
  EXPECT_EQ(rig.page->cardWidget(W::networkSpeed), speed);
  EXPECT_TRUE(test::spinUntil([&] { return speed->isVisible(); }, 3000)) << "no empty gap where the card was";
}

// ---- the status card's node line and its cut-out

Group homeGroup(const QString& name, GroupType type, const QStringList& members, const QString& now, bool hidden = false) {
  // Builds just what the status card needs: members with nothing but a name, and `now` as the name
  // of the selected member.
  Group g;
  g.name = name;
  g.type = type;
  for (const QString& m : members) {
    Proxy p;
    p.name = m;
    g.all.push_back(p);
  }
  g.now = now;
  g.hidden = hidden;
  return g;
}

// The core's groups with a long flagged node selected, in the outbound mode asked for.
void reportNodes(state::Container& c, Mode mode) {
  const QString node = QStringLiteral("🇭🇰 Hong Kong 01 Premium");
  const QStringList nodes{node, QStringLiteral("🇯🇵 Tokyo 02")};
  // Replaces all groups at once. GLOBAL and Proxy both have the long node selected, so the card
  // should name the same node in global mode as in rule mode; GLOBAL is marked hidden.
  c.notifier(state::groupsProvider).setState(Groups{
      homeGroup(QStringLiteral("GLOBAL"), GroupType::Selector, QStringList{QStringLiteral("DIRECT"), QStringLiteral("Proxy")} + nodes, node, true),
      homeGroup(QStringLiteral("Proxy"), GroupType::Selector, QStringList{QStringLiteral("DIRECT")} + nodes, node)});
  c.notifier(state::patchClashConfigProvider).update([mode](PatchClashConfig p) {
    p.mode = mode;
    return p;
  });
}

TEST(ZAvedoStatusCardTest, PicturedInRuleAndGlobalModeAtEachWidth) {
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const int width : {400, 720, 1280}) {
      for (const Mode mode : {Mode::rule, Mode::global}) {
        HomeRig rig({W::currentOutbound, W::connectionStats, W::profiles}, QSize(width, 800), brightness);
        orvia::ViewScope::provide(rig.host.theme, orvia::ViewFacts{QSizeF(width, 800), orvia::isMobileWidth(width), QSizeF()});
        // Set before the wait for the page, so the picture shows the card with its node line
        // filled in.
        reportNodes(rig.container, mode);
        ASSERT_TRUE(rig.ready());
        // A longer pause than elsewhere in the editor and notice tests, so the node line and the
        // decoration can settle before the picture.
        test::spinUntil([] { return false; }, 600);
        const QString name = QStringLiteral("/status_card_%1_%2_%3.png")
                                 .arg(mode == Mode::rule ? "rule" : "global")
                                 .arg(brightness == orvia::Brightness::light ? "light" : "dark")
                                 .arg(width);
        EXPECT_TRUE(rig.host.theme->grab().save(shotDir() + name)) << name.toStdString();
      }
    }
  }
}

// The laid-out heights of every card's texts, in the order the card holds them, and the card's.
struct CardTexts {
  std::vector<int> texts;
  int card = 0;
  // Compares the heights one by one in order as well as the card's own height; the settling loop
  // and the final check at 100 % depend on it.
  bool operator==(const CardTexts&) const = default;
};

// GoogleTest finds this function by the argument's type and uses it in failure messages, which
// would otherwise show raw bytes.
void PrintTo(const CardTexts& m, std::ostream* os) {
  *os << "card " << m.card << ", texts";
  for (const int h : m.texts) *os << ' ' << h;
}

std::map<W, CardTexts> cardTexts(HomeRig& rig) {
  test::storeFlush();
  test::spinUntil([] { return false; }, 100);
  std::map<W, CardTexts> out;
  for (const W kind : rig.page->shownCards()) {
    QWidget* card = rig.page->cardWidget(kind);
    // A kind that is listed but has no widget yet is left out of the map, so a later reading with
    // that card counts as different.
    if (!card) continue;
    CardTexts& m = out[kind];
    m.card = card->height();
    for (QWidget* w : card->findChildren<QWidget*>()) {
      // Asks whether the widget would be visible if the card were, so parts that the card itself
      // hides are skipped independently of the window's state.
      if (!w->isVisibleTo(card)) continue;
      const auto* line = dynamic_cast<DashboardLine*>(w);
      const auto* fit = dynamic_cast<DashboardFitText*>(w);
      const auto* label = dynamic_cast<QLabel*>(w);
      // A loading placeholder stands for its text, at its scale.
      const bool text = (line && !line->text().isEmpty()) || (fit && !fit->text().isEmpty()) || (label && !label->text().isEmpty()) ||
                        dynamic_cast<ZAvedoPlanSummary*>(w) || dynamic_cast<orvia::SkeletonText*>(w);
      // Empty texts are not counted, so the number of entries stays comparable between two scales
      // only if the same texts are filled in both.
      if (text) m.texts.push_back(w->height());
    }
  }
  return out;
}

// The card texts once the page has settled: three reads in a row agree (a loaded machine may
// take longer than one pass of events to lay a scale change out).
std::map<W, CardTexts> settledCardTexts(HomeRig& rig) {
  std::map<W, CardTexts> last = cardTexts(rig);
  // The count goes back to 0 on any difference: readings A, B, B, B give 0, 1, 2 and stop. After
  // 60 reads the last one is returned even if it has not settled, and the caller's checks then
  // decide.
  for (int same = 0, reads = 0; same < 2 && reads < 60; ++reads) {
    std::map<W, CardTexts> next = cardTexts(rig);
    same = next == last ? same + 1 : 0;
    last = std::move(next);
  }
  return last;
}

// Every text on the dashboard's cards is laid out at the frame's text scale: built at 140 % or
// changed to it live, each card's texts stand about 1.4 times as tall and the card grows with
// them (no blank band where a measure and its text disagree); back at 100 % all is as before.
// Pictures at 100 % and 140 %, 400 and 1280, light and dark (panel/dashboard_text_scale_*.png).
TEST(ZAvedoHomePageTest, TheCardsTextsFollowTheTextScale) {
  const std::vector<W> cards{W::currentOutbound, W::outboundMode,    W::profiles,   W::networkSpeed,
                             W::connectionStats, W::intranetIp,      W::memoryInfo, W::proxyGroups};
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const int width : {400, 1280}) {
      const std::string tag = std::string(brightness == orvia::Brightness::light ? "light " : "dark ") + std::to_string(width);
      // At this height both widths have a ratio below 0.6, 1280 by 2400 being about 0.53. The page
      // therefore uses no column, and the speed card cannot be dropped from the readings.
      const QSize size(width, 2400);
      HomeRig rig(cards, size, brightness);
      orvia::ViewScope::provide(rig.host.theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(width), QSizeF()});
      reportNodes(rig.container, Mode::rule);
      ASSERT_TRUE(rig.ready()) << tag;
      test::spinUntil([] { return false; }, 600);
      const auto plain = settledCardTexts(rig);
      ASSERT_FALSE(plain.empty()) << tag;
      const auto shot = [&](const char* scale) {
        const QString name = QStringLiteral("/dashboard_text_scale_%1_%2_%3.png")
                                 .arg(scale)
                                 .arg(brightness == orvia::Brightness::light ? "light" : "dark")
                                 .arg(width);
        EXPECT_TRUE(rig.host.theme->grab().save(shotDir() + name)) << name.toStdString();
      };
      shot("100");

      // Changes the scale above a page that already exists, so the same card widgets have to lay
      // themselves out again.
      orvia::Scope<orvia::TextScale>::provide(rig.host.theme, orvia::TextScale{1.4});
      const auto live = settledCardTexts(rig);
      shot("140");
      // A second, separate page that starts at 1.4; it is the reference for what the live change
      // should end up as.
      HomeRig built(cards, size, brightness, 1.4);
      orvia::ViewScope::provide(built.host.theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(width), QSizeF()});
      reportNodes(built.container, Mode::rule);
      ASSERT_TRUE(built.ready()) << tag;
      test::spinUntil([] { return false; }, 600);
      const auto scaled = settledCardTexts(built);

      for (const auto& [kind, at1] : plain) {
        const std::string what = tag + " " + "card " + std::to_string(int(kind));
        ASSERT_TRUE(live.count(kind) && scaled.count(kind)) << what;
        const CardTexts& at14 = live.at(kind);
        EXPECT_EQ(at14, scaled.at(kind)) << what << ": a live change lays out as a page built at the scale";
        // The sums below pair the texts by position, so the counts must match before they are
        // compared.
        ASSERT_EQ(at14.texts.size(), at1.texts.size()) << what;
        double sum1 = 0, sum14 = 0;
        for (std::size_t i = 0; i < at1.texts.size(); ++i) {
          sum1 += at1.texts[i];
          sum14 += at14.texts[i];
        }
        // The limit is 1.3 and not 1.4 because line heights are rounded to whole pixels: 100
        // pixels of text should come to about 140 and must reach 130.
        EXPECT_GE(sum14, 1.3 * sum1) << what << ": texts " << sum1 << " -> " << sum14;
        EXPECT_GT(at14.card, at1.card) << what;
        // What grows is the texts: the card's other space stays within a few pixels.
        EXPECT_LE(at14.card - at1.card, int(std::ceil(sum14 - sum1)) + 4) << what << ": card " << at1.card << " -> " << at14.card;
      }

      orvia::Scope<orvia::TextScale>::provide(rig.host.theme, orvia::TextScale{1.0});
      // An exact match and not a near one: no height may keep a trace of the larger scale.
      EXPECT_EQ(settledCardTexts(rig), plain) << tag << ": back at 100 %";
    }
  }
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

// How far `c` lies from every mix of `a` and `b` (0 on the line between them).
double offMix(QColor c, QColor a, QColor b) {
  // Treats colours as points in space: projects `c` onto the line from `a` to `b`, limits the foot
  // to that stretch, and returns the remaining distance. With a at 0,0,0, b at 100,0,0 and c at
  // 50,30,0 the foot is halfway and the result is 30.
  const double d[3] = {double(b.red() - a.red()), double(b.green() - a.green()), double(b.blue() - a.blue())};
  const double v[3] = {double(c.red() - a.red()), double(c.green() - a.green()), double(c.blue() - a.blue())};
  const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  // Two equal end colours have no direction to project on; t stays 0 and the result is the plain
  // distance from `a`, with no division by zero.
  const double t = dd > 0 ? std::clamp((v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / dd, 0.0, 1.0) : 0.0;
  double sum = 0;
  for (int i = 0; i < 3; ++i) sum += (v[i] - t * d[i]) * (v[i] - t * d[i]);
  return std::sqrt(sum);
}

// At 1280 the running decoration covers the card's top end corner: every pixel of the rounded
// corner is a mix of the page and the decoration, with no rim of the card's own colour.
TEST(ZAvedoStatusCardTest, TheDecorationMeetsTheRoundedCornerWithoutAPaleRim) {
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    const char* what = brightness == orvia::Brightness::light ? "light" : "dark";
    HomeRig rig({W::currentOutbound, W::profiles}, QSize(1280, 800), brightness);
    reportNodes(rig.container, Mode::rule);
    ASSERT_TRUE(rig.ready());
    // On the home page the status card is wrapped in a widget of its own, so the inner card, whose
    // corner is examined, is fetched through it.
    auto* host = dynamic_cast<ZAvedoCurrentOutboundCard*>(rig.page->cardWidget(W::currentOutbound));
    ASSERT_NE(host, nullptr);
    test::spinUntil([] { return false; }, 700);  // the node is named and the decoration settles
    CurrentOutboundCard* card = host->card();
    ASSERT_TRUE(card && card->isVisible() && card->width() > 400) << what;
    const QImage shot = rig.host.theme->grab().toImage();
    const QRect at(card->mapTo(rig.host.theme, QPoint()), card->size());
    // Rounded up so that the scanned square contains the whole curve even when the radius is not a
    // whole number.
    const int r = int(std::ceil(dashboardCardRadius(DashboardDensity::mobile)));
    // Three reference colours come from the picture itself: the page just outside the right edge,
    // the decoration where the curve ends, and the card's own colour near its lower left, away
    // from the decoration.
    const QColor page = shot.pixelColor(at.right() + 3, at.top() + 2);
    const QColor decoration = shot.pixelColor(at.right() - r, at.top() + r);
    const QColor cardColour = shot.pixelColor(at.left() + r, at.bottom() - 4);
    // If the card's colour lay close to the mix of the other two, a rim of it would go unnoticed
    // and the scan would prove nothing.
    ASSERT_GT(offMix(cardColour, page, decoration), 8) << what << ": the card's own colour would show as a rim";
    double worst = 0;
    QPoint worstAt;
    for (int y = at.top(); y < at.top() + r; ++y) {
      for (int x = at.right() - r; x <= at.right(); ++x) {
        const double off = offMix(shot.pixelColor(x, y), page, decoration);
        if (off > worst) {
          worst = off;
          worstAt = QPoint(x, y);
        }
      }
    }
    // The limit of 4 leaves room for rounding where smoothed pixels are blended, and stays well
    // below the distance of 8 demanded of the card's own colour.
    EXPECT_LE(worst, 4.0) << what << ": a pixel at " << worstAt.x() - at.left() << "," << worstAt.y() - at.top()
                          << " of the card's corner is off the page-to-decoration mix";
  }
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

// The home page in a navigator, so that a sheet opens over it as in the program.
struct SheetHomeRig {
  // Here the page is built by the host in the initialiser list, before the body sets the cards and
  // the running state. It therefore receives both as live changes, and the test has to wait for
  // its card.
  SheetHomeRig(QSize size, orvia::Brightness brightness)
      : container({zavedoControllerProvider.overrideWith([c = store.controller](state::Ref&) { return test::readyStoreController(c); }),
                   state::databaseProvider.overrideWithValue(&db), state::isMobileViewProvider.overrideWithValue(size.width() < 600)}),
        host(size, [this](QWidget* parent) { return page = new ZAvedoHomePage(container, parent); }, brightness) {
    container.notifier(state::appSettingProvider).update([](AppSettingProps s) {
      s.zavedoDashboardWidgets = {W::currentOutbound, W::connectionStats, W::profiles};
      s.adaptiveZavedoDashboard = false;
      return s;
    });
    container.notifier(state::runTimeProvider).setState(qint64(1));
  }
  StoreRig store;
  QTemporaryDir dir;
  Database db{dir.filePath(QStringLiteral("database.sqlite"))};
  state::Container container;
  // Must stay above `host`: the host's constructor runs the builder that sets this pointer, and if
  // it were declared later its null initialiser would wipe the value.
  ZAvedoHomePage* page = nullptr;
  test::PanelNavigatorHost host;
};

// The distinct colours inside `r` of `image`.
int coloursIn(const QImage& image, QRect r) {
  std::set<QRgb> seen;
  // Clipped to the picture, because reading a pixel outside it is invalid. A rectangle that lies
  // fully outside becomes empty and gives 0.
  r &= image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) seen.insert(image.pixel(x, y));
  }
  return int(seen.size());
}

// A sheet over the home page dims the counters card but leaves its figures and labels drawn
// (pictured, build folder, panel/counters_under_sheet_*.png).
TEST(ZAvedoStatusCardTest, TheCountersStayDrawnUnderASheet) {
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const QSize size : {QSize(1280, 800), QSize(720, 800), QSize(400, 800)}) {
      const QString tag = QStringLiteral("%1_%2").arg(brightness == orvia::Brightness::dark ? "dark" : "light").arg(size.width());
      SheetHomeRig rig(size, brightness);
      ASSERT_TRUE(test::spinUntil([&] { return rig.page && rig.page->cardWidget(W::connectionStats) && rig.page->cardWidget(W::connectionStats)->isVisible(); }, 10000))
          << tag.toStdString();
      test::spinUntil([] { return false; }, 500);
      QWidget* counters = rig.page->cardWidget(W::connectionStats);
      const QRect at(counters->mapTo(rig.host.themed.theme, QPoint()), counters->size());
      // Smoothed text yields many in-between shades while a flat area yields one, so counting
      // colours tells whether figures are drawn without knowing what they say.
      const int before = coloursIn(rig.host.themed.theme->grab().toImage(), at);
      showZAvedoPlanDetail(rig.page, rig.container, rig.store.controller);
      test::spinUntil([] { return false; }, 900);
      const QImage under = rig.host.themed.theme->grab().toImage();
      EXPECT_TRUE(under.save(shotDir() + QStringLiteral("/counters_under_sheet_%1.png").arg(tag)));
      // Just the upper half of the card is examined once the sheet is open, so the count relies
      // less on the lower part, nearer the bottom edge from which sheets rise.
      const int after = coloursIn(under, at.adjusted(0, 0, 0, -at.height() / 2));
      EXPECT_GT(before, 20) << tag.toStdString() << ": the counters drawn before the sheet";
      // A lower limit than before the sheet, because half the area is counted and dimming brings
      // neighbouring shades closer together, so some of them merge.
      EXPECT_GT(after, 10) << tag.toStdString() << ": the figures under the sheet are drawn, not a flat block";
    }
  }
}

}  // namespace
}  // namespace veldra
