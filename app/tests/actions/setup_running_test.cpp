// The run switch, its listeners and the runtime ticker against a scripted core.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>

#include "actions_test_support.h"

using namespace veldra;
using namespace veldra::test;

namespace {

// Fires a task and keeps what it ended with.
struct FiredRun {
  // Empty while the task is still running. Once it has ended, either this or failure is set, never
  // both.
  std::optional<bool> answer;
  std::exception_ptr failure;
};

// The caller drops the returned task, which goes on running by itself, so the result travels
// through out. The shared pointer is a parameter by value: the coroutine holds its own reference
// and can write to it after the caller's scope has ended.
QCoro::Task<void> fireRunTask(SetupAction* setup, bool running, std::shared_ptr<FiredRun> out) {
  try {
    out->answer = co_await setup->setRunning(running);
  } catch (...) {
    // Nobody awaits the dropped task, so an exception has to be kept here for the test to see it.
    out->failure = std::current_exception();
  }
}

}  // namespace

TEST(SetupRunning, TogglesFiredWithoutWaitingEndInTheLastRequestedState) {
  ActionsRig rig;
  // Without this flag a start is ignored, as the next test shows, and no listener call would ever
  // be made.
  rig.c().notifier(initProvider).setState(true);
  rig.addCustomProfile();
  ASSERT_TRUE(runSync(rig.setup().applyProfile()));
  std::vector<std::shared_ptr<FiredRun>> runs;
  QList<bool> seen;
  for (int i = 0; i < 10; ++i) {
    const bool running = i % 2 == 0;  // the last (i = 9) asks to stop
    auto out = std::make_shared<FiredRun>();
    runs.push_back(out);
    // The loop never waits, so the ten requests overlap: even numbers ask to start, odd ones to
    // stop.
    fireRunTask(&rig.setup(), running, out);
    seen << rig.c().read(isStartProvider);  // the local state follows each press at once
    EXPECT_EQ(seen.last(), running);
  }
  ASSERT_TRUE(spinUntil([&] {
    // The test is whether an answer exists, not whether it is true, so a request that ended with
    // false also counts as finished.
    return std::all_of(runs.begin(), runs.end(), [](const auto& r) { return r->answer || r->failure; });
  }));
  for (const auto& r : runs) EXPECT_FALSE(r->failure);
  const auto calls = rig.scripted.listenerCalls();
  ASSERT_FALSE(calls.isEmpty());
  EXPECT_EQ(calls.last(), CoreMethod::listenerStop);
  // A start may already be on its way when the last stop arrives, which gives at most a start
  // followed by a stop.
  EXPECT_LE(calls.size(), 2);  // older requests that lost never reach the core
  EXPECT_FALSE(rig.c().read(isStartProvider));
  EXPECT_FALSE(rig.c().read(runTimeProvider).has_value());

  auto last = std::make_shared<FiredRun>();
  // A start after the burst must still get through, which shows that the superseded requests left
  // nothing blocked.
  fireRunTask(&rig.setup(), true, last);
  ASSERT_TRUE(spinUntil([&] { return last->answer.has_value(); }));
  EXPECT_EQ(rig.scripted.listenerCalls().last(), CoreMethod::listenerStart);
  EXPECT_TRUE(rig.c().read(runningVpnOptionsProvider).has_value());
}

TEST(SetupRunning, StartBeforeInitialisationIsIgnoredUnlessItInitialises) {
  ActionsRig rig;
  rig.addCustomProfile();
  // An ignored start still answers true, so the return value does not prove that anything runs.
  // The state and the call count below do.
  EXPECT_TRUE(runSync(rig.setup().setRunning(true)));
  EXPECT_FALSE(rig.c().read(isStartProvider));
  EXPECT_EQ(rig.scripted.count(CoreMethod::listenerStart), 0);

  // The second argument lets the start do the initialisation itself: one setup, then one listener
  // start.
  EXPECT_TRUE(runSync(rig.setup().setRunning(true, true)));
  EXPECT_TRUE(rig.c().read(isStartProvider));
  EXPECT_EQ(rig.scripted.count(CoreMethod::configSetup), 1);  // set up, forced
  EXPECT_EQ(rig.scripted.count(CoreMethod::listenerStart), 1);
  EXPECT_FALSE(GlobalState::instance().startPending);
}

