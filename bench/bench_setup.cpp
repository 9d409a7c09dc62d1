// The setup of the current profile end to end: a custom profile of 10,000 proxies in 500
// groups and 100,000 rules, read from the database, compiled, sealed, written and handed
// to a core that answers "config.setup" at once; then the same setup again, which the
// digest skip must answer without writing (limits: 1.5 s and 50 ms). The first setup of a
// program is timed apart, in fresh processes that open the seeded database as a start would:
// with nothing changed it hands the core the sealed file the last build left, and the
// process's second setup is then the one that reads the rows.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "actions/action_env.h"
#include "actions/setup_action.h"
#include "base/app_path.h"
#include "base/common_print.h"
#include "base/ids.h"
#include "base/large_buffer_platform.h"
#include "base/local_config_encryption.h"
#include "bench/bench_main.h"
#include "core/core_controller.h"
#include "core/core_handler.h"
#include "database/custom_proxies_dao.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"
#include "l10n/app_localizations.h"
#include "state/collections/profiles.h"
#include "state/global_state.h"
#include "state/providers/settings.h"

using namespace veldra;
using namespace veldra::actions;

namespace {

// Runs a task to its end; a failure is rethrown here (a bare waitFor would hang on it).
template <typename T>
T benchRun(QCoro::Task<T> task) {
  std::optional<T> out;
  std::exception_ptr failure;
  auto wrap = [](QCoro::Task<T> t, std::optional<T>& o, std::exception_ptr& f) -> QCoro::Task<void> {
    try {
      o.emplace(co_await std::move(t));
    } catch (...) {
      f = std::current_exception();
    }
  };
  QCoro::waitFor(wrap(std::move(task), out, failure));
  if (failure) std::rethrow_exception(failure);
  return *out;
}

class BenchKeys : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return std::optional<QByteArray>(QByteArray(32, '\x42')); }
};

class AnsweringCore : public CoreHandlerInterface {
 public:
  int setups = 0;
  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json>, std::optional<Millis>) override {
    if (method == CoreMethod::configSetup) ++setups;
    if (method == CoreMethod::providerList) co_return Json::array();
    co_return Json();
  }
  QCoro::Task<CoreLifecycleResult> start() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> restart() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> close() override { co_return CoreLifecycleResult{}; }
};

struct BenchWorld {
  QTemporaryDir made;
  QString rootPath;
  std::unique_ptr<AppPath> paths;
  std::unique_ptr<Database> db;
  std::unique_ptr<LocalConfigEncryption> encryption;
  AnsweringCore core;
  std::unique_ptr<CoreController> controller;
  ActionEnv env;
  std::shared_ptr<state::Container> container;

  // An empty folder is a new seeded world; a given one is a world seeded by an earlier process.
  explicit BenchWorld(const QString& seeded = {}, bool seedThere = false)
      : rootPath(seeded.isEmpty() ? made.path() : seeded) {
    AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
    AppFolderSources s;
    const QString r = rootPath;
    auto folder = [r](QString name) {
      return [r, name]() -> QCoro::Task<QString> {
        const QString p = QDir(r).filePath(name);
        QDir().mkpath(p);
        co_return p;
      };
    };
    s.data = folder("data");
    s.download = folder("downloads");
    s.temporary = folder("tmp");
    s.cache = folder("cache");
    s.executableDir = [r] { return r; };
    s.uniqueId = [] { return randomPipeId(); };
    paths = std::make_unique<AppPath>(s);
    encryption = std::make_unique<LocalConfigEncryption>(std::make_shared<BenchKeys>());
    // Proxy credentials are stored sealed, as the application stores them.
    db = std::make_unique<Database>(QDir(r).filePath("database.sqlite"), encryption.get());
    CoreController::Parts parts;
    parts.paths = paths.get();
    controller = std::make_unique<CoreController>(core, std::move(parts));
    env.core = &core;
    env.controller = controller.get();
    env.paths = paths.get();
    env.encryption = encryption.get();
    container = std::make_shared<state::Container>(std::vector<state::Override>{
        state::databaseProvider.overrideWithValue(db.get()), actionEnvProvider.overrideWithValue(&env)});
    auto& global = state::GlobalState::instance();
    if (!global.isContainerSet()) global.setContainer(container);
    if (seeded.isEmpty() || seedThere) {
      seed();
    } else {
      selectStored();
    }
  }

