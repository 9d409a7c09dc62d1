// The root's process-long duties: the automatic update timer, the deep links it accepts,
// the confirmation before a profile is added, and the order of the manager layers.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPointer>
#include <cstdlib>

#include "tests/shell/shell_test_support.h"
#include "base/completion.h"
#include "manager/theme_manager.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/theme/theme.h"
#include "shell/application.h"
#include "orvia_ui/overlays/banner.h"
#include "state/providers/navigation.h"
#include "state/providers/settings.h"
#include "shell/deep_links.h"
#include "support/test_support.h"
#include "system/url_schemes.h"

using namespace veldra;
using namespace veldra::shell;
using namespace veldra::test;

// Time is a fake clock, so a whole update period passes in one call. Both jobs write to the same
// list, so one comparison checks which jobs ran and in what order. The clock, the list and the
// flag are declared before the timer because the jobs refer to them, and locals are destroyed in
// reverse order.
TEST(AutoUpdateTimer, ProfilesThenResourcesEveryPeriodAndAFailureDoesNotEndIt) {
  FakeClock clock;
  QStringList calls;
  bool failProfiles = true;
  AutoUpdateTimer timer(
      [&]() -> QCoro::Task<void> {
        calls << "profiles";
        // An exception thrown inside a coroutine is kept in its task and comes out where the task
        // is awaited, so the failure reaches the timer's pass and not the caller of advance(). The
        // call is noted first, so a failed job still shows in the list.
        if (failProfiles) throw std::runtime_error("subscription server down");
        co_return;
      },
      [&]() -> QCoro::Task<void> {
        calls << "resources";
        co_return;
      },
      clock);
  LogCapture log;
  timer.arm();
  // One millisecond short of the period nothing may have run, so arming does not start a pass by
  // itself. The next advance lands exactly on the boundary, where the pass is due.
  clock.advance(AutoUpdateTimer::kPeriod - Millis(1));
  EXPECT_TRUE(calls.isEmpty());
  clock.advance(Millis(1));
  // "resources" is expected although "profiles" has just thrown: one job's failure does not skip
  // the job after it.
  EXPECT_EQ(calls, (QStringList{"profiles", "resources"}));
  EXPECT_TRUE(log.contains("automatic update failed")) << "the failure is logged";
  EXPECT_TRUE(timer.armed()) << "a failed pass re-arms the timer";
  failProfiles = false;
  // arm() is not called again; the second pass comes from the timer re-arming itself when the
  // failed one ended.
  clock.advance(AutoUpdateTimer::kPeriod);
  EXPECT_EQ(calls, (QStringList{"profiles", "resources", "profiles", "resources"}));
  // A failed pass counts like any other: two passes with two jobs each give the four calls above.
  EXPECT_EQ(timer.passes(), 2);
  timer.cancel();
  // Two periods go by after cancel(), enough for two more passes, and the list must stay at four
  // entries.
  clock.advance(AutoUpdateTimer::kPeriod * 2);
  EXPECT_EQ(calls.size(), 4);
}

// The gate holds a pass open for as long as the test wants, so the state between the start and the
// end of a pass can be looked at. A timer that re-armed when the pass starts would let two updates
// overlap whenever one takes longer than a period.
TEST(AutoUpdateTimer, NextPassIsArmedOnlyAfterThePassEnded) {
  FakeClock clock;
  Completion<> gate;
  int profiles = 0;
  // Only the first job is given. The second is left empty, so the pass must also be able to end
  // without it.
  AutoUpdateTimer timer(
      [&]() -> QCoro::Task<void> {
        ++profiles;
        // The pass is suspended here until gate.complete(), which keeps running() true while the
        // fake clock moves on.
        co_await gate.wait();
      },
      {}, clock);
  timer.arm();
  clock.advance(AutoUpdateTimer::kPeriod);
  EXPECT_TRUE(timer.running());
  EXPECT_FALSE(timer.armed());
  // Three more periods pass during the open pass; a plain repeating timer would have brought the
  // count to four.
  clock.advance(AutoUpdateTimer::kPeriod * 3);
  EXPECT_EQ(profiles, 1) << "no second pass while the first one runs";
  gate.complete();
  // The re-arming is polled for, because the pass need not have ended by the time complete()
  // returns. The fake clock stands still meanwhile, so no new pass can fall due.
  spinUntil([&] { return timer.armed(); }, 2000);
  EXPECT_TRUE(timer.armed());
}

