// The system settings screen over the development core: the port form moving the running
// core's listener and the restart row starting a new core process.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include "actions/actions_test_support.h"
#include "components/components_test_support.h"
#include "core/core_launchers.h"
#include "core/core_service.h"
#include "core/pipe_server.h"
#include "kelvo_api/kelvo_lib.h"
#include "manager/core_manager.h"
#include "orvia_ui/textinput/text_field.h"
#include "state/providers/core_params.h"
#include "state/providers/settings.h"
#include "views/config/port_form.h"
#include "views/dashboard/core_status_button.h"

using namespace veldra;

namespace system_settings_runs {

using namespace veldra::state;
using namespace veldra::actions;

// Runs a real core process built into the output directory and checks that settings made through
// widgets reach it. The resolver hands the lifecycle a direct launcher, and the fixture around it
// builds the service, the actions rig and a connection on a pipe address of its own, then starts
// the core before a test body runs. The first test loads a profile and probes loopback ports to
// see where the core listens. The second compares process ids across a restart. Core work is
// asynchronous, so results are polled with time limits.
class DirectDevCore : public CoreLauncherResolver {
 public:
  QCoro::Task<std::shared_ptr<CoreProcessLauncher>> resolve() override {
    // The path is joined by the compiler from adjacent literals, so the macro must expand to a
    // string literal: "/out" gives "/out/VELDRACore".
    std::shared_ptr<CoreProcessLauncher> l = std::make_shared<DirectCoreLauncher>(QStringLiteral(VELDRA_OUT_DIR "/VELDRACore"));
    co_return l;
  }
};

// The development core over the pipe behind the actions' container.
struct DevCore {
  // Members are destroyed in reverse order, so the events outlive the service that was built on
  // them.
  CoreEventManager events;
  std::unique_ptr<CoreService> service;
  std::unique_ptr<test::ActionsRig> rig;

  DevCore() {
    // The library is loaded once per process; a second fixture in the same run skips this.
    if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
    // A random id for each fixture keeps one core's pipe apart from another's.
    const QString address = QString::fromLatin1(kPipeNamePrefix) + randomPipeId();
    auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
        std::make_shared<DirectDevCore>(),
        [address] { return std::make_unique<IpcCoreTransport>(address, nativePipeBind()); });
    auto spill = std::make_shared<SpilledResults>(QDir::tempPath(), [] { return std::optional<QByteArray>(QByteArray(32, '\x21')); });
    service = std::make_unique<CoreService>(std::move(lifecycle), spill, events);
    // The rig gets a plain pointer; the service stays owned here and has to outlive the rig.
    rig = std::make_unique<test::ActionsRig>(std::vector<Override>{}, service.get());
    rig->c().notifier(versionProvider).setState(1);
    test::runSync(rig->c().notifier(actions::coreActionProvider).startCore());
  }
  ~DevCore() {
    // The rig goes first because it was given the raw service pointer. Closing comes after, and
    // what it throws is swallowed, since an exception leaving a destructor would end the test
    // program.
    rig.reset();
    try {
      test::runSync(service->close());
    } catch (...) {
    }
  }
  std::optional<qint64> pid() const {
    // Empty while the lifecycle has no session, so callers check for a value before comparing.
    const auto& s = service->lifecycle().session();
    return s ? std::optional<qint64>(s->pid()) : std::nullopt;
  }
  // A stored profile listening on `mixed`, applied and running.
  bool runProfileOn(quint16 mixed) {
    state::Container& c = rig->c();
    c.notifier(initProvider).setState(true);
    Profile profile = Profile::normal(QStringLiteral("local"));
    profile.type = ProfileType::file;
    // The file is written to the path derived from the profile's id before the profile is stored,
    // so the profile never points at a missing file.
    const QString file = test::runSync(rig->paths->getProfilePath(QString::number(profile.id)));
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(QStringLiteral("mixed-port: %1\nrules:\n  - MATCH,DIRECT\n").arg(mixed).toUtf8());
    out.close();
    c.notifier(profilesProvider).put(profile);
    // The profile's pending writes are drained before it is made current and applied.
    test::spinUntil([&] { return c.notifier(profilesProvider).pendingWrites() == 0; });
    c.notifier(currentProfileIdProvider).setState(profile.id);
    PatchClashConfig patch;
    // Same port as in the profile file, so both sources agree; the port form later shows this
    // value.
    patch.mixedPort = mixed;
    c.notifier(state::patchClashConfigProvider).setState(patch);
    // If applying fails, the core is not set running and the result is false.
    return test::runSync(rig->setup().applyProfile()) && test::runSync(rig->setup().setRunning(true));
  }
};

quint16 freePort() {
  QTcpServer probe;
  // Port 0 lets the system choose. The probe closes on return, which frees the number for the core
  // but does not reserve it.
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

bool answersOn(quint16 port) {
  // A completed TCP connection within one second counts as an answer; nothing is sent.
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  const bool ok = s.waitForConnected(1000);
  s.abort();
  return ok;
}


}  // namespace system_settings_runs

using namespace system_settings_runs;

