// Reading the stored settings document at start when some of its entries are damaged: column
// width tables with a text where a width belongs, scattered through the file. The read (parse
// and tolerant decode) must stay linear: a 10 MB document under 200 ms. Medians, 64000 tables
// (9.7 MB): before the simdjson parse 330–385 ms (parse alone 243 ms, load 11–12 on 15 cores);
// after 174 ms (parse alone 83 ms, load 4–5; 188 ms at load 12).

#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"
#include "models/config.h"

namespace {

using veldra::Json;

// `tables` tables of eight columns; every `badEvery`-th table holds one damaged width.
std::string settingsText(int tables, int badEvery) {
  Json widths = Json::object();
  for (int t = 0; t < tables; ++t) {
    Json columns = Json::object();
    for (int c = 0; c < 8; ++c) columns["column-" + std::to_string(c)] = 80.5 + c;
    if (badEvery > 0 && t % badEvery == badEvery / 2) columns["column-3"] = "wide";
    // Appended: the ordered map's own insert searches every key already there.
    widths.get_ref<Json::object_t&>().emplace_back("records-table-" + std::to_string(t), std::move(columns));
  }
  Json settings = {{"appSettingProps", {{"locale", "en"}, {"tableColumnWidths", std::move(widths)}}},
                   {"excludeSSIDs", {"home", "office"}}};
  return settings.dump();
}

void readSettings(benchmark::State& state) {
  const std::string text = settingsText(static_cast<int>(state.range(0)), 100);
  for (auto _ : state) {
    const Json json = veldra::parseJson(text.data(), text.data() + text.size());
    benchmark::DoNotOptimize(veldra::Config::fromJson(json));
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(readSettings)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity();

// The same text with no damaged entry, and its parse alone: what a read costs at the least.
void readSoundSettings(benchmark::State& state) {
  const std::string text = settingsText(static_cast<int>(state.range(0)), 0);
  for (auto _ : state) {
    const Json json = veldra::parseJson(text.data(), text.data() + text.size());
    if (state.range(1) != 0) benchmark::DoNotOptimize(veldra::Config::fromJson(json));
  }
}
BENCHMARK(readSoundSettings)->Args({64000, 0})->Args({64000, 1})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
