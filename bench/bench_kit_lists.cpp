// The kit's virtualised list under load, painted into the real raster backing store of a shown
// window on the offscreen platform at DPR 2:
//  - scrolling a 100,000-row list of grouped-card rows (icon, two lines, trailing figure,
//    hairline separator) by a fractional delta every frame: median frame under 4 ms;
//  - the live connections case: a 2,000-row list scrolled to the middle whose data is replaced
//    every second (every row's figures change, rows come and go above and below the view):
//    the update plus the next frame under 6 ms, with the rows in view not moving.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "bench/offscreen_screens.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/list_view.h"

namespace {

using namespace orvia;

constexpr int kWarmup = 30;
constexpr int kFrames = 600;
constexpr double kDelta = 9.7;

struct Connection {
  ItemKey key;
  int down;
};

class ConnectionRows : public ListChildDelegate {
 public:
  ConnectionRows(const ListLook* look, std::size_t count) : look_(look) {
    for (std::size_t i = 0; i < count; ++i) rows_.push_back({next_++, int(i * 37 % 900)});
    reindex();
  }
  // One second of live traffic: every figure changes, 6 connections close and 6 open, spread
  // over the list (some above the view, some below).
  void tick(int second) {
    for (int k = 0; k < 6; ++k) rows_.erase(rows_.begin() + std::ptrdiff_t((k * 331 + second * 97) % (rows_.size() - 1)));
    for (int k = 0; k < 6; ++k) {
      rows_.insert(rows_.begin() + std::ptrdiff_t((k * 353 + second * 89) % rows_.size()), Connection{next_++, 0});
    }
    for (Connection& c : rows_) c.down = (c.down + 17) % 1000;
    reindex();
  }
  void reindex() {
    index_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) index_[rows_[i].key] = i;
  }
  std::size_t itemCount() const override { return rows_.size(); }
  ItemKey keyOf(std::size_t i) const override { return rows_[i].key; }
  std::optional<std::size_t> indexOfKey(ItemKey key) const override {
    auto it = index_.find(key);
    return it == index_.end() ? std::nullopt : std::optional<std::size_t>(it->second);
  }
  std::unique_ptr<ListItem> build(std::size_t i, std::unique_ptr<ListItem> recycled) override {
    std::unique_ptr<TextListItem> row(static_cast<TextListItem*>(recycled.release()));
    if (!row) row = std::make_unique<TextListItem>(look_);
    const Connection& c = rows_[i];
    row->set(QStringLiteral("connection-%1.example.net").arg(c.key),
             QStringLiteral("DOMAIN-SUFFIX · Proxy · %1 KB/s").arg(c.down),
             QStringLiteral("%1 ms").arg(c.down % 300 + 12), std::optional<ItemPosition>(ItemPosition::middle));
    return row;
  }
  double estimateExtent(std::optional<std::size_t>, double) override { return 64; }

 private:
  const ListLook* look_;
  std::vector<Connection> rows_;
  std::unordered_map<ItemKey, std::size_t> index_;
  ItemKey next_ = 1;
};

ListLook benchLook() {
  ListLook l;
  l.card = QColor(0xff, 0xfb, 0xfe);
  l.cardPressed = QColor(0xe6, 0xe0, 0xe9);
  l.cardError = QColor(0xf9, 0xde, 0xdc);
  l.onSurface = QColor(0x1c, 0x1b, 0x1f);
  l.onSurfaceVariant = QColor(0x49, 0x45, 0x4f);
  l.divider = QColor(0x1c, 0x1b, 0x1f, 36);
  l.leading = QColor(0x67, 0x50, 0xa4);
  TextStyle base;
  base.fontSize = 17;
  base.height = 22.0 / 17;
  base.color = l.onSurface;
  l.title = base;
  l.subtitle = base;
  l.subtitle.fontSize = 15;
  l.subtitle.height = 20.0 / 15;
  l.subtitle.color = l.onSurfaceVariant;
  l.trailing = l.subtitle;
  l.trailing.fontSize = 11;
  l.trailing.fontWeight = 600;
  l.trailing.tabularFigures = true;
  l.devicePixelRatio = 2;
  return l;
}

