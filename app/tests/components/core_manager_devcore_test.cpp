// The core manager over the development core (beside the screens' tests, which precompile the
// actions rig): what a core that dies while the proxy runs leaves behind, and what a restart
// brings back.

#include <gtest/gtest.h>

#include <QTcpServer>

#include <signal.h>

#include "actions/dev_core_rig.h"
#include "manager/core_manager.h"

using namespace veldra;
using namespace veldra::test;

namespace {

struct CoreLogs : CoreEventListener {
  QStringList lines;
  void onLog(const Log& log) override { lines << log.payload; }
};

}  // namespace

// The core is killed while the proxy runs: the status turns disconnected and the run state
// stops with it (no run time, no ticker). The user's restart brings a core whose log stream
// the settings want on: its lines arrive again.
TEST(CoreManagerProcess, AKilledCoreStopsTheRunStateAndARestartBringsItsLogsBack) {
  DevCoreRig dev;
  ActionsRig& rig = *dev.rig;
  ASSERT_EQ(rig.c().read(coreStatusProvider), CoreStatus::connected) << rig.banners.join("; ").toStdString();
  CoreLogs logs;
  const Subscription listening = dev.events.listen(logs);
  manager::CoreManager::Options options;
  options.events = &dev.events;
  options.hooks.isResumed = [] { return true; };
  options.hooks.afterFrame = [](std::function<void()> job) { job(); };
  manager::CoreManager coreManager(rig.c(), nullptr, std::move(options));
  rig.c().notifier(appSettingProvider).update([](AppSettingProps a) {
    a.openLogs = true;
    return a;
  });
  ASSERT_TRUE(spinUntil([&] { return logs.lines.contains(QStringLiteral("log stream started")); }));

  rig.addCustomProfile();
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  PatchClashConfig patch;
  patch.mixedPort = probe.serverPort();
  probe.close();
  rig.c().notifier(patchClashConfigProvider).setState(patch);
  ASSERT_TRUE(runSync(rig.setup().setRunning(true, true))) << rig.banners.join("; ").toStdString();
  ASSERT_TRUE(rig.c().read(runTimeProvider).has_value());
  ASSERT_TRUE(rig.setup().tickerRunning());

  const qint64 pid = dev.service->lifecycle().session()->pid();
  ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
  ASSERT_TRUE(spinUntil([&] { return rig.c().read(coreStatusProvider) == CoreStatus::disconnected; }));
  EXPECT_FALSE(rig.c().read(runTimeProvider).has_value());
  EXPECT_FALSE(rig.c().read(isStartProvider));
  EXPECT_FALSE(rig.setup().tickerRunning());
  EXPECT_EQ(rig.banners.size(), 1) << rig.banners.join("; ").toStdString();

  logs.lines.clear();
  ASSERT_TRUE(runSync(rig.c().notifier(coreActionProvider).restartCore())) << rig.banners.join("; ").toStdString();
  EXPECT_EQ(rig.c().read(coreStatusProvider), CoreStatus::connected);
  EXPECT_TRUE(spinUntil([&] { return logs.lines.contains(QStringLiteral("log stream started")); }))
      << logs.lines.join("; ").toStdString();
  EXPECT_FALSE(rig.c().read(runTimeProvider).has_value()) << "the restart starts nothing by itself";
}