TEST(DeepLinks, OnlyTheApplicationsSchemesWithAWebAddressAreActedOn) {
  struct Row {
    const char* link;
    // nullopt stands for a refused link; otherwise the decoded address must match exactly.
    std::optional<QString> url;
  };
  const std::vector<Row> rows = {
      {"veldra://install-config?url=https%3A%2F%2Fsub.example%2Fa%3Ftoken%3Dx", QString("https://sub.example/a?token=x")},
      {"clashmeta://install-config?url=%20http://sub.example/p%20", QString("http://sub.example/p")},
      {"veldra://install-config?url=file:///etc/passwd", std::nullopt},
      {"veldra://install-config?url=vless://uuid@host:443", std::nullopt},
      {"veldra://install-config?url=https://", std::nullopt},
      {"https://install-config/?url=https://sub.example/a", std::nullopt},
      {"mailto://install-config?url=https://sub.example/a", std::nullopt},
      {"veldra://other?url=https://sub.example/a", std::nullopt},
      {"veldra://install-config?url=https%3A%2F%2Fsub.example%2Fa%00.yaml", std::nullopt},
      {"veldra://install-config?url=https%3A%2F%2Fsub.example%2Fa%0Ab", std::nullopt},
      {"veldra://install-config?url=https%3A%2F%2Fsub.ex%1Bample%2Fa", std::nullopt},
      // A right-to-left override is allowed through; the question shows it escaped.
      {"veldra://install-config?url=https%3A%2F%2Fsub.example%2F%E2%80%AEfdp.yaml", QString::fromUtf8("https://sub.example/\u202Efdp.yaml")},
  };
  for (const Row& r : rows) EXPECT_EQ(acceptedInstallUrl(QUrl(r.link)), r.url) << r.link;
}

// The inbox and the link manager are single instances for the whole process, so what one test
// leaves in them is met by the next. That is why the inbox is put back to holding at the start,
// and both are reset at the end.
TEST(DeepLinks, LinksWaitUntilTheRootListensAndAreLoggedWithoutTheirQuery) {
  DeepLinkInbox& inbox = DeepLinkInbox::instance();
  inbox.stopDelivering();
  QStringList received;
  // The listener writes to a local list by reference, so it must not be called once this test has
  // returned. Registering it is not enough to get links: the inbox holds them until
  // startDelivering().
  LinkManager::instance().initAppLinksListen([&](const QString& url) { received << url; });
  LogCapture log;
  // One of the four arguments is a link for the application. The flag, the web address with a
  // foreign scheme and the plain word must be passed over without being held.
  inbox.receiveArguments({"--flag", "veldra://install-config?url=https%3A%2F%2Fsub.example%2Fs%3Ftoken%3Dsecret",
                          "https://not-ours.example/", "plain"});
  EXPECT_EQ(inbox.held(), 1u);
  EXPECT_TRUE(received.isEmpty());
  inbox.startDelivering();
  // The listener gets the decoded inner address, not the whole link: "%3Ftoken%3Dsecret" arrives
  // as "?token=secret".
  EXPECT_EQ(received, QStringList{"https://sub.example/s?token=secret"});
  EXPECT_TRUE(log.contains("onAppLink: veldra://install-config"));
  // The query can carry a subscription token, so every captured line is searched, not just the one
  // that reports the link.
  for (const QString& line : log.lines()) EXPECT_FALSE(line.contains("secret")) << line.toStdString();
  LinkManager::instance().destroy();
  inbox.stopDelivering();
}

