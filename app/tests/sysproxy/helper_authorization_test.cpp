#include <gtest/gtest.h>

#include <QTemporaryFile>

#include "system/app_system.h"
#include "system/elevation_platform.h"
#include "system/error_texts.h"
#include "sysproxy/sysproxy_support.h"

namespace veldra {
namespace {

using test::FakeElevation;
using test::FakeHelper;

QCoro::Task<bool> answerConsent(bool answer, int* asked) {
  ++*asked;
  co_return answer;
}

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
  elevation->onLaunch = [&helper] { helper.state = HelperProbe::ready; };
  HelperAuthorization auth(test::fakeAuthorizationOptions(helper, elevation, nullptr));
  int asked = 0;
  EXPECT_EQ(test::runSync(auth.authorizeCore([&asked] { return answerConsent(true, &asked); })),
            AuthorizeCode::success);
  ASSERT_EQ(elevation->launches.size(), 1u);
  const auto& launch = elevation->launches[0];
  EXPECT_EQ(launch.file, "/opt/veldra/VELDRAHelperService");
  EXPECT_EQ(launch.args.join(u' '), "install --owner-pid 4242");
  EXPECT_FALSE(launch.showWindow);
  EXPECT_EQ(launch.workingDirectory, QString("/opt/veldra"));
  EXPECT_EQ(log.lines().filter("helper service installation completed").size(), 1);
  EXPECT_EQ(HelperAuthorization::installArguments(17), "install --owner-pid 17");
}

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
  for (const Case c : {Case{"ready after 3 s", 3000, false, true}, Case{"ready after 7 s", 7000, false, false},
                       Case{"probe hangs", std::nullopt, true, false}}) {
    FakeClock clock;
    FakeHelper helper;
    helper.clock = &clock;
    helper.readyAtMs = c.readyAtMs;
    helper.hangs = c.hangs;
    HelperAuthorization auth(test::fakeAuthorizationOptions(helper, std::make_shared<FakeElevation>(), nullptr, &clock));
    EXPECT_EQ(test::runOnFakeClock(clock, auth.waitForHelperService()), c.expected) << c.name;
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
  elevation->onLaunch = [&helper, &clock] { helper.readyAtMs = clock.monotonicMs() + 7000; };
  HelperAuthorization auth(test::fakeAuthorizationOptions(helper, elevation, nullptr, &clock));
  int asked = 0;
  EXPECT_EQ(test::runOnFakeClock(clock, auth.authorizeCore([&asked] { return answerConsent(true, &asked); })),
            AuthorizeCode::error);
  EXPECT_EQ(log.lines().filter("helper service did not become ready after installation").size(), 1);
}

TEST(ElevationPlatform, OnlyRootOwnedTreesCountAsProtected) {
  QTemporaryFile own;
  ASSERT_TRUE(own.open());
  EXPECT_EQ(platform::protectedHelperLocation(own.fileName().toStdString()), false);
  EXPECT_EQ(platform::protectedHelperLocation("/no/such/helper"), false);
  if (QFile::exists("/usr/bin/env")) EXPECT_EQ(platform::protectedHelperLocation("/usr/bin/env"), true);
}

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
