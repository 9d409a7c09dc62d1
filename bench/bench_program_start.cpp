// The built program started as the user starts it (offscreen platform, its own folders):
// cold start to the first painted frame and to "core connected", with an empty data folder
// and with 200 stored profiles; resident memory after start; CPU time while idle and hidden.
// Under a private X server on two cores: exec to the first mapped window, as an X client that
// watches the screen's MapNotify events sees it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>

#include "base/json.h"
#include "base/local_config_encryption.h"
#include "bench/bench_main.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "tests/shell/program_user.h"
#include "tests/support/x_server.h"
#include "models/config.h"
#include "models/profile.h"

// Last: Xlib defines names such as None and Status as macros.
#include <X11/Xlib.h>

using namespace veldra;

namespace {

// Two ways of watching a start share the StartUser folders. startOnce runs the program under
// QProcess, finds its milestones by searching the merged output for fixed texts and then reads
// /proc for memory and CPU time; report turns the resulting StartTimes into counters.
// execToFirstMappedWindow spawns the program itself and reads map events from an X connection that
// its caller has opened and subscribed to the root window. Stored settings and profiles have to be
// complete on disk before the start.
const QString kProgram = QStringLiteral(VELDRA_BENCH_OUT_DIR "/VELDRA");

struct StartUser : test::ProgramUser {
  StartUser() { QDir().mkpath(data()); }
  QString data() const { return dataFolder(); }
  // Stored settings that keep the window hidden after start (the idle measurement).
  void writeSilentSettings() const {
    Config config;
    config.appSettingProps.silentLaunch = true;
    Json file = Json::object();
    // The config goes in as text, not as a nested object: its JSON is dumped to a string and that
    // string is a value of the outer JSON.
    file["corvane.config"] = dumpJson(config.toJson()).toStdString();
    file["corvane.version"] = 1;
    file["corvane.upgradeVersion"] = 4;
    QFile prefs(data() + "/preferences.json");
    if (prefs.open(QIODevice::WriteOnly)) prefs.write(dumpJson(file));
  }
  void writeProfiles(int count) const {
    class BenchKey : public ConfigKeyLoader {
     public:
      // Completes at once with no key, so nothing is fetched or created for the encryption.
      QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return std::nullopt; }
    };
    // Declared before the database, which holds its address, and so destroyed after it.
    LocalConfigEncryption encryption(std::make_shared<BenchKey>());
    Database db(data() + "/database.sqlite", &encryption);
    for (int i = 0; i < count; ++i) {
      Profile p = Profile::normal(QStringLiteral("profile %1").arg(i), QStringLiteral("https://sub.example/%1").arg(i));
      QCoro::waitFor(db.profilesDao().put(toCompanion(p, i)));
    }
    // The close is waited for, so this process is done with the file before the program starts on
    // it.
    QCoro::waitFor(db.close());
  }
};

// A figure of -1 was not reached or not measured; report relies on that to leave out the idle time
// and to flag a failed start.
struct StartTimes {
  double firstFrameMs = -1;
  double coreConnectedMs = -1;
  double rssMb = -1;
  double idleCpuMs = -1;
};

qint64 rssKb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // A line such as "VmRSS:   51200 kB" loses its label and padding, and the first word gives
    // 51200, which startOnce turns into 50 MB.
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  }
  return -1;
}

// utime + stime of the process and its children that were waited for, in clock ticks.
qint64 cpuTicks(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QString text = QString::fromUtf8(stat.readAll());
  // The process name stands in parentheses and may itself hold spaces or a ')', so splitting
  // begins after the last one. Index 0 is then field 3 of the stat line, which puts utime (field
  // 14) at index 11 and stime (field 15) at index 12.
  const QStringList f = text.mid(text.lastIndexOf(')') + 2).split(' ');
  return f.value(11).toLongLong() + f.value(12).toLongLong();
}

