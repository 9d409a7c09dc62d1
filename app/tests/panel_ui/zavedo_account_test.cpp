// The account page and its details, the change-password form and sign-out, the dashboard
// clock, the subscription guidance and reminders, and the nodes page, over the local test panel.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <QVBoxLayout>
#include <QTemporaryDir>

#include "actions/action_env.h"
#include "base/clock.h"
#include "base/timing.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "base/completion.h"
#include "components/active_polling.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "l10n/locale.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/textinput/text_field.h"
#include "panel/zavedo_app_update.h"
#include "panel_ui/panel_ui_rig.h"
#include "settings/preferences_layer.h"
#include "settings/preferences_store.h"
#include "state/collections/profiles.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/core_params.h"
#include "state/providers/settings.h"
#include "views/dashboard/dashboard_card.h"
#include "views/zavedo/zavedo_account_page.h"
#include "views/zavedo/zavedo_dashboard_clock.h"
#include "views/zavedo/zavedo_guidance.h"
#include "views/zavedo/zavedo_nodes_page.h"
#include "views/zavedo/zavedo_store_views.h"

namespace veldra {
namespace {

using test::TestPanel;

// The texts the screens are compared with. They are English, so a test that loads another language
// loads English again before it ends; otherwise the tests after it would compare English with
// whatever was loaded last.
const AppLocalizations acctEn;

// The program's panel parts over the test panel, with stores in a temporary folder that a
// second rig over the same folder reads again (a restart).
struct AccountRig {
  explicit AccountRig(TestPanel& panel, QString folder = {}) : asset(dumpJsonText(panel.configDocument())) {
    // The loader returns the same key each time, which is what lets a second rig over the same
    // folder open the secrets the first one sealed.
    LocalConfigEncryption::installKeyLoader(std::make_shared<test::PanelUiKey>());
    // With a folder given, the rig's own temporary directory stays empty and the stores live in
    // the other rig's. That rig must then outlive this one, because QTemporaryDir deletes its
    // folder when it is destroyed.
    path = folder.isEmpty() ? dir.path() : folder;
    prefs = test::runSync(PreferencesLayer::open(
        std::make_shared<AtomicFilePreferencesStore>(Completion<QString>::ready(path + QStringLiteral("/prefs.json")))));
    secrets = std::make_shared<ZAvedoSealedFileSecretStore>(path + QStringLiteral("/secrets"));
    // These lambdas are coroutines that read this through the closure kept in parts. The rig
    // therefore has to stay where it was built and outlive the containers started from it; a test
    // gets that by declaring the rig before its container.
    parts.readAsset = [this]() -> QCoro::Task<QString> { co_return asset; };
    parts.preferences = [this]() -> QCoro::Task<PreferencesLayer*> { co_return prefs.get(); };
    parts.secrets = [this]() -> QCoro::Task<std::shared_ptr<ZAvedoSecretStore>> { co_return secrets; };
    // Hands out the rig's one object, so a test can look at the same profiles the controller works
    // on. They live in memory: a second rig over the same folder starts with none.
    parts.profiles = [this](state::Container&, std::function<ZAvedoConfig()>) -> std::shared_ptr<ZAvedoManagedProfiles> {
      return profiles;
    };
  }
  // A container whose panel controller has started; signed in unless told otherwise.
  std::unique_ptr<state::Container> start(bool signIn = true, std::vector<state::Override> more = {}) {
    // The container receives a pointer into the rig, not a copy. The override joins those passed
    // by the test, so a test can replace further providers without giving up the panel parts.
    more.push_back(zavedoPanelPartsProvider.overrideWithValue(&parts));
    auto c = std::make_unique<state::Container>(std::move(more));
    c->notifier(state::initProvider).setState(true);
    // The wait covers three stages: the provider has no value yet, its value is an empty pointer,
    // or the controller exists but is still initializing. Events are processed meanwhile, for ten
    // seconds at the longest.
    EXPECT_TRUE(test::spinUntil([&] {
      const auto v = c->read(zavedoControllerProvider).valueOrNull();
      return v && *v && !(*v)->initializing();
    }, 10000));
    controller = *c->read(zavedoControllerProvider).valueOrNull();
    // A rig over a used folder finds the stored session and does not sign in again, which is what
    // a restart looks like. The last argument, true, also stores the sign-in itself; the password
    // and sign-out tests read it back with readRememberedLogin.
    if (signIn && !controller->session()) {
      test::runSync(controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), true));
    }
    return c;
  }
  // Declared first, so it is destroyed last: the stores and the controller are released by the rig
  // before the folder under them is removed.
  QTemporaryDir dir;
  QString path;
  QString asset;
  std::unique_ptr<PreferencesLayer> prefs;
  std::shared_ptr<ZAvedoSecretStore> secrets;
  std::shared_ptr<test::PanelUiProfiles> profiles = std::make_shared<test::PanelUiProfiles>();
  ZAvedoPanelParts parts;
  // A second owner beside the container: the controller stays alive after its container is gone
  // until this is reset. The restart test does so before it opens the same folder with a new rig.
  std::shared_ptr<ZAvedoController> controller;
};

// A subscription as the panel would send it. All usage is put into u, with d at zero, so used is
// the whole sum. The expiry is written in whole seconds, so milliseconds are lost on the way, and
// a missing expiry becomes an explicit null. Without a plan, both plan_id and plan are left out.
Json acctPlanJson(std::optional<QDateTime> expiry, qint64 used, qint64 total, bool withPlan = true) {
  Json j{{"u", used}, {"d", 0}, {"transfer_enable", total}};
  if (withPlan) {
    j["plan_id"] = 1;
    j["plan"] = Json{{"name", "Basic"}};
  }
  j["expired_at"] = expiry ? Json(expiry->toSecsSinceEpoch()) : Json();
  return j;
}

ZAvedoSubscription acctPlan(std::optional<QDateTime> expiry, qint64 used, qint64 total, bool withPlan = true) {
  return ZAvedoSubscription::fromJson(acctPlanJson(expiry, used, total, withPlan));
}

// A fixed noon in UTC for the tests that pass the time in. The tests that let the guidance widget
// read the time itself start from the present moment instead.
const QDateTime kAcctNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// ---- the clock

TEST(ZAvedoDashboardClockWidget, AMinuteReachesTimeDependentsAndStatusDependentsOnlyWhenTheStatusChanges) {
  TestPanel panel(1);
  FakeClock clock(kAcctNow);
  // Installed before the rig starts, so that the subscription's expiry and the program's idea of
  // now share one time base from the beginning.
  ScopedClock scoped(clock);
  panel.setSubscription(acctPlanJson(kAcctNow.addSecs(150), 0, 100));  // expires during the third minute
  AccountRig rig(panel);
  auto c = rig.start();
  test::PanelThemedHost host;
  ManualLifecycle lifecycle;
  lifecycle.set(true);
  int timeBuilds = 0;
  int statusBuilds = 0;
  std::optional<ZAvedoSubscriptionStatus> seen;
  Subscription a, b;
  auto* dashboard = new ZAvedoDashboardClock(
      rig.controller,
      [&](QWidget* parent) {
        auto* content = new QWidget(parent);
        // Both watches are registered on the content while it is being built. They must find the
        // clock from that widget, so it has to be parented inside the dashboard by then.
        a = ZAvedoDashboardClock::watchTime(content, [&] { ++timeBuilds; });
        b = ZAvedoDashboardClock::watchStatus(content, [&, content] {
          ++statusBuilds;
          seen = ZAvedoDashboardClock::statusOf(content);
        });
        return content;
      },
      host.theme, &lifecycle, &clock);
  host.theme->setChild(dashboard);
  host.theme->show();
  QWidget* content = dashboard->content();
  EXPECT_EQ(ZAvedoDashboardClock::statusOf(content), ZAvedoSubscriptionStatus::active);
  EXPECT_EQ(ZAvedoDashboardClock::maybeOf(content), clock.now().toLocalTime());
  // The ticker has to be polling before time is moved: a minute advanced earlier would pass
  // without a tick, and the counts below would come out short.
  test::spinUntil([&] { return dashboard->ticker()->polling().active(); }, 2000);
  clock.advance(Millis(60000));
  // Exactly one call after one minute also shows that registering a watch does not call it.
  EXPECT_EQ(timeBuilds, 1);
  EXPECT_EQ(statusBuilds, 0) << "a minute that leaves the status alone rebuilds no status reader";
  // Moved a minute at a time so that each tick is delivered by itself. The plan ends 150 s after
  // the start: the ticks at 60 s and 120 s find it active, the one at 180 s finds it expired. That
  // makes three time calls and one status call.
  clock.advance(Millis(60000));
  clock.advance(Millis(60000));  // past the expiry
  EXPECT_EQ(timeBuilds, 3);
  EXPECT_EQ(statusBuilds, 1);
  EXPECT_EQ(seen, ZAvedoSubscriptionStatus::expired) << "lapses without any controller change";
  EXPECT_EQ(dashboard->content(), content) << "the content is kept across ticks";

  // Outside any clock: none; a controller without a subscription: no status, a time.
  QWidget outside;
  // The lookup starts from the widget it is given. This one has no parent, so there is no clock to
  // find, and the answer is empty rather than a default.
  EXPECT_FALSE(ZAvedoDashboardClock::statusOf(&outside));
  EXPECT_FALSE(ZAvedoDashboardClock::maybeOf(&outside));
  // Signing out takes the subscription away. Going from expired to no status is a change like any
  // other, so the status watcher runs a second time, while the time goes on being available.
  test::runSync(rig.controller->logout());
  EXPECT_FALSE(ZAvedoDashboardClock::statusOf(content));
  EXPECT_TRUE(ZAvedoDashboardClock::maybeOf(content));
  EXPECT_EQ(statusBuilds, 2);
}

// ---- guidance decisions (plan states × days left)

