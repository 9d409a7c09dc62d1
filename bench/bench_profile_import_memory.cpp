// The heap a profile import from a file holds, stage by stage, against the file's size: a
// YAML of proxies as a big subscription gives it. Every allocation of the process is counted
// (malloc is wrapped here), and each stage reports its peak above what was live before it,
// divided by the file's size ("x_file"); the goal is no stage above 4.
//
// 100,000 proxies, without rules (16.2 MB) / with 100,000 rules (20.7 MB), before -> after:
//   yaml_reader_x_file      4.25 / 4.05 -> 3.56 / 3.51 (the tree itself 4.04 / 3.72 -> 3.35 / 3.18)
//   custom_import_x_file    8.93 / 7.54 -> 5.44 / 5.28 -> 3.56 / 3.51 (the reader's peak is the import's)
//   custom_result_x_file    4.04 / 5.13 -> 4.01 / 4.45 -> 0.89 / 2.01 (the result alone, as the import returns it)
// The last step: the tree's keys held in 16 bytes (base/json_key.h), a member 32 bytes rather
// than 48; and the import's proxies packed as they leave the tree, in the import and in its
// result (PackedDefinitions).

#include <benchmark/benchmark.h>

#include <QStringDecoder>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include <sstream>

#include "base/plain_yaml.h"
#include "bench/bench_main.h"
#include "compile/custom_import.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<long long> live{0}, peak{0};

void added(void* p) {
  if (!p) return;
  const long long now = live.fetch_add(static_cast<long long>(malloc_usable_size(p))) + static_cast<long long>(malloc_usable_size(p));
  long long seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}
void removed(void* p) {
  if (p) live.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  added(p);
  return p;
}
void* calloc(size_t a, size_t b) {
  void* p = __libc_calloc(a, b);
  added(p);
  return p;
}
void* realloc(void* old, size_t n) {
  removed(old);
  void* p = __libc_realloc(old, n);
  if (p) {
    added(p);
  } else if (old && n) {
    added(old);  // the old block stays
  }
  return p;
}
void free(void* p) {
  removed(p);
  __libc_free(p);
}
void* memalign(size_t a, size_t n) {
  void* p = __libc_memalign(a, n);
  added(p);
  return p;
}
int posix_memalign(void** out, size_t a, size_t n) {
  *out = __libc_memalign(a, n);
  added(*out);
  return *out ? 0 : 12;
}
void* aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
}

namespace {

using namespace veldra;

// `proxies` proxies in the block style of a subscription, a group, and as many rules if `rules`.
QByteArray subscription(int proxies, bool rules) {
  std::string y = "mixed-port: 7890\nproxies:\n";
  y.reserve(static_cast<std::size_t>(proxies) * 170 + 4096);
  for (int i = 0; i < proxies; ++i) {
    const std::string n = std::to_string(i);
    y += "  - name: \"HK " + n + " | premium\"\n    type: ss\n    server: node" + n + ".example.net\n    port: " +
         std::to_string(10000 + i % 50000) + "\n    cipher: aes-128-gcm\n    password: \"pw-" + n + "-x7Kq\"\n    udp: true\n";
  }
  y += "proxy-groups:\n  - name: Auto\n    type: url-test\n    proxies:\n      - \"HK 0 | premium\"\nrules:\n";
  for (int i = 0; rules && i < proxies; ++i) y += "  - DOMAIN-SUFFIX,site" + std::to_string(i) + ".example.com,Auto\n";
  y += "  - MATCH,Auto\n";
  return QByteArray(y.data(), static_cast<qsizetype>(y.size()));
}

// The peak above the live heap while `stage` runs, in multiples of `size`.
template <typename F>
double peakOf(qsizetype size, F&& stage) {
  const long long before = live.load();
  peak.store(before);
  stage();
  return double(peak.load() - before) / double(size);
}

// Each stage's figure for the two fixtures (proxies alone, with rules), for the summary.
struct Figures {
  double reader[2] = {-1, -1};
  double tree[2] = {-1, -1};
  double custom[2] = {-1, -1};
  double result[2] = {-1, -1};
} g_figures;

// The parser's events alone, nothing kept: what the YAML library itself holds.
struct Ignoring : YAML::EventHandler {
  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnMapEnd() override {}
};

void BM_ProfileImportPeakPerStage(benchmark::State& state) {
  const QByteArray file = subscription(int(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    const double decoded = peakOf(file.size(), [&] {
      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QString text = utf8(file);
      benchmark::DoNotOptimize(text.size());
    });
    std::istringstream in(std::string(file.constData(), std::size_t(file.size())));
    const double events = peakOf(file.size(), [&] {
      YAML::Parser parser(in);
      Ignoring ignore;
      parser.HandleNextDocument(ignore);
    });
    state.counters["yaml_library_x_file"] = events;
    double tree = 0;
    const double reader = peakOf(file.size(), [&] {
      const long long before = live.load();
      const Json doc = loadPlainYaml(file);
      tree = double(live.load() - before) / double(file.size());
      benchmark::DoNotOptimize(doc.size());
    });
    double held = 0;
    const double custom = peakOf(file.size(), [&] {
      const long long before = live.load();
      const CustomProfileImport result = readCustomProfileImport({{}, file});
      held = double(live.load() - before) / double(file.size());
      benchmark::DoNotOptimize(&result);
    });
    state.counters["custom_result_x_file"] = held;  // what the import's result itself holds
    state.counters["file_mb"] = double(file.size()) / 1e6;
    state.counters["utf16_x_file"] = decoded;
    state.counters["yaml_reader_x_file"] = reader;
    state.counters["yaml_tree_x_file"] = tree;  // what the read document itself holds
    state.counters["custom_import_x_file"] = custom;
    const int fixture = state.range(1) != 0 ? 1 : 0;
    g_figures.reader[fixture] = reader;
    g_figures.tree[fixture] = tree;
    g_figures.custom[fixture] = custom;
    g_figures.result[fixture] = held;
  }
}
// 16 MB of proxies alone, and 20.7 MB with as many rules.
BENCHMARK(BM_ProfileImportPeakPerStage)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  veldra::bench::runBenchmarks(argc, argv);
  // x the file's size: proxies alone / with rules, now and as first measured.
  const auto line = [](const char* stage, const double (&now)[2], const char* before, bool goal) {
    if (now[0] < 0 && now[1] < 0) return;
    const bool met = now[0] <= 4.0 && now[1] <= 4.0;
    std::printf("%-42s %5.2f / %5.2f   before %-12s %s\n", stage, now[0], now[1], before,
                goal ? (met ? "goal <= 4: met" : "goal <= 4: NOT MET") : "");
  };
  line("YAML reader (loadPlainYaml)", g_figures.reader, "4.25 / 4.05", true);
  line("  the read tree alone", g_figures.tree, "4.04 / 3.72", false);
  line("custom import (readCustomProfileImport)", g_figures.custom, "5.44 / 5.28", true);
  line("  the import's result alone", g_figures.result, "4.01 / 4.45", false);
  return 0;
}
