// The configuration editor at typing speed, on a 50,000-line profile: one character typed
// plus the line model's update, and completion at a caret deep in the proxies; then the text
// buffer's line lookup and edit at 5k, 50k and 500k lines, which must stay logarithmic.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_main.h"
#include "editor/clash_completion.h"
#include "editor/rope_document.h"
#include "editor/yaml_line.h"
#include "kelvo_api/kelvo_lib.h"
#include "kelvo_api/native/rope.h"
#include "tests/editor/config_generator.h"

namespace {

using namespace veldra;

double g_editMicros = -1;
double g_completionMillis = -1;
double g_targetsMillis = -1;
double g_rebuildMillis = -1;
std::map<int, std::vector<std::pair<const char*, double>>> g_ropeNanos;  // lines -> (operation, ns)
int g_profileLines = 0;
double g_profileMB = 0;

using veldra::bench::median;

struct Profile {
  test::GeneratedConfig config = test::generateConfig(50000);
  std::unique_ptr<RopeDocument> doc;
  ClashCompletionSource source{editorSchemaRoot(EditorSchema::config)};
  int deepLine = -1;  // an empty line in the last vmess proxy's "ws-opts", far down the list

  Profile() {
    const QString out = QCoreApplication::applicationDirPath() + "/../out";
    if (!kelvo::isKelvoLibInitialized()) QCoro::waitFor(kelvo::KelvoLib::initFrom(QDir(out).absoluteFilePath("libkelvo.so")));
    const QString text = config.text();
    g_profileLines = static_cast<int>(config.lines.size());
    g_profileMB = static_cast<double>(text.toUtf8().size()) / 1e6;
    doc = std::make_unique<RopeDocument>(kelvo::RopeBridge::create(text));
    int path = -1;
    for (int i = 0; i < doc->lineCount(); ++i) {
      if (doc->line(i) == u"      path: /ws") path = i;
      if (doc->line(i) == u"proxy-groups:") break;
    }
    doc->insert(doc->rope().lineToChar(path + 1), QStringLiteral("      \n"));
    deepLine = path + 1;
    // Every line read once, as after the editor has shown and completed in the document.
    for (int i = 0; i < doc->lineCount(); ++i) doc->line(i);
  }
};
Profile& profile() {
  static Profile p;
  return p;
}

// One character typed into a line of the middle of the profile (and taken back on the next
// round), the edited line read back and parsed, as the completion reads it.
void BM_TypeOneCharacterAndUpdateLines(benchmark::State& state) {
  Profile& p = profile();
  const int line = p.doc->lineCount() / 2;
  const qint64 at = p.doc->rope().lineToChar(line) + 4;
  std::vector<double> micros;
  bool typed = false;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    if (typed) {
      p.doc->remove(at, at + 1);
    } else {
      p.doc->insert(at, QStringLiteral("x"));
    }
    typed = !typed;
    const auto parsed = YamlLine::parse(p.doc->line(line));
    benchmark::DoNotOptimize(parsed);
    micros.push_back(double(t.nsecsElapsed()) / 1e3);
  }
  g_editMicros = median(micros);
  state.counters["median_us"] = g_editMicros;
}
BENCHMARK(BM_TypeOneCharacterAndUpdateLines)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A key typed in a proxy's nested mapping far down the list: the line model walks up past
// every proxy above to find the list's owner.
void BM_CompletionAtADeepCaret(benchmark::State& state) {
  Profile& p = profile();
  const qint64 lineStart = p.doc->rope().lineToChar(p.deepLine);
  std::vector<double> millis;
  for (auto _ : state) {
    // Typing "m", "ma", "m", "ma", ...: an edit, then completion at the new revision.
    const qint64 end = lineStart + p.doc->line(p.deepLine).size();
    if (end - lineStart == 6) {
      p.doc->insert(end, QStringLiteral("m"));
    } else if (end - lineStart == 7) {
      p.doc->insert(end, QStringLiteral("a"));
    } else {
      p.doc->remove(end - 1, end);
    }
    QElapsedTimer t;
    t.start();
    const auto c = p.source.call(p.doc->request(p.deepLine, static_cast<int>(p.doc->line(p.deepLine).size())));
    millis.push_back(double(t.nsecsElapsed()) / 1e6);
    if (!c || c->suggestions.empty()) state.SkipWithError("no completion at the deep caret");
    benchmark::DoNotOptimize(c);
  }
  g_completionMillis = median(millis);
  state.counters["median_ms"] = g_completionMillis;
}
BENCHMARK(BM_CompletionAtADeepCaret)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

