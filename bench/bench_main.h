#pragma once
// What every benchmark program shares: the run of its registered benchmarks, and the figures of
// a set of samples (Qt Core only; offscreen_screens.h adds the offscreen application).
#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace veldra::bench {

// The middle of `v` (the upper one of an even count); -1 when it is empty.
inline double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The `q` quantile of `v` (0 ≤ q ≤ 1), read between the two nearest samples.
inline double percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double pos = q * (static_cast<double>(v.size()) - 1);
  const auto lo = static_cast<std::size_t>(std::floor(pos));
  const auto hi = std::min(v.size() - 1, lo + 1);
  return v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo));
}

// Median, 99th percentile and worst of a set of samples (frames, keystrokes…); all 0 when empty.
struct Figures {
  double median = 0, p99 = 0, worst = 0;
  int frames = 0;
};

inline Figures summary(std::vector<double> samples) {
  Figures f;
  if (samples.empty()) return f;
  std::sort(samples.begin(), samples.end());
  f.frames = int(samples.size());
  f.median = samples[samples.size() / 2];
  f.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
  f.worst = samples.back();
  return f;
}

// Runs the registered benchmarks that the command line selects, through `reporter` when one is
// given. `argc` is the one the application was made with: both read the same arguments.
inline int runBenchmarks(int& argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(reporter);
  benchmark::Shutdown();
  return 0;
}

// Takes `--NAME=VALUE` out of the arguments before the benchmark library reads them and gives
// its value (the last one given), else `fallback`.
inline QString takeOption(int& argc, char** argv, const QByteArray& name, QString fallback) {
  const QByteArray prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i) {
    const QByteArray arg(argv[i]);
    if (!arg.startsWith(prefix)) continue;
    fallback = QString::fromLocal8Bit(arg.mid(prefix.size()));
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    --i;
  }
  return fallback;
}

// `--program_dir=DIR`: another build's program folder, measured as a baseline in the same run.
inline QString takeProgramDir(int& argc, char** argv, QString fallback) {
  return takeOption(argc, argv, "program_dir", std::move(fallback));
}

// Waits `ms` in the event loop, so that this process takes no core while a program is measured.
inline void waitInEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A benchmark program's main over a QCoreApplication: the benchmarks, then `report` (the
// program's summary lines) while the application still lives.
inline int runCoreBenchmarks(int argc, char** argv, const std::function<void()>& report = {}) {
  QCoreApplication app(argc, argv);
  runBenchmarks(argc, argv);
  if (report) report();
  return 0;
}

}  // namespace veldra::bench
