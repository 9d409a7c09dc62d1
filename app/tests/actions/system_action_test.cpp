// The close request and the exit sequence: each step once, the watchdog, a failing step
// that does not stop the later ones, the system proxy restored before the core is closed.

#include <gtest/gtest.h>

#include "actions/system_action.h"
#include "state/collections/optimistic.h"
#include "actions_test_support.h"
#include "system/system_proxy_queue.h"

using namespace veldra;
using namespace veldra::test;

namespace {

// A core whose close never finishes (a helper that does not answer its stop).
class ExitHangingCore : public ScriptedCore {
 public:
  int closes = 0;
  QStringList* order = nullptr;
  // Completing this lets close() finish. The coroutine waits on a local copy, which is completed
  // together with this one.
  Completion<> release;
  // The count and the order entry are written before the wait, so a test can see that the close
  // was requested even while it hangs.
  QCoro::Task<CoreLifecycleResult> close() override {
    ++closes;
    if (order) *order << "core close";
    Completion<> wait = release;
    co_await wait.wait();
    co_return CoreLifecycleResult{};
  }
};

// Stands in for the system's proxy settings. Restoring is counted and also written to the shared
// order, so that it can be compared with the core's close.
class ExitRecordingProxyClient : public SystemProxyClient {
 public:
  QStringList* order = nullptr;
  int starts = 0;
  int stops = 0;
  QCoro::Task<bool> startProxy(qint64, QStringList) override {
    ++starts;
    co_return true;
  }
  QCoro::Task<bool> stopProxy() override {
    ++stops;
    if (order) *order << "proxy restored";
    co_return true;
  }
};

// Runs the exit sequence with every outside effect replaced by an entry in one shared list, order.
// The container gets a pointer to hooks, so a test may replace a single hook after construction.
// The lambdas capture this, so the object has to stay where it was built.
struct ExitRig {
  FakeClock clock;
  ExitHangingCore core;
  std::unique_ptr<ActionsRig> rig;
  ExitRecordingProxyClient proxyClient;
  std::unique_ptr<SystemProxyQueue> queue;
  SystemHooks hooks;
  QStringList order;
  int exits = 0;
  int saves = 0;
  // Read by the hook on each call, so a test can clear it after the rig is built.
  bool window = true;

  explicit ExitRig(bool hangCore) {
    proxyClient.order = &order;
    core.order = &order;
    queue = std::make_unique<SystemProxyQueue>(proxyClient);
    hooks.hasWindow = [this] { return window; };
    hooks.hideForExit = [this]() -> QCoro::Task<void> {
      order << "hidden for exit";
      co_return;
    };
    hooks.hideWindow = [this] { order << "hidden"; };
    hooks.closeWindow = [this]() -> QCoro::Task<void> {
      order << "window closed";
      co_return;
    };
    hooks.shutdownTray = [this]() -> QCoro::Task<void> {
      order << "tray shut down";
      co_return;
    };
    hooks.proxyQueue = [this] { return queue.get(); };
    hooks.saveConfig = [this](Config) -> QCoro::Task<bool> {
      ++saves;
      order << "saved";
      co_return true;
    };
    // Records the exit and returns, so the test process lives on and a second exit would show up
    // in the count.
    hooks.exitProcess = [this](int code) {
      EXPECT_EQ(code, 0);
      ++exits;
      order << "process exit";
    };
    rig = std::make_unique<ActionsRig>(std::vector<Override>{systemHooksProvider.overrideWithValue(&hooks)}, &core);
    rig->env.clock = &clock;
    // Completed in advance, the core's close passes its wait at once.
    if (!hangCore) core.release.complete();
  }
  // A close that still hangs is released first and the loop turns so that it can end while the
  // container exists. The container is then dropped by hand: hooks and queue are declared after it
  // and would otherwise be destroyed before it, although it still refers to them.
  ~ExitRig() {
    core.release.complete();
    spinUntil([] { return false; }, 20);
    rig.reset();
  }
  SystemAction& system() { return rig->c().notifier(systemActionProvider); }
};

}  // namespace