TEST(ZAvedoGuidance, CardsByStatusDaysLeftAndPage) {
  const qint64 h = 3600;
  // One row is one plan seen from one page. dashboard chooses the page and the fields after it are
  // the expected decision; an empty title goes with no card.
  struct Case {
    const char* name;
    ZAvedoSubscription s;
    bool dashboard;
    ZAvedoGuidanceCard card;
    QString title;
    bool reminder, shop, renew, reset;
  };
  // The rows sit on the limits. 51 hours are 2 days 3 hours: the dashboard queues a reminder, the
  // nodes page shows a card. Exactly three days gives nothing; the next row takes off a full
  // second, the smallest step the subscription's JSON keeps. Traffic counts as low from 95 %: 95
  // of 100 shows a card, 949 of 1000 does not. An exhausted plan offers a reset, and a renewal as
  // well once its expiry is near.
  const std::vector<Case> cases{
      {"no plan, dashboard", acctPlan(std::nullopt, 0, 0, false), true, ZAvedoGuidanceCard::noPlan, acctEn.zavedoPlanNeeded(), false, true, false, false},
      {"no plan, nodes", acctPlan(std::nullopt, 0, 0, false), false, ZAvedoGuidanceCard::inlineCard, acctEn.zavedoPlanNeeded(), false, true, false, false},
      {"expired, dashboard", acctPlan(kAcctNow.addSecs(-h), 0, 100), true, ZAvedoGuidanceCard::expired, acctEn.zavedoPlanExpired(), false, true, true, false},
      {"expired, nodes", acctPlan(kAcctNow.addSecs(-h), 0, 100), false, ZAvedoGuidanceCard::expired, acctEn.zavedoPlanExpired(), false, true, true, false},
      {"exhausted, 10 days", acctPlan(kAcctNow.addDays(10), 100, 100), false, ZAvedoGuidanceCard::inlineCard, acctEn.zavedoTrafficExhausted(), false, false, false, true},
      {"exhausted, 2 days", acctPlan(kAcctNow.addDays(2), 100, 100), true, ZAvedoGuidanceCard::inlineCard, acctEn.zavedoTrafficExhausted(), false, false, true, true},
      {"active, 2 days 3 hours, dashboard", acctPlan(kAcctNow.addSecs(51 * h), 50, 100), true, ZAvedoGuidanceCard::none, {}, true, false, false, false},
      {"active, 2 days 3 hours, nodes", acctPlan(kAcctNow.addSecs(51 * h), 50, 100), false, ZAvedoGuidanceCard::inlineCard, acctEn.zavedoPlanExpiring(), false, false, true, false},
      {"active, exactly 3 days", acctPlan(kAcctNow.addDays(3), 0, 100), false, ZAvedoGuidanceCard::none, {}, false, false, false, false},
      {"active, 3 days less 1 ms", acctPlan(kAcctNow.addMSecs(259200000 - 1000), 0, 100), false, ZAvedoGuidanceCard::inlineCard, acctEn.zavedoPlanExpiring(), false, false, true, false},
      {"active, 95 % used", acctPlan(kAcctNow.addDays(30), 95, 100), false, ZAvedoGuidanceCard::inlineCard, acctEn.zavedoTrafficLow(), false, false, false, true},
      {"active, 94.9 % used", acctPlan(kAcctNow.addDays(30), 949, 1000), false, ZAvedoGuidanceCard::none, {}, false, false, false, false},
      {"active, no expiry", acctPlan(std::nullopt, 0, 100), true, ZAvedoGuidanceCard::none, {}, false, false, false, false},
  };
  for (const Case& k : cases) {
    const ZAvedoGuidanceView v = zavedoGuidanceAt(k.s, kAcctNow, k.dashboard);
    EXPECT_EQ(v.card, k.card) << k.name;
    EXPECT_EQ(v.title, k.title) << k.name;
    EXPECT_EQ(v.queueReminder, k.reminder) << k.name;
    EXPECT_EQ(v.shopButton, k.shop) << k.name;
    EXPECT_EQ(v.renewButton, k.renew) << k.name;
    EXPECT_EQ(v.resetButton, k.reset) << k.name;
  }
  // The nodes page's expiring card: the generic hint, the expiry line and only "Renew plan".
  const ZAvedoSubscription soon = acctPlan(kAcctNow.addSecs(51 * h), 50, 100);
  // The same plan on the dashboard has no card at all, as the table shows, so the lines of the
  // expiring card can be checked for the nodes page alone.
  const ZAvedoGuidanceView nodes = zavedoGuidanceAt(soon, kAcctNow, false);
  EXPECT_EQ(nodes.lines, QStringList{acctEn.zavedoPlanExpiringHint()});
  EXPECT_EQ(nodes.expiryLine, acctEn.zavedoExpires() + ": " + zavedoExpiryTime(*soon.expiresAt));
  // Exhausted: the reset countdown, "No reset time available" without a next reset.
  EXPECT_EQ(zavedoGuidanceAt(acctPlan(kAcctNow.addDays(10), 100, 100), kAcctNow, false).resetCountdown, acctEn.zavedoResetNotScheduled());
  // Expired: "Expires" and two blanks, no colon.
  const ZAvedoSubscription lapsed = acctPlan(kAcctNow.addSecs(-h), 0, 100);
  EXPECT_EQ(zavedoGuidanceAt(lapsed, kAcctNow, true).expiryLine, acctEn.zavedoExpires() + "  " + zavedoExpiryTime(*lapsed.expiresAt));
}

TEST(ZAvedoGuidance, DueRemindersHonourWhatWasRemindedAndWhatTheAccountDismissed) {
  const ZAvedoSubscription both = acctPlan(kAcctNow.addSecs(51 * 3600), 95, 100);
  // The third argument is what this run has already reminded of, the fourth what the account chose
  // to dismiss. With both empty everything due is returned: 51 hours round up to 3 days, and 95 of
  // 100 reaches the traffic limit.
  const auto due = zavedoReminderAt(both, kAcctNow, {}, std::nullopt);
  ASSERT_TRUE(due);
  EXPECT_EQ(due->days, 3);
  EXPECT_EQ(due->trafficPercent, QStringLiteral("95%"));
  const ZAvedoReminderTexts texts = zavedoReminderTexts(*due);
  EXPECT_EQ(texts.title, acctEn.zavedoTrafficAndPlanExpiring());
  // Asserted before the messages are read by index: traffic comes first, expiry second. With both
  // parts present the action is the renewal, not the reset.
  ASSERT_EQ(texts.messages.size(), 2);
  EXPECT_TRUE(texts.messages[0].startsWith(QStringLiteral("You have used 95%")));
  EXPECT_EQ(texts.messages[1], QStringLiteral("Your plan expires in 3 days. Renew soon to avoid an interruption."));
  EXPECT_EQ(texts.action, acctEn.zavedoRenewPlan());
  EXPECT_EQ(texts.dismiss, QString::fromUtf8("Don\u2019t remind me again"));

  // A dismissal names the expiry it was given for, in milliseconds, and keeps traffic apart.
  // Dismissing this expiry removes the days from the reminder but leaves the traffic part, and the
  // action changes to buying a reset.
  const ZAvedoReminderDismissals expiryGone{.expiry = both.expiresAt->toMSecsSinceEpoch(), .traffic = false};
  const auto trafficOnly = zavedoReminderAt(both, kAcctNow, {}, expiryGone);
  ASSERT_TRUE(trafficOnly);
  EXPECT_FALSE(trafficOnly->days);
  EXPECT_EQ(zavedoReminderTexts(*trafficOnly).action, acctEn.zavedoBuyReset());
  EXPECT_FALSE(zavedoReminderAt(both, kAcctNow, {}, ZAvedoReminderDismissals{.expiry = expiryGone.expiry, .traffic = true}));
  // Both parts have been reminded of in this run: the expiry is matched by its moment, the traffic
  // by the key the earlier reminder carried. Nothing is left to show, though nothing was
  // dismissed.
  EXPECT_FALSE(zavedoReminderAt(both, kAcctNow, ZAvedoReminded{.expiry = both.expiresAt, .trafficKey = due->key}, std::nullopt));
  // Not for a plan that is not active.
  EXPECT_FALSE(zavedoReminderAt(acctPlan(kAcctNow.addDays(1), 100, 100), kAcctNow, {}, std::nullopt));
}

// The reminder on the dashboard: once per expiry; "Don't remind me again" keeps it away in
// memory and after a restart; a renewal to a new expiry brings it back.
TEST(ZAvedoGuidanceWidget, DontRemindAgainHoldsForThatExpiryAcrossARestartAndARenewalRearms) {
  TestPanel panel(1);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Slightly less than two days remain by the time the guidance looks, and rounding up makes that
  // 2. With 10 of 100 used the traffic stays out of it, so the reminder has a single part.
  panel.setSubscription(acctPlanJson(now.addSecs(2 * 86400), 10, 100));
  AccountRig rig(panel);
  // The later rigs work in this folder, so the first rig is declared outside the blocks and lives
  // to the end of the test.
  const QString folder = rig.path;
  // shown, answer and the hooks are shared by all three runs, so the counts go on from one run to
  // the next: one reminder, then two, then three.
  std::vector<ZAvedoDueReminder> shown;
  std::function<void(std::optional<bool>)> answer;
  ZAvedoSubscriptionGuidance::Hooks hooks;
  // Takes the dialog's place. The callback is kept so that the test can answer when it likes: no
  // value for a tap outside, false for "don't remind again", true for the action. The function
  // returned is the guidance's means of closing the reminder; here it drops the stored callback.
  hooks.presentReminder = [&](const ZAvedoDueReminder& r, std::function<void(std::optional<bool>)> done) {
    shown.push_back(r);
    answer = std::move(done);
    return std::function<void()>([&] { answer = nullptr; });
  };
  int purchases = 0;
  hooks.openPurchase = [&](bool) { ++purchases; };
  {
    auto c = rig.start();
    test::PanelThemedHost host;
    auto* guidance = new ZAvedoSubscriptionGuidance(rig.controller, true, host.theme, hooks);
    host.theme->setChild(guidance);
    host.theme->show();
    ASSERT_TRUE(test::spinUntil([&] { return shown.size() == 1; }, 5000));
    EXPECT_EQ(shown[0].days, 2);
    EXPECT_FALSE(shown[0].trafficPercent);
    // Dismissed by tapping outside: nothing stored, not shown again while the guidance lives.
    answer(std::nullopt);
    // Makes the guidance decide again on an unchanged plan. The reminder is still due by its
    // dates, so what holds it back is the memory of having shown it.
    guidance->rebuild();
    // A condition that stays false makes spinUntil process events for the whole time given. That
    // is how these tests let something happen that should not happen, or let a motion finish,
    // before they look.
    test::spinUntil([] { return false; }, 100);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(rig.controller->reminderDismissals());
    EXPECT_EQ(purchases, 0);
  }
  {
    // Started again: shown again (nothing stored); this time "Don't remind me again".
    rig.controller.reset();
    // Stands for the next run of the program: the same stores on disk, and nothing remembered in
    // memory. The session is read back from the folder, so start does not sign in.
    AccountRig again(panel, folder);
    auto c = again.start();
    test::PanelThemedHost host;
    auto* guidance = new ZAvedoSubscriptionGuidance(again.controller, true, host.theme, hooks);
    host.theme->setChild(guidance);
    host.theme->show();
    ASSERT_TRUE(test::spinUntil([&] { return shown.size() == 2; }, 5000));
    // The choice is written asynchronously, so the test waits for it to appear in the controller
    // before comparing it.
    answer(false);
    ASSERT_TRUE(test::spinUntil([&] { return again.controller->reminderDismissals().has_value(); }, 5000));
    // What is stored is the expiry of the reminder that was answered, not just a flag. That is
    // what allows a later expiry to be reminded of again.
    EXPECT_EQ(again.controller->reminderDismissals()->expiry, shown[1].key.expiry->toMSecsSinceEpoch());
    guidance->rebuild();
    test::spinUntil([] { return false; }, 100);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(purchases, 0);
  }
  {
    // After another restart it stays away; a renewal with a new expiry brings it back.
    AccountRig third(panel, folder);
    auto c = third.start();
    test::PanelThemedHost host;
    auto* guidance = new ZAvedoSubscriptionGuidance(third.controller, true, host.theme, hooks);
    host.theme->setChild(guidance);
    host.theme->show();
    // There is no event to wait for when nothing should appear, so the guidance is given 200 ms in
    // which it could have shown the reminder.
    test::spinUntil([] { return false; }, 200);
    EXPECT_EQ(shown.size(), 2u) << "dismissed for this expiry, also after a restart";
    // One hour later is enough: the stored dismissal names the old expiry and no longer matches.
    // The plan is still under three days from its end, so the reminder is due.
    panel.setSubscription(acctPlanJson(now.addSecs(2 * 86400 + 3600), 10, 100));
    test::runSync(third.controller->refresh());
    ASSERT_TRUE(test::spinUntil([&] { return shown.size() == 3; }, 5000)) << "a new expiry arms the reminder again";
    // The purchase count was still 0 after the first two answers, so this call shows that the
    // action alone opens the purchase.
    answer(true);
    EXPECT_EQ(purchases, 1) << "the action opens the renewal";
  }
}

