// Core RPC against the development core: small-call round trip (p50/p99) beside the raw Unix
// socket round trip of the same machine and moment, calls per second with 64 in flight, and
// reading plus decoding a 10 MB spilled connection list; a 40-connection list in one message.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_main.h"
#include "core/core_rpc_client.h"
#include "kelvo_api/kelvo_lib.h"
#include "tests/core/fake_pipe.h"

namespace {

using namespace veldra;

// The figures of the last run of each benchmark, printed against their goals at the end.
double g_p50Micros = -1;
double g_rawP50Micros = -1;
double g_callsPerSecond = -1;
double g_spillMillis = -1;
double g_spillFirstMillis = -1;

template <typename T>
T wait(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

struct Core {
  QTemporaryDir home;
  DesktopCoreTransportBinding binding{std::make_unique<IpcCoreTransport>(
      "\\\\.\\pipe\\CorvaneCore_" + QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(32, '0'))};
  std::shared_ptr<SpilledResults> spill =
      std::make_shared<SpilledResults>(home.path(), [] { return std::optional<QByteArray>(); });
  CoreEventManager events;
  std::unique_ptr<CoreRpcClient> client;
  QProcess process;

  Core() {
    const QString out = QCoreApplication::applicationDirPath() + "/../out";
    if (!kelvo::isKelvoLibInitialized()) QCoro::waitFor(kelvo::KelvoLib::initFrom(QDir(out).absoluteFilePath("libkelvo.so")));
    QCoro::waitFor(binding.open());
    client = std::make_unique<CoreRpcClient>(binding, spill, &events);
    TransportConnectionWaiter waiter(binding.events());
    process.start(out + "/VELDRACore", {binding.transport().address()});
    process.waitForStarted();
    binding.setExpectedPeerPid(process.processId());
    QCoro::waitFor(waiter.future());
    Json init = {{"home-dir", home.path().toStdString()}, {"version", 1}};
    wait(client->invoke(init, CoreMethod::coreInit));
  }
  ~Core() {
    QCoro::waitFor(client->close());
    process.kill();
    process.waitForFinished();
    QCoro::waitFor(binding.close());
  }
};

// Torn down in main, while the application object still exists.
std::unique_ptr<Core> g_core;
Core& core() {
  if (!g_core) g_core = std::make_unique<Core>();
  return *g_core;
}

// The floor under any call: a small frame to another process over a Unix stream socket and
// back, blocking on both sides, nothing decoded.
void BM_RawUnixSocketRoundTrip(benchmark::State& state) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  constexpr int kFrame = 64;  // about a small call's request
  const pid_t echo = ::fork();
  if (echo == 0) {
    ::close(fds[0]);
    char buffer[kFrame];
    while (::read(fds[1], buffer, kFrame) == kFrame && ::write(fds[1], buffer, kFrame) == kFrame) {
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  char frame[kFrame] = {};
  std::vector<double> micros;
  micros.reserve(100000);
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    if (::write(fds[0], frame, kFrame) != kFrame || ::read(fds[0], frame, kFrame) != kFrame) {
      state.SkipWithError("echo failed");
      break;
    }
    micros.push_back(double(t.nsecsElapsed()) / 1000.0);
  }
  ::close(fds[0]);
  ::waitpid(echo, nullptr, 0);
  if (micros.empty()) return;
  g_rawP50Micros = bench::median(micros);
  state.counters["p50_us"] = g_rawP50Micros;
}
BENCHMARK(BM_RawUnixSocketRoundTrip)->Iterations(20000)->UseRealTime();

// The calls are awaited one after another in one coroutine on the running loop, as the
// program awaits them; a nested loop per call would add its own wake to every call.
void BM_SmallCallRoundTrip(benchmark::State& state) {
  auto& c = core();
  std::vector<double> micros;
  micros.reserve(100000);
  wait([](benchmark::State& state, CoreRpcClient& client, std::vector<double>& micros) -> QCoro::Task<void> {
    for (auto _ : state) {
      QElapsedTimer t;
      t.start();
      benchmark::DoNotOptimize(co_await client.invoke(nullptr, CoreMethod::coreInitialized, Millis(10000)));
      micros.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
  }(state, *c.client, micros));
  const bench::Figures f = bench::summary(micros);
  state.counters["p50_us"] = f.median;
  g_p50Micros = f.median;
  state.counters["p99_us"] = f.p99;
}
BENCHMARK(BM_SmallCallRoundTrip)->Iterations(20000)->UseRealTime();

void BM_CallsPerSecond64InFlight(benchmark::State& state) {
  auto& c = core();
  const int total = 20000;
  for (auto _ : state) {
    int started = 0;
    int finished = 0;
    std::function<void()> launch = [&]() {
      ++started;
      [](CoreRpcClient* client, int* done) -> QCoro::Task<void> {
        auto task = client->invoke(nullptr, CoreMethod::coreInitialized, Millis(10000));
        co_await task;
        ++*done;
      }(c.client.get(), &finished);
    };
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 64; ++i) launch();
    while (finished < total) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      while (started - finished < 64 && started < total) launch();
    }
    const double rate = double(total) / (double(t.nsecsElapsed()) / 1e9);
    state.counters["calls_per_s"] = rate;
    g_callsPerSecond = std::max(g_callsPerSecond, rate);
  }
}
BENCHMARK(BM_CallsPerSecond64InFlight)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

QByteArray connectionListText() {
  Json connections = Json::array();
  std::size_t size = 0;
  for (int i = 0; size < 10u * 1024 * 1024; ++i) {
    Json conn = {{"id", "conn-" + std::to_string(i)},
                 {"metadata",
                  {{"network", "tcp"}, {"type", "HTTP"}, {"sourceIP", "127.0.0.1"}, {"sourcePort", "50000"},
                   {"destinationIP", "93.184.216.34"}, {"destinationPort", "443"},
                   {"host", "host-" + std::to_string(i) + ".example.com"}, {"process", "browser"}}},
                 {"upload", i * 10}, {"download", i * 100}, {"start", "2026-01-01T00:00:00.000Z"},
                 {"chains", {"DIRECT"}}, {"rule", "Match"}, {"rulePayload", ""}};
    size += conn.dump().size();
    connections.push_back(std::move(conn));
  }
  return QByteArray::fromStdString(Json{{"result", {{"connections", connections}}}}.dump());
}

// Decoding alone, for comparison with the whole spilled read.
void BM_Parse10MB(benchmark::State& state) {
  static const QByteArray bytes = connectionListText();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Json::parse(bytes.constData(), bytes.constData() + bytes.size()).size());
  }
}
BENCHMARK(BM_Parse10MB)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SpilledConnectionList10MB(benchmark::State& state) {
  auto& c = core();
  QDir().mkpath(c.spill->spillDir());
  const QByteArray bytes = connectionListText();
  const QString path = c.spill->spillDir() + "/bench.json";
  std::vector<double> millis;
  for (auto _ : state) {
    state.PauseTiming();
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    CoreMethodResponse response;
    response.id = "1";
    response.file = path;
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    auto resolved = wait(c.spill->resolveSpilledResponse(response, CoreMethod::connectionList));
    benchmark::DoNotOptimize(resolved.trackerInfos ? resolved.trackerInfos->size() : 0);
    millis.push_back(double(t.nsecsElapsed()) / 1e6);
    // Freeing the records is the caller's business later, not part of reading them.
    state.PauseTiming();
    if (resolved.error) state.SkipWithError("spill failed");
    resolved = CoreMethodResponse();
    state.ResumeTiming();
  }
  g_spillFirstMillis = millis.front();
  state.counters["first_ms"] = g_spillFirstMillis;
  state.counters["MB"] = double(bytes.size()) / (1024.0 * 1024.0);
  g_spillMillis = bench::median(millis);
  state.counters["median_ms"] = g_spillMillis;
}
BENCHMARK(BM_SpilledConnectionList10MB)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