TEST(SystemExit, HangingCoreCloseStillEndsWithinTheWatchdogAndRestoresTheProxy) {
  ExitRig exit(true);
  // Sets the proxy through the queue first, so that the exit has something to restore.
  runSync(exit.queue->apply(ProxyState{true, true, {}, 7890}));
  ASSERT_EQ(exit.proxyClient.starts, 1);

  // The core never finishes closing here, so this call stays pending and the next one arrives
  // while the sequence is running. The counts of one close and one save below show that both share
  // a single run.
  Completion<> first = Completion<>::from(exit.system().handleExit());
  Completion<> second = Completion<>::from(exit.system().handleExit());  // the operating system asks too
  ASSERT_TRUE(spinUntil([&] { return exit.core.closes == 1; }));
  EXPECT_EQ(exit.proxyClient.stops, 1);
  // The core is closed only after the proxy was restored.
  ASSERT_GE(exit.order.indexOf("proxy restored"), 0);
  EXPECT_LT(exit.order.indexOf("proxy restored"), exit.order.indexOf("core close"));
  EXPECT_TRUE(exit.order.contains("saved"));
  EXPECT_TRUE(exit.order.contains("tray shut down"));
  EXPECT_TRUE(exit.order.contains("hidden for exit"));
  EXPECT_FALSE(exit.order.contains("window closed"));  // waits for the core

  // The watchdog fires at 2999 + 1 = 3000 ms on the fake clock, and not a millisecond earlier. The
  // further 10000 ms show that it fires once.
  exit.clock.advance(Millis(2999));
  EXPECT_EQ(exit.exits, 0);
  exit.clock.advance(Millis(1));
  EXPECT_EQ(exit.exits, 1);
  exit.clock.advance(Millis(10000));
  EXPECT_EQ(exit.exits, 1);
  EXPECT_EQ(exit.core.closes, 1);
  EXPECT_EQ(exit.saves, 1);
  // The watchdog ends the process without completing the sequence, which is still waiting for the
  // core, so neither caller gets a result.
  EXPECT_FALSE(first.isDone());
  EXPECT_FALSE(second.isDone());
}

// Tray, save and window close all throw, yet the proxy is restored, the core closed and the
// process exit reached. The failure comes out of handleExit only after those steps have run.
TEST(SystemExit, FailingStepsDoNotStopTheLaterOnesAndTheFirstFailureIsRaised) {
  ExitRig exit(false);
  // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
  // exception is therefore kept in the task and raised where the task is awaited, not at the call.
  exit.hooks.shutdownTray = []() -> QCoro::Task<void> {
    throw std::runtime_error("tray gone");
    co_return;
  };
  exit.hooks.saveConfig = [](Config) -> QCoro::Task<bool> {
    throw std::runtime_error("disk full");
    co_return false;
  };
  // Writes its entry before throwing, so the position of the step can still be checked.
  exit.hooks.closeWindow = [&]() -> QCoro::Task<void> {
    exit.order << "window closed";
    throw std::runtime_error("window refused");
    co_return;
  };
  runSync(exit.queue->apply(ProxyState{true, true, {}, 7890}));
  EXPECT_THROW(runSync(exit.system().handleExit()), std::runtime_error);
  EXPECT_EQ(exit.proxyClient.stops, 1);
  EXPECT_EQ(exit.core.closes, 1);
  EXPECT_EQ(exit.exits, 1);
  // Proxy restored before the core closed; window closed after; the process exit last.
  const qsizetype restored = exit.order.indexOf("proxy restored");
  const qsizetype closed = exit.order.indexOf("window closed");
  ASSERT_GE(restored, 0);
  ASSERT_GE(closed, 0);
  EXPECT_LT(restored, closed);
  EXPECT_EQ(exit.order.last(), "process exit");
  // A later request shares the first one's result and runs nothing again.
  EXPECT_THROW(runSync(exit.system().handleExit()), std::runtime_error);
  EXPECT_EQ(exit.exits, 1);
  EXPECT_EQ(exit.core.closes, 1);
}

// The argument false leaves out the save. Without a window neither the window close nor the
// process exit is run, but the core is still closed.
TEST(SystemExit, WithoutSettingsNothingIsSavedAndWithoutWindowTheProcessIsLeftToItsOwner) {
  ExitRig exit(false);
  exit.window = false;
  runSync(exit.system().handleExit(false));
  EXPECT_EQ(exit.saves, 0);
  EXPECT_EQ(exit.core.closes, 1);
  EXPECT_EQ(exit.proxyClient.stops, 0);  // it never set the proxy
  EXPECT_EQ(exit.exits, 0);
  EXPECT_FALSE(exit.order.contains("window closed"));
}

TEST(SystemExit, WaitsForWritesInFlightThenClosesTheDatabaseBeforeTheProcessEnds) {
  ExitRig exit(false);
  exit.hooks.closeDatabase = [&]() -> QCoro::Task<void> {
    exit.order << "database closed";
    co_return;
  };
  // A collection's write that is still on its way to the database (a profile just added).
  state::Writes writes(nullptr);
  // Holds the tracked write open until the test completes it. The rig is not given the writes
  // object, so the exit has to learn of the pending write through the tracking itself.
  Completion<> stored;
  Completion<> write = Completion<>::from(writes.track([&]() -> QCoro::Task<void> {
    Completion<> wait = stored;
    co_await wait.wait();
    exit.order << "row stored";
  }));

  Completion<> done = Completion<>::from(exit.system().handleExit());
  // Gives the exit time to run ahead wrongly; it must still be waiting for the write afterwards.
  spinUntil([] { return false; }, 20);
  EXPECT_EQ(exit.exits, 0);
  EXPECT_FALSE(exit.order.contains("database closed"));

  // From here the order has to be row stored, database closed, process exit. Closing the database
  // earlier would cut off the row.
  stored.complete();
  ASSERT_TRUE(spinUntil([&] { return exit.exits == 1; }));
  EXPECT_TRUE(write.isDone());
  ASSERT_GE(exit.order.indexOf("row stored"), 0);
  EXPECT_LT(exit.order.indexOf("row stored"), exit.order.indexOf("database closed"));
  EXPECT_LT(exit.order.indexOf("database closed"), exit.order.indexOf("process exit"));
}

