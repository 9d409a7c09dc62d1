// The lifecycle, the launchers and the core service against real VELDRACore processes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

#include "base/ids.h"
#include "core/core_controller.h"
#include "core/core_launch_policy.h"
#include "core/core_process_platform.h"
#include "core/core_service.h"
#include "core/sealed_data.h"
#include "kelvo_api/kelvo_lib.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::runSync;
using test::spinUntil;

const QString kRealCore = QStringLiteral(VELDRA_OUT_DIR "/VELDRACore");

// Every rig calls this, so a test works alone or in any order; the guard keeps the library from
// being loaded a second time in the same test process.
void ensureKelvoForLifecycle() {
  if (!kelvo::isKelvoLibInitialized()) runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
}

// Live processes whose command line names this pipe address (the process table's view).
int coresAliveOn(const QString& address) {
  // The count is taken from /proc rather than from the lifecycle's own bookkeeping, so a core that
  // the lifecycle has lost track of is still counted.
  int count = 0;
  const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : pids) {
    bool numeric = false;
    pid.toLongLong(&numeric);
    // /proc also holds entries such as "self" and "meminfo"; only the numeric names are processes.
    if (!numeric) continue;
    QFile cmdline("/proc/" + pid + "/cmdline");
    // A process may exit between the listing and this open; it is then skipped, not treated as an
    // error.
    if (!cmdline.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = cmdline.readAll();
    QFile stat("/proc/" + pid + "/stat");
    // In a stat line the state letter follows the command name in parentheses, as in "812
    // (VELDRACore) Z 1 ...", so a dead child that nobody has reaped yet matches here.
    if (stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ")) continue;  // a zombie is gone
    // The arguments in cmdline are separated by NUL bytes, but the address is one argument, so a
    // plain substring search finds it.
    if (text.contains(address.toUtf8())) ++count;
  }
  return count;
}

// Hands out the same launcher instance on every resolve, so a restart goes through the launcher
// the test created and the test can inspect that object afterwards.
class DirectOnlyResolver : public CoreLauncherResolver {
 public:
  explicit DirectOnlyResolver(std::shared_ptr<CoreProcessLauncher> launcher) : launcher_(std::move(launcher)) {}
  QCoro::Task<std::shared_ptr<CoreProcessLauncher>> resolve() override {
    std::shared_ptr<CoreProcessLauncher> l = launcher_;
    co_return l;
  }

 private:
  std::shared_ptr<CoreProcessLauncher> launcher_;
};

// Keeps each message rather than a bare number, so a test can check both that a crash came and
// that it came once.
struct CrashCounter : CoreEventListener {
  QStringList crashes;
  void onCrash(const QString& message) override { crashes << message; }
};

// A core service over a temporary data folder, its own pipe address and a given launcher.
struct ServiceRig {
  // Members are destroyed in reverse order, and the order here counts: the controller goes before
  // the paths and the service it points to, the service before the event manager it was given, and
  // the folder last.
  QTemporaryDir home;
  // A random address per rig keeps coresAliveOn from counting cores that belong to another rig or
  // to a test run in parallel.
  QString address = QString::fromLatin1(kPipeNamePrefix) + randomPipeId();
  QByteArray key = QByteArray(32, '\0');
  CoreEventManager events;
  std::unique_ptr<CoreService> service;
  std::unique_ptr<AppPath> paths;
  std::unique_ptr<CoreController> controller;
  QList<DesktopCorePhase> phases;
  Subscription watching;

  // The same clock goes to the lifecycle options, the transport and the service, so one FakeClock
  // drives the timeouts of them all. The launcher is built by the caller and has to be given the
  // clock separately.
  explicit ServiceRig(std::shared_ptr<CoreProcessLauncher> launcher, Clock* clock = nullptr) {
    ensureKelvoForLifecycle();
    // Gives the bytes 11, 14, 17 up to 104. The key must be filled before the copy k is taken
    // below, because the spill store and the controller work with that copy.
    for (int i = 0; i < 32; ++i) key[i] = char(i * 3 + 11);
    DesktopCoreLifecycle::Options options;
    options.clock = clock;
    const QString a = address;
    auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
        std::make_shared<DirectOnlyResolver>(std::move(launcher)),
        [a, clock] { return std::make_unique<IpcCoreTransport>(a, nativePipeBind(), clock); }, options);
    // Captured by value, like the address and the folder path, so the callbacks hold their own
    // data and don't reach back into the rig.
    const QByteArray k = key;
    auto spill = std::make_shared<SpilledResults>(home.path(), [k] { return std::optional<QByteArray>(k); });
    service = std::make_unique<CoreService>(std::move(lifecycle), spill, events, clock);
    // Subscribed before any start, so phases holds the whole run from "starting" on, and a test
    // can compare the complete list.
    watching = service->lifecycle().states().subscribe([this](const DesktopCoreState& s) { phases << s.phase; });
    AppFolderSources sources;
    const QString h = home.path();
    sources.data = [h]() -> QCoro::Task<QString> { co_return h; };
    sources.temporary = [h]() -> QCoro::Task<QString> { co_return h + "/tmp"; };
    sources.download = [h]() -> QCoro::Task<QString> { co_return h; };
    sources.cache = [h]() -> QCoro::Task<QString> { co_return h; };
    sources.executableDir = [] { return QStringLiteral(VELDRA_OUT_DIR); };
    sources.uniqueId = [] { return uniqueId(); };
    paths = std::make_unique<AppPath>(sources);
    CoreController::Parts parts;
    parts.paths = paths.get();
    parts.localKey = [k]() -> QCoro::Task<std::optional<QByteArray>> { co_return std::optional<QByteArray>(k); };
    // Stands in for the bundled assets: each file gets a short text with its own name, enough for
    // a test that checks only that the files were written.
    parts.loadAsset = [](const QString& name) { return ("geo " + name).toUtf8(); };
    parts.spill = spill;
    controller = std::make_unique<CoreController>(*service, std::move(parts));
  }
  // The watcher goes first, so phases stays as the test left it while the service closes. Closing
  // takes the core process down even when a test ended early on an ASSERT. Exceptions are
  // swallowed because one leaving a destructor would end the whole test run.
  ~ServiceRig() {
    watching.reset();
    try {
      runSync(service->close());
    } catch (...) {
    }
  }
  DesktopCoreLifecycle& lifecycle() { return service->lifecycle(); }
  // Returns 0 when there is no session, which tests use as "no core"; a real process has a pid
  // above 0.
  qint64 runningPid() {
    const auto& s = lifecycle().session();
    return s ? s->pid() : 0;
  }
};

