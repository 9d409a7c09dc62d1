// The panel gate over the program's panel controller, the start-up page and the refresh notice.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "actions/provider_wait.h"
#include "base/clock.h"
#include "base/completion.h"
#include "components/form_kit.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "panel/zavedo_app_update.h"
#include "panel/zavedo_services.h"
#include "panel_ui/panel_ui_rig.h"
#include "settings/preferences_layer.h"
#include "settings/preferences_store.h"
#include "state/providers/runtime_providers.h"
#include "views/zavedo/zavedo_gate.h"
#include "views/zavedo/zavedo_refresh_notice.h"
#include "views/zavedo/zavedo_startup.h"

namespace veldra {
namespace {

using test::PanelFault;
using test::TestPanel;

// Default-constructed, this gives the English texts, as the literals in the label tests confirm.
// It is shared and const, so expectations stay English whatever language a test loads.
const AppLocalizations gateEn;

// A page built without a message falls back to the starting text and shows the indicator. A page
// given a message shows that text and swaps the indicator for Retry.
TEST(ZAvedoStartupPageWidget, PlainFormWaitsAndTheFailedFormOffersRetry) {
  test::PanelThemedHost host;
  auto* plain = new ZAvedoStartupPage(std::nullopt, {}, host.theme);
  EXPECT_EQ(plain->messageText(), gateEn.zavedoStarting());
  EXPECT_NE(plain->indicator(), nullptr);
  EXPECT_EQ(plain->retryButton(), nullptr);
  int retries = 0;
  auto* failed = new ZAvedoStartupPage(gateEn.zavedoStorageError(), [&] { ++retries; }, host.theme);
  EXPECT_EQ(failed->messageText(), QStringLiteral("Could not read or save account data. Please retry."));
  EXPECT_EQ(failed->indicator(), nullptr) << "never an indicator beside Retry";
  ASSERT_NE(failed->retryButton(), nullptr);
  // The handler is called straight from the button's config, so neither page has to be shown or
  // receive a mouse event. The second call proves that the first press does not use up the
  // callback.
  failed->retryButton()->buttonConfig().onPressed();
  failed->retryButton()->buttonConfig().onPressed();
  EXPECT_EQ(retries, 2) << "once per press";
}

// The preferred locales are tried in order, by language rather than region: for de-DE then fr-CA,
// German is passed over and French is taken although the region is Canada. With de-DE alone
// nothing matches, so the text is English.
TEST(ZAvedoStartupApp, SpeaksTheFirstSupportedSystemLanguageElseEnglish) {
  struct Case {
    QList<Locale> preferred;
    QString starting;
  };
  const Case cases[] = {
      {{Locale{"ja", std::nullopt, "JP"}}, QStringLiteral("起動中…")},
      {{Locale{"de", std::nullopt, "DE"}, Locale{"fr", std::nullopt, "CA"}}, QStringLiteral("Démarrage…")},
      {{Locale{"zh", std::nullopt, "CN"}}, QStringLiteral("正在启动…")},
      {{Locale{"de", std::nullopt, "DE"}}, QStringLiteral("Starting…")},
  };
  for (const Case& c : cases) {
    std::unique_ptr<orvia::OrviaApp> app(makeZAvedoStartupApp(nullptr, c.preferred));
    // The cast is unchecked, so the object name alone ties the found widget to the page type. The
    // page belongs to the app's object tree and is valid only until app is destroyed at the end of
    // this round.
    auto* page = static_cast<ZAvedoStartupPage*>(app->findChild<QWidget*>(QStringLiteral("zavedo-startup")));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->messageText(), c.starting) << c.preferred.first().toString().toStdString();
  }
  // Puts English back for the tests that run later in this process, so none depends on the locale
  // of the last case.
  AppLocalizations::load(Locale{"en"});
}

// The program's panel parts over the test panel, with a store in a temporary folder.
struct GateRig {
  // The lambdas stored in parts capture this, so a rig must stay where it was built and outlive
  // whatever uses parts. Each test therefore declares the rig before its Container, which makes
  // the container go first.
  explicit GateRig(TestPanel& panel) : asset(dumpJsonText(panel.configDocument())) {
    // The loader is installed through a static call, before the preferences and the secret store
    // are created below.
    LocalConfigEncryption::installKeyLoader(std::make_shared<test::PanelUiKey>());
    // Opening is asynchronous. Running it to its end here means prefs is set before any test reads
    // it or the preferences part hands out its pointer.
    prefs = test::runSync(PreferencesLayer::open(
        std::make_shared<AtomicFilePreferencesStore>(Completion<QString>::ready(dir.filePath(QStringLiteral("prefs.json"))))));
    secrets = std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QStringLiteral("secrets")));
    parts.readAsset = [this]() -> QCoro::Task<QString> {
      // The flag is read on each call, so a test can make one attempt fail and let the next
      // succeed. As this is a coroutine, the exception is kept in the task and reaches whoever
      // awaits it, not the caller of readAsset.
      if (assetMissing) throw std::runtime_error("the panel's built-in configuration cannot be read");
      co_return asset;
    };
    // Hands out a plain pointer; the rig keeps ownership.
    parts.preferences = [this]() -> QCoro::Task<PreferencesLayer*> { co_return prefs.get(); };
    parts.secrets = [this]() -> QCoro::Task<std::shared_ptr<ZAvedoSecretStore>> { co_return secrets; };
    // Both arguments are ignored and the same profiles object is returned each time, so a
    // controller a test builds by hand and the one behind the gate work on the same profiles.
    parts.profiles = [this](state::Container&, std::function<ZAvedoConfig()>) -> std::shared_ptr<ZAvedoManagedProfiles> {
      return profiles;
    };
  }
  // Declared first so that it is destroyed last: the folder must still exist while the preferences
  // and secret store that keep files in it are torn down.
  QTemporaryDir dir;
  QString asset;
  bool assetMissing = false;
  std::unique_ptr<PreferencesLayer> prefs;
  std::shared_ptr<ZAvedoSecretStore> secrets;
  std::shared_ptr<test::PanelUiProfiles> profiles = std::make_shared<test::PanelUiProfiles>();
  ZAvedoPanelParts parts;
};

