// GNOME's proxy settings for real: a private D-Bus session with the dconf backend, read
// back by separate gsettings processes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "actions/proxy_manager.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/desktop_system_proxy.h"
#include "sysproxy/sysproxy_support.h"

namespace veldra {
namespace {

// Each test gets a scratch folder and a bus daemon of its own, so nothing here touches the desktop
// of whoever runs it. The same overrides reach both sides: childEnv_ goes to the stores under test
// and env_ to the gsettings processes, so both work on one dconf database. The test process's own
// environment stays as it was.
class GnomeSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gsettings_ = QStandardPaths::findExecutable("gsettings");
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (gsettings_.isEmpty() || daemon.isEmpty()) GTEST_SKIP() << "gsettings or dbus-daemon missing";
    ASSERT_TRUE(dir_.isValid());
    const QString runtime = dir_.filePath("runtime"), config = dir_.filePath("config");
    QDir().mkpath(runtime);
    QDir().mkpath(config);
    // The XDG rules want a runtime folder that its owner alone can enter.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = dir_.filePath("bus");
    // Kept as NAME=value strings because desktopProxyStores takes the list in that form. Naming
    // the dconf backend keeps GSettings from choosing another, such as the in-memory one, whose
    // writes no second process would see.
    childEnv_ = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + socket.toStdString(),
                 "XDG_RUNTIME_DIR=" + runtime.toStdString(), "XDG_CONFIG_HOME=" + config.toStdString(),
                 "GSETTINGS_BACKEND=dconf"};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& e : childEnv_) {
      const QString s = QString::fromStdString(e);
      // Splits at the first '=' only, since a value may hold more of them:
      // "DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/x/bus" gives the value "unix:path=/tmp/x/bus".
      env.insert(s.section(u'=', 0, 0), s.section(u'=', 1));
    }
    env_ = env;
    bus_.setProcessEnvironment(env);
    // Without --nofork the daemon would detach, and bus_ would no longer hold the process that
    // TearDown has to end.
    bus_.start(daemon, {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket});
    ASSERT_TRUE(bus_.waitForStarted(5000));
    // A started process is not yet a listening one: the socket file shows up a little later, so
    // this waits for it up to 200 x 10 ms, 2 s.
    for (int i = 0; i < 200 && !QFile::exists(socket); ++i) QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(socket));
  }
  void TearDown() override {
    // Also runs after a skipped or failed SetUp, when the bus may never have started.
    if (bus_.state() != QProcess::NotRunning) {
      bus_.terminate();
      if (!bus_.waitForFinished(3000)) bus_.kill();
    }
  }

  // Runs gsettings in a fresh process, so a read shows what reached dconf and not a value cached
  // in this one. The result is GVariant text: a string keeps its single quotes ('manual'), a
  // number has none (7891). A failure is recorded, but the test goes on.
  QString run(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.start(gsettings_, args);
    EXPECT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
  QString get(const QString& schema, const QString& key) { return run({"get", schema, key}); }
  void set(const QString& schema, const QString& key, const QString& value) { run({"set", schema, key, value}); }

  QTemporaryDir dir_;
  QString gsettings_;
  QProcess bus_;
  QProcessEnvironment env_;
  std::vector<std::string> childEnv_;
};

const QString kProxy = "org.gnome.system.proxy";
const QString kHttp = "org.gnome.system.proxy.http";
const QString kSocks = "org.gnome.system.proxy.socks";

TEST_F(GnomeSessionTest, FollowsTheMixedPortAndRestoresWhatWasThere) {
  set(kProxy, "mode", "'auto'");
  set(kProxy, "ignore-hosts", "['corp.example']");
  set(kHttp, "host", "'proxy.corp'");
  set(kHttp, "port", "3128");

  // Each layer is built on the one before it, and leaving the scope destroys them in the reverse
  // order.
  DesktopSystemProxy native(platform::desktopProxyStores(childEnv_));
  SystemProxy client(std::make_shared<MethodChannelProxy>(native));
  SystemProxyQueue queue(client);

  test::runSync(queue.apply(test::runningProxyState(7891, {"localhost", " ::1 ", "10.0.0.0/8/"})));
  EXPECT_EQ(native.storeName(), "GNOME");
  EXPECT_EQ(get(kProxy, "mode"), "'manual'");
  EXPECT_EQ(get(kHttp, "host"), "'127.0.0.1'");
  EXPECT_EQ(get(kHttp, "port"), "7891");
  EXPECT_EQ(get(kSocks, "port"), "7891");
  EXPECT_EQ(get(kProxy, "ignore-hosts"), "['localhost', '::1', '10.0.0.0/8']");

  // A port change while set moves the setting; the value kept for later stays the user's.
  test::runSync(queue.apply(test::runningProxyState(7892, {"localhost"})));
  EXPECT_EQ(get(kHttp, "port"), "7892");

  // The HTTP port has gone from 3128 to 7891 to 7892. Getting 3128 back shows that the second
  // apply did not take the program's own 7891 for the user's value.
  test::runSync(queue.close());
  EXPECT_TRUE(test::spinUntil([&queue] { return !queue.applied(); }));
  EXPECT_EQ(get(kProxy, "mode"), "'auto'");
  EXPECT_EQ(get(kHttp, "host"), "'proxy.corp'");
  EXPECT_EQ(get(kHttp, "port"), "3128");
  EXPECT_EQ(get(kProxy, "ignore-hosts"), "['corp.example']");
  EXPECT_EQ(get(kSocks, "host"), "''");
}