std::shared_ptr<CoreProcessLauncher> realDirectLauncher(Clock* clock = nullptr) {
  return std::make_shared<DirectCoreLauncher>(kRealCore, clock);
}

// Waits for the completion and returns the failure it ends with. The completion is passed as a
// parameter, so the coroutine frame owns its copy. If the request succeeds, the test is marked as
// failed and a placeholder with code "none" is returned, so the caller's comparisons still run.
DesktopCoreFailure lifecycleFailureOf(const Completion<CoreLifecycleResult>& pending) {
  try {
    runSync([](Completion<CoreLifecycleResult> c) -> QCoro::Task<CoreLifecycleResult> {
      co_return co_await c.wait();
    }(pending));
  } catch (const DesktopCoreFailure& f) {
    return f;
  }
  ADD_FAILURE() << "no DesktopCoreFailure";
  return DesktopCoreFailure("none", DesktopCorePhase::idle, 0);
}

// The counterpart for requests that should succeed: a DesktopCoreFailure is not caught here and
// ends the test as an exception.
CoreLifecycleResult lifecycleResultOf(const Completion<CoreLifecycleResult>& pending) {
  return runSync([](Completion<CoreLifecycleResult> c) -> QCoro::Task<CoreLifecycleResult> {
    co_return co_await c.wait();
  }(pending));
}