// The question shown to the user must not look like a different address. Characters that change
// the reading direction, break the line or draw nothing are therefore replaced by the percent form
// of their UTF-8 bytes: U+202E becomes %E2%80%AE. Letters and emoji that can be seen stay as they
// are, as the last row shows, so addresses in other scripts remain readable.
TEST(DeepLinks, HiddenCharactersOfAnAddressAreShownEscaped) {
  const std::vector<std::pair<QString, QString>> rows = {
      {QString::fromUtf8("https://sub.example/\u202Efdp.yaml"), "https://sub.example/%E2%80%AEfdp.yaml"},
      {QString::fromUtf8("https://sub.example/a\u2066b\u2069\u200Fc"), "https://sub.example/a%E2%81%A6b%E2%81%A9%E2%80%8Fc"},
      {QString::fromUtf8("https://sub.example/a\u2028b"), "https://sub.example/a%E2%80%A8b"},
      // A byte order mark was dropped from the shown text; these draw blank.
      {QString::fromUtf8("https://sub.example/\uFEFFa"), "https://sub.example/%EF%BB%BFa"},
      {QString::fromUtf8("https://sub.example/a\u034Fb"), "https://sub.example/a%CD%8Fb"},
      {QString::fromUtf8("https://sub.example/\u115F\u3164"), "https://sub.example/%E1%85%9F%E3%85%A4"},
      {QString::fromUtf8("https://\u00FCber.example/\u4E2D\U0001F600"), QString::fromUtf8("https://\u00FCber.example/\u4E2D\U0001F600")},
  };
  for (const auto& [url, shown] : rows) EXPECT_EQ(displayedInstallAddress(url), shown) << shown.toStdString();
}

// The number at the end of each address tells the links apart, so the test can see which ones were
// kept and that they come out in the order they arrived.
TEST(DeepLinks, OnlyTheLastFewLinksWaitForTheRoot) {
  DeepLinkInbox& inbox = DeepLinkInbox::instance();
  inbox.stopDelivering();
  QStringList received;
  LinkManager::instance().initAppLinksListen([&](const QString& url) { received << url; });
  LogCapture log;
  for (int i = 0; i < 100; ++i) {
    // The number is appended and not inserted with arg(), because arg() would take the "%2" and
    // "%3" of the percent escapes for its own place markers.
    inbox.receive(QUrl(QStringLiteral("veldra://install-config?url=https%3A%2F%2Fsub.example%2F") + QString::number(i)));
  }
  EXPECT_EQ(inbox.held(), DeepLinkInbox::kMaxHeld);
  inbox.startDelivering();
  // This stops the test on a wrong count, since first() and last() may not be called on an empty
  // list.
  ASSERT_EQ(received.size(), static_cast<qsizetype>(DeepLinkInbox::kMaxHeld));
  // The oldest links give way to newer ones. With a limit of 8 the first one kept is number 100 -
  // 8 = 92, and the last is 99.
  EXPECT_EQ(received.first(), QStringLiteral("https://sub.example/%1").arg(100 - DeepLinkInbox::kMaxHeld));
  EXPECT_EQ(received.last(), QStringLiteral("https://sub.example/99"));
  // One line for all the dropped links, not one each.
  const QStringList dropped = log.lines().filter(QStringLiteral("dropped"));
  ASSERT_EQ(dropped.size(), 1) << log.lines().join("\n").toStdString();
  // The count is written out here, while the checks above follow kMaxHeld. A change of the limit
  // therefore needs a change of this text too.
  EXPECT_TRUE(dropped[0].contains(QStringLiteral("92 links handed over before start-up were dropped")));
  LinkManager::instance().destroy();
  inbox.stopDelivering();
}

// Both the making and the ending of a layer are written to one list, so the whole life of the
// stack can be compared in one go. Inner layers end first, while the outer ones they were built
// inside still exist.
TEST(ManagerStackOrder, LayersAreBuiltOutermostFirstAndEndInnermostFirst) {
  test::DatabaseContainer data;
  state::Container& container = data.container;
  QStringList events;
  // The name is copied into the factory, because the factory is called after layer() has returned.
  // The list is taken by reference and outlives the stack.
  auto layer = [&events](const QString& name) -> ManagerFactory {
    return [&events, name](state::Container&) -> ManagerLayer {
      events << "make " + name;
      // A shared pointer that holds null still runs its deleter when the last owner lets go, so
      // the end of a layer can be recorded without a real object behind it.
      return std::shared_ptr<void>(nullptr, [&events, name](void*) { events << "end " + name; });
    };
  };
  // The theme factory is left empty, and built() is expected to list just the six that are set, so
  // a missing factory adds no layer.
  ManagerFactories f;
  f.env = layer("env");
  f.window = layer("window");
  f.tray = layer("tray");
  f.hotKeys = layer("hotKeys");
  f.proxy = layer("proxy");
  f.core = layer("core");
  {
    // The stack lives in its own block so that its destructor has run before the events are
    // compared.
    ManagerStack stack(container, f);
    EXPECT_EQ(stack.built(), (QStringList{"env", "window", "tray", "hotKeys", "proxy", "core"}));
  }
  EXPECT_EQ(events, (QStringList{"make env", "make window", "make tray", "make hotKeys", "make proxy", "make core",
                                 "end core", "end proxy", "end hotKeys", "end tray", "end window", "end env"}));
}