// The port form's new mixed port reaches the running development core: it answers on the new
// port and no longer on the old one, the system proxy's port follows, and "Reset" brings the
// core back to 7890 (when free).
TEST(SystemSettingsDevCore, ThePortFormMovesTheRunningCoresListener) {
  DevCore dev;
  ASSERT_EQ(dev.rig->c().read(coreStatusProvider), CoreStatus::connected) << dev.rig->banners.join("; ").toStdString();
  state::Container& c = dev.rig->c();
  manager::CoreManager follower(c);
  // Inbound authentication on: its password goes to the core and never into the log.
  test::LogCapture logs;
  const QString password = QStringLiteral("Pw-that-must-stay-unlogged");
  // Set before the profile is applied, so the password is part of the setup the log check covers.
  c.notifier(state::networkSettingProvider).update([&](NetworkProps n) {
    n.authentication = AuthenticationProps{true, QStringLiteral("inbound-user"), password};
    return n;
  });
  const quint16 before = freePort();
  ASSERT_TRUE(dev.runProfileOn(before)) << dev.rig->banners.join("; ").toStdString();
  ASSERT_TRUE(answersOn(before));

  // The two ports must differ, or the later check that the old one stopped answering would
  // contradict the one for the new.
  quint16 moved = freePort();
  while (moved == before) moved = freePort();
  {
    PortForm form(c, PortFormHooks{.confirmReset = [](QWidget*) -> QCoro::Task<std::optional<bool>> { co_return true; }});
    test::installComponentTexts(&form);
    orvia::TextField* mixed = form.field(PortFieldId::mixed);
    ASSERT_EQ(mixed->text(), QString::number(before));
    mixed->setText(QString::number(moved));
    // The test calls the change callback itself instead of counting on setText to fire it.
    mixed->config().onChanged(QString::number(moved));
    ASSERT_TRUE(form.handleUpdate());
  }
  EXPECT_EQ(c.read(state::patchClashConfigProvider).mixedPort, moved);
  EXPECT_TRUE(test::spinUntil([&] { return answersOn(moved); }, 10000)) << "the core listens on the new port";
  EXPECT_TRUE(test::spinUntil([&] { return !answersOn(before); }, 10000)) << "and no longer on the old one";
  EXPECT_EQ(c.read(state::proxyStateProvider).port, moved) << "the system proxy follows";

  // Sampled before the reset, because afterwards the core itself may answer there. If another
  // program already holds 7890, only the stored setting is checked.
  const bool defaultFree = !answersOn(7890);
  {
    PortForm form(c, PortFormHooks{.confirmReset = [](QWidget*) -> QCoro::Task<std::optional<bool>> { co_return true; }});
    test::installComponentTexts(&form);
    form.handleReset();
    ASSERT_TRUE(test::spinUntil([&] { return c.read(state::patchClashConfigProvider).mixedPort == 7890; }));
  }
  if (defaultFree) {
    EXPECT_TRUE(test::spinUntil([&] { return answersOn(7890); }, 10000)) << "reset moves the core to 7890";
    EXPECT_TRUE(test::spinUntil([&] { return !answersOn(moved); }, 10000));
  }
  ASSERT_TRUE(test::runSync(dev.rig->setup().setRunning(false)));
  // Proves the capture saw this run; with an empty log the password check below would pass for
  // nothing.
  ASSERT_FALSE(logs.lines().filter(QStringLiteral("setup")).isEmpty()) << "the run's log was read";
  EXPECT_TRUE(logs.lines().filter(password).isEmpty()) << "the authentication password is never logged";
}

// "Force restart core": asked first, the row spins for at least 600 ms, and a new core process
// (another pid) connects.
TEST(SystemSettingsDevCore, ForceRestartStartsANewCoreProcess) {
  DevCore dev;
  state::Container& c = dev.rig->c();
  ASSERT_EQ(c.read(coreStatusProvider), CoreStatus::connected) << dev.rig->banners.join("; ").toStdString();
  // Copied out before the restart, while the first session still exists.
  const std::optional<qint64> first = dev.pid();
  ASSERT_TRUE(first.has_value());
  QStringList asked;
  // Stands in for the dialog: it records the question and agrees at once.
  CoreStatusButton row(c, CoreStatusHooks{.confirm = [&](QString m, QWidget*) -> QCoro::Task<std::optional<bool>> {
                                            asked << m;
                                            co_return true;
                                          }});
  test::installComponentTexts(&row);
  QElapsedTimer spinning;
  row.handleConnection();
  // The row shows connected before the tap too, so without first seeing it connecting, the wait
  // for connected could end on the old state.
  ASSERT_TRUE(test::spinUntil([&] { return row.displayedStatus() == CoreStatus::connecting; }, 5000));
  spinning.start();
  // Comparing the whole list also proves the question came exactly once.
  EXPECT_EQ(asked, QStringList{AppLocalizations().forceRestartCoreTip()});
  ASSERT_TRUE(test::spinUntil([&] { return row.displayedStatus() == CoreStatus::connected; }, 15000))
      << dev.rig->banners.join("; ").toStdString();
  // Seen a poll late at both ends: the hold itself is 600 ms.
  EXPECT_GE(spinning.elapsed(), 550) << "the spinner holds for 600 ms";
  const std::optional<qint64> second = dev.pid();
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*second, *first) << "a new core process";
  EXPECT_EQ(c.read(coreStatusProvider), CoreStatus::connected);
  EXPECT_TRUE(row.row()->tapAction()) << "taps are taken again";
}
