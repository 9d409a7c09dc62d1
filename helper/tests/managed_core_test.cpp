#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "helper_test_support.h"
#include "service/hub/managed_core.h"

namespace veldra::helper {
namespace {

using test::coreAddress;
using test::eventually;

const std::string kSession(32, 'a');
const std::string kOtherSession(32, 'b');

struct Hub {
  explicit Hub(std::string digest = test::fakeCoreSha256(), std::filesystem::path helper = test::bundleHelper())
      : log(std::make_shared<LogRing>()), hub(CoreHubConfig{std::move(digest), [helper] { return helper; }}, log) {}
  std::shared_ptr<LogRing> log;
  ManagedCoreHub hub;

  bool logged(const std::string& line) const {
    for (const auto& l : log->lines()) {
      if (l == line) return true;
    }
    return false;
  }
};

TEST(ManagedCoreTest, AddressAndSessionRules) {
  const std::string prefix = "\\\\.\\pipe\\CorvaneCore_";
  EXPECT_EQ(prefix.size(), 21u);
  struct Case {
    std::string address;
    bool valid;
  } cases[] = {
      {prefix + std::string(32, 'f'), true},
      {prefix + std::string(31, 'f') + "A", false},
      {prefix + std::string(31, 'f'), false},
      {prefix + std::string(33, 'f'), false},
      {"\\\\.\\pipe\\CorvaneCorX" + std::string(33, '0'), false},
      {prefix + std::string(31, '0') + "g", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidCoreAddress(c.address), c.valid) << c.address;
  EXPECT_TRUE(isValidSessionId(std::string(32, '0')));
  EXPECT_FALSE(isValidSessionId(std::string(31, '0')));
  EXPECT_FALSE(isValidSessionId(std::string(31, '0') + "F"));

  Hub h;
  // A bad address wins over a bad session id; nothing runs and nothing is logged.
  auto both = h.hub.start({prefix + std::string(32, 'A'), "short"});
  ASSERT_TRUE(both.failure);
  EXPECT_EQ(both.failure->status, 400);
  EXPECT_EQ(both.failure->message, "invalid Core address");
  auto session = h.hub.start({coreAddress('0'), std::string(31, 'a')});
  ASSERT_TRUE(session.failure);
  EXPECT_EQ(session.failure->message, "invalid Core session ID");
  EXPECT_FALSE(h.hub.managing());
  EXPECT_TRUE(h.log->lines().empty());
}

TEST(ManagedCoreTest, ExitCodeText) {
  EXPECT_EQ(exitCodeText(3), "exit code: 3");
  EXPECT_EQ(exitCodeText(2147483647u), "exit code: 2147483647");
  EXPECT_EQ(exitCodeText(0xC0000005u), "exit code: 0xc0000005");
}

TEST(ManagedCoreTest, VerificationFailuresStartNothing) {
  const auto dir = std::filesystem::temp_directory_path() / ("helper_verify_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // A core with one byte changed, and a missing core.
  std::filesystem::copy_file(test::bundleDir() / "VELDRACore", dir / "VELDRACore",
                             std::filesystem::copy_options::overwrite_existing);
  {
    std::fstream f(dir / "VELDRACore", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(100);
    f.put('\x7f');
  }
  Hub changed(test::fakeCoreSha256(), dir / "VELDRAHelperService");
  auto outcome = changed.hub.start({coreAddress('0'), kSession});
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->status, 409);
  EXPECT_EQ(outcome.failure->code, "coreVerificationFailed");
  EXPECT_EQ(outcome.failure->message, "Core executable SHA256 mismatch");
  EXPECT_FALSE(outcome.failure->osError);

  std::filesystem::remove(dir / "VELDRACore");
  outcome = changed.hub.start({coreAddress('0'), kSession});
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->code, "coreVerificationFailed");
  EXPECT_NE(outcome.failure->message.find("(os error 2)"), std::string::npos) << outcome.failure->message;
  EXPECT_FALSE(changed.hub.managing());
  EXPECT_TRUE(changed.log->lines().empty());
  std::filesystem::remove_all(dir);
}

TEST(ManagedCoreTest, StartStopAndOutputLines) {
  Hub h;
  auto started = h.hub.start({coreAddress('0'), kSession});
  ASSERT_FALSE(started.failure) << started.failure->message;
  EXPECT_EQ(started.sessionId, kSession);
  ASSERT_GT(started.pid, 0u);
  ASSERT_TRUE(eventually([&] { return h.logged("cwd " + test::bundleDir().string()); })) << h.log->snapshot();
  EXPECT_TRUE(h.logged("fake core for " + coreAddress('0')));

  // Another session may not stop it; the owner's session does.
  auto other = h.hub.stop({kOtherSession});
  EXPECT_FALSE(other.failure);
  EXPECT_EQ(other.result, StopResult::sessionMismatch);
  EXPECT_FALSE(test::processGone(static_cast<int>(started.pid)));

  // Starting again with the same session replaces the core.
  auto again = h.hub.start({coreAddress('0', '1'), kSession});
  ASSERT_FALSE(again.failure);
  EXPECT_NE(again.pid, started.pid);
  EXPECT_TRUE(eventually([&] { return test::processGone(static_cast<int>(started.pid)); }));

  auto stopped = h.hub.stop({kSession});
  EXPECT_FALSE(stopped.failure);
  EXPECT_EQ(stopped.result, StopResult::stopped);
  EXPECT_TRUE(eventually([&] { return test::processGone(static_cast<int>(again.pid)); }));
  EXPECT_EQ(h.hub.stop({kSession}).result, StopResult::notRunning);
}

TEST(ManagedCoreTest, ClearingTheRecordEndsTheCoresChildren) {
  Hub h;
  auto started = h.hub.start({coreAddress('0'), kSession});
  ASSERT_FALSE(started.failure);
  std::vector<int> children;
  ASSERT_TRUE(eventually([&] {
    children.clear();
    for (const auto& l : h.log->lines()) {
      if (l.rfind("child ", 0) == 0) children.push_back(std::stoi(l.substr(6)));
    }
    return children.size() == 2;
  }));
  EXPECT_EQ(h.hub.stop({kSession}).result, StopResult::stopped);
  for (int child : children) EXPECT_TRUE(eventually([&] { return test::processGone(child); })) << child;
}

TEST(ManagedCoreTest, ReaderSplitsLinesAndRecordsTheExit) {
  {
    Hub h;
    ASSERT_FALSE(h.hub.start({coreAddress('2'), kSession}).failure);
    ASSERT_TRUE(eventually([&] { return !h.hub.managing(); }));
    EXPECT_EQ(h.log->lines(), (std::vector<std::string>{"a", "b", "", "c", "Core exited on its own: exit code: 0"}));
  }
  {
    Hub h;
    ASSERT_FALSE(h.hub.start({coreAddress('1'), kSession}).failure);
    ASSERT_TRUE(eventually([&] { return !h.hub.managing(); }));
    EXPECT_EQ(h.log->lines().back(), "Core exited on its own: exit code: 3");
  }
  {
    // Output that is not UTF-8 ends the capture; the exit is still recorded.
    Hub h;
    ASSERT_FALSE(h.hub.start({coreAddress('3'), kSession}).failure);
    ASSERT_TRUE(eventually([&] { return !h.hub.managing(); }));
    EXPECT_EQ(h.log->lines(), (std::vector<std::string>{"good line", "Core exited on its own: exit code: 0"}));
  }
  {
    Hub h;
    ASSERT_FALSE(h.hub.start({coreAddress('5'), kSession}).failure);
    ASSERT_TRUE(eventually([&] { return !h.hub.managing(); }));
    EXPECT_EQ(h.log->lines().back(), "Core exited on its own: exit code: 0x80000009");
  }
}

TEST(ManagedCoreTest, LogKeepsTheLatestHundredLines) {
  Hub h;
  ASSERT_FALSE(h.hub.start({coreAddress('4'), kSession}).failure);
  ASSERT_TRUE(eventually([&] { return h.logged("line 150"); }));
  const auto lines = h.log->lines();
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines.front(), "line 51");
  std::string expected;
  for (int i = 51; i <= 150; ++i) expected += (i > 51 ? "\n" : "") + ("line " + std::to_string(i));
  EXPECT_EQ(h.log->snapshot(), expected);
  EXPECT_EQ(h.hub.terminateManaged(), std::nullopt);
  EXPECT_FALSE(h.hub.managing());
}

TEST(ManagedCoreTest, LaunchFailureCarriesTheSystemError) {
  const auto dir = std::filesystem::temp_directory_path() / ("helper_launch_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(test::bundleDir() / "VELDRACore", dir / "VELDRACore",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(dir / "VELDRACore", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  Hub h(test::fakeCoreSha256(), dir / "VELDRAHelperService");
  auto outcome = h.hub.start({coreAddress('0'), kSession});
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->status, 500);
  EXPECT_EQ(outcome.failure->code, "processLaunchFailed");
  EXPECT_EQ(outcome.failure->osError, 13);
  EXPECT_EQ(h.log->lines(), std::vector<std::string>{outcome.failure->message});
  EXPECT_FALSE(h.hub.managing());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace veldra::helper