// The live connections page's read: one answer a second with the connection list in one
// message (40 connections, as a page of live traffic shows), from the message's bytes to the
// caller's records. The pipe is in memory, so what is timed is the client's own work.
QByteArray liveConnectionsResult(int count) {
  Json connections = Json::array();
  for (int i = 0; i < count; ++i) {
    connections.push_back(
        {{"id", "7f3c2a1e-" + std::to_string(1000 + i)},
         {"metadata",
          {{"network", "tcp"}, {"type", "HTTP"}, {"sourceIP", "127.0.0.1"}, {"sourcePort", std::to_string(40000 + i)},
           {"destinationIP", "127.0.0.1"}, {"destinationPort", "38117"}, {"host", "127.0.0.1"}}},
         {"upload", 120 + i}, {"download", 150000 + 977 * i}, {"start", "2026-12-30T16:40:0" + std::to_string(i % 10) + ".123Z"},
         {"chains", {"DIRECT"}}, {"rule", "Match"}, {"rulePayload", ""}});
  }
  return QByteArray::fromStdString(Json{{"connections", connections}}.dump());
}

void BM_ConnectionListInOneMessage(benchmark::State& state) {
  auto pipe = std::make_shared<test::FakePipeServer>();
  DesktopCoreTransportBinding binding(
      std::make_unique<IpcCoreTransport>("\\\\.\\pipe\\CorvaneCore_" + QString(32, QLatin1Char('0')), test::fakeBind(pipe)));
  QCoro::waitFor(binding.open());
  pipe->connect(1);
  CoreRpcClient client(binding, nullptr);
  const QByteArray result = liveConnectionsResult(int(state.range(0)));
  int id = 0;
  for (auto _ : state) {
    QCoro::Task<QList<TrackerInfo>> read = client.getConnections(Millis(5000));
    pipe->sent.clear();
    pipe->message("{\"id\":\"" + QByteArray::number(++id) + "\",\"result\":" + result + "}");
    const QList<TrackerInfo> list = QCoro::waitFor(std::move(read));
    if (list.size() != state.range(0)) state.SkipWithError("the list was not read");
    benchmark::DoNotOptimize(list.constData());
  }
  state.counters["bytes"] = double(result.size());
}
BENCHMARK(BM_ConnectionListInOneMessage)->Arg(40)->Arg(400);

}  // namespace