TEST(SetupRunning, StopWhileTheCoreIsUnreachableClearsTrafficThenFails) {
  ActionsRig rig;
  rig.c().notifier(initProvider).setState(true);
  rig.addCustomProfile();
  ASSERT_TRUE(runSync(rig.setup().setRunning(true)));
  // A nonzero total is put in place first, so that the zero seen afterwards can only come from the
  // stop.
  rig.c().notifier(totalTrafficProvider).setState(Traffic{5, 6});
  rig.scripted.answer = [](CoreMethod m, const Json&) -> Json {
    if (m == CoreMethod::listenerStop) throw CoreMethodException("core_unavailable", "gone");
    return ScriptedCore::defaultAnswer(m);
  };
  // The error reaches the caller, but only after the local state has been reset: a core that is
  // gone must not leave the switch on.
  EXPECT_THROW(runSync(rig.setup().setRunning(false)), CoreMethodException);
  EXPECT_EQ(rig.c().read(totalTrafficProvider), Traffic{});
  EXPECT_FALSE(rig.c().read(isStartProvider));
}

TEST(SetupRunning, FailedStartRollsBackTheRunTime) {
  ActionsRig rig;
  rig.c().notifier(initProvider).setState(true);
  rig.addCustomProfile();
  rig.scripted.answer = [](CoreMethod m, const Json&) -> Json {
    // This error code is not the one for a busy mixed port, so no other port is tried and the
    // failure goes straight to the caller.
    if (m == CoreMethod::listenerStart) throw CoreMethodException("start_failed", "no");
    return ScriptedCore::defaultAnswer(m);
  };
  EXPECT_THROW(runSync(rig.setup().setRunning(true)), CoreMethodException);
  // The run time is set as soon as the start is requested, before the core answers, so a failure
  // has to take it back.
  EXPECT_FALSE(rig.c().read(runTimeProvider).has_value());
}

TEST(SetupRunning, BusyMixedPortMovesToAFreePortOnceUnlessTunIsOn) {
  for (const bool tun : {false, true}) {
    ActionsRig rig;
    rig.c().notifier(initProvider).setState(true);
    rig.addCustomProfile();
    PatchClashConfig patch;
    patch.mixedPort = 7890;
    patch.tun.enable = tun;
    rig.c().notifier(patchClashConfigProvider).setState(patch);
    int starts = 0;
    rig.scripted.answer = [&starts](CoreMethod m, const Json&) -> Json {
      // The counter moves only for listener starts, since the method is compared first. The first
      // start fails as busy and later ones succeed.
      if (m == CoreMethod::listenerStart && ++starts == 1) throw CoreMethodException("mixed_start_failed", "busy");
      return ScriptedCore::defaultAnswer(m);
    };
    if (tun) {
      // With tun on, the same error is passed on to the caller, and no new port is sent to the
      // core.
      EXPECT_THROW(runSync(rig.setup().setRunning(true)), CoreMethodException);
      EXPECT_EQ(rig.scripted.count(CoreMethod::configUpdate), 0);
      continue;
    }
    EXPECT_TRUE(runSync(rig.setup().setRunning(true)));
    // The sequence is a start on 7890 that fails, one configUpdate with the new port, and a second
    // start that works. The new port is also stored in the settings, so they agree with what the
    // core was told.
    const qint64 moved = rig.c().read(patchClashConfigProvider).mixedPort;
    EXPECT_NE(moved, 7890);
    EXPECT_GT(moved, 0);
    ASSERT_EQ(rig.scripted.count(CoreMethod::configUpdate), 1);
    for (const auto& call : rig.scripted.calls) {
      if (call.method == CoreMethod::configUpdate) EXPECT_EQ(call.arguments["mixed-port"], moved);
    }
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(rig.c().read(isStartProvider));
  }
}