StartTimes startOnce(const StartUser& user, bool measureIdle) {
  StartTimes t;
  QProcess program;
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.setProcessEnvironment(user.environment());
  QByteArray output;
  QElapsedTimer clock;
  clock.start();
  program.start(kProgram, {});
  // Ends at "core status connected", when the program exits, or after 30 s. The two waits of at
  // most 5 ms each bound how late a milestone can be noticed.
  while (clock.elapsed() < 30000 && program.state() != QProcess::NotRunning) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    program.waitForReadyRead(5);
    // The output is kept whole, so a text split over two reads is still found.
    output += program.readAll();
    // Tested before the connected text, whose branch leaves the loop: when both arrive in one
    // read, both times are still set.
    if (t.firstFrameMs < 0 && output.contains("first frame")) t.firstFrameMs = clock.nsecsElapsed() / 1e6;
    if (t.coreConnectedMs < 0 && output.contains("core status connected")) {
      t.coreConnectedMs = clock.nsecsElapsed() / 1e6;
      break;
    }
  }
  if (t.coreConnectedMs >= 0) {
    // Lets the start's work die down before memory is read; the event pass afterwards lets
    // QProcess take in what the program wrote meanwhile.
    QThread::msleep(2000);
    QCoreApplication::processEvents();
    t.rssMb = rssKb(program.processId()) / 1024.0;
    if (measureIdle) {
      const qint64 before = cpuTicks(program.processId());
      // The counter's name in report says "per_30s", so the two belong together.
      QThread::sleep(30);
      const qint64 after = cpuTicks(program.processId());
      // Ticks to milliseconds: at 100 ticks a second, a difference of 6 is 60 ms.
      t.idleCpuMs = (after - before) * 1000.0 / sysconf(_SC_CLK_TCK);
    }
  }
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  // Six seconds to exit after SIGTERM, then SIGKILL; the second wait collects the killed process.
  if (!program.waitForFinished(6000)) program.kill();
  program.waitForFinished(2000);
  return t;
}

// Counters are assigned, not added up, so after several iterations the last one's figures remain.
void report(benchmark::State& state, const StartTimes& t) {
  state.counters["first_frame_ms"] = t.firstFrameMs;
  state.counters["core_connected_ms"] = t.coreConnectedMs;
  state.counters["rss_mb"] = t.rssMb;
  if (t.idleCpuMs >= 0) state.counters["idle_cpu_ms_per_30s"] = t.idleCpuMs;
  if (t.coreConnectedMs < 0) state.SkipWithError("the program did not connect its core");
}

void BM_ColdStartEmptyFolder(benchmark::State& state) {
  for (auto _ : state) {
    // Only the folder's preparation is off the clock. The benchmark's own time spans all of
    // startOnce, with its two-second wait and the stop, so the start itself is read from the
    // counters.
    state.PauseTiming();
    StartUser user;
    state.ResumeTiming();
    report(state, startOnce(user, false));
  }
}
// Real time, because the work is done in another process and this one mostly waits.
BENCHMARK(BM_ColdStartEmptyFolder)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColdStart200Profiles(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    StartUser user;
    user.writeProfiles(200);
    state.ResumeTiming();
    report(state, startOnce(user, false));
  }
}
BENCHMARK(BM_ColdStart200Profiles)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleHiddenAfterStart(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    StartUser user;
    user.writeSilentSettings();
    state.ResumeTiming();
    report(state, startOnce(user, true));
  }
}
BENCHMARK(BM_IdleHiddenAfterStart)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two of the cores this process may use (the measure): the spawned program inherits them.
cpu_set_t twoCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  cpu_set_t two;
  CPU_ZERO(&two);
  // Takes the lowest two: from allowed cores 2, 3, 6 and 7 it picks 2 and 3. With a single allowed
  // core the set holds just that one.
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  return two;
}

// Expects a child not yet waited for, and returns after it is reaped, so the next start does not
// overlap with this one. waitpid gives 0 while the child runs; after 6 s it is killed and waited
// for without a limit.
void stopProgram(pid_t pid) {
  ::kill(pid, SIGTERM);
  QElapsedTimer waited;
  waited.start();
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (waited.elapsed() > 6000) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return;
    }
    QThread::msleep(10);
  }
}