// Three rounds cover the answers yes, no and no hook at all. The expected calls are "show",
// question, "add" for yes; "show" and question for no; and only "show" when there is no way to
// ask.
TEST(ApplicationRoot, InstallLinkShowsTheWindowAsksAndAddsOnlyWhenConfirmed) {
  // No answer: no one was asked, so nothing is added.
  for (const std::optional<bool> confirm : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
    test::DatabaseContainer data;
    state::Container& container = data.container;
    QStringList calls;
    ApplicationHooks hooks;
    hooks.showWindow = [&] { calls << "show"; };
    if (confirm) {
      // The hook is set only when the round has an answer; otherwise it stays empty, and the root
      // must treat that as a refusal instead of calling it.
      hooks.confirmAddProfile = [&](QString title, QString text, QString url) -> QCoro::Task<bool> {
        calls << title + "|" + text + "|" + url;
        co_return *confirm;
      };
    }
    hooks.addProfileFromLink = [&](QString url) { calls << "add " + url; };
    Application root(container, hooks, ManagerFactories{});
    ASSERT_NE(root.frame(), nullptr);
    // runSync() waits for the coroutine to finish, so the question and a possible add have
    // happened before the calls are compared.
    runSync(root.handleInstallUrl("https://sub.example/p"));
    QStringList expected{"show"};
    if (confirm) expected << "Add profile|Do you want to create a profile from https://sub.example/p?|https://sub.example/p";
    // value_or(false) puts "no answer" and "no" together: neither may add a profile.
    if (confirm.value_or(false)) expected << "add https://sub.example/p";
    EXPECT_EQ(calls, expected);
  }
}

// This takes the whole way from the inbox through the root's listener to the question, while the
// tests above check the address rules and the escaping one at a time.
TEST(ApplicationRoot, ListenedLinksAreCheckedStrictlyAndAskedAboutWithoutHiddenCharacters) {
  test::DatabaseContainer data;
  state::Container& container = data.container;
  QStringList asked;
  ApplicationHooks hooks;
  // The answer is always no, so the hook that adds a profile is not needed. Both the text and the
  // address handed to the question are kept, as either could be shown.
  hooks.confirmAddProfile = [&](QString, QString text, QString url) -> QCoro::Task<bool> {
    asked << text + "|" + url;
    co_return false;
  };
  Application root(container, hooks, ManagerFactories{});
  // The root starts listening here; a link received earlier would be held in the inbox.
  runSync(root.afterFirstFrame());
  ASSERT_TRUE(root.listeningForLinks());
  DeepLinkInbox& inbox = DeepLinkInbox::instance();
  // The refused link is sent first, so if it were let through, its question would be recorded as
  // well and the count below would be two.
  inbox.receive(QUrl("veldra://install-config?url=https%3A%2F%2Fsub.example%2Fa%00.yaml"));
  inbox.receive(QUrl("veldra://install-config?url=https%3A%2F%2Fsub.example%2F%E2%80%AElmy.exe"));
  ASSERT_TRUE(spinUntil([&] { return !asked.isEmpty(); }, 3000));
  // The condition is never true, so this simply lets 50 ms pass. A second question that came late
  // would otherwise be missed.
  spinUntil([] { return false; }, 50);
  ASSERT_EQ(asked.size(), 1) << "the address with a NUL byte is not offered";
  EXPECT_FALSE(asked[0].contains(QChar(0x202E)));
  EXPECT_EQ(asked[0], "Do you want to create a profile from https://sub.example/%E2%80%AElmy.exe?|"
                      "https://sub.example/%E2%80%AElmy.exe");
}