// A rule's target typed at the end of the profile: policy names from the document's names,
// which follow the edits in the rules instead of reading 50,000 lines again.
void BM_RuleTargetCompletion(benchmark::State& state) {
  Profile& p = profile();
  const int rule = p.doc->lineCount() - 2;
  const qint64 start = p.doc->rope().lineToChar(rule);
  p.doc->remove(start, start + p.doc->line(rule).size());
  p.doc->insert(start, QStringLiteral("  - MATCH,Gro"));
  std::vector<double> millis;
  bool typed = false;
  for (auto _ : state) {
    const qint64 end = start + p.doc->line(rule).size();
    if (typed) {
      p.doc->remove(end - 1, end);
    } else {
      p.doc->insert(end, QStringLiteral("u"));
    }
    typed = !typed;
    QElapsedTimer t;
    t.start();
    const auto c = p.source.call(p.doc->request(rule, static_cast<int>(p.doc->line(rule).size())));
    millis.push_back(double(t.nsecsElapsed()) / 1e6);
    benchmark::DoNotOptimize(c);
  }
  g_targetsMillis = median(millis);
  state.counters["median_ms"] = g_targetsMillis;
  state.counters["names_reads"] = p.source.namesIndexBuilds();
}
BENCHMARK(BM_RuleTargetCompletion)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same after an edit inside the proxies: the names are read again from all lines.
void BM_RuleTargetAfterAProxyEdit(benchmark::State& state) {
  Profile& p = profile();
  const int rule = p.doc->lineCount() - 2;
  const qint64 proxyName = p.doc->rope().lineToChar(p.deepLine - 8) + 11;  // inside a proxy's name
  std::vector<double> millis;
  bool typed = false;
  for (auto _ : state) {
    if (typed) {
      p.doc->remove(proxyName, proxyName + 1);
    } else {
      p.doc->insert(proxyName, QStringLiteral("x"));
    }
    typed = !typed;
    QElapsedTimer t;
    t.start();
    const auto c = p.source.call(p.doc->request(rule, static_cast<int>(p.doc->line(rule).size())));
    millis.push_back(double(t.nsecsElapsed()) / 1e6);
    benchmark::DoNotOptimize(c);
  }
  g_rebuildMillis = median(millis);
  state.counters["median_ms"] = g_rebuildMillis;
}
BENCHMARK(BM_RuleTargetAfterAProxyEdit)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

// The native buffer itself at three sizes.
void BM_RopeOperations(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string text = test::generateConfig(lines).text().toStdString();
  kelvo::native::Rope rope(text);
  const uint64_t n = rope.lenLines();
  const uint64_t chars = rope.lenChars();
  std::mt19937_64 rng(5);
  constexpr int kRounds = 20000;
  std::vector<uint64_t> lineAt(kRounds), charAt(kRounds);
  for (int i = 0; i < kRounds; ++i) {
    lineAt[i] = rng() % n;
    charAt[i] = rng() % chars;
  }
  auto timeEach = [&](auto&& op) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kRounds; ++i) op(i);
    return double(t.nsecsElapsed()) / kRounds;
  };
  std::vector<std::pair<const char*, double>> results;
  for (auto _ : state) {
    size_t sink = 0;
    results = {
        {"line(i)", timeEach([&](int i) { sink += rope.line(lineAt[i]).size(); })},
        {"lineToChar(i)", timeEach([&](int i) { sink += rope.lineToChar(lineAt[i]); })},
        {"charToLine(c)", timeEach([&](int i) { sink += rope.charToLine(charAt[i]); })},
        {"insert 1 char", timeEach([&](int i) { rope.insert(charAt[i], "x"); })},
        {"remove 1 char", timeEach([&](int i) { rope.remove(charAt[kRounds - 1 - i], charAt[kRounds - 1 - i] + 1); })},
        {"linesRange(50 lines)", timeEach([&](int i) { sink += rope.linesRange(lineAt[i], lineAt[i] + 50).size(); })},
        {"guides for 50 lines", timeEach([&](int i) {
           sink += kelvo::native::guidesComputeViewport(rope, lineAt[i], lineAt[i] + 50, 2).size();
         })},
    };
    auto saved = rope.snapshot();
    rope.insert(chars / 2, "y");
    results.emplace_back("sameText after an edit", timeEach([&](int) { sink += rope.sameText(*saved, chars / 2, 1, ""); }));
    rope.remove(chars / 2, chars / 2 + 1);
    benchmark::DoNotOptimize(sink);
  }
  g_ropeNanos[lines] = results;
  state.counters["lines"] = static_cast<double>(n);
}
BENCHMARK(BM_RopeOperations)->Arg(5000)->Arg(50000)->Arg(500000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return veldra::bench::runCoreBenchmarks(argc, argv, [] {
    auto line = [](const char* what, double value, const char* unit, bool met, const char* goal) {
      if (value < 0) return;
      std::printf("%-58s %9.3f %-3s goal %-9s %s\n", what, value, unit, goal, met ? "met" : "NOT MET");
    };
    std::printf("\nProfile: %d lines, %.2f MB\n", g_profileLines, g_profileMB);
    line("one character typed + edited line read and parsed (median)", g_editMicros / 1000.0, "ms", g_editMicros < 1000,
         "< 1 ms");
    line("completion at a deep caret, after an edit (median)", g_completionMillis, "ms", g_completionMillis < 5, "< 5 ms");
    line("rule target completion after an edit (median)", g_targetsMillis, "ms", g_targetsMillis < 5, "< 5 ms");
    std::printf("%-58s %9.3f ms (the names read again from all lines)\n", "rule target completion after an edit in the proxies",
                g_rebuildMillis);
    if (!g_ropeNanos.empty()) {
      std::printf("\nText buffer, ns per operation:\n%-24s", "");
      for (const auto& [lines, ops] : g_ropeNanos) std::printf("%12d lines", lines);
      std::printf("\n");
      const auto& first = g_ropeNanos.begin()->second;
      for (size_t i = 0; i < first.size(); ++i) {
        std::printf("%-24s", first[i].first);
        for (const auto& [lines, ops] : g_ropeNanos) std::printf("%18.0f", ops[i].second);
        std::printf("\n");
      }
    }
    std::fflush(stdout);
  });
}