TEST(ZAvedoGateWidget, StartUpThenSignInThenHomeAndAnExpiredSessionReturnsToSignIn) {
  TestPanel panel(1);
  GateRig rig(panel);
  // The override holds a pointer to the rig's parts, not a copy, so changes made to the rig later
  // in a test are seen.
  state::Container c({zavedoPanelPartsProvider.overrideWithValue(&rig.parts)});
  test::PanelThemedHost host;
  int homes = 0;
  ZAvedoGateHooks hooks;
  // Counting the calls shows when the gate builds a home page instead of reusing one.
  hooks.child = [&](QWidget* parent) -> QWidget* {
    ++homes;
    auto* home = new QWidget(parent);
    home->setObjectName(QStringLiteral("home"));
    return home;
  };
  auto* gate = new ZAvedoGate(c, hooks, host.theme);
  host.theme->setChild(gate);
  host.theme->show();
  ASSERT_TRUE(test::spinUntil([&] { return gate->shown() == ZAvedoGate::Shown::signIn; }, 10000))
      << "no session: the sign-in page even while the controller initialises";
  ZAvedoAuthPage* auth = gate->authPage();
  ASSERT_NE(auth, nullptr);
  EXPECT_TRUE(gate->controller()->initializing());
  EXPECT_TRUE(auth->blocked()) << "nothing is sent before the start has finished";

  // The controller stays in its initialising state until this provider turns true, so the test
  // decides when the start finishes and can check the blocked form before that.
  c.notifier(state::initProvider).setState(true);
  ASSERT_TRUE(test::spinUntil([&] { return !gate->controller()->initializing(); }, 10000));
  auth->setText(ZAvedoAuthField::email, QStringLiteral("user@example.com"));
  auth->setText(ZAvedoAuthField::password, QStringLiteral("secret"));
  (void)Completion<>::from(auth->submit());
  ASSERT_TRUE(test::spinUntil([&] { return gate->shown() == ZAvedoGate::Shown::home; }, 10000));
  EXPECT_EQ(homes, 1);
  ASSERT_NE(gate->home(), nullptr);
  EXPECT_EQ(gate->home()->objectName(), "home");

  // The fault makes the next refresh find the session rejected. That ends the session, and the
  // gate follows the controller back to sign-in without being told directly.
  panel.setFault(0, PanelFault::unauthorized);
  test::runSync(gate->controller()->refresh());
  ASSERT_TRUE(test::spinUntil([&] { return gate->shown() == ZAvedoGate::Shown::signIn; }, 5000));
  // The page is fetched from the gate again, since the pointer taken at the first sign-in need not
  // be valid after home has replaced that page.
  ASSERT_NE(gate->authPage(), nullptr);
  EXPECT_EQ(gate->authPage()->feedbackText(), gateEn.zavedoSessionExpired());

  // Signed in again, the same controller: a new home page.
  panel.setFault(0, PanelFault::none);
  // Signing in on the controller, past the form, shows that the gate follows the controller's
  // state and not the page's submit.
  test::runSync(gate->controller()->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
  ASSERT_TRUE(test::spinUntil([&] { return gate->shown() == ZAvedoGate::Shown::home; }, 5000));
  EXPECT_EQ(homes, 2);

  // The panel's background services live exactly as long as the gate.
  std::weak_ptr<ZAvedoServices> services;
  // Only a weak pointer leaves this loop. The strong one inside value is dropped on each pass, so
  // the test itself cannot keep the services alive and spoil the expiry check below.
  ASSERT_TRUE(test::spinUntil([&] {
    const auto value = c.read(zavedoServicesProvider);
    if (value.hasValue() && *value.valueOrNull()) services = *value.valueOrNull();
    return !services.expired();
  }, 10000));
  EXPECT_EQ(services.lock()->refreshDueAt().has_value(), true) << "signed in: the automatic refresh is planned";
  // The container is still alive here, so the expiry that follows comes from the gate going away.
  // Deleting a child widget by hand is fine in Qt: it removes itself from its parent, which will
  // not delete it again.
  delete gate;
  EXPECT_TRUE(test::spinUntil([&] { return services.expired(); }, 5000));
}

TEST(ZAvedoGateWidget, AStoredSessionWaitsOnTheStartUpPageThenShowsHome) {
  TestPanel panel(1);
  GateRig rig(panel);
  {
    // This controller shares the rig's secrets, preferences and profiles, so its sign-in leaves
    // behind a stored session for the gate to find. Its scope ends before the gate is created, so
    // the two never run side by side.
    ZAvedoController earlier(decodeZAvedoAssetConfig(rig.asset), rig.profiles, std::make_shared<SecureZAvedoStore>(rig.secrets, rig.prefs.get()));
    test::runSync(earlier.initialize());
    earlier.finishInitialization();
    test::runSync(earlier.login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
    ASSERT_TRUE(earlier.session());
    earlier.dispose();
  }
  state::Container c({zavedoPanelPartsProvider.overrideWithValue(&rig.parts)});
  test::PanelThemedHost host;
  ZAvedoGateHooks hooks;
  hooks.child = [](QWidget* parent) -> QWidget* { return new QWidget(parent); };
  auto* gate = new ZAvedoGate(c, hooks, host.theme);
  host.theme->setChild(gate);
  // The gate creates its controller asynchronously, so the pointer is null at first. Waiting for
  // it makes the next check about a known session, not about a controller that does not exist yet.
  ASSERT_TRUE(test::spinUntil([&] { return gate->controller() != nullptr; }, 10000));
  EXPECT_EQ(gate->shown(), ZAvedoGate::Shown::starting) << "signed in but still initialising";
  c.notifier(state::initProvider).setState(true);
  ASSERT_TRUE(test::spinUntil([&] { return gate->shown() == ZAvedoGate::Shown::home; }, 10000));
  // The one hit is the earlier controller's sign-in; a second would mean that the gate had sent
  // the credentials again.
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/auth/login"), 1) << "restored without signing in again";
}

TEST(ZAvedoGateWidget, ACreationFailureOffersRetryAndKeepsThatPageUntilTheNextResult) {
  TestPanel panel(1);
  GateRig rig(panel);
  // Must be set before the gate exists, because creating the controller reads the asset.
  rig.assetMissing = true;
  state::Container c({zavedoPanelPartsProvider.overrideWithValue(&rig.parts)});
  test::PanelThemedHost host;
  auto* gate = new ZAvedoGate(c, ZAvedoGateHooks{}, host.theme);
  ASSERT_TRUE(test::spinUntil([&] { return gate->shown() == ZAvedoGate::Shown::failed; }, 10000));
  auto* page = static_cast<ZAvedoStartupPage*>(gate->page());
  EXPECT_EQ(page->messageText(), gateEn.zavedoStorageError());
  ASSERT_NE(page->retryButton(), nullptr);
  // Cleared before the press, since the retry reads the asset anew and would otherwise fail again.
  rig.assetMissing = false;
  page->retryButton()->buttonConfig().onPressed();
  // The new attempt may end at once or later; until it ends the error page stays.
  bool startedOver = false;
  // The predicate also records whether the starting page was seen on any pass, because a check
  // after the loop would miss a page that came and went.
  ASSERT_TRUE(test::spinUntil([&] {
    startedOver = startedOver || gate->shown() == ZAvedoGate::Shown::starting;
    return gate->shown() == ZAvedoGate::Shown::signIn;
  }, 10000));
  EXPECT_FALSE(startedOver) << "the error page stays while the new attempt runs";
}

TEST(ZAvedoRefreshNoticeWidget, BannerWithRetryCompactPillAndNothingWithoutAFailure) {
  TestPanel panel(1);
  test::PanelUiRig rig(panel);
  auto controller = rig.make();
  test::PanelThemedHost host;
  auto* notice = new ZAvedoRefreshNotice(controller, std::nullopt, host.theme);
  host.theme->setChild(notice);
  host.theme->show();
  EXPECT_EQ(notice->look(), ZAvedoRefreshNotice::Look::none);
  EXPECT_EQ(notice->sizeHint().height(), 0) << "takes no space";

  // A first sync that fails: the banner with the label, Retry signed in.
  rig.profiles->failSync = true;
  // The sign-in itself succeeds and only the profile sync fails, so there is a session together
  // with a failure.
  test::runSync(controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
  ASSERT_TRUE(controller->session());
  EXPECT_EQ(notice->look(), ZAvedoRefreshNotice::Look::banner);
  EXPECT_EQ(notice->text(), gateEn.zavedoProfileError());
  ASSERT_NE(notice->retryButton(), nullptr);

  // Retry once the fault is gone: the notice goes.
  rig.profiles->failSync = false;
  // The handler returns nothing to wait on, so the end of the refresh is read from busy().
  notice->retryButton()->buttonConfig().onPressed();
  ASSERT_TRUE(test::spinUntil([&] { return !controller->busy(); }, 10000));
  EXPECT_EQ(notice->look(), ZAvedoRefreshNotice::Look::none) << "the retry succeeded";

  // After a good sync a failing refresh keeps the saved profile: the compact pill.
  panel.setFault(0, PanelFault::malformed);
  test::runSync(controller->refresh());
  EXPECT_EQ(notice->look(), ZAvedoRefreshNotice::Look::compact);
  EXPECT_EQ(notice->text(), gateEn.zavedoUsingSavedNodes());
  ASSERT_NE(notice->retryButton(), nullptr);

  // A running refresh clears the failure: the notice goes until the run ends.
  panel.setFault(0, PanelFault::none);
  // The delayed reply keeps the refresh in flight long enough to look at the notice while busy()
  // is true.
  panel.setDelayMs(0, 300);
  auto running = controller->refresh();
  ASSERT_TRUE(test::spinUntil([&] { return controller->busy(); }, 5000));
  EXPECT_EQ(notice->look(), ZAvedoRefreshNotice::Look::none);
  test::runSync(std::move(running));

  // Signed out with a failure: the banner without Retry.
  panel.setDelayMs(0, 0);
  // A rejected session ends it, so although a good sync came before, the look is the banner and
  // not the pill. Retry needs a session, so it is left out.
  panel.setFault(0, PanelFault::unauthorized);
  test::runSync(controller->refresh());
  ASSERT_FALSE(controller->session());
  EXPECT_EQ(notice->look(), ZAvedoRefreshNotice::Look::banner);
  EXPECT_EQ(notice->text(), gateEn.zavedoSessionExpired());
  EXPECT_EQ(notice->retryButton(), nullptr);
}

// Retry starts a refresh, which clears the failure and rebuilds the notice from inside the
// button's own press: the button must outlive that press, in both looks.
TEST(ZAvedoRefreshNoticeWidget, RetryOutlivesThePressThatRebuildsTheNotice) {
  TestPanel panel(1);
  test::PanelUiRig rig(panel);
  auto controller = rig.make();
  test::PanelThemedHost host;
  auto* notice = new ZAvedoRefreshNotice(controller, std::nullopt, host.theme);
  host.theme->setChild(notice);
  host.theme->show();
  rig.profiles->failSync = true;
  test::runSync(controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
  for (const auto look : {ZAvedoRefreshNotice::Look::banner, ZAvedoRefreshNotice::Look::compact}) {
    // The first round uses the failed sync from sign-in. The pill needs a saved profile, so this
    // round first runs a good refresh and then a malformed one.
    if (look == ZAvedoRefreshNotice::Look::compact) {
      rig.profiles->failSync = false;
      test::runSync(controller->refresh());
      panel.setFault(0, PanelFault::malformed);
      test::runSync(controller->refresh());
    }
    ASSERT_EQ(notice->look(), look);
    ASSERT_NE(notice->retryButton(), nullptr);
    // QPointer turns null when its object is deleted, so the test can ask whether the button still
    // exists without touching freed memory.
    QPointer<orvia::LabelButton> retry = notice->retryButton();
    // A press handler that, like the kit's, still reads its button once the action has run.
    const auto press = retry->buttonConfig().onPressed;
    // The handler is a copy taken from the button, so it stays valid while it runs; what is tested
    // is the life of the button itself.
    press();
    ASSERT_TRUE(retry) << "the pressed button was deleted inside its own press";
    EXPECT_EQ(retry->objectName(), QStringLiteral("zavedo-retry"));
    EXPECT_FALSE(retry->isVisible()) << "out of sight at once";
    EXPECT_NE(notice->retryButton(), retry.data());
    ASSERT_TRUE(test::spinUntil([&] { return !controller->busy(); }, 10000));
    // Qt holds deleteLater() requests back until control returns to a suitable event loop level,
    // so they are delivered here explicitly, for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(retry) << "gone once the press is over";
    panel.setFault(0, PanelFault::none);
  }
}

TEST(ZAvedoFailureLabels, EachKindHasItsText) {
  // The texts are spelled out instead of read from the localizations, so a changed wording shows
  // up here. The list is kept by hand: a new kind is covered only once it has an entry.
  const std::vector<std::pair<ZAvedoFailure, QString>> labels{
      {ZAvedoFailure::credentials, "Sign-in failed. Check your email, password and website verification requirements."},
      {ZAvedoFailure::unauthorized, "Your session has expired. Sign in again."},
      {ZAvedoFailure::network, "Cannot reach the service. Check your connection and retry."},
      {ZAvedoFailure::response, "Unexpected service response. Check the address and ZAvedo version."},
      {ZAvedoFailure::storage, "Could not read or save account data. Please retry."},
      {ZAvedoFailure::profile, "Subscription could not be imported. Check its format and retry."},
      {ZAvedoFailure::uncertain, "The request may have succeeded. Refresh your orders before trying again."},
  };
  for (const auto& [kind, text] : labels) EXPECT_EQ(zavedoFailureLabel(gateEn, kind), text) << wireName(kind);
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

// The services provider keeps the controller's notice feed and checks it after the start-up
// refresh and after every automatic refresh, each time once the subscription has been read.
TEST(ZAvedoServicesWiring, TheStartUpRefreshAndEachAutomaticRefreshCheckTheNoticeFeed) {
  TestPanel panel(1);
  panel.setNotices(Json::array({Json{{"id", 1}, {"title", "Welcome"}, {"created_at", 1767225600}, {"content", "Hello"}}}));
  GateRig rig(panel);
  {
    ZAvedoController earlier(decodeZAvedoAssetConfig(rig.asset), rig.profiles, std::make_shared<SecureZAvedoStore>(rig.secrets, rig.prefs.get()));
    test::runSync(earlier.initialize());
    earlier.finishInitialization();
    test::runSync(earlier.login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
    ASSERT_TRUE(earlier.session());
    earlier.dispose();
  }
  FakeClock clock;
  // Installed before the container, so the services plan their refresh on the fake clock. Reverse
  // destruction takes the container down first, then the scope, then the clock.
  ScopedClock scoped(clock);
  state::Container c({zavedoPanelPartsProvider.overrideWithValue(&rig.parts)});
  std::shared_ptr<ZAvedoServices> services;
  // No gate is created here, so this subscription is what keeps the services provider in use; it
  // has to be held until the test ends.
  Subscription keep = c.listen(zavedoServicesProvider, [&](const auto&, const state::AsyncValue<std::shared_ptr<ZAvedoServices>>& v) {
    if (v.hasValue() && *v.valueOrNull()) services = *v.valueOrNull();
  }, true);
  ASSERT_TRUE(test::spinUntil([&] { return services != nullptr; }, 10000));
  // Gives the subscription reads first and the notice reads second. The panel's counters also
  // include requests made by the earlier controller.
  const auto fetches = [&] { return std::pair(panel.hits(0, "/api/v1/user/getSubscribe"), panel.hits(0, "/api/v1/user/notice/fetch")); };
  // A restored session checks nothing before the application has started.
  test::spinUntil([] { return false; }, 200);
  // The wait above has a predicate that never holds, so it runs its full time and gives an
  // unwanted request the chance to arrive.
  EXPECT_EQ(fetches().second, 0);

  // The start-up refresh, then the feed.
  c.notifier(state::initProvider).setState(true);
  ASSERT_TRUE(test::spinUntil([&] { return fetches().second == 1; }, 10000)) << fetches().first;
  // Only a lower bound, since the earlier sign-in may have read the subscription too.
  EXPECT_GE(fetches().first, 1) << "the subscription is read first";
  test::spinUntil([] { return false; }, 200);
  EXPECT_EQ(fetches().second, 1) << "one check for the start";

  // Each automatic refresh (six hours after the last) reads the subscription, then the feed.
  ASSERT_TRUE(services->refreshDueAt().has_value());
  // The counts are taken afresh each round. After the start there is one notice read, so round 1
  // waits for 2 and round 2 for 3; the second round shows that a refresh plans the next one.
  for (int round = 1; round <= 2; ++round) {
    const auto [subscriptions, notices] = fetches();
    clock.advance(Millis(kZAvedoRefreshEvery.count()));
    ASSERT_TRUE(test::spinUntil([&] { return fetches().second == notices + 1; }, 10000)) << "round " << round;
    EXPECT_EQ(fetches().first, subscriptions + 1) << "round " << round;
  }
  test::spinUntil([] { return false; }, 200);
  // One check at the start plus two rounds makes three; the extra wait would reveal a late fourth.
  EXPECT_EQ(fetches().second, 3);
}

}  // namespace
}  // namespace veldra