// Banners start below the overlay offset (the caption bar and the page's bar keep their
// controls free) and stack in one column while the view is wider than a phone.
TEST(ApplicationRoot, BannersStandBelowTheBarsAndStackOffMobile) {
  AppLocalizations::load(Locale{QStringLiteral("en")});  // the home's sidebar names its rows
  test::DatabaseContainer data;
  state::Container& container = data.container;
  // The wide size is set before the root is built, because the frame's configuration is read for
  // that width below. The view is narrowed to 400 only afterwards.
  container.notifier(state::viewSizeProvider).setState(QSizeF(1280, 800));
  Application root(container, ApplicationHooks{}, ManagerFactories{});
  orvia::BannerHost* host = root.frame()->bannerHost();
  ASSERT_NE(host, nullptr);
  EXPECT_GE(host->topMargin(), container.read(state::overlayTopOffsetProvider));
  EXPECT_EQ(root.frame()->config().bannerTopOffset, 91.0);
  EXPECT_TRUE(root.frame()->config().stackBanners);
  // The provider and the widget are set to the same size, so the state and the real layout agree
  // while the banners are shown.
  container.notifier(state::viewSizeProvider).setState(QSizeF(400, 800));
  root.resize(400, 800);
  root.show();
  host->show(QStringLiteral("one"));
  host->show(QStringLiteral("two"));
  // The entries are waited for, as show() need not have added both when it returns. The assertion
  // after it protects front(), which is undefined on an empty container.
  spinUntil([&] { return host->entries().size() == 2; }, 2000);
  ASSERT_FALSE(host->entries().empty());
  QWidget* first = host->bannerWidgetOf(host->entries().front().message.id);
  ASSERT_NE(first, nullptr);
  // The position is polled, since the banner may not have reached its final place when its widget
  // first exists.
  spinUntil([&] { return first->y() >= 91; }, 2000);
  EXPECT_GE(first->y(), 91) << "below the caption bar, whatever the width";
}

TEST(ApplicationRoot, AfterTheFirstFrameAttachesThenArmsTheTimerAndListens) {
  test::DatabaseContainer data;
  state::Container& container = data.container;
  QStringList calls;
  ApplicationHooks hooks;
  hooks.attach = [&]() -> QCoro::Task<void> {
    calls << "attach";
    co_return;
  };
  // With a fake clock that nobody advances, the timer can be armed without an update pass ever
  // starting during the test.
  FakeClock clock;
  Application root(container, hooks, ManagerFactories{}, clock);
  // Before the first frame the root must not listen yet, so links that arrive this early stay in
  // the inbox.
  EXPECT_FALSE(root.listeningForLinks());
  runSync(root.afterFirstFrame());
  EXPECT_EQ(calls, QStringList{"attach"});
  EXPECT_TRUE(root.listeningForLinks());
  EXPECT_TRUE(root.autoUpdate().armed());
}