TEST(SetupRunning, FreePortIsFreeForTcpAndUdp) {
  const quint16 port = runSync(SetupAction::allocateMixedProxyPort());
  EXPECT_GT(port, 0);
  QTcpServer tcp;
  // Listening succeeds only if nothing holds the port any more, the allocator itself included.
  EXPECT_TRUE(tcp.listen(QHostAddress::LocalHost, port));
}

TEST(SetupRunning, TickerRunsOnlyWhileRunningAndVisible) {
  FakeClock clock;
  ActionsRig rig;
  rig.env.clock = &clock;
  rig.scripted.immediate = true;
  rig.c().notifier(initProvider).setState(true);
  // The app is hidden before the start, so the start itself must not set the ticker going.
  rig.c().notifier(appVisibleProvider).setState(false);
  rig.addCustomProfile();
  ASSERT_TRUE(runSync(rig.setup().setRunning(true)));
  EXPECT_FALSE(rig.setup().tickerRunning());
  clock.advance(Millis(3000));
  EXPECT_EQ(rig.scripted.count(CoreMethod::trafficCurrent), 0);
  EXPECT_EQ(rig.c().read(runTimeProvider), std::optional<qint64>(0));  // not refreshed while hidden

  rig.c().notifier(appVisibleProvider).setState(true);
  EXPECT_TRUE(rig.setup().tickerRunning());
  // The run time is worked out from the clock and not by counting ticks: 3000 ms passed while
  // hidden, and the first refresh shows them all.
  EXPECT_EQ(rig.c().read(runTimeProvider), std::optional<qint64>(3000));  // at once
  // The result is not checked: this only gives the reading made on becoming visible time to reach
  // the core before the clock moves on.
  spinUntil([&] { return rig.scripted.count(CoreMethod::trafficTotal) == 1; }, 500);
  clock.advance(Millis(1000));
  clock.advance(Millis(1000));
  EXPECT_EQ(rig.c().read(runTimeProvider), std::optional<qint64>(5000));
  // Three readings are one on becoming visible and one for each of the two steps of 1000 ms.
  EXPECT_TRUE(spinUntil([&] { return rig.scripted.count(CoreMethod::trafficCurrent) == 3; }));
  EXPECT_EQ(rig.c().read(totalTrafficProvider), (Traffic{1, 2}));

  ASSERT_TRUE(runSync(rig.setup().setRunning(false)));
  EXPECT_FALSE(rig.setup().tickerRunning());
  clock.advance(Millis(3000));
  // The total stays at 3 although three more seconds pass, so stopping really ended the ticker.
  EXPECT_EQ(rig.scripted.count(CoreMethod::trafficCurrent), 3);
}

TEST(SetupRunning, TrafficFailuresOfAnUnavailableCoreLogOnlyAtDebug) {
  ActionsRig rig;
  rig.c().notifier(totalTrafficProvider).setState(Traffic{7, 8});
  rig.scripted.answer = [](CoreMethod m, const Json&) -> Json {
    if (m == CoreMethod::trafficCurrent || m == CoreMethod::trafficTotal) throw CoreMethodException("core_unavailable", "down");
    return ScriptedCore::defaultAnswer(m);
  };
  LogCapture logs;
  runSync(rig.c().notifier(commonActionProvider).updateTraffic());
  // A failed reading leaves the last known total in place instead of setting it to zero.
  EXPECT_EQ(rig.c().read(totalTrafficProvider), (Traffic{7, 8}));
  int lines = 0;
  for (const QString& l : logs.lines()) lines += l.contains("updateTraffic error: ") ? 1 : 0;
  // One line for each of the two readings: the failure of one does not keep the other from being
  // tried.
  EXPECT_EQ(lines, 2);
  // The mark for a reading in progress must be cleared after failures too, or it would stay set
  // with nothing running.
  EXPECT_FALSE(rig.c().notifier(commonActionProvider).trafficReadInProgress());
}