// Here the write stays open, so the exit can come only from the watchdog. The clock is moved by
// the constant itself, and the test keeps its meaning if the time is changed.
TEST(SystemExit, AWriteThatNeverEndsDoesNotHoldTheExitPastTheWatchdog) {
  ExitRig exit(false);
  state::Writes writes(nullptr);
  Completion<> never;
  Completion<> write = Completion<>::from(writes.track([&]() -> QCoro::Task<void> {
    Completion<> wait = never;
    co_await wait.wait();
  }));
  Completion<> done = Completion<>::from(exit.system().handleExit());
  spinUntil([] { return false; }, 20);
  EXPECT_EQ(exit.exits, 0);
  exit.clock.advance(kExitWatchdog);
  EXPECT_EQ(exit.exits, 1);
  never.complete();  // lets the tracked write end before the rig goes
  ASSERT_TRUE(spinUntil([&] { return write.isDone(); }));
}

// Of the four combinations only minimizeOnExit false with allowExit true leaves the app. The other
// three hide the window. The settings are saved exactly once in either case.
TEST(SystemClose, HidesUnlessExitIsAllowedAndWanted) {
  struct Case {
    bool minimizeOnExit;
    bool allowExit;
    bool exits;
  };
  for (const Case& c : {Case{true, true, false}, Case{false, false, false}, Case{true, false, false}, Case{false, true, true}}) {
    ExitRig exit(false);
    exit.rig->c().notifier(appSettingProvider).update([&](AppSettingProps s) {
      s.minimizeOnExit = c.minimizeOnExit;
      return s;
    });
    runSync(exit.system().handleClose(c.allowExit));
    EXPECT_EQ(exit.exits, c.exits ? 1 : 0) << c.minimizeOnExit << c.allowExit;
    EXPECT_EQ(exit.order.contains("hidden"), !c.exits);
    EXPECT_EQ(exit.saves, 1);
  }
}

TEST(SystemToggles, FlipTheirSettingsOnly) {
  ExitRig exit(false);
  Container& c = exit.rig->c();
  const PatchClashConfig before = c.read(patchClashConfigProvider);
  exit.system().updateTun();
  // The whole config is compared, not just the flag, so a toggle that touched another field would
  // fail here.
  PatchClashConfig expected = before;
  expected.tun.enable = !before.tun.enable;
  EXPECT_EQ(c.read(patchClashConfigProvider), expected);

  const bool launch = c.read(appSettingProvider).autoLaunch;
  exit.system().updateAutoLaunch();
  EXPECT_EQ(c.read(appSettingProvider).autoLaunch, !launch);

  // The unified proxy control is in force here: the system-proxy toggle changes nothing.
  const NetworkProps network = c.read(networkSettingProvider);
  exit.system().updateSystemProxy();
  EXPECT_EQ(c.read(networkSettingProvider), network);

  QString clipboard;
  exit.hooks.setClipboard = [&](const QString& text) { clipboard = text; };
  exit.system().copyProxyEnv();
  // The command must carry the mixed port of the current config.
  EXPECT_EQ(clipboard, proxyEnvCommand(c.read(patchClashConfigProvider).mixedPort));
}

TEST(SystemLocalIp, ShowsNoAddressForThreeHundredMilliseconds) {
  ExitRig exit(false);
  Container& c = exit.rig->c();
  // An address is present at the start, so that clearing it can be seen.
  c.notifier(localIpProvider).setState(QStringLiteral("10.0.0.1"));
  exit.hooks.readLocalIp = []() -> QCoro::Task<QString> { co_return QStringLiteral("192.168.1.7"); };
  // The old address must be gone as soon as the call is made. The hook answers without delay, so
  // the 300 ms come from the action: no address at 299, the new one after 300.
  Completion<> run = Completion<>::from(exit.system().updateLocalIp());
  EXPECT_FALSE(c.read(localIpProvider).has_value());
  exit.clock.advance(Millis(299));
  EXPECT_FALSE(c.read(localIpProvider).has_value());
  exit.clock.advance(Millis(1));
  ASSERT_TRUE(spinUntil([&] { return run.isDone(); }));
  EXPECT_EQ(c.read(localIpProvider), std::optional<QString>(QStringLiteral("192.168.1.7")));
}
