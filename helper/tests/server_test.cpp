#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <fstream>

#include "helper_test_support.h"
#include "service/server.h"

namespace veldra::helper {
namespace {

using test::eventually;
using test::RawClient;

class RecordingPublisher : public PortPublisher {
 public:
  void publish(uint16_t p) override {
    std::lock_guard lock(mutex);
    events.push_back("publish " + std::to_string(p));
  }
  void remove() override {
    std::lock_guard lock(mutex);
    events.push_back("remove");
  }
  std::mutex mutex;
  std::vector<std::string> events;
};

class RecordingStatus : public ServiceStatusSink {
 public:
  int32_t reportRunning() override {
    events.push_back("running");
    return runningError;
  }
  int32_t reportStopPending() override {
    events.push_back("stopPending");
    return 0;
  }
  int32_t runningError = 0;
  std::vector<std::string> events;
};

struct Fixture {
  std::shared_ptr<LogRing> log = std::make_shared<LogRing>();
  ManagedCoreHub hub{CoreHubConfig{test::fakeCoreSha256(), [] { return test::bundleHelper(); }}, log};
  RecordingPublisher publisher;
  RecordingStatus status;
  ServerOptions options() {
    ServerOptions o;
    o.ownerSid = test::ownSid();
    o.ioThreads = 2;
    return o;
  }
};

TEST(ServerTest, StopWithAnIdleConnectionIsBoundedAndCleansUp) {
  Fixture f;
  HelperServer server(f.options(), f.hub, f.publisher, f.status);
  server.start();
  ASSERT_EQ(f.publisher.events, std::vector<std::string>{"publish " + std::to_string(server.port())});
  ASSERT_EQ(f.status.events, std::vector<std::string>{"running"});

  // A keep-alive connection that served a request and now idles, plus a running core.
  RawClient idle(server.port());
  idle.send("GET /logs HTTP/1.1\r\n\r\n");
  ASSERT_EQ(test::parseReply(idle.readReply()).status, 200);
  const auto started = f.hub.start({test::coreAddress('0'), std::string(32, 'a')});
  ASSERT_FALSE(started.failure);

  const auto begin = std::chrono::steady_clock::now();
  server.shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
  EXPECT_TRUE(idle.closedByPeer(std::chrono::milliseconds(500)));
  EXPECT_EQ(f.status.events, (std::vector<std::string>{"running", "stopPending"}));
  EXPECT_EQ(f.publisher.events.back(), "remove");
  EXPECT_FALSE(f.hub.managing());
  EXPECT_TRUE(eventually([&] { return test::processGone(static_cast<int>(started.pid)); }));
  // New connections are refused at once.
  EXPECT_FALSE(RawClient(server.port()).connected());
}

TEST(ServerTest, AStalledRequestIsCutByTheDrainLimit) {
  Fixture f;
  auto options = f.options();
  options.readTimeout = std::chrono::seconds(30);
  options.drainLimit = std::chrono::milliseconds(300);
  HelperServer server(options, f.hub, f.publisher, f.status);
  server.start();
  RawClient stalled(server.port());
  // Half a body: the request is in progress, never finished by the client.
  stalled.send("POST /stop HTTP/1.1\r\nContent-Length: 40\r\n\r\n{\"sess");
  ASSERT_TRUE(eventually([&] { return server.openConnections() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto begin = std::chrono::steady_clock::now();
  server.shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
  EXPECT_EQ(server.openConnections(), 0u);
}

TEST(ServerTest, FailedRunningReportRemovesThePort) {
  Fixture f;
  f.status.runningError = 5;
  HelperServer server(f.options(), f.hub, f.publisher, f.status);
  try {
    server.start();
    FAIL() << "start should fail";
  } catch (const HelperError& e) {
    EXPECT_EQ(e.context(), "report helper service running");
    EXPECT_EQ(e.osError(), 5);
  }
  ASSERT_EQ(f.publisher.events.size(), 2u);
  EXPECT_EQ(f.publisher.events[1], "remove");
}

TEST(ServerTest, RefusedConnectionsGetNoReplyAndOneLogLine) {
  Fixture f;
  auto options = f.options();
  options.ownerSid = "S-1-22-1-4242424";  // nobody here
  HelperServer server(options, f.hub, f.publisher, f.status);
  server.start();
  for (int i = 0; i < 2; ++i) {
    RawClient client(server.port());
    client.send("GET /logs HTTP/1.1\r\n\r\n");
    EXPECT_EQ(client.readAll(), "");
    EXPECT_TRUE(client.closedByPeer());
  }
  EXPECT_EQ(f.log->lines(), std::vector<std::string>{"Helper refused a connection from an account other than its owner"});
}

TEST(ServerTest, AnotherAccountIsRefusedWhileTheOwnerIsServed) {
  if (getuid() != 0) GTEST_SKIP() << "switching to another account needs root";
  Fixture f;
  HelperServer server(f.options(), f.hub, f.publisher, f.status);  // the owner is root
  server.start();
  const uint16_t port = server.port();

  // The other account's client, in a child switched to uid 65534.
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(result[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    RawClient client(port);
    client.send("GET /logs HTTP/1.1\r\n\r\n");
    const std::string got = client.readAll(std::chrono::seconds(3));
    const char verdict = !client.connected() ? 'n' : (got.empty() && client.closedByPeer(std::chrono::seconds(1))) ? 'r' : 's';
    (void)!write(result[1], &verdict, 1);
    _exit(0);
  }
  close(result[1]);
  char verdict = 0;
  ASSERT_EQ(read(result[0], &verdict, 1), 1);
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(verdict, 'r') << "r: refused unanswered, s: served, n: no connection";

  RawClient owner(port);
  owner.send("GET /logs HTTP/1.1\r\n\r\n");
  const auto reply = test::parseReply(owner.readReply());
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "Helper refused a connection from an account other than its owner");
}

TEST(ServerTest, KillingTheHelperEndsTheCoreAndItsChildren) {
  // The real helper program (test build) in its own process.
  const auto dir = std::filesystem::temp_directory_path() / ("helper_kill_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto portFile = dir / "port";
  // Orphans of the killed helper come back to this process, so their end can be seen.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t helper = fork();
  ASSERT_GE(helper, 0);
  if (helper == 0) {
    const std::string program = test::bundleHelper().string();
    const std::string sid = test::ownSid();
    execl(program.c_str(), program.c_str(), "--owner-sid", sid.c_str(), "--port-file", portFile.c_str(), nullptr);
    _exit(127);
  }
  uint16_t port = 0;
  ASSERT_TRUE(eventually([&] {
    std::ifstream in(portFile);
    return static_cast<bool>(in >> port);
  }));
  const std::string session(32, 'f');
  const std::string body = "{\"address\":\"\\\\\\\\.\\\\pipe\\\\CorvaneCore_" + std::string(32, '0') +
                           "\",\"sessionId\":\"" + session + "\"}";
  RawClient client(port);
  client.send("POST /start HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  const auto started = test::parseReply(client.readReply());
  ASSERT_EQ(started.status, 200) << started.body;
  const int corePid = std::stoi(started.body.substr(started.body.find("\"pid\":") + 6));
  std::vector<int> children;
  ASSERT_TRUE(eventually([&] {
    client.send("GET /logs HTTP/1.1\r\n\r\n");
    const std::string logs = test::parseReply(client.readReply()).body;
    children.clear();
    for (size_t at = logs.find("child "); at != std::string::npos; at = logs.find("child ", at + 1)) {
      children.push_back(std::stoi(logs.substr(at + 6)));
    }
    return children.size() == 2;
  }));

  kill(helper, SIGKILL);
  int status = 0;
  waitpid(helper, &status, 0);
  auto reaped = [](int pid) {
    int s = 0;
    waitpid(pid, &s, WNOHANG);
    return test::processGone(pid);
  };
  EXPECT_TRUE(eventually([&] { return reaped(corePid); })) << corePid;
  for (int child : children) EXPECT_TRUE(eventually([&] { return reaped(child); })) << child;
  // Reap whatever else came back (the guardian).
  while (waitpid(-1, &status, WNOHANG) > 0) {
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  std::filesystem::remove_all(dir);
}

TEST(ServerTest, SigtermStopsTheServiceAndRemovesThePortFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("helper_term_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto portFile = dir / "port";
  const pid_t helper = fork();
  ASSERT_GE(helper, 0);
  if (helper == 0) {
    const std::string program = test::bundleHelper().string();
    const std::string sid = test::ownSid();
    execl(program.c_str(), program.c_str(), "--owner-sid", sid.c_str(), "--port-file", portFile.c_str(), nullptr);
    _exit(127);
  }
  uint16_t port = 0;
  ASSERT_TRUE(eventually([&] {
    std::ifstream in(portFile);
    return static_cast<bool>(in >> port);
  }));
  RawClient idle(port);
  idle.send("GET /logs HTTP/1.1\r\n\r\n");
  ASSERT_EQ(test::parseReply(idle.readReply()).status, 200);
  const auto begin = std::chrono::steady_clock::now();
  kill(helper, SIGTERM);
  int status = 0;
  waitpid(helper, &status, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(portFile));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace veldra::helper
