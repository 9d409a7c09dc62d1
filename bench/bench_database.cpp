// 100,000 rules written for one profile and read back, through our access objects and
// through bare SQLite on the same schema (one prepared statement, one transaction, every text
// and order key made before the clock starts, rows read without copying), in one run; prints
// the ratio (goal <= 2).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "base/order_keys.h"
#include "bench/bench_main.h"
#include "database/profiles_dao.h"
#include "database/rules_dao.h"

using namespace veldra;

namespace {

constexpr int kRules = 100000;

// Both benchmarks store these same rows: i = 0 gives id 1 and host0.example.com, and the ids end
// at 100,000. content and ruleTarget must hold a value, since BM_RawSqlite dereferences them
// unchecked.
std::vector<RawRule> makeRules() {
  std::vector<RawRule> rules;
  rules.reserve(kRules);
  for (int i = 0; i < kRules; ++i) {
    RawRule r;
    r.id = i + 1;
    r.ruleAction = RuleAction::DOMAIN_SUFFIX;
    r.content = QStringLiteral("host%1.example.com").arg(i);
    r.ruleTarget = QStringLiteral("Proxy");
    rules.push_back(std::move(r));
  }
  return rules;
}

// The id must stay 1: both sides write and select the rules under profile 1.
RawProfile makeProfile() {
  RawProfile p;
  p.id = 1;
  p.type = ProfileType::custom;
  p.label = "bench";
  return p;
}

// The clock covers filling the batch, executing it and reading the rows back; opening and
// destroying the database fall into the paused stretches. QCoro::waitFor blocks until its task
// ends, so the query starts after the write is done.
void BM_OurLayer(benchmark::State& state) {
  const auto rules = makeRules();
  std::size_t read = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    auto db = std::make_unique<Database>(dir.filePath("database.sqlite"));
    QCoro::waitFor(db->profilesDao().put(makeProfile()));
    state.ResumeTiming();
    Batch batch;
    db->rulesDao().setProfileRulesWithBatch(1, batch, rules);
    QCoro::waitFor(db->execute(std::move(batch)));
    auto back = QCoro::waitFor(db->rulesDao().queryProfileRules(1).get());
    read = back.size();
    benchmark::DoNotOptimize(back.data());
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  if (read != std::size_t(kRules)) state.SkipWithError("wrong row count");
}

void BM_RawSqlite(benchmark::State& state) {
  const auto rules = makeRules();
  std::size_t read = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    const QString path = dir.filePath("database.sqlite");
    {
      // The block lets Database create the file with its schema and destroys it before
      // sqlite3_open takes the same path.
      Database db(path);
      QCoro::waitFor(db.profilesDao().put(makeProfile()));
    }
    // These strings own the bytes bound below with SQLITE_STATIC, which tells SQLite to keep the
    // pointer instead of copying. They must stay alive and unchanged until the inserts are
    // finished.
    std::vector<std::string> contents, targets, keys;
    for (const auto& r : rules) {
      contents.push_back(r.content->toStdString());
      targets.push_back(r.ruleTarget->toStdString());
    }
    for (const QString& key : indexing().generateNKeys(kRules)) keys.push_back(key.toStdString());
    state.ResumeTiming();
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO rules (id, profile_id, rule_action, content, rule_target, rule_provider, sub_rule, "
                       "no_resolve, src, \"order\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE "
                       "SET profile_id = excluded.profile_id",
                       -1, &ins, nullptr);
    for (int i = 0; i < kRules; ++i) {
      sqlite3_bind_int64(ins, 1, rules[i].id);
      sqlite3_bind_int64(ins, 2, 1);
      sqlite3_bind_text(ins, 3, "DOMAIN_SUFFIX", -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 4, contents[i].data(), int(contents[i].size()), SQLITE_STATIC);
      sqlite3_bind_text(ins, 5, targets[i].data(), int(targets[i].size()), SQLITE_STATIC);
      sqlite3_bind_null(ins, 6);
      sqlite3_bind_null(ins, 7);
      sqlite3_bind_int(ins, 8, 0);
      sqlite3_bind_int(ins, 9, 0);
      sqlite3_bind_text(ins, 10, keys[i].data(), int(keys[i].size()), SQLITE_STATIC);
      if (sqlite3_step(ins) != SQLITE_DONE) state.SkipWithError("insert failed");
      // A stepped statement must be reset before new values can be bound. The old bindings survive
      // the reset, and the next round overwrites all ten.
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, profile_id, rule_action, content, rule_target, rule_provider, sub_rule, no_resolve, "
                       "src, \"order\" FROM rules WHERE profile_id = ? ORDER BY \"order\" ASC NULLS LAST",
                       -1, &sel, nullptr);
    sqlite3_bind_int64(sel, 1, 1);
    // Every column looked at, nothing copied: the floor under any mapping of the rows.
    std::size_t rows = 0, touched = 0;
    while (sqlite3_step(sel) == SQLITE_ROW) {
      for (int column = 0; column < 10; ++column) {
        // NULL columns take the integer branch, where they read as 0. A text adds its length and
        // its first byte, so "Proxy" adds 5 + 80 = 85. The sum serves only to keep the reads from
        // being optimized away.
        if (sqlite3_column_type(sel, column) == SQLITE_TEXT) {
          touched += std::size_t(sqlite3_column_bytes(sel, column)) + *sqlite3_column_text(sel, column);
        } else {
          touched += std::size_t(sqlite3_column_int64(sel, column));
        }
      }
      ++rows;
    }
    sqlite3_finalize(sel);
    sqlite3_close(db);
    read = rows;
    benchmark::DoNotOptimize(touched);
  }
  if (read != std::size_t(kRules)) state.SkipWithError("wrong row count");
}

// Iterations(5) becomes part of the reported name, "BM_RawSqlite/iterations:5", which main looks
// up; a new count here needs the same change there.
BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OurLayer)->Unit(benchmark::kMillisecond)->Iterations(5);

// Prints the usual console table and also keeps the time per iteration under the benchmark's name
// for main to divide. Aggregate rows such as means are passed over.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  RatioReporter reporter;
  veldra::bench::runBenchmarks(argc, argv, &reporter);
  const auto raw = reporter.times.find("BM_RawSqlite/iterations:5");
  const auto ours = reporter.times.find("BM_OurLayer/iterations:5");
  // When a filter leaves out either benchmark, its name is missing from the map and no ratio is
  // printed. 150 ms bare and 300 ms through our layer give 2.00, which still counts as met.
  if (raw != reporter.times.end() && ours != reporter.times.end() && raw->second > 0) {
    const double ratio = ours->second / raw->second;
    std::printf("100,000 rules written and read back: our layer %.1f ms, bare SQLite %.1f ms, ratio %.2f "
                "(goal <= 2): %s\n",
                ours->second, raw->second, ratio, ratio <= 2 ? "met" : "NOT met");
  }
  return 0;
}