// A card button whose action makes the controller notify (a refresh starting) rebuilds the
// guidance from inside the button's own press: the button outlives that press.
TEST(ZAvedoGuidanceWidget, ACardButtonOutlivesThePressThatRebuildsTheGuidance) {
  TestPanel panel(1);
  panel.setSubscription(acctPlanJson(QDateTime::currentDateTimeUtc().addDays(10), 100, 100));  // exhausted
  AccountRig rig(panel);
  auto c = rig.start();
  test::PanelThemedHost host;
  ZAvedoSubscriptionGuidance::Hooks hooks;
  // Starts the refresh without waiting for it. The controller notifies while the press is still
  // running, and the guidance then replaces the card that holds the pressed button.
  hooks.openPurchase = [&](bool) { (void)Completion<>::from(rig.controller->refresh()); };
  auto* guidance = new ZAvedoSubscriptionGuidance(rig.controller, false, host.theme, hooks);
  host.theme->setChild(guidance);
  host.theme->show();
  // A QPointer turns null when its object is destroyed, so the test can ask whether the button
  // still exists without touching freed memory.
  QPointer<orvia::StyledButton> reset =
      dynamic_cast<orvia::StyledButton*>(guidance->findChild<QWidget*>(QStringLiteral("zavedo-guidance-reset")));
  ASSERT_TRUE(reset);
  // Copied out of the button, so that the function being run does not disappear with the button if
  // the button were deleted during the call.
  const auto press = reset->buttonConfig().onPressed;
  press();
  ASSERT_TRUE(reset) << "the pressed button was deleted inside its own press";
  EXPECT_EQ(reset->objectName(), QStringLiteral("zavedo-guidance-reset"));
  // The old button is taken out of sight at once but still exists: its deletion is deferred until
  // the press is over.
  EXPECT_FALSE(reset->isVisible());
  ASSERT_TRUE(test::spinUntil([&] { return !rig.controller->busy(); }, 10000));
  // Qt holds deferred deletions back until an event loop takes over. A test body runs outside such
  // a loop, so it sends those events itself; without this the old button would still be there on
  // the next line.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(reset);
  EXPECT_NE(guidance->findChild<QWidget*>(QStringLiteral("zavedo-guidance-reset")), nullptr) << "the new card offers it again";
}

// The cards as drawn: the no-plan card's cart tile (68) and the expired card's clock tile
// (46) beside its texts; the reset countdown's number semi-bold; the shop a full page on the
// wide layout too, not a sheet. Pictured at both widths, light and dark.
TEST(ZAvedoGuidanceWidget, TilesCountdownAndTheShopAsAFullPage) {
  // The pictures go beside the test program, so they end up in the build folder whatever directory
  // the test is started from.
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui");
  QDir().mkpath(folder);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  Json exhausted = acctPlanJson(now.addDays(10), 100, 100);
  // A minute short of four days. The count rounds up, so it reads 4 however long the setup takes;
  // the countdown's text below relies on that number.
  exhausted["next_reset_at"] = now.addDays(4).addSecs(-60).toSecsSinceEpoch();
  // Another way for a panel to say "no plan": id 0 and an empty name, where acctPlanJson without a
  // plan leaves both fields out. The no-plan card has to appear for this form too.
  Json noPlan = acctPlanJson(std::nullopt, 0, 100);
  noPlan["plan_id"] = 0;
  noPlan["plan"] = Json{{"name", ""}};
  struct Case {
    const char* name;
    Json plan;
    bool dashboard;
  };
  const std::vector<Case> cases{{"no_plan", noPlan, true},
                                {"expired", acctPlanJson(now.addSecs(-3600), 0, 100), true},
                                {"exhausted", exhausted, false}};
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    // One width on each side of the mobile limit, so both layouts are covered.
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      for (const Case& k : cases) {
        const std::string tag = std::string(k.name) + " " + std::to_string(size.width());
        TestPanel panel(1);
        panel.setSubscription(k.plan);
        AccountRig rig(panel);
        auto c = rig.start();
        QPointer<ZAvedoSubscriptionGuidance> guidance;
        // The page is built while the host is being constructed, which is why guidance can be
        // asserted right afterwards without waiting.
        test::PanelNavigatorHost h(size, [&](QWidget* parent) {
          auto* page = new QWidget(parent);
          auto* column = new QVBoxLayout(page);
          column->setContentsMargins(16, 16, 16, 16);
          guidance = new ZAvedoSubscriptionGuidance(rig.controller, k.dashboard, page);
          column->addWidget(guidance);
          column->addStretch(1);
          return page;
        }, brightness);
        ASSERT_TRUE(guidance) << tag;
        ASSERT_TRUE(test::spinUntil([&] { return guidance->view().card != ZAvedoGuidanceCard::none; }, 5000))
            << tag;
        test::spinUntil([] { return false; }, 300);
        // Removes cards that were replaced during the wait. findChild would otherwise be free to
        // return one of those instead of the card on show.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (std::string(k.name) == "no_plan") {
          auto* cart = guidance->findChild<QWidget*>(QStringLiteral("zavedo-guidance-cart"));
          ASSERT_NE(cart, nullptr) << tag;
          EXPECT_EQ(cart->size(), QSize(68, 68)) << tag;
        } else if (std::string(k.name) == "expired") {
          auto* clock = guidance->findChild<QWidget*>(QStringLiteral("zavedo-guidance-clock"));
          ASSERT_NE(clock, nullptr) << tag;
          EXPECT_EQ(clock->size(), QSize(46, 46)) << tag;
          QLabel* title = nullptr;
          // The title carries no object name that the test knows, so it is found by its text. Its
          // position and the tile's are then measured in the guidance's own coordinates; comparing
          // y() directly would mix different parents.
          for (auto* l : guidance->findChildren<QLabel*>()) {
            if (l->text() == acctEn.zavedoPlanExpired()) title = l;
          }
          ASSERT_NE(title, nullptr) << tag;
          EXPECT_EQ(title->mapTo(guidance, QPoint()).y(), clock->mapTo(guidance, QPoint()).y()) << tag << ": side by side, tops aligned";
          // The text starts after the tile's 46 pixels and a gap of at least 14.
          EXPECT_GE(title->mapTo(guidance, QPoint()).x(), clock->mapTo(guidance, QPoint()).x() + 46 + 14) << tag;
        } else {
          auto* countdown = guidance->findChild<QLabel*>(QStringLiteral("zavedo-guidance-reset-countdown"));
          ASSERT_NE(countdown, nullptr) << tag;
          // The label's text holds markup that sets the number in bold, so the plain sentence is
          // read from the accessible name and the markup is checked by itself.
          EXPECT_EQ(countdown->accessibleName(), QStringLiteral("Next traffic reset in 4 days")) << tag;
          EXPECT_TRUE(countdown->text().contains(QStringLiteral("<span style=\"font-weight:600\">4</span>")))
              << countdown->text().toStdString();
        }
        const QString file = folder + QStringLiteral("/guidance_%1_%2_%3x%4.png")
                                          .arg(QString::fromLatin1(k.name), brightness == orvia::Brightness::dark ? "dark" : "light")
                                          .arg(size.width())
                                          .arg(size.height());
        EXPECT_TRUE(h.themed.theme->grab().save(file)) << file.toStdString();

        // The shop does not depend on the theme, so it is opened in the light pass alone, once for
        // each width.
        if (std::string(k.name) != "no_plan" || brightness == orvia::Brightness::dark) continue;
        // "Buy plans": the shop as a page of the navigator at both widths.
        orvia::Route* first = h.navigator->current();
        zavedoPushShop(guidance, *c);
        // Waits for the new route to be current and to have built its page, since the page is used
        // right below.
        ASSERT_TRUE(test::spinUntil([&] { return h.navigator->current() != first && h.navigator->current()->page(); }, 5000)) << tag;
        orvia::Route* route = h.navigator->current();
        EXPECT_EQ(dynamic_cast<orvia::SheetCoverRoute*>(route), nullptr) << tag << ": not a sheet";
        // The page is measured after its entrance, so that a width taken in mid-motion does not
        // count.
        test::spinUntil([] { return false; }, 500);
        EXPECT_EQ(route->page()->width(), size.width()) << tag << ": the full window";
      }
    }
  }
}

// ---- account page, details, password, sign-out

TEST(ZAvedoAccountPageWidget, HubRowsOpenTheirPagesInTheSheetAndLinksMustBeSecure) {
  TestPanel panel(1);
  AccountRig rig(panel);
  auto c = rig.start();
  test::PanelThemedHost host;
  std::vector<QWidget*> opened;
  std::vector<std::pair<QString, QString>> links;
  ZAvedoAccountPage::Hooks hooks;
  // Stands in for the sheet: the page is built at once under the host and kept for inspection. No
  // sheet owns it, so the test deletes these pages itself.
  hooks.openSheet = [&](std::function<QWidget*(QWidget*)> page) { opened.push_back(page(host.theme)); };
  hooks.openUrl = [&](QString url, QString title) { links.emplace_back(url, title); };
  auto* page = new ZAvedoAccountPage(*c, host.theme, hooks);
  host.theme->setChild(page);
  host.theme->show();
  ASSERT_EQ(page->shown(), ZAvedoAccountPage::Shown::hub);
  EXPECT_EQ(page->row("zavedo-telegram"), nullptr) << "no links configured: the three settings rows only";
  EXPECT_EQ(page->row("zavedo-website"), nullptr);
  // Tapped in this order, which is why opened[0] below is the account details page.
  for (const char* id : {"zavedo-account", "zavedo-orders", "zavedo-invite"}) {
    auto* row = dynamic_cast<ListItem*>(page->row(QString::fromLatin1(id)));
    ASSERT_NE(row, nullptr) << id;
    row->tap();
  }
  ASSERT_EQ(opened.size(), 3u);
  auto* details = dynamic_cast<ZAvedoAccountDetailsPage*>(opened[0]);
  ASSERT_NE(details, nullptr);
  EXPECT_TRUE(details->signedIn());
  for (QWidget* w : opened) delete w;

  // Links pass the https check: only a secure address with a host, no user part, no fragment.
  EXPECT_EQ(zavedoSecureLink(QStringLiteral("https://t.me/group")), QStringLiteral("https://t.me/group"));
  for (const char* bad : {"http://example.com", "https://example.com/#top", "https://user@example.com", "ftp://x", "https:///path", "nonsense"}) {
    EXPECT_FALSE(zavedoSecureLink(QString::fromLatin1(bad))) << bad;
  }
  ZAvedoConfig config = rig.controller->config();
  config.website = QStringLiteral("https://example.com/home");
  config.telegramGroup = QStringLiteral("http://t.me/group");
  // Replaces the running configuration, the way a newly fetched one would. The page is then built
  // anew so that its rows come from the changed addresses.
  ASSERT_TRUE(rig.controller->applyRemoteConfig(config));
  delete page;
  page = new ZAvedoAccountPage(*c, host.theme, hooks);
  host.theme->setChild(page);
  ASSERT_NE(page->row("zavedo-website"), nullptr);
  // The row is there although its address is not https. The check is made when the row is tapped,
  // so a refused link shows as a row that opens nothing.
  ASSERT_NE(page->row("zavedo-telegram"), nullptr);
  dynamic_cast<ListItem*>(page->row("zavedo-telegram"))->tap();
  EXPECT_TRUE(links.empty()) << "an address that is not https opens nothing";
  dynamic_cast<ListItem*>(page->row("zavedo-website"))->tap();
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0], std::make_pair(QStringLiteral("https://example.com/home"), acctEn.zavedoGoToWebsite()));

  // Sign-out from the bar: the page becomes the sign-in page.
  auto* logout = dynamic_cast<ZAvedoLogoutItem*>(page->findChild<QWidget*>(QStringLiteral("zavedo-logout")));
  ASSERT_NE(logout, nullptr);
  // The item is disabled while the controller is at work, and a sign-out asked for then would not
  // go ahead, so the test waits for it to be ready.
  ASSERT_TRUE(test::spinUntil([&] { return logout->enabledNow(); }, 5000));
  // Passing true skips the question; run() without an argument asks first, as the dialog tests
  // further down show. This host has no application frame to put a dialog on.
  test::runSync(logout->run(true));
  EXPECT_FALSE(rig.controller->session());
  EXPECT_EQ(page->shown(), ZAvedoAccountPage::Shown::signIn);
}