// The settings change while the program runs (until the theme page exists, through the state):
// a new seed colour reaches the frame as a new theme from the theme manager's stream, a text
// scale as the frame's scale, both at once. Pictures before and after land in tests/home/.
TEST(ApplicationRoot, SeedColourAndTextScaleFromTheSettingsApplyAtOnce) {
  test::DatabaseContainer data;
  state::Container& container = data.container;
  // The window is declared before the root, which becomes its child. The root is then destroyed
  // first and takes itself out of the window; the other way round, the window would delete an
  // object that lives on the stack.
  QWidget window;
  window.resize(1000, 700);
  ManagerFactories managers;
  managers.theme = [&window](state::Container& c) -> ManagerLayer {
    // The theme manager has two owners, its parent window and the layer. The QPointer turns null
    // if the window deletes it first, and deleting null does nothing, so it is never deleted
    // twice.
    QPointer<manager::ThemeManager> themes = new manager::ThemeManager(c, &window);
    return ManagerLayer(static_cast<void*>(themes.data()), [themes](void*) { delete themes.data(); });
  };
  Application root(container, ApplicationHooks{}, managers, appClock(), &window);
  root.setGeometry(window.rect());
  window.show();
  orvia::OrviaApp* frame = root.frame();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(manager::ThemeManager::of(&root), manager::ThemeManager::of(frame));
  // The comparison above would also hold for two null pointers, so the manager has to be checked
  // for itself.
  ASSERT_NE(manager::ThemeManager::of(&root), nullptr);
  // Emoji in any label are drawn with the emoji family.
  const orvia::EmojiFont* emoji = orvia::Scope<orvia::EmojiFont>::find(frame->navigator());
  ASSERT_NE(emoji, nullptr);
  EXPECT_EQ(emoji->fontFamily, QStringLiteral("Twemoji"));
  // A flag is made of two regional indicator characters, so this checks that the pattern covers
  // emoji built from more than one code point.
  EXPECT_TRUE(emoji->pattern.match(QStringLiteral("\U0001F1EF\U0001F1F5")).hasMatch());
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/home");
  QDir().mkpath(folder);
  const QImage before = window.grab().toImage();
  before.save(folder + QStringLiteral("/settings_before.png"));
  const orvia::ThemeDataPtr first = frame->themeHost()->data();

  container.notifier(state::themeSettingProvider).update([](ThemeProps t) {
    t.themeMode = ThemeMode::light;
    t.primaryColor = 0xFFE91E63;  // a pink seed
    return t;
  });
  // The theme is read right after the update with no event loop run in between, so the change must
  // have arrived before update() returned.
  const orvia::ThemeDataPtr seeded = frame->themeHost()->data();
  ASSERT_NE(seeded, first) << "a new theme object at once";
  EXPECT_NE(seeded->colorScheme().primary, first->colorScheme().primary);
  EXPECT_EQ(frame->config().theme, seeded);

  container.notifier(state::themeSettingProvider).update([](ThemeProps t) {
    t.textScale = TextScale{true, 1.3};
    return t;
  });
  EXPECT_DOUBLE_EQ(frame->textScale(), 1.3);
  // The scale is read a second time from the scope below the frame, where the pages would look it
  // up, to show that it got further than the frame's own field.
  EXPECT_DOUBLE_EQ(orvia::Scope<orvia::TextScale>::of(frame->navigator()).factor, 1.3);
  container.notifier(state::themeSettingProvider).update([](ThemeProps t) {
    // A scale above the upper limit is stored as 3.0 but applied as 1.4.
    t.textScale = TextScale{true, 3.0};
    return t;
  });
  EXPECT_DOUBLE_EQ(frame->textScale(), 1.4) << "clamped as at start";
  // The scale goes back to 1.3 so that the second picture is taken at an ordinary size and not at
  // the limit.
  container.notifier(state::themeSettingProvider).update([](ThemeProps t) {
    t.textScale = TextScale{true, 1.3};
    return t;
  });
  // Past the cross-fade, the picture shows the new colours.
  spinUntil([&] { return !frame->isCrossFading(); }, 3000);
  const QImage after = window.grab().toImage();
  after.save(folder + QStringLiteral("/settings_after.png"));
  EXPECT_NE(before, after);
}

// The Liquid Glass setting reaches the frame at start ("ultra" by default) and live: the scope
// every pane reads and the glass hosts of the frame and of the home's card follow it.
TEST(ApplicationRoot, LiquidGlassFollowsTheSetting) {
  test::DatabaseContainer data;
  state::Container& container = data.container;
  QWidget window;
  window.resize(1000, 700);
  Application root(container, ApplicationHooks{}, ManagerFactories{}, appClock(), &window);
  root.setGeometry(window.rect());
  window.show();
  orvia::OrviaApp* frame = root.frame();
  ASSERT_NE(frame, nullptr);
  QWidget* page = frame->navigator()->current()->page();
  ASSERT_NE(page, nullptr);
  // The host is looked up again on each call and not kept, because the page loses it when the
  // glass is switched off.
  const auto pageHost = [&] { return orvia::LiquidGlassHost::hostOf(page); };
  // Nothing has been written to the settings yet, so these three checks see the default.
  EXPECT_TRUE(orvia::LiquidGlassScope::of(page));
  EXPECT_EQ(orvia::LiquidGlassScope::qualityOf(page), orvia::LiquidGlassQuality::ultra);
  EXPECT_TRUE(frame->glassHost()->glassEnabled());

  const struct {
    LiquidGlassMode mode;
    bool on;
    orvia::LiquidGlassQuality quality;
  } cases[] = {{LiquidGlassMode::none, false, orvia::LiquidGlassQuality::standard},
               {LiquidGlassMode::standard, true, orvia::LiquidGlassQuality::standard},
               {LiquidGlassMode::ultra, true, orvia::LiquidGlassQuality::ultra}};
  // Starting from ultra, the rows switch the glass off, then on in the standard quality, then back
  // to ultra, so each step is a real change and the way back from "off" is covered.
  for (const auto& c : cases) {
    container.notifier(state::themeSettingProvider).update([&](ThemeProps t) {
      t.liquidGlass = c.mode;
      return t;
    });
    EXPECT_EQ(orvia::LiquidGlassScope::of(page), c.on) << int(c.mode);
    EXPECT_EQ(frame->glassHost()->glassEnabled(), c.on) << int(c.mode);
    // When the glass is off the page has no host at all, while the frame keeps its host and only
    // disables it. The quality is compared only when the glass is on, so its value in the first
    // row has no effect.
    EXPECT_EQ(pageHost() != nullptr, c.on) << int(c.mode);
    if (c.on) EXPECT_EQ(orvia::LiquidGlassScope::qualityOf(page), c.quality) << int(c.mode);
  }
}