struct Scene {
  explicit Scene(std::size_t rows) : look(benchLook()), data(&look, rows) {
    window = std::make_unique<QWidget>();
    window->resize(480, 900);
    view = new OrviaListView(data, window.get());
    view->setGeometry(0, 0, 480, 900);
    view->setBackground([] { return QColor(0xf3, 0xed, 0xf7); });
    const auto screens = QGuiApplication::screens();
    window->move(screens.value(1, QGuiApplication::primaryScreen())->geometry().topLeft() + QPoint(20, 20));
    window->show();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 100) QApplication::processEvents();
  }
  // As the frame clock does on a frame: deliver the posted paint into the backing store.
  void frame() {
    view->update();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  }
  ListLook look;
  ConnectionRows data;
  std::unique_ptr<QWidget> window;
  OrviaListView* view;
};

using veldra::bench::percentile;

void report(benchmark::State& state, const std::vector<double>& frames, const char* what) {
  const double median = percentile(frames, 0.5);
  state.SetIterationTime(std::accumulate(frames.begin(), frames.end(), 0.0) / 1000.0);
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = percentile(frames, 0.99);
  state.counters["max_ms"] = *std::max_element(frames.begin(), frames.end());
  std::printf("%s: median %.3f ms, p99 %.3f ms, max %.3f ms over %zu frames\n", what, median,
              percentile(frames, 0.99), *std::max_element(frames.begin(), frames.end()), frames.size());
}

void scrollHundredThousand(benchmark::State& state) {
  Scene scene(100000);
  if (std::abs(scene.view->devicePixelRatioF() - 2) > 1e-9) {
    state.SkipWithError("the window did not get device pixel ratio 2");
    return;
  }
  for (auto _ : state) {
    std::vector<double> frames;
    std::size_t maxObjects = 0;
    // Start deep in the list, then scroll frame by frame.
    scene.view->position().jumpTo(64.0 * 40000);
    scene.frame();
    for (int i = 0; i < kWarmup + kFrames; ++i) {
      QElapsedTimer t;
      t.start();
      scene.view->position().jumpTo(scene.view->position().pixels() + kDelta);
      scene.frame();
      const double ms = double(t.nsecsElapsed()) / 1e6;
      if (i >= kWarmup) frames.push_back(ms);
      maxObjects = std::max(maxObjects, scene.view->list().liveItemObjects());
    }
    report(state, frames, "scroll 100,000 rows, DPR 2");
    state.counters["row_objects_max"] = double(maxObjects);
    std::printf("  row objects alive at most: %zu (created over the run: %zu)\n", maxObjects,
                scene.view->list().createdItemObjects());
  }
}

void liveReplace(benchmark::State& state) {
  Scene scene(2000);
  for (auto _ : state) {
    std::vector<double> frames;
    int moved = 0;
    int closed = 0;
    scene.view->layoutIfNeeded();
    scene.view->controller().jumpToItem(1000, scene.view->position());
    scene.frame();
    scene.frame();
    for (int second = 0; second < 200; ++second) {
      // The first wholly visible row (the one the list anchors to), by key, and where it stands.
      std::size_t at = *scene.view->indexAt(QPointF(100, 0));
      if (scene.view->itemRect(at)->top() < 0) ++at;
      const ItemKey key = scene.data.keyOf(at);
      const double before = scene.view->itemRect(at)->top();
      QElapsedTimer t;
      t.start();
      scene.data.tick(second);
      scene.view->dataChanged();
      scene.frame();
      frames.push_back(double(t.nsecsElapsed()) / 1e6);
      const auto now = scene.data.indexOfKey(key);
      if (!now) {
        ++closed;  // that connection closed: the rows below it close up, as they should
        continue;
      }
      const auto rect = scene.view->itemRect(*now);
      if (!rect || std::abs(rect->top() - before) > 1e-6) ++moved;
    }
    report(state, frames, "replace 2,000 rows' data mid-list + next frame, DPR 2");
    state.counters["rows_in_view_moved"] = moved;
    std::printf("  updates after which the anchored row in view moved: %d of %d (it closed in %d)\n", moved,
                200 - closed, closed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("kit-lists"), veldra::bench::kDpr1And2Screens);
  if (!app) return 1;
  benchmark::RegisterBenchmark("KitLists/Scroll100k/DPR2", scrollHundredThousand)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("KitLists/LiveReplace2000/DPR2", liveReplace)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  veldra::bench::runBenchmarks(argc, argv);
  std::printf("goals at DPR 2: scroll median < 4 ms; live replace (update + next frame) median < 6 ms, rows in view still\n");
  return 0;
}