// "General settings" is the account page: its second section holds the language, theme and
// system settings rows (and no added rules), and a new language relabels it at once.
TEST(ZAvedoAccountPageWidget, HoldsTheSettingsRowsAndEveryLanguageRelabelsIt) {
  TestPanel panel(1);
  AccountRig rig(panel);
  auto c = rig.start();
  test::PanelThemedHost host;
  auto* page = new ZAvedoAccountPage(*c, host.theme);
  host.theme->setChild(page);
  host.theme->show();
  ASSERT_EQ(page->shown(), ZAvedoAccountPage::Shown::hub);
  // A settings row's object name is its title, so a row is looked up by the words shown. Rows of
  // the previous language may still await deletion after a change and are removed first; hidden
  // ones do not count.
  const auto titled = [&](const QString& title) -> ListItem* {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (ListItem* row : page->findChildren<ListItem*>()) {
      if (row->objectName() == title && !row->isHidden()) return row;
    }
    return nullptr;
  };
  EXPECT_NE(titled(acctEn.language()), nullptr);
  EXPECT_NE(titled(acctEn.theme()), nullptr);
  EXPECT_NE(titled(acctEn.generalSettings()), nullptr);
  EXPECT_EQ(titled(acctEn.addedRules()), nullptr);

  // The order matters: the texts are loaded first, then the provider announces the new language
  // and the page builds itself again. The other way round it would rebuild with the old words.
  const auto use = [&](const Locale& locale) {
    AppLocalizations::load(locale);
    c->notifier(state::loadedLocaleProvider).setState(locale.toString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  const QString english = page->scaffold()->config().title.value_or(QString());
  ASSERT_EQ(english, acctEn.zavedoGeneralSettings());
  for (const Locale& locale : supportedLocales()) {
    use(locale);
    ASSERT_NE(page->scaffold(), nullptr);
    const QString title = page->scaffold()->config().title.value_or(QString());
    // A newly made AppLocalizations speaks the language that was just loaded, which gives the
    // expected title without a table of translations in the test.
    EXPECT_EQ(title, AppLocalizations().zavedoGeneralSettings()) << locale.toString().toStdString();
    // A title equal to the English one would mean either a page that did not follow or a text left
    // untranslated, so the other languages have to differ.
    if (locale.language != QStringLiteral("en")) EXPECT_NE(title, english) << locale.toString().toStdString();
    EXPECT_NE(titled(AppLocalizations().language()), nullptr) << locale.toString().toStdString();
  }
  // The loaded language belongs to the process, so it is set back for the tests that follow. It
  // also shows that the page finds its way back to the first title.
  use(Locale{QStringLiteral("en")});
  EXPECT_EQ(page->scaffold()->config().title.value_or(QString()), english);
  EXPECT_EQ(page->shown(), ZAvedoAccountPage::Shown::hub);
}


// A phone-wide window: the title beside the "Sign out" pill is shown whole, in every language.
TEST(ZAvedoAccountPageWidget, TheTitleBesideSignOutIsWholeAtFourHundredPixels) {
  TestPanel panel(1);
  AccountRig rig(panel);
  auto c = rig.start();
  QPointer<ZAvedoAccountPage> page;
  // The builder both returns the page and stores it, so the test has a pointer to the page the
  // navigator owns.
  test::PanelNavigatorHost host(QSize(400, 800), [&](QWidget* p) { return page = new ZAvedoAccountPage(*c, p); });
  ASSERT_TRUE(test::spinUntil([&] { return page && page->isVisible(); }, 5000));
  ASSERT_EQ(page->shown(), ZAvedoAccountPage::Shown::hub);
  for (const Locale& locale : supportedLocales()) {
    AppLocalizations::load(locale);
    c->notifier(state::loadedLocaleProvider).setState(locale.toString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Whether the title fits depends on the laid-out width, so the pending layout events must run
    // before the bar is read.
    QCoreApplication::processEvents();
    orvia::AppBar* bar = nullptr;
    // More than one bar can be under the page; the one with a title is the one that shares its row
    // with the sign-out pill.
    for (QWidget* w : page->findChildren<QWidget*>()) {
      if (auto* b = dynamic_cast<orvia::AppBar*>(w); b && !b->title().isEmpty()) bar = b;
    }
    ASSERT_NE(bar, nullptr) << locale.toString().toStdString();
    ASSERT_NE(page->findChild<QWidget*>(QStringLiteral("zavedo-logout")), nullptr);
    EXPECT_EQ(bar->title(), AppLocalizations().zavedoGeneralSettings());
    // shownTitle is what remains after cutting to the space available. If it equals the full
    // title, nothing was cut.
    EXPECT_EQ(bar->shownTitle(), bar->title()) << locale.toString().toStdString() << ": cut beside the pill";
  }
  AppLocalizations::load(Locale{QStringLiteral("en")});
  c->notifier(state::loadedLocaleProvider).setState(QStringLiteral("en"));
}
TEST(ZAvedoAccountDetails, FiguresMatchThePanelAndTheResetRowNeedsMoreThanNinetyPercent) {
  // The unit changes at 1073741824 bytes, which is 1024 × 1024 × 1024. One byte less is still
  // given in MB and rounds to 1024.0.
  EXPECT_EQ(zavedoBytes(0), "0.0 MB");
  EXPECT_EQ(zavedoBytes(1073741823), "1024.0 MB");
  EXPECT_EQ(zavedoBytes(1073741824), "1.00 GB");
  TestPanel panel(1);
  // The extra minute keeps the remaining time above five days while the test sets itself up, so
  // rounding up gives the "6 days" expected below.
  const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(5 * 86400 + 60);
  Json sub = acctPlanJson(expiry, 900, 1000);
  sub["d"] = 0;
  panel.setSubscription(sub);
  AccountRig rig(panel);
  auto c = rig.start();
  ZAvedoAccountDetailsPage* page = nullptr;
  test::PanelNavigatorHost h(QSize(400, 800), [&](QWidget* parent) { return page = new ZAvedoAccountDetailsPage(*c, rig.controller, {}, parent); });
  orvia::Route* first = h.navigator->current();
  const auto figures = page->figures();
  // Asserted first because the figures are read by position: account, plan, traffic, expiry, days
  // left, next reset.
  ASSERT_EQ(figures.size(), 6u);
  EXPECT_EQ(figures[0].second, "user@example.com");
  EXPECT_EQ(figures[1].second, "Basic");
  // The amounts are 900 and 1000 bytes, chosen for an exact percentage; in MB both round to 0.0.
  EXPECT_EQ(figures[2].second, "0.0 MB / 0.0 MB");
  // The expiry went through the panel in whole seconds, so the expected time is cut in the same
  // way before it is formatted.
  EXPECT_EQ(figures[3].second, zavedoExpiryTime(QDateTime::fromSecsSinceEpoch(expiry.toSecsSinceEpoch())));
  EXPECT_EQ(figures[4].second, "6 days");
  EXPECT_EQ(figures[5].second, acctEn.zavedoResetNotScheduled());
  EXPECT_FALSE(page->showsResetRow()) << "exactly 90 % used";
  // The rows open the purchase as a page of their own, not a form over the page.
  const auto opened = [&](const char* row) -> ZAvedoPlanPurchaseSheet* {
    dynamic_cast<ListItem*>(page->row(QString::fromLatin1(row)))->tap();
    if (!test::spinUntil([&] { return h.navigator->current() != first && h.navigator->current()->page(); }, 5000)) return nullptr;
    orvia::Route* route = h.navigator->current();
    EXPECT_EQ(dynamic_cast<orvia::SheetCoverRoute*>(route), nullptr) << row << ": a page, not a sheet or form";
    ZAvedoPlanPurchaseSheet* sheet = nullptr;
    for (QWidget* w : route->page()->findChildren<QWidget*>()) {
      if (!sheet) sheet = dynamic_cast<ZAvedoPlanPurchaseSheet*>(w);
    }
    // findChildren looks below the page and not at the page itself, which may be the purchase
    // widget.
    if (!sheet) sheet = dynamic_cast<ZAvedoPlanPurchaseSheet*>(route->page());
    return sheet;
  };
  ZAvedoPlanPurchaseSheet* renewal = opened("zavedo-renew");
  ASSERT_NE(renewal, nullptr);
  // The two rows open the same widget and differ in its flags: a renewal may turn to the shop when
  // the plan cannot be bought, a traffic reset does not.
  EXPECT_FALSE(renewal->trafficReset());
  EXPECT_TRUE(renewal->shopWhenUnavailable());
  h.navigator->pop();
  ASSERT_TRUE(test::spinUntil([&] { return h.navigator->current() == first; }, 5000));

  // 901 of 1000 is 90.1 %. This row appears above 90 %, earlier than the guidance card, which
  // waits for 95 %.
  sub["u"] = 901;
  panel.setSubscription(sub);
  test::runSync(rig.controller->refresh());
  // The page that is already open has followed the refresh; it was not built again by the test.
  EXPECT_TRUE(page->showsResetRow()) << "just above 90 %";
  ZAvedoPlanPurchaseSheet* reset = opened("zavedo-reset-traffic");
  ASSERT_NE(reset, nullptr);
  EXPECT_TRUE(reset->trafficReset());
  EXPECT_FALSE(reset->shopWhenUnavailable());
}

TEST(ZAvedoChangePasswordFormWidget, LocalMistakesStayBesideTheFieldsAndSendNothingAndTheNewPasswordSignsIn) {
  TestPanel panel(1);
  AccountRig rig(panel);
  auto c = rig.start();
  test::PanelThemedHost host;
  std::optional<bool> closedWith;
  bool closed = false;
  auto* form = new ZAvedoChangePasswordForm(rig.controller, host.theme);
  // Called when the form wants to be closed, with true after a successful change. Nobody removes
  // the form here, so the test can go on reading its fields and its error.
  form->onClose = [&](std::optional<bool> r) {
    closed = true;
    closedWith = r;
  };
  host.theme->setChild(form);
  host.theme->show();
  struct Typed {
    const char* current;
    const char* fresh;
    const char* confirm;
    QString error;
  };
  // Each entry holds a single mistake, so the message can be tied to it: no current password, a
  // new one of seven characters, and a repetition that differs.
  for (const Typed& t : {Typed{"", "password1", "password1", acctEn.zavedoOldPasswordRequired()},
                         Typed{"secret", "short77", "short77", acctEn.zavedoPasswordLength()},
                         Typed{"secret", "password1", "password2", acctEn.zavedoPasswordMismatch()}}) {
    form->oldField()->setText(QString::fromLatin1(t.current));
    form->newField()->setText(QString::fromLatin1(t.fresh));
    form->confirmField()->setText(QString::fromLatin1(t.confirm));
    test::runSync(form->submit());
    EXPECT_EQ(form->error(), t.error);
    EXPECT_EQ(form->newField()->text(), QString::fromLatin1(t.fresh)) << "typed text is kept";
    // Counts the requests the test panel received, which shows that the form stopped by itself and
    // did not merely show a refusal from the panel.
    EXPECT_EQ(panel.hits(0, "/api/v1/user/changePassword"), 0) << "nothing sent for a local mistake";
  }
  // Eight code points, not eight UTF-16 units: seven emoji are too short.
  form->oldField()->setText(QStringLiteral("secret"));
  // Each of these emoji takes two UTF-16 units, so QString::size() gives 14 for the seven. A
  // length check made with size() would let them through.
  form->newField()->setText(QString::fromUtf8("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"));
  form->confirmField()->setText(form->newField()->text());
  test::runSync(form->submit());
  EXPECT_EQ(form->error(), acctEn.zavedoPasswordLength());

  // A wrong current password: the panel refuses, the form says so and keeps the text.
  form->oldField()->setText(QStringLiteral("not-it"));
  form->newField()->setText(QStringLiteral("new-password"));
  form->confirmField()->setText(QStringLiteral("new-password"));
  test::runSync(form->submit());
  EXPECT_EQ(form->error(), acctEn.zavedoPasswordChangeFailed());
  EXPECT_EQ(form->oldField()->text(), "not-it");
  EXPECT_FALSE(closed);

  // Only the current password is typed again: the two new ones are still in their fields from the
  // refused attempt, and submitting works because of that.
  form->oldField()->setText(QStringLiteral("secret"));
  test::runSync(form->submit());
  EXPECT_TRUE(closed);
  EXPECT_EQ(closedWith, true);
  // The rig signed in with remembering switched on, so there is a stored password that must change
  // too. The old one would fail at the next sign-in that uses it.
  EXPECT_EQ(test::runSync(rig.controller->readRememberedLogin())->password, "new-password") << "the remembered sign-in follows";
  test::runSync(rig.controller->logout());
  // Signing in afresh asks the panel itself, so it proves that the password was changed there and
  // not just in the controller.
  test::runSync(rig.controller->login(QStringLiteral("user@example.com"), QStringLiteral("new-password"), false));
  EXPECT_TRUE(rig.controller->session()) << "the new password works at the next sign-in";
}

// The details page inside the account sheet: the sign-out row is the last row of the account
// card (below "Change password"); signing out there closes the sheet before the session ends,
// and the account page turns into sign-in.
TEST(ZAvedoAccountDetails, SignOutIsARowOfTheAccountCardAndClosesTheSheetFirst) {
  TestPanel panel(1);
  AccountRig rig(panel);
  auto c = rig.start();
  ZAvedoAccountPage* page = nullptr;
  test::PanelNavigatorHost h(QSize(400, 800), [&](QWidget* parent) { return page = new ZAvedoAccountPage(*c, parent); });
  ASSERT_EQ(page->shown(), ZAvedoAccountPage::Shown::hub);
  orvia::Route* first = h.navigator->current();
  dynamic_cast<ListItem*>(page->row("zavedo-account"))->tap();
  // On a 400 pixel window the account row opens a bottom sheet, and the sheet becomes the
  // navigator's current route.
  ASSERT_TRUE(test::spinUntil([&] { return dynamic_cast<orvia::SnapSheetRoute*>(h.navigator->current()) != nullptr; }, 5000));
  orvia::Route* sheet = h.navigator->current();
  ZAvedoAccountDetailsPage* details = nullptr;
  ASSERT_TRUE(test::spinUntil([&] { return (details = static_cast<ZAvedoAccountDetailsPage*>(
                                                sheet->page()->findChild<QWidget*>(QStringLiteral("zavedo-account-details")))) != nullptr; }, 5000));
  // The details page may have rebuilt its body while the sheet opened. Rows waiting for deletion
  // go first, so that row() and the parents compared below belong to the body on show.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QWidget* change = details->row(QStringLiteral("zavedo-change-password-row"));
  auto* logout = dynamic_cast<ZAvedoLogoutItem*>(details->row(QStringLiteral("zavedo-logout")));
  ASSERT_NE(change, nullptr);
  ASSERT_NE(logout, nullptr);
  // Having the same parent, with one row at the start position and the other at the end, is how
  // the test sees that both belong to one card.
  EXPECT_EQ(logout->parentWidget(), change->parentWidget()) << "one card";
  ASSERT_NE(logout->row(), nullptr) << "the list form is a row";
  EXPECT_EQ(logout->row()->position(), orvia::ItemPosition::end);
  EXPECT_EQ(dynamic_cast<orvia::DecorationListItem*>(change)->config().position, orvia::ItemPosition::start);
  EXPECT_GE(logout->height(), 44) << "a row's height, not a bare button's";
  ASSERT_TRUE(test::spinUntil([&] { return logout->enabledNow(); }, 5000));
  EXPECT_TRUE(logout->row()->config().onTap) << "tappable while the controller is idle";
  auto* text = logout->row()->findChild<QLabel*>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), acctEn.zavedoLogout());
  EXPECT_EQ(text->palette().color(QPalette::WindowText),
            orvia::Theme::of(orvia::WidgetThemeContext(logout))->colorScheme().destructive().toQColor())
      << "the destructive colour, not the row's";

  bool sheetGoneFirst = false;
  // The order is read from inside the controller's notification. When the session is gone, another
  // route must be current already; after run() has returned both have happened and the order can
  // no longer be told.
  auto listening = rig.controller->listen([&] {
    if (!rig.controller->session() && !sheetGoneFirst) sheetGoneFirst = h.navigator->current() != sheet;
  });
  test::runSync(logout->run(true));
  EXPECT_FALSE(rig.controller->session());
  EXPECT_TRUE(sheetGoneFirst) << "the sheet closed before the session ended";
  // The sheet's closing motion may still be under way, so the return to the account page is waited
  // for.
  ASSERT_TRUE(test::spinUntil([&] { return h.navigator->current() == first; }, 5000));
  EXPECT_EQ(page->shown(), ZAvedoAccountPage::Shown::signIn);
}

// The sign-out control in the application frame, so that it asks through the application's
// dialog.
struct LogoutFrame {
  // Builds a window with nothing but the sign-out control in it. The page builder captures this to
  // fill in item, so the object has to stay where it was constructed.
  LogoutFrame(std::shared_ptr<ZAvedoController> controller, QSize size = QSize(1280, 800),
              orvia::Brightness brightness = orvia::Brightness::light) {
    AppLocalizations::load(Locale{QStringLiteral("en")});  // the dialog service reads the loaded texts
    app = test::panelAppFrame(
        [this, controller](QWidget* parent) {
          auto* home = new QWidget(parent);
          item = new ZAvedoLogoutItem(controller, true, {}, home);
          // The home widget has no layout, so the control is given its place by hand.
          item->setGeometry(24, 24, 200, 40);
          return home;
        },
        size, brightness);
    // The frame's navigator takes dialogs once it is shown.
    test::spinUntil([this] { return item && item->isVisible() && manager::dialogs().dialogContext(); }, 5000);
  }
  // Looks the dialog up afresh on each call and returns null when none is open. The waits for a
  // dialog to come or go are built on that, and a pointer kept by the caller would go stale.
  orvia::AlertDialog* dialog() const {
    for (QWidget* w : app->findChildren<QWidget*>()) {
      if (auto* d = dynamic_cast<orvia::AlertDialog*>(w)) return d;
    }
    return nullptr;
  }
  QStringList labels() const {
    QStringList out;
    if (auto* d = dialog()) {
      for (auto* b : d->actions()->buttons()) out << b->label();
    }
    return out;
  }
  // Presses the button and waits for the dialog to go.
  void press(const QString& label) {
    for (auto* b : dialog()->actions()->buttons()) {
      if (b->label() == label) {
        // Calls the button's handler directly, without a mouse event, so the test does not depend
        // on where the button is drawn.
        b->config().onPressed();
        EXPECT_TRUE(test::spinUntil([this] { return dialog() == nullptr; }, 5000));
        // Leaves the loop at once: the dialog is gone by now, and the buttons being walked went
        // with it.
        return;
      }
    }
    ADD_FAILURE() << "no button " << label.toStdString();
  }
  // Owned by the home widget, not by this struct: it is set when the frame builds its page and
  // goes when app is destroyed.
  ZAvedoLogoutItem* item = nullptr;
  std::unique_ptr<orvia::OrviaApp> app;
};

// Sign-out asks "Sign out" / "Confirm"; the control stays disabled while the question is open;
// cancelling keeps the session; a confirmation after the session changed meanwhile does nothing.
TEST(ZAvedoLogoutItemWidget, AsksToConfirmStaysDisabledMeanwhileAndSignsOutOnlyTheSessionItSaw) {
  TestPanel panel(1);
  AccountRig rig(panel);
  auto c = rig.start();
  LogoutFrame f(rig.controller);
  ASSERT_TRUE(test::spinUntil([&] { return f.item->enabledNow(); }, 5000));

  // run() does not finish until the question is answered, and the answer comes from this same
  // test. It is therefore started as a Completion and watched; runSync would wait for an answer
  // that cannot come.
  auto asking = Completion<>::from(f.item->run());
  ASSERT_TRUE(test::spinUntil([&] { return f.dialog() != nullptr; }, 5000));
  EXPECT_EQ(f.dialog()->title(), acctEn.zavedoLogout());
  EXPECT_EQ(f.labels(), (QStringList{acctEn.cancel(), QStringLiteral("Confirm")}));
  EXPECT_FALSE(f.item->enabledNow()) << "disabled while the question is open";
  EXPECT_FALSE(f.item->button()->isEnabled());
  f.press(acctEn.cancel());
  ASSERT_TRUE(test::spinUntil([&] { return asking.isDone(); }, 5000));
  EXPECT_TRUE(rig.controller->session()) << "cancelled: still signed in";
  EXPECT_TRUE(f.item->enabledNow()) << "and the control is back";

  // Signed out and in again while the question is open: the confirmation is for a session
  // that has gone.
  asking = Completion<>::from(f.item->run());
  ASSERT_TRUE(test::spinUntil([&] { return f.dialog() != nullptr; }, 5000));
  // The dialog stays open through this, so the item still waits with the session it saw when it
  // asked.
  test::runSync(rig.controller->logout());
  test::runSync(rig.controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), true));
  // Kept for comparison, since having some session afterwards would not show that it is this one
  // that was left alone.
  const auto fresh = rig.controller->session();
  ASSERT_TRUE(fresh);
  f.press(QStringLiteral("Confirm"));
  ASSERT_TRUE(test::spinUntil([&] { return asking.isDone(); }, 5000));
  EXPECT_EQ(rig.controller->session(), fresh) << "the new session is left alone";

  // The same steps without a change of session in between now do sign out, so the confirmation
  // above was ignored because of the change and not because the button did nothing.
  asking = Completion<>::from(f.item->run());
  ASSERT_TRUE(test::spinUntil([&] { return f.dialog() != nullptr; }, 5000));
  f.press(QStringLiteral("Confirm"));
  ASSERT_TRUE(test::spinUntil([&] { return asking.isDone(); }, 5000));
  EXPECT_FALSE(rig.controller->session());
  // Signing out ends the session but keeps the stored sign-in that the rig asked for at the start,
  // so the sign-in page can still offer it.
  EXPECT_TRUE(test::runSync(rig.controller->readRememberedLogin())) << "the remembered sign-in stays";
}

