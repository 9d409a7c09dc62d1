// The local start time of the live connections page's rows ("HH:MM:SS", each shown connection
// once a second), against the conversion through the C library (a lookup of the zone file per
// text) in the same program.

#include <benchmark/benchmark.h>

#include <QDateTime>

#include <vector>

#include "l10n/date_format.h"

namespace {

// The starts of 40 connections a few seconds apart.
std::vector<QDateTime> starts() {
  std::vector<QDateTime> out;
  const QDateTime first = QDateTime::fromString(QStringLiteral("2026-06-01T12:00:00Z"), Qt::ISODate);
  for (int i = 0; i < 40; ++i) out.push_back(first.addMSecs(i * 3217));
  return out;
}

void BM_RowTimesThroughTheCLibrary(benchmark::State& state) {
  const auto dates = starts();
  for (auto _ : state)
    for (const QDateTime& d : dates)
      benchmark::DoNotOptimize(d.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).mid(10, 9));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(dates.size()));
}
BENCHMARK(BM_RowTimesThroughTheCLibrary)->Unit(benchmark::kMicrosecond);

void BM_RowTimes(benchmark::State& state) {
  const auto dates = starts();
  for (auto _ : state)
    for (const QDateTime& d : dates) benchmark::DoNotOptimize(veldra::showTime(d));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(dates.size()));
}
BENCHMARK(BM_RowTimes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