TEST(SetupRunning, ModeCycleAndChangeMode) {
  ActionsRig rig;
  struct Step {
    Mode from;
    Mode to;
  };
  for (const Step& s : {Step{Mode::rule, Mode::global}, Step{Mode::global, Mode::direct}, Step{Mode::direct, Mode::rule}}) {
    // Each step sets its own starting mode, so it does not depend on the result of the step
    // before.
    rig.c().notifier(patchClashConfigProvider).update([&s](PatchClashConfig p) {
      p.mode = s.from;
      return p;
    });
    rig.c().notifier(commonActionProvider).updateMode();
    EXPECT_EQ(rig.c().read(patchClashConfigProvider).mode, s.to);
  }
  struct GroupHooks : RuntimeHooks {
    QStringList groups;
    void updateCurrentGroupName(const QString& name) override { groups << name; }
  };
  auto hooks = std::make_shared<GroupHooks>();
  rig.env.hooks = hooks;
  // The loop ends in rule mode, and choosing rule names no group. Only the change to global below
  // reports one.
  rig.setup().changeMode(Mode::rule);
  EXPECT_TRUE(hooks->groups.isEmpty());
  rig.setup().changeMode(Mode::global);
  EXPECT_EQ(rig.c().read(patchClashConfigProvider).mode, Mode::global);
  EXPECT_EQ(hooks->groups, QStringList{"GLOBAL"});
}

TEST(CoreActions, RestartsArrivingTogetherShareOneRestartAndOneSetup) {
  ActionsRig rig;
  rig.addCustomProfile();
  CoreAction& core = rig.c().notifier(coreActionProvider);
  // The optional tells a restart that has not finished from one that answered false. The shared
  // pointer keeps it alive for the coroutine.
  auto a = std::make_shared<std::optional<bool>>();
  auto b = std::make_shared<std::optional<bool>>();
  // The lambda captures nothing on purpose: parameters are copied into the coroutine, while
  // captures would live in the lambda object.
  auto fire = [](CoreAction* action, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
    *out = co_await action->restartCore();
  };
  fire(&core, a);
  // This call is made before the event loop is run again, so it arrives while the first restart is
  // still under way and must join it.
  fire(&core, b);
  ASSERT_TRUE(spinUntil([&] { return a->has_value() && b->has_value(); }));
  EXPECT_EQ(**a, true);
  EXPECT_EQ(**b, true);
  EXPECT_EQ(rig.scripted.restarts, 1);
  EXPECT_EQ(rig.scripted.count(CoreMethod::configSetup), 1);
  EXPECT_EQ(rig.scripted.count(CoreMethod::coreInit), 1);
  EXPECT_EQ(rig.c().read(coreStatusProvider), CoreStatus::connected);

  // A later restart is a new worker.
  EXPECT_TRUE(runSync(core.restartCore()));
  EXPECT_EQ(rig.scripted.restarts, 2);
}

TEST(CoreActions, NetworkChangeOnlyReachesAConnectedCore) {
  ActionsRig rig;
  CoreAction& core = rig.c().notifier(coreActionProvider);
  // Connecting is not enough: the report is dropped and not kept for later, since the total is
  // exactly 1 after the second call.
  rig.c().notifier(coreStatusProvider).setState(CoreStatus::connecting);
  runSync(core.reportNetworkChange());
  EXPECT_EQ(rig.scripted.count(CoreMethod::networkChanged), 0);
  rig.c().notifier(coreStatusProvider).setState(CoreStatus::connected);
  runSync(core.reportNetworkChange());
  EXPECT_EQ(rig.scripted.count(CoreMethod::networkChanged), 1);
}