// Pixels of `image` within a small distance of `colour`.
static int pixelsNear(const QImage& image, QColor colour) {
  // ARGB32 stores one QRgb per pixel, which the cast of the scan line below relies on; a grabbed
  // picture may come in another format.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  int n = 0;
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb c = line[x];
      // The three channel differences are added up: 2 + 2 + 2 = 6 still counts, 3 + 3 + 1 = 7 does
      // not. Alpha is ignored. The small margin allows for rounding when colours are drawn.
      if (std::abs(qRed(c) - colour.red()) + std::abs(qGreen(c) - colour.green()) + std::abs(qBlue(c) - colour.blue()) <= 6) ++n;
    }
  }
  return n;
}

// With the home page on screen and painted, a new seed colour alone (same mode) reaches the
// screen within the cross-fade: the old primary is gone from the picture and the new one shows.
// In this rig no language is loaded, so a listener of the home page fails on an early view-size
// change: the failure must stay with that change, not stop every later one.
TEST(ApplicationRoot, ASeedColourChangeAfterHomeIsPaintedRepaintsAtOnce) {
  test::DatabaseContainer data;
  state::Container& container = data.container;
  QWidget window;
  window.resize(1000, 700);
  ManagerFactories managers;
  managers.theme = [&window](state::Container& c) -> ManagerLayer {
    QPointer<manager::ThemeManager> themes = new manager::ThemeManager(c, &window);
    return ManagerLayer(static_cast<void*>(themes.data()), [themes](void*) { delete themes.data(); });
  };
  Application root(container, ApplicationHooks{}, managers, appClock(), &window);
  root.setGeometry(window.rect());
  window.show();
  orvia::OrviaApp* frame = root.frame();
  ASSERT_NE(frame, nullptr);
  // Home painted: a few frames pass first.
  spinUntil([] { return false; }, 300);
  // The old colour has to be copied before the update, because the theme host gives the new theme
  // straight afterwards.
  const QColor oldPrimary = frame->themeHost()->data()->colorScheme().primary.toQColor();
  const QImage before = window.grab().toImage();
  // Without this check the later count of zero would prove nothing, as the page might never have
  // drawn the colour.
  ASSERT_GT(pixelsNear(before, oldPrimary), 0) << "the home page shows its primary colour";

  container.notifier(state::themeSettingProvider).update([](ThemeProps t) {
    t.primaryColor = 0xFF2E7D32;  // a green seed
    return t;
  });
  const QColor newPrimary = frame->themeHost()->data()->colorScheme().primary.toQColor();
  // If both seeds gave the same primary, the two counts at the end would contradict each other.
  ASSERT_NE(newPrimary, oldPrimary);
  // Within the cross-fade's time, without anything else happening.
  ASSERT_TRUE(spinUntil([&] { return !frame->isCrossFading(); }, 3000));
  // Another 50 ms after the fade lets repaints that are still waiting reach the window before it
  // is grabbed.
  spinUntil([] { return false; }, 50);
  const QImage after = window.grab().toImage();
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/home");
  QDir().mkpath(folder);
  // The pictures are saved before the final checks, so they can be looked at when one of those
  // fails.
  before.save(folder + QStringLiteral("/seed_before.png"));
  after.save(folder + QStringLiteral("/seed_after.png"));
  EXPECT_EQ(pixelsNear(after, oldPrimary), 0) << "nothing keeps the old seed's colour";
  EXPECT_GT(pixelsNear(after, newPrimary), 0);
}