// Milliseconds from the spawn to the first MapNotify of a window that is not override-redirect
// (a menu or tooltip would be), or -1 after 20 s.
double execToFirstMappedWindow(Display* x, const StartUser& user, const QString& display) {
  QProcessEnvironment env = user.environment();
  // Forces a real X window on the private server, and drops the variables that could point the
  // program at the surrounding desktop session.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("DISPLAY"), display);
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("XAUTHORITY"));
  // Owns the bytes that envp points into, so it must live until the spawn. The null pointer added
  // last marks the end of the array.
  std::vector<QByteArray> envText;
  for (const QString& entry : env.toStringList()) envText.push_back(entry.toLocal8Bit());
  std::vector<char*> envp;
  for (QByteArray& entry : envText) envp.push_back(entry.data());
  envp.push_back(nullptr);
  QByteArray path = kProgram.toLocal8Bit();
  char* argv[] = {path.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  // Discards events left from an earlier start; an old MapNotify would otherwise end this
  // measurement at once.
  while (XPending(x)) {
    XEvent stale;
    XNextEvent(x, &stale);
  }
  // A child inherits its parent's affinity, so this process narrows itself just for the spawn and
  // then takes its own cores back.
  cpu_set_t own;
  sched_getaffinity(0, sizeof own, &own);
  const cpu_set_t two = twoCores();
  sched_setaffinity(0, sizeof two, &two);
  pid_t pid = 0;
  QElapsedTimer clock;
  clock.start();
  const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, envp.data());
  sched_setaffinity(0, sizeof own, &own);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  double mappedMs = -1;
  while (mappedMs < 0 && clock.elapsed() < 20000) {
    // Xlib may already hold events in its queue while the socket is silent, so the queue is
    // checked before polling. The 50 ms limit brings the loop back to its 20 s check.
    if (!XPending(x)) {
      pollfd p{ConnectionNumber(x), POLLIN, 0};
      ::poll(&p, 1, 50);
      if (!XPending(x)) continue;
    }
    XEvent event;
    XNextEvent(x, &event);
    if (event.type == MapNotify && !event.xmap.override_redirect) mappedMs = clock.nsecsElapsed() / 1e6;
  }
  stopProgram(pid);
  return mappedMs;
}

void BM_ExecToFirstMappedWindowTwoCores(benchmark::State& state) {
  test::PrivateXServer server;
  if (const QString failed = server.start(QSize(1280, 800)); !failed.isEmpty()) {
    state.SkipWithError(failed.toStdString().c_str());
    return;
  }
  Display* x = XOpenDisplay(server.display().toLocal8Bit().constData());
  if (!x) {
    state.SkipWithError("cannot open the private display");
    return;
  }
  // Reports the mapping of the root's direct children. It must be requested before the first
  // spawn, or that window's event could be missed.
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  XFlush(x);
  {
    StartUser warm;  // the first start reads the program's files from disk
    execToFirstMappedWindow(x, warm, server.display());
  }
  std::vector<double> times;
  for (auto _ : state) {
    StartUser user;
    const double ms = execToFirstMappedWindow(x, user, server.display());
    if (ms < 0) {
      state.SkipWithError("no window was mapped");
      break;
    }
    times.push_back(ms);
    // Manual time is given in seconds: 850 ms is passed as 0.85. Spawning, stopping and folder
    // setup thus stay out of the reported time.
    state.SetIterationTime(ms / 1000);
  }
  XCloseDisplay(x);
  // Without a sample there is no front or back to read.
  if (times.empty()) return;
  // Sorted so that the first and last entries are the minimum and maximum.
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = bench::median(times);
  state.counters["min_ms"] = times.front();
  state.counters["max_ms"] = times.back();
}
BENCHMARK(BM_ExecToFirstMappedWindowTwoCores)->Iterations(9)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return veldra::bench::runCoreBenchmarks(argc, argv); }