// The sign-out question over the account page, pictured at both widths, light and dark.
TEST(ZAvedoLogoutItemWidget, TheQuestionAtEachWidthInBothThemes) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui");
  QDir().mkpath(folder);
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      TestPanel panel(1);
      AccountRig rig(panel);
      auto c = rig.start();
      LogoutFrame f(rig.controller, size, brightness);
      ASSERT_TRUE(test::spinUntil([&] { return f.item->enabledNow(); }, 5000));
      auto asking = Completion<>::from(f.item->run());
      ASSERT_TRUE(test::spinUntil([&] { return f.dialog() != nullptr; }, 5000));
      test::spinUntil([] { return false; }, 700);  // the dialog's entrance
      const QString file = folder + QStringLiteral("/sign_out_dialog_%1_%2x%3.png")
                                        .arg(brightness == orvia::Brightness::dark ? "dark" : "light")
                                        .arg(size.width())
                                        .arg(size.height());
      EXPECT_TRUE(f.app->grab().toImage().save(file)) << file.toStdString();
      // The question is answered before the loop turns, so that the waiting coroutine ends while
      // the frame, the controller and the panel it uses still exist.
      f.press(acctEn.cancel());
      ASSERT_TRUE(test::spinUntil([&] { return asking.isDone(); }, 5000));
    }
  }
}

