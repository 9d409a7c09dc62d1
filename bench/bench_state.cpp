// The state container under load: a 2,000-connection update through a derived view to 50
// listeners, a root change fanning out to 1,000 derived providers in a 10,000-provider graph,
// and the memory of an idle provider.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QList>

#include <cstdio>
#include <deque>
#include <memory>

#include "bench/bench_main.h"
#include "state/container/provider.h"

using namespace veldra;
using namespace veldra::state;

namespace {

// The defaulted comparison of View compares its list of Conn element by element, so Conn needs its
// own equality.
struct Conn {
  QString id;
  QString host;
  int chain = 0;
  bool operator==(const Conn&) const = default;
};
struct Conns : Notifier<QList<Conn>> {
  QList<Conn> build() override { return {}; }
};
const NotifierProvider<Conns> connsProvider("connsProvider", Lifespan::keepAlive);
struct View {
  QList<Conn> filtered;
  // Counts the kept connections by chain number; a chain whose connections were all dropped has no
  // entry.
  QMap<int, int> perChain;
  bool operator==(const View&) const = default;
};
const Provider<View> viewProvider("viewProvider", Lifespan::autoDispose, [](Ref& ref) {
  View v;
  for (const auto& c : ref.watch(connsProvider)) {
    // Drops a host with a 7 anywhere in its name: host7, host70 and host170 go, host68 stays.
    if (c.host.contains(QLatin1Char('7'))) continue;
    v.filtered << c;
    ++v.perChain[c.chain];
  }
  return v;
});

void BM_ConnectionUpdate(benchmark::State& state) {
  Container c;
  std::vector<Subscription> subs;
  int seen = 0;
  for (int i = 0; i < 50; ++i) subs.push_back(c.listen(viewProvider, [&](const auto&, const View&) { ++seen; }));
  int round = 0;
  for (auto _ : state) {
    QList<Conn> list;
    list.reserve(2000);
    // Adding the round shifts the hosts under fixed ids, so successive lists differ and the filter
    // drops other rows: id 6 is host6 and kept in round 0, host7 and dropped in round 1.
    for (int i = 0; i < 2000; ++i) list << Conn{QString::number(i), QStringLiteral("host%1").arg(i + round), i % 16};
    ++round;
    c.notifier(connsProvider).setState(std::move(list));
  }
  benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_ConnectionUpdate)->Unit(benchmark::kMillisecond);

struct Root : Notifier<int> {
  int build() override { return 0; }
};
const NotifierProvider<Root> rootProvider("rootProvider", Lifespan::keepAlive);
// The key is captured by value because the inner lambda runs later, when the reference k may no
// longer be valid.
const Family<int, Provider<int>> derivedProvider("derivedProvider", [](QString name, const int& k) {
  return std::make_unique<Provider<int>>(std::move(name), Lifespan::keepAlive, [k](Ref& r) { return r.watch(rootProvider) + k; });
});
struct Idle : Notifier<int> {
  int build() override { return 1; }
};
const Family<int, NotifierProvider<Idle>> idleProvider("idleProvider", [](QString name, const int&) {
  return std::make_unique<NotifierProvider<Idle>>(std::move(name), Lifespan::keepAlive);
});

void BM_FanOut(benchmark::State& state) {
  Container c;
  // These 9,000 do not watch the root; with the 1,000 derived ones below they make up the 10,000.
  for (int i = 0; i < 9000; ++i) c.read(idleProvider(i));
  std::vector<Subscription> subs;
  for (int i = 0; i < 1000; ++i) subs.push_back(c.listen(derivedProvider(i), [](const auto&, const int&) {}));
  // Adding one gives the root a new value each time, so every derived sum changes too: with the
  // root going from 0 to 1, key 5 goes from 5 to 6.
  for (auto _ : state) c.notifier(rootProvider).setState(c.read(rootProvider) + 1);
}
BENCHMARK(BM_FanOut)->Unit(benchmark::kMillisecond);

// Resident size from the second field of statm, which counts pages; the factor 4 holds for 4 KiB
// pages. Returns 0 if the file can't be opened or parsed.
long rssKb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, rss = 0;
  if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
  std::fclose(f);
  return rss * 4;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  {
    // Keys from 100000 up stay clear of the 0 to 8999 that BM_FanOut uses.
    for (int i = 100000; i < 100000 + 20000; ++i) idleProvider(i);  // definitions, counted apart
    Container c;
    const long before = rssKb();
    for (int i = 100000; i < 100000 + 20000; ++i) c.read(idleProvider(i));
    const long after = rssKb();
    // Growth of 20,000 KiB over 20,000 providers would print 1024 bytes.
    std::printf("memory per idle provider: about %.0f bytes (%d providers)\n", (after - before) * 1024.0 / 20000, 20000);
  }
  return veldra::bench::runBenchmarks(argc, argv);
}
