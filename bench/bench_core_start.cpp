// Starting the core: a cold start to the first answered call (launch, connect, init) and a
// restart of a running core to the first answer of the new one, each with the direct launch
// and through the helper service (the test helper bundle over the development core, started
// once beforehand as an installed helper would be). Goals: direct start under 150 ms,
// restart under 250 ms.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/ids.h"
#include "bench/bench_main.h"
#include "core/core_manifest.h"
#include "core/core_service.h"
#include "kelvo_api/kelvo_lib.h"

namespace {

using namespace veldra;

// Runs a nested event loop until the task completes, so the sockets and processes the task depends
// on keep being served while the plain benchmark function waits.
template <typename T>
T wait(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

// Found relative to the executable, not the working directory: a binary in /b/bench gives
// "/b/bench/../out", cleaned to /b/out.
QString outDir() { return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../out"); }
QString helperBundle() { return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../tests/core_helper_bundle"); }

// The helper service of the test bundle in its own process, publishing its port in a file.
class HelperServiceProcess {
 public:
  // Blocks until the port file appears, for at most 500 polls of 10 ms, about 5 s. A timeout
  // raises nothing here; callers ask running() afterwards.
  HelperServiceProcess() : portFile_(dir_.filePath("port")) {
    // Runs in the child before the program is loaded. The kernel then sends the helper SIGTERM if
    // its parent dies without reaching the destructor.
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The owner is passed as a SID built from the Unix user id: uid 1000 becomes S-1-22-1-1000.
    process_.start(QDir(helperBundle()).filePath("VELDRAHelperService"),
                   {"--owner-sid", QStringLiteral("S-1-22-1-%1").arg(getuid()), "--port-file", portFile_});
    for (int i = 0; i < 500 && !QFile::exists(portFile_); ++i) QThread::msleep(10);
  }
  ~HelperServiceProcess() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(2000);
  }
  // Judged by the published port file, not by the state of the process.
  bool running() const { return QFile::exists(portFile_); }
  const QString& portFile() const { return portFile_; }

 private:
  // Must stay declared before portFile_, whose initialiser uses it. It is also destroyed last, so
  // the folder outlives the process.
  QTemporaryDir dir_;
  QString portFile_;
  QProcess process_;
};

std::unique_ptr<HelperServiceProcess> g_helper;

std::unique_ptr<HelperClient> makeHelperClient(const QString& portFile) {
  const QString folder = helperBundle();
  HelperClient::Options o;
  // The file is read on each call rather than once here. A missing file throws, and text that is
  // not a number yields port 0.
  o.readPort = [portFile] {
    QFile f(portFile);
    if (!f.open(QIODevice::ReadOnly)) throw AppException("VELDRA Helper has no published port");
    return f.readAll().trimmed().toInt();
  };
  o.readManifestDigest = [folder] { return CoreManifest(folder).readCoreSha256(); };
  o.expectedHelperPath = [folder] { return QDir(folder).filePath("VELDRAHelperService"); };
  // Compares cleaned text only: /a/../b/x equals /b/x, but symbolic links are not resolved and
  // case counts.
  o.samePath = [](const QString& a, const QString& b) { return QDir::cleanPath(a) == QDir::cleanPath(b); };
  return std::make_unique<HelperClient>(o);
}

// Hands out the same launcher on every resolve, with no readiness check and no fallback, so the
// direct variant can't switch launchers.
class FixedResolver : public CoreLauncherResolver {
 public:
  explicit FixedResolver(std::shared_ptr<CoreProcessLauncher> launcher) : launcher_(std::move(launcher)) {}
  QCoro::Task<std::shared_ptr<CoreProcessLauncher>> resolve() override {
    std::shared_ptr<CoreProcessLauncher> l = launcher_;
    co_return l;
  }

 private:
  std::shared_ptr<CoreProcessLauncher> launcher_;
};

enum class Launch { direct, helper };

// One core service as the application builds it, on its own pipe address and data folder.
// The helper variant goes through the application's resolver (readiness check, helper
// first, direct as fallback), so a fallback would show in the owner and fail the run.
struct StartRig {
  // Declaration order matters: service is destroyed first, while the helper client, the event
  // manager and the home folder it was given still exist.
  QTemporaryDir home;
  QByteArray key = QByteArray(32, '\x5a');
  CoreEventManager events;
  std::unique_ptr<HelperClient> helper;
  std::unique_ptr<CoreService> service;

  // Only builds the service; no core runs until start() is called. The helper variant dereferences
  // g_helper, so prepare() must have succeeded first.
  explicit StartRig(Launch launch) {
    const QString address = QString::fromLatin1(kPipeNamePrefix) + randomPipeId();
    const QByteArray k = key;
    if (launch == Launch::helper) {
      helper = makeHelperClient(g_helper->portFile());
      CoreServiceParts parts;
      parts.corePath = outDir() + "/VELDRACore";
      parts.pipeAddress = address;
      parts.homeDir = home.path();
      parts.helper = helper.get();
      parts.events = &events;
      parts.key = [k] { return std::optional<QByteArray>(k); };
      service = makeCoreService(std::move(parts));
    } else {
      // The factory makes a new transport on each call, always at this rig's one address.
      auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
          std::make_shared<FixedResolver>(std::make_shared<DirectCoreLauncher>(outDir() + "/VELDRACore")),
          [address] { return std::make_unique<IpcCoreTransport>(address, nativePipeBind()); });
      // Gets the same key bytes that initialise() sends to the core.
      auto spill = std::make_shared<SpilledResults>(home.path(), [k] { return std::optional<QByteArray>(k); });
      service = std::make_unique<CoreService>(std::move(lifecycle), spill, events);
    }
  }
  // Waits for the close before the members go. Exceptions are swallowed because one leaving a
  // destructor would end the program.
  ~StartRig() {
    try {
      wait(service->close());
    } catch (...) {
    }
  }
  // Returns only once init is answered, which is the point where both benchmarks stop their clock.
  // The 32 key bytes travel as 44 base64 characters.
  void initialise() { wait(service->init(InitParams{home.path(), 1}, QString::fromLatin1(key.toBase64()))); }
  // Dereferences the current session, so it is for use after a start or restart has finished.
  CoreProcessOwner owner() { return service->lifecycle().session()->owner(); }
};

// Keyed by the label given to record(). main looks up the same strings, so a label changed in one
// place only drops its line from the report.
std::map<std::string, double> g_medians;

// Does the one-time setup outside any timed section. On false the run is already marked as
// skipped, and the caller must return without entering its loop.
bool prepare(benchmark::State& state, Launch launch) {
  if (!kelvo::isKelvoLibInitialized()) wait(kelvo::KelvoLib::initFrom(outDir() + "/libkelvo.so"));
  if (launch == Launch::helper) {
    if (!g_helper) g_helper = std::make_unique<HelperServiceProcess>();
    if (!g_helper->running()) {
      state.SkipWithError("the helper service of the test bundle did not start");
      return false;
    }
  }
  return true;
}

// Takes its own copy to sort, so front and back are the extremes. The empty check protects those
// two reads, and a later run under the same name replaces the median.
void record(benchmark::State& state, std::vector<double> millis, const std::string& name) {
  if (millis.empty()) return;
  std::sort(millis.begin(), millis.end());
  state.counters["median_ms"] = bench::median(millis);
  state.counters["min_ms"] = millis.front();
  state.counters["max_ms"] = millis.back();
  g_medians[name] = bench::median(millis);
}

// On a mismatch the callers return before record(), so a run with the wrong launcher leaves no
// median behind.
bool ownedAsExpected(benchmark::State& state, StartRig& rig, Launch launch) {
  const CoreProcessOwner want = launch == Launch::helper ? CoreProcessOwner::helper : CoreProcessOwner::direct;
  if (rig.owner() == want) return true;
  state.SkipWithError("the core was not started by the launcher under test");
  return false;
}

// Launch, connect, init: a fresh service each time, so nothing is warm but the files on disk.
void coldStart(benchmark::State& state, Launch launch, const std::string& name) {
  if (!prepare(state, launch)) return;
  std::vector<double> millis;
  for (auto _ : state) {
    // Building and closing the rig stay outside the library's timing as well as outside the
    // separate timer t.
    state.PauseTiming();
    auto rig = std::make_unique<StartRig>(launch);
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    wait(rig->service->start());
    rig->initialise();
    millis.push_back(double(t.nsecsElapsed()) / 1e6);
    state.PauseTiming();
    // Has to come before the reset, since the owner is read from the rig's live session.
    const bool ok = ownedAsExpected(state, *rig, launch);
    rig.reset();  // closes the core
    state.ResumeTiming();
    if (!ok) return;
  }
  record(state, std::move(millis), name);
}

// A running, initialised core replaced by a new one, up to the new core's first answer.
void restartToAnswer(benchmark::State& state, Launch launch, const std::string& name) {
  if (!prepare(state, launch)) return;
  // One rig serves all iterations: each restart replaces the core left by the previous one. The
  // first start and init are not timed.
  StartRig rig(launch);
  wait(rig.service->start());
  rig.initialise();
  std::vector<double> millis;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    wait(rig.service->restart());
    // The new core is initialised again, and its answer ends the measured span.
    rig.initialise();
    millis.push_back(double(t.nsecsElapsed()) / 1e6);
    state.PauseTiming();
    const bool ok = ownedAsExpected(state, rig, launch);
    state.ResumeTiming();
    if (!ok) return;
  }
  record(state, std::move(millis), name);
}

void BM_ColdStartDirect(benchmark::State& s) { coldStart(s, Launch::direct, "cold start, direct"); }
void BM_ColdStartHelper(benchmark::State& s) { coldStart(s, Launch::helper, "cold start, helper"); }
void BM_RestartDirect(benchmark::State& s) { restartToAnswer(s, Launch::direct, "restart, direct"); }
void BM_RestartHelper(benchmark::State& s) { restartToAnswer(s, Launch::helper, "restart, helper"); }

// Wall time is used because much of the work happens in other processes, which this process's CPU
// time would not show.
BENCHMARK(BM_ColdStartDirect)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdStartHelper)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestartDirect)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestartHelper)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return veldra::bench::runCoreBenchmarks(argc, argv, [] {
    std::printf("\nMedians against the goals (start and restart up to the first answered call)\n");
    // A negative goal means the figure is printed without a verdict.
    const struct {
      const char* name;
      double goal;
    } goals[] = {{"cold start, direct", 150}, {"cold start, helper", -1}, {"restart, direct", 250}, {"restart, helper", 250}};
    for (const auto& g : goals) {
      const auto found = g_medians.find(g.name);
      // Benchmarks that were filtered out or failed have no median and are passed over.
      if (found == g_medians.end()) continue;
      if (g.goal < 0) {
        std::printf("%-24s %8.1f ms   (no goal of its own)\n", g.name, found->second);
      } else {
        // The verdict uses the unrounded value: 149.96 against 150 prints as 150.0 and still
        // counts as met.
        std::printf("%-24s %8.1f ms   goal < %.0f ms  %s\n", g.name, found->second, g.goal,
                    found->second < g.goal ? "met" : "NOT MET");
      }
    }
    std::fflush(stdout);
    // Stops the helper here instead of during static destruction after main, since its destructor
    // still has to wait on a QProcess.
    g_helper.reset();
  });
}