// On a wide window the account page sits in its own navigator beside the sidebar. Its sign-out
// question still belongs to the window: it is not put on the page's navigator, its scrim covers
// the sidebar too.
TEST(ZAvedoLogoutItemWidget, TheQuestionCoversTheWholeWindow) {
  TestPanel panel(1);
  AccountRig rig(panel);
  auto c = rig.start();
  AppLocalizations::load(Locale{QStringLiteral("en")});
  ZAvedoLogoutItem* item = nullptr;
  QWidget* home = nullptr;
  orvia::Navigator* pages = nullptr;
  auto app = test::panelAppFrame([&](QWidget* parent) {
    home = new QWidget(parent);
    (new QPushButton(QStringLiteral("Buy plans"), home))->setGeometry(8, 200, 200, 40);
    pages = new orvia::Navigator(home);
    // Starts at x = 220 and is 1060 wide, which fills the 1280 pixel window and leaves the first
    // 220 as the sidebar with its button.
    pages->setGeometry(220, 0, 1060, 800);
    pages->push(std::make_unique<orvia::CardPageRoute>([&, controller = rig.controller](QWidget* routeParent) {
      auto* page = new QWidget(routeParent);
      item = new ZAvedoLogoutItem(controller, true, {}, page);
      item->setGeometry(24, 24, 200, 40);
      return page;
    }));
    return home;
  });
  ASSERT_TRUE(test::spinUntil([&] { return item && item->isVisible() && item->enabledNow(); }, 5000));
  const auto dialog = [&]() -> orvia::AlertDialog* { return app->findChild<orvia::AlertDialog*>(); };

  // Puts the keyboard focus on the control before the question opens, as it would be for someone
  // working without a mouse.
  item->button()->setFocus(Qt::TabFocusReason);
  auto asking = Completion<>::from(item->run());
  ASSERT_TRUE(test::spinUntil([&] { return dialog() != nullptr; }, 5000));
  test::spinUntil([] { return false; }, 600);  // the entrance
  EXPECT_FALSE(pages->isAncestorOf(dialog())) << "on the window's navigator, not the page's";
  // The dialog's parent is the scrim. Its rectangle and that of the home widget are both mapped to
  // the window, since they have different parents.
  const QRect scrim(dialog()->parentWidget()->mapTo(app.get(), QPoint()), dialog()->parentWidget()->size());
  EXPECT_TRUE(scrim.contains(QRect(home->mapTo(app.get(), QPoint()), home->size()))) << "the scrim covers the sidebar and the page";
  // The key goes to whatever holds the focus. That it cancels the question shows that the dialog
  // took the focus over from the control behind it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(test::spinUntil([&] { return asking.isDone(); }, 5000));
  EXPECT_TRUE(rig.controller->session());
}

// The password form opens as the form sheet: on narrow windows a bottom sheet at 0.5625 and
// 0.9 of the height, not expanded, resized for the keyboard; on wide ones a centred sheet. A
// change made there closes it and says so. Pictured at both widths, light and dark.
TEST(ZAvedoChangePasswordFormWidget, OpensAsTheFormSheetAndAChangeClosesIt) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui");
  QDir().mkpath(folder);
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      const std::string tag = std::to_string(size.width()) + (brightness == orvia::Brightness::dark ? " dark" : " light");
      TestPanel panel(1);
      AccountRig rig(panel);
      auto c = rig.start();
      QStringList banners;
      std::vector<orvia::BannerLevel> levels;
      ZAvedoAccountDetailsPage* details = nullptr;
      test::PanelNavigatorHost h(size, [&](QWidget* parent) {
        // The hook records the banner's text and level in place of showing it, so both can be
        // compared at the end.
        return details = new ZAvedoAccountDetailsPage(*c, rig.controller,
                                                      {.banner = [&](const QString& text, orvia::BannerLevel level) {
                                                        banners << text;
                                                        levels.push_back(level);
                                                      }},
                                                      parent);
      }, brightness);
      orvia::Route* first = h.navigator->current();
      // Runs for as long as the sheet is open, so it is started and watched while the test fills
      // in the form.
      auto changing = Completion<>::from(details->changePassword());
      ASSERT_TRUE(test::spinUntil([&] { return h.navigator->current() != first && h.navigator->current()->page(); }, 5000)) << tag;
      orvia::Route* route = h.navigator->current();
      // 600 merely separates the two sizes used here, 400 and 1280.
      if (size.width() < 600) {
        auto* snap = dynamic_cast<orvia::SnapSheetRoute*>(route);
        ASSERT_NE(snap, nullptr) << tag;
        EXPECT_EQ(snap->options().detents, (std::vector<double>{0.5625, 0.9})) << tag;
        EXPECT_FALSE(snap->options().initiallyExpanded) << tag;
        EXPECT_TRUE(snap->options().resizeContentForKeyboard) << tag;
      } else {
        EXPECT_NE(dynamic_cast<orvia::FormSheetRoute*>(route), nullptr) << tag;
      }
      ZAvedoChangePasswordForm* form = nullptr;
      ASSERT_TRUE(test::spinUntil([&] { return (form = static_cast<ZAvedoChangePasswordForm*>(
                                                route->page()->findChild<QWidget*>(QStringLiteral("zavedo-change-password")))) != nullptr; }, 5000)) << tag;
      form->oldField()->setText(QStringLiteral("secret"));
      form->newField()->setText(QStringLiteral("password1"));
      // A wrong repetition on purpose: the sheet must stay open after a local mistake, and the
      // picture then shows the error beside the fields.
      form->confirmField()->setText(QStringLiteral("password2"));
      test::runSync(form->submit());
      test::spinUntil([] { return false; }, 600);  // the sheet's motion and the banner's growth
      const QImage image = h.themed.theme->grab().toImage();
      const QString file = folder + QStringLiteral("/change_password_sheet_%1_%2x%3.png")
                                        .arg(brightness == orvia::Brightness::dark ? "dark" : "light")
                                        .arg(size.width())
                                        .arg(size.height());
      EXPECT_TRUE(image.save(file)) << file.toStdString();
      // Correcting this one field is enough, as the other two keep their text.
      form->confirmField()->setText(QStringLiteral("password1"));
      test::runSync(form->submit());
      ASSERT_TRUE(test::spinUntil([&] { return changing.isDone(); }, 5000)) << tag;
      // A single banner, although the form was submitted twice: the first attempt was a mistake in
      // the form and announced nothing.
      EXPECT_EQ(banners, QStringList{acctEn.zavedoPasswordChanged()}) << tag;
      EXPECT_EQ(levels, std::vector<orvia::BannerLevel>{orvia::BannerLevel::success}) << tag << ": a success banner";
      ASSERT_TRUE(test::spinUntil([&] { return h.navigator->current() == first; }, 5000)) << tag;
    }
  }
}

// The reminder through the application's dialog service: its body follows the controller in
// place; "Don't remind me again" stores the account's choice; a renewal while it is open
// closes it by itself and stores nothing.
TEST(ZAvedoGuidanceWidget, TheReminderIsTheApplicationsOwnDialog) {
  TestPanel panel(1);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Two days and one hour round up to the "3 days" looked for in the body, and an hour's margin
  // keeps the number steady while the test runs.
  const QDateTime expiry = now.addSecs(2 * 86400 + 3600);
  panel.setSubscription(acctPlanJson(expiry, 95, 100));
  AccountRig rig(panel);
  auto c = rig.start();
  orvia::OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  config.theme = orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))});
  // The theme is fixed, so that the test does not depend on the setting of the machine it runs on.
  config.followPlatformBrightness = false;
  config.themeMode = orvia::ThemeMode::light;
  QPointer<ZAvedoSubscriptionGuidance> guidance;
  config.home = [&](QWidget* parent) {
    auto* home = new QWidget(parent);
    // No hooks are passed, unlike in the tests above: the reminder takes its normal way through
    // the dialog service, and that needs a complete application frame.
    guidance = new ZAvedoSubscriptionGuidance(rig.controller, true, home);
    return home;
  };
  auto app = std::make_unique<orvia::OrviaApp>(config);
  test::installComponentTexts(app.get());
  app->resize(1280, 800);
  app->show();
  const auto dialog = [&]() -> orvia::AlertDialog* {
    return app->findChild<orvia::AlertDialog*>(QStringLiteral("zavedo-reminder-dialog"));
  };
  // Reads the accessible name, since the label's own text carries markup that colours the figures.
  // Without a dialog the result is empty, so the waits can call it at any time.
  const auto body = [&]() -> QString {
    auto* text = dialog() ? dialog()->findChild<QLabel*>(QStringLiteral("zavedo-reminder-text")) : nullptr;
    return text ? text->accessibleName() : QString();
  };
  ASSERT_TRUE(test::spinUntil([&] { return dialog() != nullptr; }, 5000));
  EXPECT_TRUE(body().contains(QStringLiteral("95%"))) << body().toStdString();
  EXPECT_TRUE(body().contains(QStringLiteral("3 days"))) << body().toStdString();
  // The buttons are used by position from here on: 0 is "don't remind again", 1 is the action.
  ASSERT_EQ(dialog()->actions()->buttons().size(), 2u);
  EXPECT_EQ(dialog()->actions()->buttons()[0]->label(), QString::fromUtf8("Don\u2019t remind me again"));
  EXPECT_EQ(dialog()->actions()->buttons()[1]->label(), acctEn.zavedoRenewPlan());

  // More traffic used: the open dialog says so in place.
  panel.setSubscription(acctPlanJson(expiry, 97, 100));
  test::runSync(rig.controller->refresh());
  ASSERT_TRUE(test::spinUntil([&] { return body().contains(QStringLiteral("97%")); }, 5000)) << body().toStdString();
  EXPECT_EQ(guidance->shownReminder()->trafficPercent, QStringLiteral("97%"));

  dialog()->actions()->buttons()[0]->config().onPressed();
  // Two things are waited for, as storing the choice and closing the dialog need not end at the
  // same moment.
  ASSERT_TRUE(test::spinUntil([&] { return rig.controller->reminderDismissals().has_value() && !dialog(); }, 5000));
  // The reminder had two parts and the answer covers both: the traffic flag is set, and the expiry
  // is stored as the panel sent it, in whole seconds.
  EXPECT_TRUE(rig.controller->reminderDismissals()->traffic);
  EXPECT_EQ(rig.controller->reminderDismissals()->expiry, QDateTime::fromSecsSinceEpoch(expiry.toSecsSinceEpoch()).toMSecsSinceEpoch());

  // Another account's guidance (a fresh rig): a renewal while its reminder is open closes it.
  AccountRig other(panel);
  // Set before the second rig starts, so that its controller reads this plan. The first controller
  // is not refreshed and keeps its dismissed reminder, so the dialog that opens next comes from
  // the new guidance.
  panel.setSubscription(acctPlanJson(expiry, 10, 100));
  auto c2 = other.start();
  ASSERT_TRUE(guidance);
  // Placed in the same window, so that its dialog opens in the frame the lookup searches. The
  // parent widget owns it.
  new ZAvedoSubscriptionGuidance(other.controller, true, guidance->parentWidget());
  // (Dismissals are per account and this one has none: the expiry reminder shows.)
  ASSERT_TRUE(test::spinUntil([&] { return dialog() != nullptr; }, 5000));
  EXPECT_TRUE(body().contains(QStringLiteral("3 days"))) << body().toStdString();
  // With 30 days left and 10 of 100 used nothing is due any more, which is what takes the open
  // dialog away.
  panel.setSubscription(acctPlanJson(now.addDays(30), 10, 100));
  test::runSync(other.controller->refresh());
  ASSERT_TRUE(test::spinUntil([&] { return !dialog(); }, 5000)) << "renewed: it goes by itself";
  // Closing because the reason is gone is not an answer by the user. If it were stored, a later
  // reminder could be suppressed without anyone having asked for it.
  EXPECT_FALSE(other.controller->reminderDismissals()) << "and stores nothing";
}

