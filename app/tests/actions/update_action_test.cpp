// The self-update on this platform: the feed is read and offered, the offer leads to the
// release page, and an installer that cannot be verified here is never started.

#include <gtest/gtest.h>

#include <QFile>

#include "actions/system_action.h"
#include "actions/update_action.h"
#include "actions_test_support.h"
#include "system/error_texts.h"

using namespace veldra;
using namespace veldra::test;

namespace {

// Replaces the feed, the dialogs, the browser and the elevated launch with recorders. The
// container holds pointers to both hook sets, so a test can change a hook, the answer or the feed
// after construction.
struct UpdateTestRig {
  UpdateHooks hooks;
  SystemHooks system;
  std::unique_ptr<ActionsRig> rig;
  QList<UpdateOfferDialog> offers;
  UpdateOfferAnswer answer = UpdateOfferAnswer::confirmed;
  QStringList opened;
  QList<QPair<QString, QString>> messages;
  QList<QPair<QString, QString>> alerts;
  int feedReads = 0;
  int launches = 0;
  std::optional<AppUpdateRelease> feed;

  UpdateTestRig() {
    // Starts from the real defaults, so whatever is not replaced below, such as the asset suffix,
    // behaves as on the running platform.
    hooks = UpdateHooks::processDefaults();
    hooks.installedVersion = [] { return QStringLiteral("1.0.0"); };
    hooks.fetchRelease = [this](QString installed) -> QCoro::Task<std::optional<AppUpdateRelease>> {
      ++feedReads;
      EXPECT_EQ(installed, "1.0.0");
      // Keeps the read open for a moment, long enough for a second check to arrive while it is
      // running.
      co_await systemClock().sleep(Millis(5));
      // A copy is returned so that the member keeps its value for another read.
      std::optional<AppUpdateRelease> out = feed;
      co_return out;
    };
    hooks.showOffer = [this](UpdateOfferDialog dialog) -> QCoro::Task<UpdateOfferAnswer> {
      offers << dialog;
      co_await systemClock().sleep(Millis(5));  // the dialog stays open for a moment
      co_return answer;
    };
    hooks.showMessage = [this](QString title, QString message, QString) -> QCoro::Task<bool> {
      messages << qMakePair(title, message);
      co_return false;
    };
    hooks.showAlert = [this](QString title, QString text) { alerts << qMakePair(title, text); };
    hooks.openUrl = [this](QString url) { opened << url; };
    // Counts the launch and reports success without starting anything. A test that expects no
    // launch checks that the count is still 0.
    hooks.runElevated = [this](const platform::HeldInstaller&, QString) {
      ++launches;
      return true;
    };
    // Reaching the exit fails a test by default; a test that expects the exit puts its own hook
    // here.
    system.exitProcess = [](int) { ADD_FAILURE() << "the process must not end"; };
    rig = std::make_unique<ActionsRig>(std::vector<Override>{updateHooksProvider.overrideWithValue(&hooks),
                                                            systemHooksProvider.overrideWithValue(&system)});
  }
  AppUpdateAction& updating() { return rig->c().notifier(appUpdateActionProvider); }
};

}  // namespace

TEST(SelfUpdateLinux, FeedIsReadAndOfferedAsADownloadPage) {
  UpdateTestRig t;
  t.feed = AppUpdateRelease{QStringLiteral("1.2.0"), QStringLiteral("Fixes"), QStringLiteral("https://example.org/r/1.2.0")};
  // Two automatic checks at once share one feed read and show one offer.
  Completion<bool> a = Completion<bool>::from(t.updating().autoCheckUpdate());
  // Started while the first check is still in its 5 ms read. Both must complete, with one read,
  // one offer and one opened page between them.
  Completion<bool> b = Completion<bool>::from(t.updating().autoCheckUpdate());
  ASSERT_TRUE(spinUntil([&] { return a.isDone() && b.isDone(); }));
  EXPECT_EQ(t.feedReads, 1);
  ASSERT_EQ(t.offers.size(), 1);
  // The feed says 1.2.0 without a prefix; the offer shows it with a v in front.
  EXPECT_EQ(t.offers[0].version, "v1.2.0");
  EXPECT_EQ(t.offers[0].notes, std::optional<QString>("Fixes"));
  // No installer for this platform: the offer leads to the release page, nothing downloads.
  EXPECT_EQ(t.offers[0].confirmLabel, currentAppLocalizations().goDownload());
  EXPECT_EQ(t.offers[0].cancelLabel, currentAppLocalizations().skipUpdateVersion());
  EXPECT_EQ(t.opened, QStringList{"https://example.org/r/1.2.0"});
  EXPECT_FALSE(t.rig->c().read(updateDownloadStateProvider).has_value());
}