  // As at start: the profiles come from the database, and the stored one is current.
  void selectStored() {
    while (container->read(state::profilesProvider).isEmpty()) QCoreApplication::processEvents();
    container->notifier(state::currentProfileIdProvider).setState(container->read(state::profilesProvider).first().id);
  }

  void seed() {
    Profile profile = Profile::custom("big");
    benchRun([](Database* d, Profile p) -> QCoro::Task<bool> {
      co_await d->profilesDao().put(toCompanion(p));
      co_return true;
    }(db.get(), profile));
    std::vector<RawCustomProxy> proxies;
    for (int i = 0; i < 10000; ++i) {
      CustomProxy p;
      p.id = snowflake().id();
      p.definition = {{"name", "Node " + std::to_string(i)}, {"type", "trojan"},
                      {"server", "edge-" + std::to_string(i) + ".example.net"}, {"port", 443},
                      {"password", "pa55-" + std::to_string(i)}, {"udp", true}};
      proxies.push_back(toCompanion(p));
    }
    std::vector<RawProxyGroup> groups;
    for (int g = 0; g < 500; ++g) {
      ProxyGroup group;
      group.id = snowflake().id();
      group.name = QStringLiteral("Group %1").arg(g);
      QStringList members;
      for (int k = 0; k < 20; ++k) members << QStringLiteral("Node %1").arg(g * 20 + k);
      group.proxies = members;
      groups.push_back(toCompanion(group, profile.id));
    }
    std::vector<RawRule> rules;
    for (int i = 0; i < 100000; ++i) {
      rules.push_back(toCompanion(Rule::parse(QStringLiteral("DOMAIN-SUFFIX,site-%1.example.com,Group %2").arg(i).arg(i % 500)),
                                  profile.id));
    }
    Batch batch;
    benchRun([](Database* d, Batch* b, std::vector<RawCustomProxy> p) -> QCoro::Task<bool> {
      co_await d->customProxiesDao().putAllWithBatch(*b, std::move(p));
      co_return true;
    }(db.get(), &batch, std::move(proxies)));
    db->proxyGroupsDao().setProfileGroupsWithBatch(profile.id, batch, std::move(groups));
    db->rulesDao().setProfileRulesWithBatch(profile.id, batch, std::move(rules));
    benchRun([](Database* d, Batch b) -> QCoro::Task<bool> {
      co_await d->execute(std::move(b));
      co_return true;
    }(db.get(), std::move(batch)));
    container->notifier(state::profilesProvider).put(profile);
    container->notifier(state::currentProfileIdProvider).setState(profile.id);
    while (container->notifier(state::profilesProvider).pendingWrites() > 0) QCoreApplication::processEvents();
  }
  SetupAction& setup() { return container->notifier(setupActionProvider); }
};

BenchWorld* world = nullptr;
double forcedMs = 0;
double skipMs = 0;
std::vector<double> forcedRuns;