// Manual mode with a foreign host looks much like a proxy this program set. With no start before
// it, stop() has nothing to restore, reports done and must not clear the setting.
TEST_F(GnomeSessionTest, AStopWithoutAStartLeavesTheSettingAlone) {
  set(kProxy, "mode", "'manual'");
  set(kHttp, "host", "'someone.else'");
  DesktopSystemProxy native(platform::desktopProxyStores(childEnv_));
  EXPECT_EQ(native.stop(), DesktopProxyResult::done);
  EXPECT_EQ(get(kProxy, "mode"), "'manual'");
  EXPECT_EQ(get(kHttp, "host"), "'someone.else'");
}

// The application's proxy state drives GNOME's setting through the manager and the queue.
TEST_F(GnomeSessionTest, TheSettingFollowsTheRunningCore) {
  set(kProxy, "mode", "'none'");
  set(kHttp, "port", "8080");
  state::Container container;
  container.notifier(state::networkSettingProvider).update([](NetworkProps n) {
    n.bypassDomain = {"intranet.example"};
    return n;
  });
  container.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.mixedPort = 7895;
    return p;
  });
  DesktopSystemProxy native(platform::desktopProxyStores(childEnv_));
  SystemProxy client(std::make_shared<MethodChannelProxy>(native));
  SystemProxyQueue queue(client);
  ProxyManager manager(ProxyManager::sourceOf(container), &queue);
  // Every check starts a gsettings process, and the event loop runs between checks so that the
  // manager and the queue can move on.
  auto until = [this](const QString& schema, const QString& key, const QString& value) {
    return test::spinUntil([&] { return get(schema, key) == value; });
  };

  container.notifier(state::runTimeProvider).setState(qint64(1));  // the core runs
  EXPECT_TRUE(until(kProxy, "mode", "'manual'"));  // written last
  // Read once without polling: the mode is written last, so the other keys are in place by now.
  EXPECT_EQ(get(kHttp, "port"), "7895");
  EXPECT_EQ(get(kProxy, "ignore-hosts"), "['intranet.example']");

  // The listeners moved to another port: the setting follows the port in use.
  container.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.mixedPort = 7896;
    return p;
  });
  // The mode stays 'manual' through this change, so only the port can show that it arrived.
  EXPECT_TRUE(until(kHttp, "port", "7896"));

  // TUN takes over: the system proxy is handed back as it was.
  container.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.tun.enable = true;
    return p;
  });
  EXPECT_TRUE(until(kProxy, "mode", "'none'"));
  EXPECT_EQ(get(kHttp, "port"), "8080");
  // Waits for the restore to end before TUN goes off again, so the next start finds the user's
  // 'none' and 8080.
  EXPECT_TRUE(test::spinUntil([&queue] { return !queue.applied(); }));

  container.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.tun.enable = false;
    return p;
  });
  EXPECT_TRUE(until(kProxy, "mode", "'manual'"));
  // The run stops: restored to what was there before, not blanked.
  container.notifier(state::runTimeProvider).setState(std::nullopt);
  EXPECT_TRUE(until(kProxy, "mode", "'none'"));
  EXPECT_EQ(get(kHttp, "port"), "8080");
  // The stop's worker may still be inside the desktop's store after the last write: the store
  // goes with this scope, so the step ends first.
  EXPECT_TRUE(test::spinUntil([&queue] { return !queue.applied(); }));
}

// An empty store list stands for an unknown desktop. The two ports differ, so the second apply is
// a real change, yet the notice must appear once and neither apply may be logged as a failed
// update.
TEST(DesktopSystemProxy, WithoutAKnownDesktopItSaysSoOnceAndGoesOn) {
  test::LogCapture log;
  DesktopSystemProxy native({});
  SystemProxy client(std::make_shared<MethodChannelProxy>(native));
  SystemProxyQueue queue(client);
  test::runSync(queue.apply(test::runningProxyState(7890)));
  test::runSync(queue.apply(test::runningProxyState(7891)));
  test::runSync(queue.close());
  EXPECT_EQ(log.lines().filter("No desktop proxy settings").size(), 1);
  EXPECT_TRUE(log.lines().filter("update system proxy failed").isEmpty());
}

}  // namespace
}  // namespace veldra
