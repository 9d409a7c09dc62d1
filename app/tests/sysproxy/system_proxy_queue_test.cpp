#include <gtest/gtest.h>

#include "actions/proxy_manager.h"
#include "sysproxy/sysproxy_support.h"

namespace veldra {
namespace {

using test::RecordingProxyClient;
using test::runningProxyState;
using test::runSync;

TEST(SystemProxyQueue, StopAfterStartCallsThePluginAndClearsTheRecord) {
  RecordingProxyClient client;
  SystemProxyQueue queue(client);
  runSync(queue.apply(runningProxyState(7890, {"localhost"})));
  EXPECT_TRUE(queue.applied());
  ProxyState stopped = runningProxyState(7890);
  stopped.isStart = false;
  runSync(queue.apply(stopped));
  EXPECT_FALSE(queue.applied());
  EXPECT_EQ(client.calls, (QStringList{"start 7890 localhost", "stop"}));
}

// With systemProxy off nothing is started, so the queue has no setting of its own on record and
// close() has nothing to undo: not even a stop is sent.
TEST(SystemProxyQueue, NeverTouchesASettingItDidNotMake) {
  RecordingProxyClient client;
  SystemProxyQueue queue(client);
  runSync(queue.apply(runningProxyState(7890, {}, /*systemProxy=*/false)));
  runSync(queue.close());
  EXPECT_TRUE(client.calls.isEmpty());
}

TEST(SystemProxyQueue, QuickChangesRunInCallOrderAndTheLastWins) {
  RecordingProxyClient client;
  SystemProxyQueue queue(client);
  ProxyState off = runningProxyState(7890);
  off.isStart = false;
  auto a = queue.apply(runningProxyState(7890));
  auto b = queue.apply(off);
  auto c = queue.apply(runningProxyState(7891));
  // Only the last task is waited for. The calls form one chain, so when c is done a and b have run
  // before it.
  runSync(std::move(c));
  // An empty bypass list still leaves the space after the port in the recorded text.
  EXPECT_EQ(client.calls, (QStringList{"start 7890 ", "stop", "start 7891 "}));
  EXPECT_TRUE(queue.applied());
}

TEST(SystemProxyQueue, ApplyQueuedBehindCloseDoesNothing) {
  RecordingProxyClient client;
  SystemProxyQueue queue(client);
  runSync(queue.apply(runningProxyState(7890)));
  auto closing = queue.close();
  // close() is already in the chain though nobody has waited for it yet, so port 7999 must not
  // show up among the calls.
  runSync(queue.apply(runningProxyState(7999)));
  runSync(std::move(closing));
  EXPECT_EQ(client.calls, (QStringList{"start 7890 ", "stop"}));
  EXPECT_TRUE(queue.closed());
}

TEST(SystemProxyQueue, FailuresAreLoggedAndTheChainGoesOn) {
  test::LogCapture log;
  RecordingProxyClient client;
  SystemProxyQueue queue(client);
  client.throwOnStart = true;
  runSync(queue.apply(runningProxyState(7890)));
  EXPECT_TRUE(log.lines().filter("update system proxy failed: ").size() == 1);
  client.throwOnStart = false;
  client.startAnswer = false;
  runSync(queue.apply(runningProxyState(7891)));
  // A refused start keeps the record, so the stop is still asked for.
  client.stopAnswer = false;
  runSync(queue.close());
  // The record goes only when a stop succeeds; a refused one leaves applied() true.
  EXPECT_TRUE(queue.applied());
  EXPECT_EQ(client.calls, (QStringList{"start 7890 ", "start 7891 ", "stop"}));
  // One line each for the thrown start, the refused start and the refused stop.
  EXPECT_EQ(log.lines().filter("update system proxy failed").size(), 3);
}

TEST(SystemProxyQueue, EnvironmentCommandIsOneTheShellRuns) {
#ifdef Q_OS_WIN
  EXPECT_EQ(proxyEnvCommand(7890), QStringLiteral("$env:all_proxy=\"http://127.0.0.1:7890\""));
#else
  EXPECT_EQ(proxyEnvCommand(7890), QStringLiteral("export all_proxy=http://127.0.0.1:7890"));
#endif
}

// Entries are trimmed, lose trailing slashes, and are dropped when empty or repeated: "
// example.com//  " and "example.com/" both become "example.com", kept once. Bare IPv6 addresses
// gain brackets, and "<local>" is appended unless the list already has it.
TEST(SystemProxyChannel, BypassListInWindowsForm) {
  struct Case {
    QStringList in;
    QStringList out;
  };
  const std::vector<Case> cases{
      {{}, {"<local>"}},
      {{"  example.com//  ", "example.com/", "*.lan"}, {"example.com", "*.lan", "<local>"}},
      {{"::1", "fe80::1", "10.0.0.0/8", "192.168.1.1"}, {"[::1]", "[fe80::1]", "10.0.0.0/8", "192.168.1.1", "<local>"}},
      {{"<local>", "a.b", "  ", "/"}, {"<local>", "a.b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(windowsBypassList(c.in), c.out) << c.in.join(u'|').toStdString();
  // The Linux form goes the other way: brackets come off and "<local>" is left out.
  EXPECT_EQ(linuxBypassList({"[::1]", "a.b", "<local>"}), (std::vector<std::string>{"::1", "a.b"}));
}

TEST(SystemProxyChannel, PortsOutOfRangeNeverReachThePlugin) {
  auto platform = std::make_shared<test::RecordingPlatform>();
  SystemProxy proxy(platform);
  EXPECT_FALSE(runSync(proxy.startProxy(0, {})));
  EXPECT_FALSE(runSync(proxy.startProxy(65536, {})));
  EXPECT_TRUE(platform->invocations.empty());
  EXPECT_TRUE(runSync(proxy.startProxy(65535, {" x.y/ "})));
  ASSERT_EQ(platform->invocations.size(), 1u);
  EXPECT_EQ(platform->invocations[0].first, "StartProxy");
  // The dumped text is compared, so the order of the keys counts too.
  EXPECT_EQ(platform->invocations[0].second.dump(), R"({"port":65535,"bypassDomain":["x.y","<local>"]})");
  platform->reply = std::nullopt;  // a missing reply counts as refused
  EXPECT_FALSE(runSync(proxy.stopProxy()));
  EXPECT_EQ(platform->invocations.back().first, "StopProxy");
}

// A hand-driven proxy state source.
struct ManualProxyStates {
  // Holds one listener at a time. The source and its subscription capture this object, so it must
  // outlive the manager that uses them.
  std::function<void(const ProxyState&)> listener;
  ProxyState current;
  ProxyManager::Source source() {
    return [this](std::function<void(const ProxyState&)> l) {
      listener = std::move(l);
      // A new listener is told the current state at once, before any set().
      listener(current);
      return Subscription([this] { listener = nullptr; });
    };
  }
  void set(ProxyState s) {
    current = std::move(s);
    if (listener) listener(current);
  }
};

TEST(ProxyManager, FollowsChangesAndSkipsEqualStates) {
  RecordingProxyClient client;
  SystemProxyQueue queue(client);
  ManualProxyStates states;
  {
    ProxyManager manager(states.source(), &queue);
    states.set(runningProxyState(7890, {"a"}));
    states.set(runningProxyState(7890, {"a"}));  // same value: nothing sent
    states.set(runningProxyState(7890, {"a"}, false));
    states.set(runningProxyState(7890, {"a"}, true));
    states.set(runningProxyState(7893, {"a"}));
    // The manager skips equal states but the queue does not, so this direct apply adds the second
    // "start 7893 a" to the list.
    runSync(queue.apply(states.current));  // waits for the chain
  }
  EXPECT_EQ(client.calls, (QStringList{"start 7890 a", "stop", "start 7890 a", "start 7893 a", "start 7893 a"}));
  EXPECT_FALSE(states.listener);
}

}  // namespace
}  // namespace veldra