// The reminder's figures take the warning colour of the scheme the dialog is shown under, and
// follow a change of theme while it is open (they were read off the scheme before the dialog
// joined the window: the light brown in a dark window).
TEST(ZAvedoGuidanceWidget, TheReminderFiguresTakeTheWarningColourOfTheShownTheme) {
  TestPanel panel(1);
  // 96 of 100 used and just over two days left make both parts due, so there are two figures to be
  // coloured.
  panel.setSubscription(acctPlanJson(QDateTime::currentDateTimeUtc().addSecs(2 * 86400 + 3600), 96, 100));
  AccountRig rig(panel);
  auto c = rig.start();
  const auto scheme = [](orvia::Brightness b) { return orvia::seededColorScheme(b, orvia::Color::fromArgb(0xFF007AFF)); };
  orvia::OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  config.theme = orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme(orvia::Brightness::dark)});
  config.followPlatformBrightness = false;
  config.themeMode = orvia::ThemeMode::dark;
  config.home = [&](QWidget* parent) {
    auto* home = new QWidget(parent);
    new ZAvedoSubscriptionGuidance(rig.controller, true, home);
    return home;
  };
  auto app = std::make_unique<orvia::OrviaApp>(config);
  test::installComponentTexts(app.get());
  app->resize(1280, 800);
  app->show();
  QLabel* text = nullptr;
  ASSERT_TRUE(test::spinUntil([&] { return (text = app->findChild<QLabel*>(QStringLiteral("zavedo-reminder-text"))) != nullptr; }, 5000));
  // The colour in the form in which it stands in the label's markup. As it is written into the
  // text, a new theme does not change it by itself: the text has to be made again.
  const auto warning = [&](orvia::Brightness b) { return DashboardColors::of(scheme(b)).warning.toQColor().name(); };
  // If both schemes gave the same colour, the checks below would hold even for a dialog that
  // ignores the theme, so the difference is asserted first.
  ASSERT_NE(warning(orvia::Brightness::dark), warning(orvia::Brightness::light));
  // Both figures ("96%", "3 days") in the dark scheme's warning colour, which reads on the dark
  // dialog (its tone is light).
  EXPECT_EQ(text->text().count(warning(orvia::Brightness::dark)), 2) << text->text().toStdString();
  EXPECT_FALSE(text->text().contains(warning(orvia::Brightness::light))) << text->text().toStdString();
  EXPECT_GT(DashboardColors::of(scheme(orvia::Brightness::dark)).warning.tone(), 60);
  // The theme changes under the open dialog, and the same label is read afterwards. Two matches
  // mean that both figures took the new colour in place.
  app->setTheme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme(orvia::Brightness::light)}));
  EXPECT_TRUE(test::spinUntil([&] { return text->text().count(warning(orvia::Brightness::light)) == 2; }, 3000))
      << text->text().toStdString();
}

// A reminder that gains or loses a part while open stays the same dialog: its title and its
// action follow, and the action then does what the present reminder offers.
TEST(ZAvedoGuidanceWidget, AnOpenReminderIsRetitledWhenAPartComesOrGoes) {
  TestPanel panel(1);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QDateTime expiry = now.addSecs(2 * 86400 + 3600);
  panel.setSubscription(acctPlanJson(expiry, 10, 100));
  AccountRig rig(panel);
  auto c = rig.start();
  orvia::OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  config.theme = orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))});
  config.followPlatformBrightness = false;
  config.themeMode = orvia::ThemeMode::light;
  // Records the flag of each purchase, true for a traffic reset and false for a renewal. The last
  // check needs to know which one was opened, not just that one was.
  std::vector<bool> purchases;
  config.home = [&](QWidget* parent) {
    auto* home = new QWidget(parent);
    ZAvedoSubscriptionGuidance::Hooks hooks;
    hooks.openPurchase = [&](bool reset) { purchases.push_back(reset); };
    new ZAvedoSubscriptionGuidance(rig.controller, true, home, std::move(hooks));
    return home;
  };
  auto app = std::make_unique<orvia::OrviaApp>(config);
  test::installComponentTexts(app.get());
  app->resize(1280, 800);
  app->show();
  const auto dialog = [&]() -> orvia::AlertDialog* {
    return app->findChild<orvia::AlertDialog*>(QStringLiteral("zavedo-reminder-dialog"));
  };
  const auto body = [&]() -> QString {
    auto* text = dialog() ? dialog()->findChild<QLabel*>(QStringLiteral("zavedo-reminder-text")) : nullptr;
    return text ? text->accessibleName() : QString();
  };
  ASSERT_TRUE(test::spinUntil([&] { return dialog() != nullptr; }, 5000));
  // Taken as a QPointer to recognise this very dialog later: it turns null if the dialog is
  // closed, even if another one opens in its place.
  const QPointer<orvia::AlertDialog> first = dialog();
  EXPECT_EQ(first->title(), acctEn.zavedoPlanExpiring());
  EXPECT_EQ(first->actions()->buttons()[1]->label(), acctEn.zavedoRenewPlan());

  struct Step {
    qint64 used;
    QDateTime expiry;
    QString title;
    QString action;
    const char* body;
  };
  // One part stays due at each step. First traffic joins the expiry, then the expiry leaves and
  // traffic remains. If both went at once the dialog would close by itself instead of changing.
  const Step steps[] = {
      {96, expiry, acctEn.zavedoTrafficAndPlanExpiring(), acctEn.zavedoRenewPlan(), "96%"},  // traffic joins
      {97, now.addDays(30), acctEn.zavedoTrafficLow(), acctEn.zavedoBuyReset(), "97%"},      // renewed: days leave
  };
  for (const Step& step : steps) {
    panel.setSubscription(acctPlanJson(step.expiry, step.used, 100));
    test::runSync(rig.controller->refresh());
    ASSERT_TRUE(test::spinUntil([&] { return first && first->title() == step.title; }, 5000))
        << step.title.toStdString() << " / " << (first ? first->title().toStdString() : "closed");
    test::spinUntil([] { return false; }, 300);  // nothing closes it after the frame either
    ASSERT_TRUE(first) << step.title.toStdString();
    EXPECT_EQ(dialog(), first.data()) << "the same dialog, not a new one";
    EXPECT_EQ(first->actions()->buttons()[1]->label(), step.action);
    EXPECT_TRUE(body().contains(QLatin1String(step.body))) << body().toStdString();
  }
  // After the renewal the expiry sentence must be gone from the body, not only from the title.
  EXPECT_FALSE(body().contains(QStringLiteral("days"))) << body().toStdString();

  // "Buy traffic reset" now: the reset sheet, as the dialog says, not the renewal it opened for.
  first->actions()->buttons()[1]->config().onPressed();
  ASSERT_TRUE(test::spinUntil([&] { return !purchases.empty(); }, 5000));
  // A single entry, and it is the reset. The handler went by the reminder as it stood at the
  // press, though the dialog had been opened for a renewal.
  EXPECT_EQ(purchases, std::vector<bool>{true});
  // Following the offer is not a dismissal, so nothing is stored for the account.
  EXPECT_FALSE(rig.controller->reminderDismissals());
}

// The reminder dialog pictured at 1280×800 and 400×800, light and dark (build folder,
// tests/panel_ui/reminder_dialog_*.png): traffic and expiry together.
TEST(ZAvedoGuidanceScreens, ReminderDialog) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui");
  QDir().mkpath(folder);
  TestPanel panel(1);
  panel.setSubscription(acctPlanJson(QDateTime::currentDateTimeUtc().addSecs(2 * 86400 + 3600), 96, 100));
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      // A new rig for each picture brings its own empty folder. With a shared one, something
      // stored by an earlier round could keep the dialog away.
      AccountRig rig(panel);
      auto c = rig.start();
      // The guidance sits in the application's frame without hooks, so the dialog is pictured with
      // its scrim and the window behind it.
      auto app = test::panelAppFrame(
          [&](QWidget* parent) {
            auto* home = new QWidget(parent);
            new ZAvedoSubscriptionGuidance(rig.controller, true, home);
            return home;
          },
          size, brightness);
      ASSERT_TRUE(test::spinUntil([&] { return app->findChild<QWidget*>(QStringLiteral("zavedo-reminder-dialog")) != nullptr; }, 5000));
      test::spinUntil([] { return false; }, 700);  // the dialog's entrance
      const QString file = folder + QStringLiteral("/reminder_dialog_%1_%2x%3.png")
                                        .arg(brightness == orvia::Brightness::dark ? "dark" : "light")
                                        .arg(size.width())
                                        .arg(size.height());
      EXPECT_TRUE(app->grab().toImage().save(file)) << file.toStdString();
    }
  }
}

// ---- nodes

Group acctGroup(const char* name, GroupType type, std::vector<const char*> members, std::optional<QString> now = std::nullopt,
            bool hidden = false) {
  Group g;
  g.name = QString::fromLatin1(name);
  g.type = type;
  for (const char* m : members) {
    Proxy p;
    p.name = QString::fromLatin1(m);
    g.all.push_back(p);
  }
  // The member reported as chosen. It may be missing, and it is not checked against the members,
  // so a test can build a group without a choice.
  g.now = now;
  g.hidden = hidden;
  return g;
}

