// A keyed update of the kit's animated list: 5,000 items, 100 changes (25 inserts, 25 removals
// and 50 moves, spread over the list, some in view), from the new key list to the animations
// running: the diff, the re-keyed layout and the placing of the rows in view, where moved rows
// start their slides. Goal: under 2 ms. The raster of the frame that follows (DPR 2) is reported
// beside it.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include "bench/bench_main.h"
#include "orvia_ui/lists/keyed_animated_list.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace {

using namespace orvia;

class BenchRow : public ListItem {
 public:
  double layout(double) override { return 64; }
  void paint(QPainter& p, const QRectF& r) const override {
    p.fillRect(r.adjusted(16, 2, -16, -2), QColor(0xff, 0xfb, 0xfe));
    p.fillRect(QRectF(r.left() + 32, r.top() + 20, 120, 10), QColor(0x49, 0x45, 0x4f));
  }
};

std::vector<ItemKey> changed(const std::vector<ItemKey>& base, ItemKey& nextKey, std::mt19937& rng) {
  std::vector<ItemKey> keys = base;
  // Removals and inserts: 25 each, some in the first screen.
  for (int i = 0; i < 25; ++i) {
    std::uniform_int_distribution<std::size_t> at(0, keys.size() - 1);
    const std::size_t where = i < 3 ? std::size_t(2 + i * 3) : at(rng);
    keys.erase(keys.begin() + std::ptrdiff_t(where));
  }
  for (int i = 0; i < 25; ++i) {
    std::uniform_int_distribution<std::size_t> at(0, keys.size());
    const std::size_t where = i < 3 ? std::size_t(4 + i * 3) : at(rng);
    keys.insert(keys.begin() + std::ptrdiff_t(where), nextKey++);
  }
  // 50 moves.
  for (int i = 0; i < 50; ++i) {
    std::uniform_int_distribution<std::size_t> at(0, keys.size() - 1);
    const std::size_t from = i < 3 ? std::size_t(1 + i) : at(rng);
    const std::size_t to = i < 3 ? std::size_t(8 + i) : at(rng);
    const ItemKey k = keys[from];
    keys.erase(keys.begin() + std::ptrdiff_t(from));
    keys.insert(keys.begin() + std::ptrdiff_t(std::min(to, keys.size())), k);
  }
  return keys;
}

void keyedUpdate(benchmark::State& state) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  KeyedAnimatedList list(
      [](ItemKey, std::unique_ptr<ListItem> recycled) {
        return recycled ? std::move(recycled) : std::unique_ptr<ListItem>(std::make_unique<BenchRow>());
      },
      64, milliseconds(300));
  std::vector<ItemKey> base(5000);
  std::iota(base.begin(), base.end(), ItemKey{1});
  ItemKey nextKey = 100000;
  std::mt19937 rng(7);
  list.setKeys(base);
  list.view().resize(480, 900);
  QImage target(960, 1800, QImage::Format_ARGB32_Premultiplied);
  target.setDevicePixelRatio(2);
  {
    QPainter p(&target);
    list.view().paintRows(p);
  }
  std::vector<double> times;
  std::vector<ItemKey> current = base;
  std::size_t animated = 0, slid = 0;
  double split[3] = {0, 0, 0};  // diff and re-keying, layout and slide start, the frame's raster
  for (auto _ : state) {
    state.PauseTiming();
    // Let the previous change finish, as a second between live updates would.
    clock.pumpUntilIdle();
    std::vector<ItemKey> next = changed(current, nextKey, rng);
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    list.setKeys(next);
    const double diffMs = double(t.nsecsElapsed()) / 1e6;
    list.view().layoutIfNeeded();
    list.view().placeRows();  // moved rows start their slides here
    const double ms = double(t.nsecsElapsed()) / 1e6;
    split[0] += diffMs;
    split[1] += ms - diffMs;
    {
      QPainter p(&target);
      list.view().paintRows(p);
    }
    split[2] += double(t.nsecsElapsed()) / 1e6 - ms;
    times.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
    animated += list.animatedKeys().size();
    slid += list.slidKeys().size();
    if (!list.transitionRunning()) state.SkipWithError("the change did not animate");
    current = std::move(next);
  }
  const veldra::bench::Figures f = veldra::bench::summary(times);
  const double median = f.median;
  state.counters["median_ms"] = median;
  state.counters["max_ms"] = f.worst;
  state.counters["rows_growing_or_shrinking"] = double(animated) / double(times.size());
  state.counters["rows_sliding"] = double(slid) / double(times.size());
  std::printf("keyed update, 5,000 items, 100 changes: median %.3f ms, max %.3f ms over %zu updates\n", median,
              f.worst, times.size());
  const double n = double(times.size());
  std::printf("  mean: diff and re-keying %.3f ms, layout and slide start %.3f ms; then the frame's raster %.3f ms\n", split[0] / n,
              split[1] / n, split[2] / n);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> qtArgs{argv[0], const_cast<char*>("-platform"), const_cast<char*>("offscreen"), nullptr};
  int qtArgc = 3;
  QApplication app(qtArgc, qtArgs.data());
  benchmark::RegisterBenchmark("KitAnimatedLists/KeyedUpdate5000x100", keyedUpdate)
      ->Iterations(200)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  return veldra::bench::runBenchmarks(argc, argv);
}
