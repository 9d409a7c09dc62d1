/*
 * Checks the steps that get the helper service authorised: its location, a readiness probe, the
 * user's consent, the elevated install and the wait until the helper answers. Most tests build a
 * HelperAuthorization on fakes, run it to its end and compare the returned code with what the
 * fakes recorded, since the order of the steps matters as much as the result. Where time counts, a
 * fake clock is moved on by hand. One test runs a real child process in place of pkexec, and the
 * ElevationPlatform tests ask the real platform functions about this machine.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "system/app_system.h"
#include "system/elevation_platform.h"
#include "system/error_texts.h"
#include "sysproxy/sysproxy_support.h"

namespace veldra {
namespace {

using test::FakeElevation;
using test::FakeHelper;

// The count tells a user who declined from one who was never asked. The parameters are copied into
// the coroutine, so the lambdas that call it may go away, but the counter must outlive the task.
QCoro::Task<bool> answerConsent(bool answer, int* asked) {
  ++*asked;
  co_return answer;
}

// Consent would be given if asked for, so the zero count shows that the probe alone settled it.
// The code is none and not success, because nothing was installed.
TEST(HelperAuthorization, ReadyHelperNeedsNoConsentAndNoElevation) {
  FakeHelper helper;
  helper.state = HelperProbe::ready;
  auto elevation = std::make_shared<FakeElevation>();
  HelperAuthorization auth(test::fakeAuthorizationOptions(helper, elevation, nullptr));
  int asked = 0;
  EXPECT_EQ(test::runSync(auth.authorizeCore([&asked] { return answerConsent(true, &asked); })), AuthorizeCode::none);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(elevation->launches.empty());
}

// The helper would answer ready, so only the location can cause this result. Zero probes prove
// that the location is checked before the helper is contacted.
TEST(HelperAuthorization, UnprotectedLocationComesFirst) {
  FakeHelper helper;
  helper.state = HelperProbe::ready;
  auto elevation = std::make_shared<FakeElevation>();
  elevation->protectedLocation = false;
  HelperAuthorization auth(test::fakeAuthorizationOptions(helper, elevation, nullptr));
  int asked = 0;
  EXPECT_EQ(test::runSync(auth.authorizeCore([&asked] { return answerConsent(true, &asked); })),
            AuthorizeCode::unsafeHelperLocation);
  EXPECT_EQ(helper.probes, 0);
}

TEST(HelperAuthorization, DeclinedConsentStartsNothing) {
  FakeHelper helper;
  auto elevation = std::make_shared<FakeElevation>();
  HelperAuthorization auth(test::fakeAuthorizationOptions(helper, elevation, nullptr));
  int asked = 0;
  EXPECT_EQ(test::runSync(auth.authorizeCore([&asked] { return answerConsent(false, &asked); })),
            AuthorizeCode::cancelled);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(elevation->launches.empty());
}

TEST(HelperAuthorization, InstallsHiddenFromTheHelperFolderAndWaitsForIt) {
  test::LogCapture log;
  FakeHelper helper;
  auto elevation = std::make_shared<FakeElevation>();
  // Runs inside the fake's runas, so the helper is ready by the first probe after the launch.
  elevation->onLaunch = [&helper] { helper.state = HelperProbe::ready; };
  HelperAuthorization auth(test::fakeAuthorizationOptions(helper, elevation, nullptr));
  int asked = 0;
  EXPECT_EQ(test::runSync(auth.authorizeCore([&asked] { return answerConsent(true, &asked); })),
            AuthorizeCode::success);
  ASSERT_EQ(elevation->launches.size(), 1u);
  const auto& launch = elevation->launches[0];
  EXPECT_EQ(launch.file, "/opt/veldra/VELDRAHelperService");
  // 4242 is the process id that the fake options report.
  EXPECT_EQ(launch.args.join(u' '), "install --owner-pid 4242");
  EXPECT_FALSE(launch.showWindow);
  // The folder part of the helper's path, /opt/veldra/VELDRAHelperService.
  EXPECT_EQ(launch.workingDirectory, QString("/opt/veldra"));
  EXPECT_EQ(log.lines().filter("helper service installation completed").size(), 1);
  EXPECT_EQ(HelperAuthorization::installArguments(17), "install --owner-pid 17");
}

// The user agreed but the launch was refused, so the result is error; cancelled is for a declined
// consent.
TEST(HelperAuthorization, RefusedElevationIsAnError) {
  test::LogCapture log;
  FakeHelper helper;
  auto elevation = std::make_shared<FakeElevation>();
  elevation->accept = false;
  HelperAuthorization auth(test::fakeAuthorizationOptions(helper, elevation, nullptr));
  int asked = 0;
  EXPECT_EQ(test::runSync(auth.authorizeCore([&asked] { return answerConsent(true, &asked); })), AuthorizeCode::error);
  EXPECT_EQ(log.lines().filter("failed to launch elevated helper installation").size(), 1);
}

// A missing manifest ends the run before consent is asked for, and the user gets one message. The
// texts are loaded first because the banner is compared with the localised string.
TEST(HelperAuthorization, MissingManifestShowsTheBanner) {
  test::loadEnglishTextsForSysproxy();
  FakeHelper helper;
  helper.state = HelperProbe::manifestMissing;
  QStringList banners;
  HelperAuthorization auth(test::fakeAuthorizationOptions(helper, std::make_shared<FakeElevation>(), &banners));
  int asked = 0;
  EXPECT_EQ(test::runSync(auth.authorizeCore([&asked] { return answerConsent(true, &asked); })), AuthorizeCode::error);
  EXPECT_EQ(banners, QStringList{currentAppLocalizations().helperCorruptTip()});
  EXPECT_EQ(asked, 0);
}

TEST(HelperAuthorization, ReadinessPollEndsAtSixSeconds) {
  struct Case {
    const char* name;
    std::optional<qint64> readyAtMs;
    bool hangs;
    bool expected;
  };
  // One case inside the six-second limit, one past it, and one whose probe never answers. The last
  // shows that the limit also covers a probe in flight: otherwise runOnFakeClock would give up
  // after 20 real seconds and throw.
  for (const Case c : {Case{"ready after 3 s", 3000, false, true}, Case{"ready after 7 s", 7000, false, false},
                       Case{"probe hangs", std::nullopt, true, false}}) {
    FakeClock clock;
    FakeHelper helper;
    // The fake looks at readyAtMs only when it has a clock; without this line the 3 s case would
    // never become ready.
    helper.clock = &clock;
    helper.readyAtMs = c.readyAtMs;
    helper.hangs = c.hangs;
    HelperAuthorization auth(test::fakeAuthorizationOptions(helper, std::make_shared<FakeElevation>(), nullptr, &clock));
    EXPECT_EQ(test::runOnFakeClock(clock, auth.waitForHelperService()), c.expected) << c.name;
    // The clock moves in 50 ms steps, so the bound leaves two steps beyond 6000.
    EXPECT_LE(clock.monotonicMs(), 6100) << c.name;
    if (c.hangs) EXPECT_EQ(helper.probes, 1) << c.name;  // one probe used all the time
  }
}

TEST(HelperAuthorization, LateHelperEndsInTheNotReadyError) {
  test::LogCapture log;
  FakeClock clock;
  FakeHelper helper;
  helper.clock = &clock;
  auto elevation = std::make_shared<FakeElevation>();
  // Counted from the launch, so the helper comes up one second after the wait has ended, whatever
  // the clock read before.
  elevation->onLaunch = [&helper, &clock] { helper.readyAtMs = clock.monotonicMs() + 7000; };
  HelperAuthorization auth(test::fakeAuthorizationOptions(helper, elevation, nullptr, &clock));
  int asked = 0;
  EXPECT_EQ(test::runOnFakeClock(clock, auth.authorizeCore([&asked] { return answerConsent(true, &asked); })),
            AuthorizeCode::error);
  EXPECT_EQ(log.lines().filter("helper service did not become ready after installation").size(), 1);
}

// pkexec's stand-in: records what it was asked to run, waits while the "user" types (until
// the file "go" exists), installs (the file "installed") unless it refuses, and ends with the code.
class StandInPkexec : public ElevationRunner {
 public:
  // The script writes args before it touches started, so a test that sees started can rely on
  // args. With exit code 0 it also touches installed; with any other code that line is blank and
  // no helper ever appears.
  StandInPkexec(const QString& folder, int exitCode) : folder_(folder) {
    const QString script = folder + "/pkexec";
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("#!/bin/sh\n"
                           "echo \"$@\" > '%1/args'\n"
                           "touch '%1/started'\n"
                           "while [ ! -e '%1/go' ]; do sleep 0.02; done\n"
                           "%2\n"
                           "exit %3\n")
                .arg(folder, exitCode == 0 ? QStringLiteral("touch '%1/installed'").arg(folder) : QString(),
                     QString::number(exitCode))
                .toUtf8());
    f.close();
    // A newly written file has no execute bit, and the runner has to start this one as a program.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The platform's real runner with the script in pkexec's place, so starting the process and
    // reading its exit code are tested for real.
    platform_ = platformElevationRunner(script);
  }
  bool runas(const QString& file, const QStringList& args, bool showWindow,
             const std::optional<QString>& workingDirectory) override {
    return platform_->runas(file, args, showWindow, workingDirectory);
  }
  QCoro::Task<bool> runasAndWait(QString file, QStringList args, bool showWindow,
                                 std::optional<QString> workingDirectory) override {
    return platform_->runasAndWait(std::move(file), std::move(args), showWindow, std::move(workingDirectory));
  }
  // The script's folder is a temporary one, which the real check turns down, and the run would end
  // there before any prompt.
  bool protectedHelperLocation(const QString&) override { return true; }
  bool has(const char* name) const { return QFile::exists(folder_ + "/" + name); }

 private:
  QString folder_;
  std::shared_ptr<ElevationRunner> platform_;
};

TEST(HelperAuthorization, PollingStartsOnlyOnceTheElevationPromptHasEnded) {
  struct Case {
    int exitCode;
    AuthorizeCode expected;
    const char* line;
  };
  // pkexec ends with 126 when the user dismisses the dialog and with 127 when authorisation fails;
  // both must count as a refused launch.
  for (const Case c : {Case{0, AuthorizeCode::success, "helper service installation completed"},
                       Case{126, AuthorizeCode::error, "failed to launch elevated helper installation"},
                       Case{127, AuthorizeCode::error, "failed to launch elevated helper installation"}}) {
    test::LogCapture log;
    QTemporaryDir dir;
    auto pkexec = std::make_shared<StandInPkexec>(dir.path(), c.exitCode);
    FakeClock clock;
    int probes = 0;
    HelperAuthorization::Options o;
    o.helperPath = [&dir] { return dir.filePath("VELDRAHelperService"); };
    // Readiness hangs on the file that the script leaves, so it can come only from an install that
    // went through.
    o.readiness = [&](bool, std::optional<std::chrono::microseconds>) -> QCoro::Task<HelperProbe> {
      ++probes;
      co_return pkexec->has("installed") ? HelperProbe::ready : HelperProbe::notReady;
    };
    o.elevation = pkexec;
    o.processId = [] { return qint64(4242); };
    o.clock = &clock;
    o.installable = [] { return true; };  // the elevation road itself, as a platform that installs takes it
    HelperAuthorization auth(std::move(o));
    int asked = 0;
    // Started without waiting for it, because the test has to act while the prompt is still open.
    auto outcome = Completion<AuthorizeCode>::from(auth.authorizeCore([&asked] { return answerConsent(true, &asked); }));
    // The user takes longer over the password than the whole readiness limit.
    ASSERT_TRUE(test::spinUntil([&] { return pkexec->has("started"); }, 10000)) << c.exitCode;
    // Ten seconds is past the six-second limit: a poll that had begun along with the prompt would
    // run out here and settle the outcome as an error.
    clock.advance(Millis(10000));
    // The condition never holds, so this just runs the event loop for about 100 ms and gives a
    // wrong early result time to show.
    test::spinUntil([] { return false; }, 100);
    EXPECT_FALSE(outcome.isDone()) << c.exitCode << ": nothing is decided while the prompt is open";
    // The empty file stays after the temporary QFile is gone, and it lets the script leave its
    // loop.
    QFile(dir.filePath("go")).open(QIODevice::WriteOnly);
    QElapsedTimer real;
    real.start();
    // The script ends in real time while the polling waits on the fake clock, so the loop serves
    // both: it handles events, then moves the clock only if a timer is pending.
    while (!outcome.isDone() && real.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (!outcome.isDone() && clock.pendingTimers() > 0) clock.advance(Millis(50));
    }
    ASSERT_TRUE(outcome.isDone()) << c.exitCode;
    EXPECT_EQ(outcome.get(), c.expected) << c.exitCode;
    EXPECT_EQ(log.lines().filter(c.line).size(), 1) << c.exitCode;
    // The single probe is the one made before consent.
    if (c.exitCode != 0) EXPECT_EQ(probes, 1) << c.exitCode << ": a refused prompt is not polled for";
    QFile args(dir.filePath("args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // echo ends its line with a newline, hence the trim. The helper's path comes first, as pkexec
    // expects the program before its arguments.
    EXPECT_EQ(args.readAll().trimmed(), dir.filePath("VELDRAHelperService").toUtf8() + " install --owner-pid 4242");
  }
}

// The user's own temporary file and a path that does not exist both give false; the system's env
// gives true where it exists.
TEST(ElevationPlatform, OnlyRootOwnedTreesCountAsProtected) {
  QTemporaryFile own;
  ASSERT_TRUE(own.open());
  EXPECT_EQ(platform::protectedHelperLocation(own.fileName().toStdString()), false);
  EXPECT_EQ(platform::protectedHelperLocation("/no/such/helper"), false);
  if (QFile::exists("/usr/bin/env")) EXPECT_EQ(platform::protectedHelperLocation("/usr/bin/env"), true);
}

// Only a machine without pkexec can show this, so the test skips where one of the usual places has
// it.
TEST(ElevationPlatform, WithoutPkexecItSaysItCannotElevate) {
  if (QFile::exists("/usr/bin/pkexec") || QFile::exists("/bin/pkexec") || QFile::exists("/usr/local/bin/pkexec")) {
    GTEST_SKIP() << "pkexec is installed";
  }
  const auto launch = platform::launchElevated("/bin/true", {"install"}, "/", false);
  EXPECT_FALSE(launch.accepted);
  EXPECT_NE(launch.detail.find("cannot elevate"), std::string::npos);
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

// With no authorisation set, System answers error even though consent would be given. Once one is
// set, the call goes through to it, and a ready helper gives none.
TEST(AppSystem, AuthorisesThroughTheInstalledAuthorisation) {
  System system;
  int asked = 0;
  EXPECT_EQ(test::runSync(system.authorizeCore([&asked] { return answerConsent(true, &asked); })),
            AuthorizeCode::error);
  FakeHelper helper;
  helper.state = HelperProbe::ready;
  system.setAuthorization(std::make_shared<HelperAuthorization>(
      test::fakeAuthorizationOptions(helper, std::make_shared<FakeElevation>(), nullptr)));
  EXPECT_EQ(test::runSync(system.authorizeCore([&asked] { return answerConsent(true, &asked); })),
            AuthorizeCode::none);
  EXPECT_EQ(test::runSync(system.init()), 0);  // no Windows version here
}

}  // namespace
}  // namespace veldra