TEST(ZAvedoNodes, PrimaryGroupAndSelectedNode) {
  // GLOBAL is passed over in rule mode although it comes first and is a selector. Auto is hidden
  // and a URL test, which leaves Proxy as the primary group.
  const Groups standard{acctGroup("GLOBAL", GroupType::Selector, {"Proxy"}, "Proxy"), acctGroup("Auto", GroupType::URLTest, {"a", "b"}, "b", true),
                        acctGroup("Proxy", GroupType::Selector, {"Auto", "a", "b"}, "a")};
  EXPECT_EQ(zavedoPrimaryGroupName(standard, Mode::rule), "Proxy");
  // When GLOBAL is the sole selector, the first of the other groups is taken: Auto, not Fall.
  const Groups noSelector{acctGroup("GLOBAL", GroupType::Selector, {"x"}), acctGroup("Auto", GroupType::URLTest, {"a"}, "a"),
                          acctGroup("Fall", GroupType::Fallback, {"a"}, "a")};
  EXPECT_EQ(zavedoPrimaryGroupName(noSelector, Mode::rule), "Auto");
  // Global mode needs the GLOBAL group itself; another selector does not take its place, so there
  // is no primary group and, on the next line, no selection.
  EXPECT_FALSE(zavedoPrimaryGroupName(Groups{acctGroup("Proxy", GroupType::Selector, {"a"})}, Mode::global));
  EXPECT_EQ(zavedoNodeSelection(Groups{acctGroup("Proxy", GroupType::Selector, {"a"})}, Mode::global, {}), ZAvedoNodeSelection{});
  // Direct mode looks at no group at all: the node is DIRECT and the group stays empty.
  EXPECT_EQ(zavedoNodeSelection(standard, Mode::direct, {}), (ZAvedoNodeSelection{std::nullopt, QStringLiteral("DIRECT")}));
  // The last argument holds the user's choices by group and goes before the group's own: Auto is
  // taken although Proxy reports "a". The search stops at Auto and does not go on to its member
  // "b".
  EXPECT_EQ(zavedoNodeSelection(standard, Mode::rule, {{"Proxy", "Auto"}}), (ZAvedoNodeSelection{QStringLiteral("Proxy"), QStringLiteral("Auto")}))
      << "a URL-test group is the node";
  EXPECT_EQ(zavedoNodeSelection(standard, Mode::rule, {{"Proxy", "elsewhere"}}), (ZAvedoNodeSelection{QStringLiteral("Proxy"), QStringLiteral("a")}))
      << "a selection that is no member falls back to the group's choice";
  // A selector whose choice is another selector is followed further, and here that leads from A to
  // B and back to A. The walk has to notice the circle and give up: the group is known, the node
  // is not.
  const Groups cycle{acctGroup("A", GroupType::Selector, {"B"}, "B"), acctGroup("B", GroupType::Selector, {"A"}, "A")};
  EXPECT_EQ(zavedoNodeSelection(cycle, Mode::rule, {}), (ZAvedoNodeSelection{QStringLiteral("A"), std::nullopt}));
}

TEST(ZAvedoNodesPageWidget, OpensOnThePrimaryGroupOrHelpsWithoutUsableGroups) {
  TestPanel panel(1);
  AccountRig rig(panel);
  // A profile in a database: the page stores the primary group as the profile's current one.
  Database db(rig.path + QStringLiteral("/database.sqlite"));
  Profile profile = Profile::custom(QStringLiteral("p1"));
  // Written straight into the database before the container exists, so that the profiles provider
  // finds it when it loads.
  test::runSync(db.profilesDao().put(toCompanion(profile)));
  FakeClock clock;
  Debouncer debouncer;
  actions::ActionEnv env;
  // The environment points at the local clock and debouncer, which therefore are declared ahead of
  // it and live until the test ends.
  env.clock = &clock;
  env.debouncer = &debouncer;
  auto c = rig.start(true, {state::databaseProvider.overrideWithValue(&db), state::currentProfileIdProvider.overrideWithValue(profile.id),
                            actions::actionEnvProvider.overrideWithValue(&env)});
  // The listener does nothing; holding the subscription keeps the profiles provider loaded while
  // the page writes to it.
  Subscription keepProfiles = c->listen(state::profilesProvider, [](const auto&, const auto&) {});
  // The page records its group on the current profile, so that profile has to be loaded before the
  // page is built.
  ASSERT_TRUE(test::spinUntil([&] { return c->read(state::currentProfileProvider).has_value(); }));
  test::PanelThemedHost host;
  std::vector<QString> banners;
  // Global mode without groups is the case in which the help offers to switch to rule mode.
  c->notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.mode = Mode::global;
    return p;
  });
  auto* page = new ZAvedoNodesPage(*c, host.theme, {.banner = [&](const QString& t, int) { banners.push_back(t); }});
  host.theme->setChild(page);
  host.theme->show();
  test::spinUntil([] { return false; }, 50);
  ASSERT_EQ(page->shown(), ZAvedoNodesPage::Shown::help) << "no groups reported";
  auto* rule = page->findChild<ListItem*>(QStringLiteral("zavedo-use-rule-mode"));
  ASSERT_NE(rule, nullptr);
  ASSERT_NE(page->findChild<ListItem*>(QStringLiteral("zavedo-sync")), nullptr);
  rule->tap();
  EXPECT_EQ(c->read(state::patchClashConfigProvider).mode, Mode::rule);

  // The test's profiles accept the sync, so this is the successful path. Exactly one banner must
  // come of it.
  test::runSync(page->updateNodes());
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0], acctEn.geoUpdated(acctEn.nodeList()));

  // The groups arrive while the help is on show, as they do when the core reports them later. The
  // page must change over by itself.
  c->notifier(state::groupsProvider).setState(Groups{acctGroup("GLOBAL", GroupType::Selector, {"Proxy"}, "Proxy"),
                                                     acctGroup("Proxy", GroupType::Selector, {"a"}, "a")});
  ASSERT_TRUE(test::spinUntil([&] { return page->shown() == ZAvedoNodesPage::Shown::proxies; }, 5000));
  EXPECT_EQ(page->focusGroup(), "Proxy");
  EXPECT_FALSE(page->needsFocus());
  // The group reaches the profile through a write that takes its time, hence the wait. The group
  // is also added to the unfolded ones, so it is open when the list appears.
  ASSERT_TRUE(test::spinUntil([&] { return c->read(state::currentProfileProvider)->currentGroupName == QStringLiteral("Proxy"); }));
  EXPECT_EQ(c->read(state::currentProfileProvider)->unfoldSet, QStringList{QStringLiteral("Proxy")});

  // Leaving and coming back: opened anew on the primary group with the search cleared.
  c->notifier(state::queryProvider(QueryTag::proxies)).setState(QStringLiteral("abc"));
  // The number goes up when the page opens its list anew. Leaving and returning together must add
  // one, not two.
  const int generation = page->generation();
  c->notifier(state::currentPageLabelProvider).setState(PageLabel::dashboard);
  c->notifier(state::currentPageLabelProvider).setState(PageLabel::proxies);
  ASSERT_TRUE(test::spinUntil([&] { return page->generation() == generation + 1; }, 5000));
  EXPECT_EQ(c->read(state::queryProvider(QueryTag::proxies)), QString());

  // An expired plan: only the guidance, even with groups.
  panel.setSubscription(acctPlanJson(QDateTime::currentDateTimeUtc().addDays(-1), 0, 100));
  // The groups are still in their provider, so what turns the page back to its help is the plan's
  // status alone.
  test::runSync(rig.controller->refresh());
  ASSERT_EQ(page->shown(), ZAvedoNodesPage::Shown::help);
  // Changing the mode cannot help against an expired plan, so that row is gone while the guidance
  // is there.
  EXPECT_EQ(page->findChild<ListItem*>(QStringLiteral("zavedo-use-rule-mode")), nullptr);
  EXPECT_NE(dynamic_cast<ZAvedoSubscriptionGuidance*>(page->findChild<QWidget*>(QStringLiteral("zavedo-subscription-guidance"))), nullptr);
  // The page is deleted while the providers it listens to still exist. The writes it started are
  // then waited for, so that none is left over when the database goes out of scope.
  delete page;
  test::spinUntil([&] { return c->notifier(state::profilesProvider).pendingWrites() == 0; }, 3000);
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

// Pictures at 1280×800 and 400×800, light and dark (build folder, tests/panel_ui/): the
// account page, the details of a plan about to run out, the change-password form with a
// mistake beside its fields, and the nodes page's help and guidance.
TEST(ZAvedoAccountScreens, AccountDetailsPasswordAndNodes) {
  TestPanel panel(1);
  const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(2 * 86400 + 3 * 3600);
  // 9.6 of 10 GB, that is 96 %. The multiplication comes before the division, so no precision is
  // lost to integer division on the way.
  Json sub = acctPlanJson(expiry, qint64(96) * 1073741824 / 10, qint64(10) * 1073741824);
  sub["next_reset_at"] = expiry.addDays(-1).toSecsSinceEpoch();
  panel.setSubscription(sub);
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/panel_ui");
  QDir().mkpath(folder);
  for (const auto brightness : {orvia::Brightness::light, orvia::Brightness::dark}) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      AccountRig rig(panel);
      auto c = rig.start();
      const QString tag = QStringLiteral("%1_%2x%3").arg(brightness == orvia::Brightness::dark ? "dark" : "light").arg(size.width()).arg(size.height());
      // Takes one picture in a host of its own, which is destroyed with the page at the end of the
      // call. The rig and its container are shared by all pictures of a round, so what one of them
      // does to the controller is seen by the next.
      auto shoot = [&](const QString& name, const std::function<QWidget*(QWidget*)>& make, const std::function<void(QWidget*)>& prepare = {}) {
        test::PanelThemedHost host(brightness, size);
        QWidget* page = make(host.theme);
        host.theme->setChild(page);
        host.theme->show();
        // Runs after the page is shown, so that whatever it triggers is laid out at its real size.
        if (prepare) prepare(page);
        test::spinUntil([] { return false; }, 350);  // banners grow in over 300 ms
        const QImage image = host.theme->grab().toImage();
        const QString file = folder + QStringLiteral("/%1_%2.png").arg(name, tag);
        EXPECT_TRUE(image.save(file)) << file.toStdString();
      };
      shoot(QStringLiteral("account"), [&](QWidget* p) { return new ZAvedoAccountPage(*c, p); });
      shoot(QStringLiteral("account_details"), [&](QWidget* p) { return new ZAvedoAccountDetailsPage(*c, rig.controller, {}, p); });
      shoot(QStringLiteral("change_password"), [&](QWidget* p) { return new ZAvedoChangePasswordForm(rig.controller, p); },
            [](QWidget* w) {
              auto* form = static_cast<ZAvedoChangePasswordForm*>(w);
              form->oldField()->setText(QStringLiteral("secret"));
              form->newField()->setText(QStringLiteral("password1"));
              // Differs from the new password, so that submitting leaves the error on the form for
              // the picture. Nothing is changed on the panel, and the same password goes on
              // working for the next rig.
              form->confirmField()->setText(QStringLiteral("password2"));
              test::runSync(form->submit());
            });
      shoot(QStringLiteral("nodes_expiring"), [&](QWidget* p) { return new ZAvedoNodesPage(*c, p); });
      // The last picture of the round, because it leaves the controller with an exhausted plan.
      shoot(QStringLiteral("guidance_exhausted"), [&](QWidget* p) {
        Json spent = sub;
        spent["u"] = qint64(10) * 1073741824;
        panel.setSubscription(spent);
        test::runSync(rig.controller->refresh());
        // The panel gets the normal plan back at once, but this controller is not refreshed again
        // and keeps the exhausted one for its picture. The next round's rig then starts from the
        // normal plan.
        panel.setSubscription(sub);
        return new ZAvedoNodesPage(*c, p);
      });
    }
  }
}

}  // namespace
}  // namespace veldra