TEST(CoreLifecycleProcessTest, DirectLaunchInitialisesSetsUpAndCloses) {
  ServiceRig rig(realDirectLauncher());
  EXPECT_EQ(runSync(rig.service->start()).outcome, CoreLifecycleOutcome::applied);
  const qint64 pid = rig.runningPid();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(rig.lifecycle().session()->owner(), CoreProcessOwner::direct);
  // A start only launches and connects the core; it stays uninitialised until the controller's
  // init, and the check after that call shows the change.
  EXPECT_FALSE(runSync(rig.service->isInit()));
  runSync(rig.controller->init(7));
  EXPECT_TRUE(runSync(rig.service->isInit()));
  for (const QString& geo : CoreController::geoFileNames()) EXPECT_TRUE(QFile::exists(rig.home.filePath(geo)));

  QFile config(rig.home.filePath("config.yaml"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  // Sealed with the rig's key, the same bytes the controller gets through localKey; the core can
  // open the file only with the key it was given at init.
  config.write(sealData("mixed-port: 0\nproxies:\n  - {name: a, type: ss}\nproxy-groups:\n"
                        "  - {name: G, type: select, proxies: [a, DIRECT]}\n",
                        rig.key));
  config.close();
  SetupParams setup;
  // The group lists "a" first, so reading DIRECT back below shows that the stored selection was
  // applied and not merely the first entry.
  setup.selectedMap.insert("G", "DIRECT");
  runSync(rig.controller->setupConfig(setup));
  const ProxiesData proxies = runSync(rig.service->getProxies());
  EXPECT_EQ(proxies.proxies["G"]["now"], "DIRECT");

  EXPECT_EQ(runSync(rig.service->close()).outcome, CoreLifecycleOutcome::applied);
  EXPECT_TRUE(spinUntil([&] { return !platform::isProcessAlive(pid) && coresAliveOn(rig.address) == 0; }));
  EXPECT_EQ(rig.lifecycle().state().phase, DesktopCorePhase::closed);
  // The whole list is compared, so a repeated or additional phase fails the test as surely as a
  // missing one.
  EXPECT_EQ(rig.phases, (QList<DesktopCorePhase>{DesktopCorePhase::starting, DesktopCorePhase::running,
                                                 DesktopCorePhase::stopping, DesktopCorePhase::closed}));
}

TEST(CoreLifecycleProcessTest, StormEndsInTheLastRequestWithOneCoreAtATime) {
  ServiceRig rig(realDirectLauncher());
  int mostAlive = 0;
  // Sampled at every state change as well as after each request, since two cores might overlap
  // only briefly during a replacement.
  const Subscription sampling = rig.lifecycle().states().subscribe(
      [&](const DesktopCoreState&) { mostAlive = std::max(mostAlive, coresAliveOn(rig.address)); });
  QList<Completion<CoreLifecycleResult>> pending;
  QList<bool> restarts;
  for (int i = 0; i < 20; ++i) {
    // Every third request is a start: i = 2, 5, 8 up to 17. The last one, i = 19, gives 19 % 3 = 1
    // and is therefore a restart, which the assertion below relies on.
    const bool restart = i % 3 != 2;
    restarts << restart;
    // All twenty requests are made before any is awaited, so they pile up and the lifecycle has
    // something to fold together.
    pending << (restart ? rig.lifecycle().restart() : rig.lifecycle().start());
    mostAlive = std::max(mostAlive, coresAliveOn(rig.address));
  }
  // The last request is a restart: it is applied, every earlier one is folded into it.
  ASSERT_TRUE(restarts.last());
  for (int i = 0; i < pending.size(); ++i) {
    SCOPED_TRACE(i);
    const CoreLifecycleResult r = lifecycleResultOf(pending[i]);
    EXPECT_EQ(r.outcome, i == pending.size() - 1 ? CoreLifecycleOutcome::applied : CoreLifecycleOutcome::coalesced);
  }
  EXPECT_EQ(rig.lifecycle().state().phase, DesktopCorePhase::running);
  EXPECT_EQ(coresAliveOn(rig.address), 1);
  EXPECT_LE(mostAlive, 1);

  // A start while running is answered at once; a restart overtaken by a close is superseded.
  Completion<CoreLifecycleResult> start = rig.lifecycle().start();
  Completion<CoreLifecycleResult> restart = rig.lifecycle().restart();
  // Requested in the same turn as the restart, before the event loop can carry the restart out;
  // that is what makes it superseded.
  Completion<CoreLifecycleResult> close = rig.lifecycle().close();
  // A second close returns the completion of the first, so callers may close more than once
  // without starting another shutdown.
  EXPECT_TRUE(close.sameAs(rig.lifecycle().close()));
  EXPECT_EQ(lifecycleResultOf(close).outcome, CoreLifecycleOutcome::applied);
  EXPECT_TRUE(start.isDone());
  EXPECT_EQ(lifecycleResultOf(start).outcome, CoreLifecycleOutcome::applied);
  EXPECT_EQ(lifecycleResultOf(restart).outcome, CoreLifecycleOutcome::superseded);
  EXPECT_TRUE(spinUntil([&] { return coresAliveOn(rig.address) == 0; }));
  // Closed is final. Later requests come back already completed with a failure, so a caller is
  // never left waiting on a lifecycle that will not run again.
  for (auto later : {rig.lifecycle().start(), rig.lifecycle().restart()}) {
    ASSERT_TRUE(later.isDone());  // at once
    EXPECT_EQ(lifecycleFailureOf(later).code(), "lifecycle_closed");
    EXPECT_EQ(lifecycleFailureOf(later).phase(), DesktopCorePhase::closed);
  }
}

TEST(CoreLifecycleProcessTest, StartWhileRunningKeepsTheCoreAndRestartReplacesIt) {
  ServiceRig rig(realDirectLauncher());
  runSync(rig.service->start());
  const qint64 first = rig.runningPid();
  EXPECT_EQ(runSync(rig.service->start()).outcome, CoreLifecycleOutcome::applied);
  EXPECT_EQ(rig.runningPid(), first);
  EXPECT_EQ(runSync(rig.service->restart()).outcome, CoreLifecycleOutcome::applied);
  EXPECT_NE(rig.runningPid(), first);
  // Checked without polling: by the time the restart completes, the old process must already be
  // gone, not merely told to stop.
  EXPECT_FALSE(platform::isProcessAlive(first));
  EXPECT_EQ(coresAliveOn(rig.address), 1);
  EXPECT_FALSE(runSync(rig.service->isInit()));  // the new core answers
}

// A core the system refuses to start fails the start with the system's own code; the
// refusal comes back from the event loop, so the process object outlives its signal.
TEST(CoreLifecycleProcessTest, ACoreTheSystemRefusesFailsTheStartWithTheSystemsCode) {
  QTemporaryDir folder;
  const QString plain = folder.filePath("not-executable");
  QFile file(plain);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\n");
  file.close();
  // Readable and writable but without the execute bit, so the file exists and the system still
  // refuses to run it.
  ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  const struct {
    QString path;
    qint64 osError;
  } cases[] = {{folder.filePath("missing"), 2}, {plain, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    ServiceRig rig(std::make_shared<DirectCoreLauncher>(c.path));
    const DesktopCoreFailure failure = lifecycleFailureOf(rig.lifecycle().start());
    EXPECT_EQ(failure.code(), "start_failed");
    EXPECT_EQ(failure.phase(), DesktopCorePhase::starting);
    try {
      // The failure carries its cause as an exception pointer; rethrowing it is how the concrete
      // type, and with it the system's code, is reached.
      std::rethrow_exception(failure.cause());
    } catch (const ProcessStartError& e) {
      EXPECT_EQ(e.osError(), c.osError);
      EXPECT_TRUE(e.message().startsWith("Core could not be started: ")) << e.message().toStdString();
    } catch (...) {
      ADD_FAILURE() << "not a process start error: " << compactError(failure.cause()).toStdString();
    }
    const auto asError = std::make_exception_ptr(failure);
    // The helper is given the outer failure, not the cause, so it has to look inside to find the
    // number.
    EXPECT_EQ(launchOsError(asError), std::optional<qint64>(c.osError));
    // Neither code counts as a launch blocked by policy, not even the "permission denied" case.
    EXPECT_FALSE(isPolicyBlockedLaunch(asError));
    // The predicate never holds, so this simply runs the event loop for the full 200 ms before the
    // phase is checked again.
    spinUntil([] { return false; }, 200);  // what Qt still does with the process runs here
    EXPECT_EQ(rig.lifecycle().state().phase, DesktopCorePhase::failed);
  }
}

TEST(CoreLifecycleProcessTest, AKilledCoreIsReportedAsOneCrash) {
  ServiceRig rig(realDirectLauncher());
  CrashCounter crashes;
  // Declared after the counter, so the subscription ends before the object it reports to is
  // destroyed.
  const Subscription listening = rig.events.listen(crashes);
  QList<QString> failures;
  const Subscription failing =
      rig.lifecycle().failures().subscribe([&](const DesktopCoreFailure& f) { failures << f.code(); });
  runSync(rig.service->start());
  const qint64 pid = rig.runningPid();
  // SIGKILL can't be caught, so the core has no chance to close the pipe in an orderly way or to
  // send a last message.
  ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
  EXPECT_TRUE(spinUntil([&] { return !crashes.crashes.isEmpty(); }));
  // One lost core could show up both as a closed pipe and as an ended process; the extra 300 ms
  // gives a second report time to arrive and be counted.
  spinUntil([] { return false; }, 300);  // nothing more arrives
  EXPECT_EQ(crashes.crashes.size(), 1);
  EXPECT_EQ(failures, QList<QString>{"unexpected_disconnect"});
  EXPECT_EQ(rig.lifecycle().state().phase, DesktopCorePhase::failed);
  // The next start brings a fresh core.
  EXPECT_EQ(runSync(rig.service->start()).outcome, CoreLifecycleOutcome::applied);
  EXPECT_NE(rig.runningPid(), pid);
  // Bringing up the replacement must not be reported as another crash.
  EXPECT_EQ(crashes.crashes.size(), 1);
}

// Starts the real core, lets it connect, and then claims another process is the core.
class ImpostorLauncher : public CoreProcessLauncher {
 public:
  // Forwards everything to the real lease except the pid and the owner. Because stop still reaches
  // the real process, the impostor leaves no core behind, and stops shows how often the lifecycle
  // released it.
  class Lease : public CoreProcessLease {
   public:
    Lease(std::shared_ptr<CoreProcessLease> real, qint64 fakePid) : real_(std::move(real)), fakePid_(fakePid) {}
    QString sessionId() const override { return real_->sessionId(); }
    qint64 pid() const override { return fakePid_; }
    CoreProcessOwner owner() const override { return CoreProcessOwner::direct; }
    QCoro::Task<CoreProcessStopResult> stop(Millis timeout) override {
      ++stops;
      co_return co_await real_->stop(timeout);
    }
    int stops = 0;
    std::shared_ptr<CoreProcessLease> real_;
    qint64 fakePid_;
  };
  // The binding may be null here, because the rig that owns it needs this launcher first. A test
  // must set binding_ before the first start, which dereferences it.
  ImpostorLauncher(DesktopCoreTransportBinding* binding, qint64 fakePid, bool waitForConnection)
      : binding_(binding), fakePid_(fakePid), waitForConnection_(waitForConnection) {}
  QCoro::Task<std::shared_ptr<CoreProcessLease>> start(QString address, QString sessionId) override {
    Completion<> connected;
    // Subscribed before the launch, so a core that connects quickly can't slip by. The lambda's
    // copy of the completion shares its state with the one awaited below.
    const Subscription watching = binding_->events().subscribe([connected](const DesktopTransportEvent& e) mutable {
      if (std::holds_alternative<TransportConnected>(e)) connected.complete();
    });
    auto real = co_await DirectCoreLauncher(kRealCore).start(address, sessionId);
    realPid = real->pid();
    // This wait decides which check is met. With it, the peer is already connected when the false
    // pid becomes known; without it, the pid is normally known first and the peer is judged as it
    // dials in.
    if (waitForConnection_) co_await connected.wait();
    lease = std::make_shared<Lease>(real, fakePid_);
    std::shared_ptr<CoreProcessLease> out = lease;
    co_return out;
  }
  DesktopCoreTransportBinding* binding_;
  qint64 fakePid_;
  bool waitForConnection_;
  qint64 realPid = 0;
  std::shared_ptr<Lease> lease;
};

TEST(CoreLifecycleProcessTest, APeerWithAnotherPidIsDroppedAndNeverInitialised) {
  // A process that really runs, so the claimed pid is a live one and differs from the core's only
  // in identity.
  QProcess bystander;
  bystander.start("sleep", {"30"});
  ASSERT_TRUE(bystander.waitForStarted());
  auto impostor = std::make_shared<ImpostorLauncher>(nullptr, bystander.processId(), true);
  ServiceRig rig(impostor);
  impostor->binding_ = &rig.lifecycle().binding();
  const Completion<CoreLifecycleResult> start = rig.lifecycle().start();
  const DesktopCoreFailure failure = lifecycleFailureOf(start);
  EXPECT_EQ(failure.code(), "peer_pid_mismatch");
  // The message names both pids: the one the lease claimed and the one that actually connected.
  EXPECT_EQ(compactError(failure.cause()),
            QStringLiteral("Expected Core PID %1, connected %2").arg(bystander.processId()).arg(impostor->realPid));
  EXPECT_EQ(rig.lifecycle().state().phase, DesktopCorePhase::failed);
  EXPECT_EQ(impostor->lease->stops, 1);  // the launched process was released
  // The stranger was dropped from the pipe: it ends, and no call can reach it.
  EXPECT_NE(rig.lifecycle().binding().state(), DesktopTransportState::connected);
  EXPECT_TRUE(spinUntil([&] { return !platform::isProcessAlive(impostor->realPid); }));
  bystander.kill();
  bystander.waitForFinished();
}

TEST(CoreLifecycleProcessTest, APeerDialingAfterTheLaunchIsRefusedAndTheStartTimesOut) {
  FakeClock clock;
  QProcess bystander;
  bystander.start("sleep", {"30"});
  ASSERT_TRUE(bystander.waitForStarted());
  auto impostor = std::make_shared<ImpostorLauncher>(nullptr, bystander.processId(), false);
  ServiceRig rig(impostor, &clock);
  impostor->binding_ = &rig.lifecycle().binding();
  test::LogCapture log;
  const Completion<CoreLifecycleResult> start = rig.lifecycle().start();
  ASSERT_TRUE(spinUntil([&] { return log.contains("IPC peer refused"); }));
  // Refusing a stranger does not fail the start, since the right peer could still dial in; only
  // the connection timeout ends it.
  EXPECT_FALSE(start.isDone());
  // Brings the clock to one millisecond before the limit; the single step after it reaches 10000
  // ms, so the test pins the exact boundary.
  clock.advance(Millis(9999));
  EXPECT_FALSE(start.isDone());
  clock.advance(Millis(1));
  const DesktopCoreFailure failure = lifecycleFailureOf(start);
  EXPECT_EQ(failure.code(), "start_failed");
  EXPECT_EQ(compactError(failure.cause()), "Core transport connection timed out");
  bystander.kill();
  bystander.waitForFinished();
}

TEST(CoreLifecycleProcessTest, ACoreThatNeverConnectsFailsTheStartAfterTenSeconds) {
  QTemporaryDir scripts;
  const QString wrapper = scripts.filePath("silent-core");
  QFile file(wrapper);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Passes on only the first argument, the pipe address, and adds the flag. With exec the core
  // replaces the shell and keeps its pid, so stopping the launched process stops the core itself.
  file.write("#!/bin/sh\nexec " + kRealCore.toUtf8() + " \"$1\" --fault-never-connect\n");
  file.close();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  FakeClock clock;
  ServiceRig rig(std::make_shared<DirectCoreLauncher>(wrapper, &clock), &clock);
  const Completion<CoreLifecycleResult> start = rig.lifecycle().start();
  // The clock moves only once the process exists; otherwise the final check for no remaining cores
  // could pass without anything having been launched.
  ASSERT_TRUE(spinUntil([&] { return coresAliveOn(rig.address) == 1; }));
  clock.advance(Millis(9999));
  // Lets anything already due at 9999 ms run, so the next check would notice a start that gave up
  // too early.
  QCoreApplication::processEvents();
  EXPECT_FALSE(start.isDone());
  clock.advance(Millis(1));
  const DesktopCoreFailure failure = lifecycleFailureOf(start);
  EXPECT_EQ(failure.code(), "start_failed");
  EXPECT_EQ(failure.phase(), DesktopCorePhase::starting);
  EXPECT_EQ(compactError(failure.cause()), "Core transport connection timed out");
  EXPECT_EQ(coresAliveOn(rig.address), 0);  // the launched process was stopped
}

}  // namespace
}  // namespace veldra