// Uses the platform's own verifier on a file that exists. The refusal has to come before the
// elevated launch, and the user gets the install failure message instead.
TEST(SelfUpdateLinux, InstallerThatCannotBeVerifiedHereIsNotStarted) {
  UpdateTestRig t;
  const QString folder = runSync(t.rig->paths->privateUpdateDirPath());
  QDir().mkpath(folder);
  const QString path = QDir(folder).filePath("VELDRA-update.exe");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("MZ fake installer");
  f.close();
  // Puts the state straight to ready, as after a finished download, so that installUpdate can be
  // tested alone.
  t.rig->c().notifier(updateDownloadStateProvider).setState(UpdateReady{"v1.2.0", path, "https://example.org/r"});
  runSync(t.updating().installUpdate());
  EXPECT_EQ(t.launches, 0);
  ASSERT_EQ(t.messages.size(), 1);
  EXPECT_EQ(t.messages[0].first, currentAppLocalizations().updateFailed());
  EXPECT_EQ(t.messages[0].second, currentAppLocalizations().updateInstallFailed());
  // The flag must be down after a refusal as well, not only after a launch.
  EXPECT_FALSE(t.updating().installing());
}

TEST(SelfUpdate, VerifiedInstallerIsStartedAndTheAppExits) {
  UpdateTestRig t;
  int exits = 0;
  t.system.hasWindow = [] { return true; };
  t.system.exitProcess = [&](int code) {
    EXPECT_EQ(code, 0);
    ++exits;
  };
  QString startedArguments;
  // A fixed process id makes the installer's arguments predictable.
  t.hooks.processId = [] { return qint64(4242); };
  t.hooks.runElevated = [&](const platform::HeldInstaller& held, QString arguments) {
    // The file has to stay open from the check to the launch, so that what is started is what was
    // verified.
    EXPECT_GE(held.nativeHandle(), 0);  // still held open at the launch
    startedArguments = arguments;
    return true;
  };
  // The verifier is set for the whole process, not for this rig. It is cleared right after the
  // install so that later tests do not inherit one that accepts everything.
  setInstallerVerifier([](const platform::HeldInstaller&) { return true; });
  const QString path = t.rig->root.filePath("VELDRA-update.exe");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("MZ");
  f.close();
  t.rig->c().notifier(updateDownloadStateProvider).setState(UpdateReady{"v1.2.0", path, "https://example.org/r"});
  runSync(t.updating().installUpdate());
  setInstallerVerifier({});
  EXPECT_EQ(startedArguments, windowsUpdateArguments(4242));
  // The exit may still be under way when installUpdate returns, so it is waited for.
  EXPECT_TRUE(spinUntil([&] { return exits == 1; }));
  EXPECT_TRUE(t.messages.isEmpty());
}

// The path is never created. A ready state that points to a missing file must not survive, or the
// same install would be offered again and fail again.
TEST(SelfUpdate, MissingInstallerClearsTheReadyStateAndReportsTheFailure) {
  UpdateTestRig t;
  t.rig->c().notifier(updateDownloadStateProvider).setState(UpdateReady{"v1", t.rig->root.filePath("gone.exe"), "https://e/r"});
  runSync(t.updating().installUpdate());
  EXPECT_FALSE(t.rig->c().read(updateDownloadStateProvider).has_value());
  ASSERT_EQ(t.messages.size(), 1);
  EXPECT_EQ(t.messages[0].second, currentAppLocalizations().updateInstallFailed());
}

// The result tells whether an offer was shown. Cancelling v2.0.0 stores it in the settings, so the
// next automatic check returns false, while a manual one (second argument true) offers it again:
// two offers in all.
TEST(SelfUpdate, SkippedVersionsAreOfferedOnlyToAManualCheck) {
  UpdateTestRig t;
  t.answer = UpdateOfferAnswer::cancelled;
  const AppUpdateRelease release{"v2.0.0", std::nullopt, "https://example.org/r/2"};
  EXPECT_TRUE(runSync(t.updating().checkUpdateResultHandle(release)));
  EXPECT_TRUE(t.rig->c().read(appSettingProvider).skippedUpdateVersions.contains("v2.0.0"));
  EXPECT_FALSE(runSync(t.updating().checkUpdateResultHandle(release)));
  EXPECT_TRUE(runSync(t.updating().checkUpdateResultHandle(release, true)));
  EXPECT_EQ(t.offers.size(), 2);
  // In a manual check the second button reads cancel and not skip.
  EXPECT_EQ(t.offers[1].cancelLabel, currentAppLocalizations().cancel());

  // Closing the dialog is weaker than cancelling: the version is skipped for this session and does
  // not enter the stored settings.
  t.answer = UpdateOfferAnswer::closed;
  const AppUpdateRelease other{"v3.0.0", std::nullopt, "https://example.org/r/3"};
  EXPECT_TRUE(runSync(t.updating().checkUpdateResultHandle(other)));
  EXPECT_TRUE(t.updating().skippedThisSession().contains("v3.0.0"));
  EXPECT_FALSE(t.rig->c().read(appSettingProvider).skippedUpdateVersions.contains("v3.0.0"));

  // A manual check without a release says so.
  EXPECT_FALSE(runSync(t.updating().checkUpdateResultHandle(std::nullopt, true)));
  ASSERT_EQ(t.alerts.size(), 1);
  EXPECT_EQ(t.alerts[0].second, currentAppLocalizations().checkUpdateError());
}