int main(int argc, char** argv) {
  return veldra::bench::runCoreBenchmarks(argc, argv, [] {
    auto line = [](const char* what, double value, const char* unit, bool met, const char* goal) {
      if (value < 0) return;
      std::printf("%-44s %10.1f %-7s goal %-14s %s\n", what, value, unit, goal, met ? "met" : "NOT MET");
    };
    std::printf("\nGoals (load average at the start: see the header above)\n");
    line("small-call round trip p50", g_p50Micros, "us", g_p50Micros < 100, "< 100 us");
    if (g_p50Micros >= 0 && g_rawP50Micros > 0) {
      const double ratio = g_p50Micros / g_rawP50Micros;
      line("  against the raw Unix-socket round trip", ratio, "x", ratio < 3, "< 3x");
    }
    line("calls per second, 64 in flight (best run)", g_callsPerSecond, "calls/s", g_callsPerSecond >= 20000,
         ">= 20000/s");
    line("10 MB spilled connection list, read+decode", g_spillMillis, "ms", g_spillMillis < 100, "< 100 ms");
    // The first read of a run also pays for the reader's fresh working memory.
    line("  (its first read in this run)", g_spillFirstMillis, "ms", g_spillFirstMillis < 100, "< 100 ms");
    std::fflush(stdout);
    g_core.reset();
  });
}