void BM_SetupEndToEnd(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = benchRun(world->setup().applyProfile(true, true));
    forcedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    forcedRuns.push_back(forcedMs);
    if (!ok) state.SkipWithError("setup failed");
  }
}
BENCHMARK(BM_SetupEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_UnchangedResetup(benchmark::State& state) {
  const int before = world->core.setups;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchRun(world->setup().applyProfile(true));
    skipMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  if (world->core.setups != before) state.SkipWithError("the unchanged setup reached the core");
}
BENCHMARK(BM_UnchangedResetup)->Unit(benchmark::kMillisecond)->Iterations(5);

double timedSetup(BenchWorld& w) {
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = benchRun(w.setup().applyProfile(true, true));
  if (!ok) throw std::runtime_error("setup failed");
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Pages the process touched for the first time (each one a fault, at a few µs apiece).
long minorFaults() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

const QString kFirstRunArg = QStringLiteral("--first-run=");
// Seeds a world into an empty folder and keeps it, for profiling one first run alone
// (valgrind on "--first-run=" over that folder).
const QString kSeedArg = QStringLiteral("--seed=");

// A fresh process over a seeded world: its first setup, then a second one, each with the
// pages it touched first.
int firstRunChild(const QString& folder) {
  try {
    BenchWorld w(folder);
    const long before = minorFaults();
    const double first = timedSetup(w);
    const long afterFirst = minorFaults();
    // The digest of the configuration handed to the core: a change in how the inputs are
    // read must leave it as it was.
    const QString md5 = state::GlobalState::instance().appliedConfigMd5.value_or(QStringLiteral("none"));
    const double second = timedSetup(w);
    const long afterSecond = minorFaults();
    std::printf("%.3f %.3f %ld %ld %s\n", first, second, afterFirst - before, afterSecond - afterFirst, qPrintable(md5));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "first run failed: %s\n", qPrintable(compactError(e)));
    return 1;
  }
  return 0;
}

// The first setup of 5 fresh processes over this world's database.
bool reportFirstRuns(const BenchWorld& w, const QString& built) {
  std::vector<double> firsts;
  std::vector<double> seconds;
  std::vector<double> firstFaults;
  std::vector<double> secondFaults;
  QSet<QByteArray> digests;
  for (int i = 0; i < 5; ++i) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {kFirstRunArg + w.rootPath});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
      std::fprintf(stderr, "a first-run process failed\n");
      return false;
    }
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 5) return false;
    digests.insert(parts[4]);
    firsts.push_back(parts[0].toDouble());
    seconds.push_back(parts[1].toDouble());
    firstFaults.push_back(parts[2].toDouble());
    secondFaults.push_back(parts[3].toDouble());
  }
  std::printf("first setup in a fresh process, each:");
  for (const double ms : firsts) std::printf(" %.1f", ms);
  const double median = bench::median(firsts);
  std::printf(" ms\nfirst setup in a fresh process, median: %.1f ms; goal < 100 ms: %s (its second setup %.1f ms)\n",
              median, median < 100 ? "met" : "NOT MET", bench::median(seconds));
  std::printf("pages first touched: first setup %.0f, second setup %.0f (medians)\n", bench::median(firstFaults),
              bench::median(secondFaults));
  std::printf("configuration handed to the core, md5: %s\n",
              digests.size() == 1 ? digests.begin()->constData() : "differs between the processes");
  if (digests.size() != 1) return false;
  // What a first run hands over must be what this process built.
  const bool same = QString::fromLatin1(*digests.begin()) == built;
  std::printf("the same as this process's build: %s\n", same ? "yes" : "NO");
  if (!same) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  platform::keepFreedHeapForReuse();  // as the program's start does
  QCoreApplication app(argc, argv);
  for (const QString& arg : app.arguments()) {
    if (arg.startsWith(kFirstRunArg)) return firstRunChild(arg.mid(kFirstRunArg.size()));
    if (arg.startsWith(kSeedArg)) {
      BenchWorld seeded(arg.mid(kSeedArg.size()), true);
      return 0;
    }
  }
  std::unique_ptr<BenchWorld> made;
  try {
    made = std::make_unique<BenchWorld>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "seeding failed: %s\n", qPrintable(compactError(e)));
    return 1;
  }
  BenchWorld& w = *made;
  world = &w;
  veldra::bench::runBenchmarks(argc, argv);
  std::printf("setup end to end, each run:");
  for (const double ms : forcedRuns) std::printf(" %.1f", ms);
  std::printf(" ms\n");
  // The first run also reads the profile's rows from the database into the state; later runs
  // find them there, as every setup after the program's first does.
  if (forcedRuns.size() > 1) {
    const double median = bench::median(std::vector<double>(forcedRuns.begin() + 1, forcedRuns.end()));
    std::printf("setup end to end, median of the runs after the first: %.1f ms (first run %.1f ms)\n", median,
                forcedRuns.front());
  }
  std::printf("setup end to end: %.1f ms (limit 1500), unchanged re-setup: %.1f ms (limit 50)\n", forcedMs, skipMs);
  world = nullptr;
  const QString built = state::GlobalState::instance().appliedConfigMd5.value_or(QString());
  return reportFirstRuns(w, built) ? 0 : 1;
}