TEST(SelfUpdate, FeedFailuresBecomeTheirMessages) {
  // Has to run before the table below, which copies the texts in the language loaded at that
  // moment.
  AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});  // the texts below
  struct Case {
    bool network;
    QString text;
  };
  for (const Case& c : {Case{true, currentAppLocalizations().zavedoNetworkError()},
                        Case{false, currentAppLocalizations().zavedoUpdateUnavailable()}}) {
    UpdateTestRig t;
    // The exception carries the network flag, and that flag alone selects the message the user
    // sees.
    t.hooks.fetchRelease = [&](QString) -> QCoro::Task<std::optional<AppUpdateRelease>> {
      throw UpdateFeedException("down", c.network);
      co_return std::nullopt;
    };
    try {
      runSync(t.updating().checkForUpdate());
      ADD_FAILURE() << "no failure";
    } catch (const MessageException& e) {
      EXPECT_EQ(e.message(), c.text);
    }
    // The same failure in an automatic check is swallowed: it returns false and shows no offer.
    EXPECT_FALSE(runSync(t.updating().autoCheckUpdate()));
    EXPECT_TRUE(t.offers.isEmpty());
  }
}

// With an unknown total (-1) a report is published per full MiB: half a MiB is held back, 1 MiB
// goes out, 10 bytes more do not, 2 MiB + 1 does. With a total of 1000 the step is one percent: 5
// is below it, 10 reaches it, 15 and 19 are still at 1 %, 30 is 3 % and 1000 is the end.
TEST(SelfUpdate, DownloadProgressIsPublishedPerStepAndAtTheEnd) {
  struct Case {
    qint64 total;
    QList<qint64> reports;
    QList<qint64> published;
  };
  const qint64 mib = 1048576;
  const QList<Case> cases = {
      {-1, {mib / 2, mib, mib + 10, 2 * mib + 1}, {mib, 2 * mib + 1}},
      {1000, {5, 10, 15, 19, 30, 1000}, {10, 30, 1000}},
  };
  for (const Case& c : cases) {
    UpdateTestRig t;
    // An asset suffix makes the offer lead to a download. Without one it would open the release
    // page, as in the first test.
    t.hooks.assetSuffix = [] { return std::optional<QString>("windows-amd64-setup.exe"); };
    t.hooks.download = [&](CancelToken, QString directory, QString fileName, std::function<void(qint64, qint64)> progress,
                           QString) -> QCoro::Task<QString> {
      for (qint64 r : c.reports) progress(r, c.total);
      // Returns the path without creating a file, since only the published states and the file
      // name matter here.
      co_return QDir(directory).filePath(fileName);
    };
    QList<qint64> seen;
    Subscription watch = t.rig->c().listen(updateDownloadStateProvider, [&](const auto&, const UpdateDownload& next) {
      if (next && std::holds_alternative<UpdateDownloading>(*next)) {
        const auto& d = std::get<UpdateDownloading>(*next);
        // Leaves out states with nothing received yet, which are not among the expected values.
        if (d.received > 0) seen << d.received;
      }
    });
    runSync(t.updating().checkUpdateResultHandle(AppUpdateRelease{"v9", std::nullopt, "https://e/r"}, true));
    // Waits for the ready state itself and so does not depend on whether the check returns before
    // the download is done.
    ASSERT_TRUE(spinUntil([&] {
      const UpdateDownload s = t.rig->c().read(updateDownloadStateProvider);
      return s && std::holds_alternative<UpdateReady>(*s);
    }));
    EXPECT_EQ(seen, c.published) << c.total;
    EXPECT_TRUE(std::get<UpdateReady>(*t.rig->c().read(updateDownloadStateProvider)).path.endsWith("VELDRA-update.exe"));
  }
}
