// The connections (live) and requests (recent) pages at DPR 2 on the offscreen platform with
// 2,000 live rows (and the live page again with 20,000) updated once a (simulated) second: the
// frame of each update (apply the new list, rank it, rebuild changed rows, repaint the window),
// scrolling frames through the list, and the memory of each page sampled every 60 updates over
// 600 updates (ten minutes at 1 Hz): the resident set, which never shrinks once the heap keeps
// its freed pages, and the heap in use, which shows a leak to the byte.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>

#include <malloc.h>
#include <valgrind/callgrind.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "app/tests/components/components_test_support.h"
#include "base/large_buffer_platform.h"
#include "bench/offscreen_screens.h"
#include "components/page_activity.h"
#include "components/record/record_feed_list.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/providers/runtime_providers.h"
#include "views/connection/requests_view.h"

namespace {

using namespace veldra;

using veldra::bench::Figures;
using veldra::bench::summary;
Figures g_liveUpdate, g_liveScroll, g_recentUpdate, g_recentScroll;
Figures g_live20kUpdate, g_live20kUpdateCpu;
// The UI thread's processor time of each update frame: on a loaded machine the wall time also
// holds the time the thread waited for a core.
Figures g_liveUpdateCpu, g_recentUpdateCpu;

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
struct Memory {
  std::vector<double> rss, heap;  // MiB, one sample a simulated minute
};
Memory g_liveMemory, g_recentMemory;

double heapInUseMiB() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

double rssMiB() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const auto parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

struct Window {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override{clock};
  orvia::ScopedAnimationsDisabled animations{false};
  orvia::Theme window{orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))})};
  explicit Window(QSize size) {
    window.resize(size);
    orvia::ViewScope::provide(&window, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    // The page is not the active one: no poll reaches for a core, the benchmark feeds it.
    PageActivityScope::provide(&window, false);
    test::installComponentTexts(&window);
    for (QScreen* screen : QGuiApplication::screens()) {
      if (screen->devicePixelRatio() == 2.0) window.move(screen->geometry().topLeft() + QPoint(20, 20));
    }
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      clock.pumpUntilIdle(orvia::milliseconds(16), 200);
    }
  }
  // The rest of the second until the next update: the rows' slides run their frames and end, as
  // they do in the program (with the clock standing still their starts piled up, a growth of
  // memory that only the benchmark had).
  void restOfTheSecond() {
    clock.pumpUntilIdle(orvia::milliseconds(16), 60);
    QApplication::processEvents();
  }
};

const QDateTime kStart(QDate(2026, 5, 1), QTime(12, 0, 0));

QList<TrackerInfo> connections(int count) {
  QList<TrackerInfo> out;
  for (int i = 0; i < count; ++i) {
    TrackerInfo t;
    t.id = QStringLiteral("c%1").arg(i);
    t.start = kStart.addSecs(i % 600);
    t.metadata.edit().network = i % 4 ? QStringLiteral("tcp") : QStringLiteral("udp");
    t.metadata.edit().host = QStringLiteral("host%1.example.com").arg(i % 97);
    t.metadata.edit().destinationIP = QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg((i / 256) % 256).arg(i % 256);
    t.metadata.edit().destinationPort = QStringLiteral("443");
    t.metadata.edit().sourceIP = QStringLiteral("192.168.1.5");
    t.metadata.edit().sourcePort = QString::number(40000 + i);
    t.metadata.edit().process = QStringLiteral("app%1").arg(i % 13);
    t.rule = QStringLiteral("DOMAIN-SUFFIX");
    t.rulePayload = QStringLiteral("example.com");
    t.chains = {QStringLiteral("Node %1").arg(i % 7), QStringLiteral("Proxy")};
    out.push_back(t);
  }
  return out;
}

// One second of traffic: a quarter of the connections move some bytes.
void tick(QList<TrackerInfo>& list, std::mt19937& rng) {
  std::uniform_int_distribution<int> pick(0, int(list.size()) - 1);
  std::uniform_int_distribution<int> bytes(1, 200000);
  for (int n = 0; n < int(list.size()) / 4; ++n) {
    TrackerInfo& t = list[pick(rng)];
    t.download += bytes(rng);
    t.upload += bytes(rng) / 10;
  }
}

void scrollFrames(Window& w, orvia::OrviaListView& view, std::vector<double>& frames) {
  auto& position = view.position();
  for (int y = 0; y < 20000; y += 180) {
    QElapsedTimer f;
    f.start();
    position.jumpTo(y);
    w.window.repaint();
    frames.push_back(f.nsecsElapsed() / 1e6);
  }
  position.jumpTo(0);
}

void sampleMemory(Memory& m) {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  m.rss.push_back(rssMiB());
  m.heap.push_back(heapInUseMiB());
}

void printMemory(const char* page, const Memory& m) {
  if (m.heap.empty()) return;
  std::printf("%s, per simulated minute of 1 Hz updates: RSS (MiB)", page);
  for (double r : m.rss) std::printf(" %.1f", r);
  std::printf("; heap in use (MiB)");
  for (double h : m.heap) std::printf(" %.1f", h);
  // The first sample is after the page's first minute, with its caches made.
  std::printf("; growth minute 0 to 10: RSS %+.1f MiB, heap %+.2f MiB\n", m.rss.back() - m.rss.front(),
              m.heap.back() - m.heap.front());
}

// The live page over `rows` connections updated once a second for `seconds`: each update
// frame's wall and UI-thread processor time after the first five.
struct LivePage {
  explicit LivePage(int rows, QSize size = QSize(1280, 800))
      : w(size), view(new RequestsView(container, RequestFeed::live, &w.window)), list(connections(rows)) {
    w.window.setChild(view);
    w.window.show();
    view->applyConnections(list, kStart);
    w.settle();
  }
  void updates(int seconds, std::vector<double>& wall, std::vector<double>& cpu) {
    for (int second = 1; second <= seconds; ++second) {
      tick(list, rng);
      QElapsedTimer f;
      f.start();
      const double c0 = threadCpuMs();
      // Under callgrind (`--collect-atstart=no`) the measured update frames alone are collected.
      if (second > 5) CALLGRIND_TOGGLE_COLLECT;
      view->applyConnections(list, kStart.addSecs(second));
      w.window.repaint();
      if (second > 5) {
        CALLGRIND_TOGGLE_COLLECT;
        wall.push_back(f.nsecsElapsed() / 1e6);
        cpu.push_back(threadCpuMs() - c0);
      }
      w.restOfTheSecond();
    }
  }
  state::Container container;
  Window w;
  RequestsView* view;
  std::mt19937 rng{7};
  QList<TrackerInfo> list;
};

// 20,000 rows: the update frames only.
void BM_LiveConnections20000(benchmark::State& state) {
  for (auto _ : state) {
    LivePage page(20000);
    std::vector<double> updates, updatesCpu;
    page.updates(60, updates, updatesCpu);
    g_live20kUpdate = summary(updates);
    g_live20kUpdateCpu = summary(updatesCpu);
  }
  state.counters["update_median_ms"] = g_live20kUpdate.median;
  state.counters["update_p99_ms"] = g_live20kUpdate.p99;
  state.counters["update_cpu_median_ms"] = g_live20kUpdateCpu.median;
}

void BM_LiveConnections(benchmark::State& state) {
  for (auto _ : state) {
    LivePage page(2000);
    Window& w = page.w;
    RequestsView* view = page.view;
    auto& rng = page.rng;
    auto& list = page.list;
    std::vector<double> updates, updatesCpu;
    page.updates(120, updates, updatesCpu);
    std::vector<double> scroll;
    scrollFrames(w, view->shownView(), scroll);
    g_liveUpdate = summary(updates);
    g_liveUpdateCpu = summary(updatesCpu);
    g_liveScroll = summary(scroll);
    // Ten minutes of 1 Hz updates, memory each minute.
    for (int minute = 0; minute <= 10; ++minute) {
      for (int s = 0; s < 60; ++s) {
        tick(list, rng);
        view->applyConnections(list, kStart.addSecs(1000 + minute * 60 + s));
        w.window.repaint();
        w.restOfTheSecond();
      }
      sampleMemory(g_liveMemory);
    }
  }
  state.counters["update_median_ms"] = g_liveUpdate.median;
  state.counters["update_p99_ms"] = g_liveUpdate.p99;
  state.counters["update_cpu_median_ms"] = g_liveUpdateCpu.median;
  state.counters["scroll_median_ms"] = g_liveScroll.median;
}

void BM_RecentRequests(benchmark::State& state) {
  for (auto _ : state) {
    state::Container container;
    Window w(QSize(1280, 800));
    auto* view = new RequestsView(container, RequestFeed::recent, &w.window);
    w.window.setChild(view);
    w.window.show();
    QList<TrackerInfo> all = connections(2600);
    view->setRequests(all.mid(0, 2000));
    w.settle();
    std::vector<double> updates, updatesCpu;
    for (int second = 1; second <= 120; ++second) {
      // The bounded list moves on by five requests a second.
      const int from = std::min(600, second * 5);
      QElapsedTimer f;
      f.start();
      const double c0 = threadCpuMs();
      view->setRequests(all.mid(from, 2000));
      w.window.repaint();
      if (second > 5) {
        updates.push_back(f.nsecsElapsed() / 1e6);
        updatesCpu.push_back(threadCpuMs() - c0);
      }
      w.restOfTheSecond();
    }
    std::vector<double> scroll;
    scrollFrames(w, view->shownView(), scroll);
    g_recentUpdate = summary(updates);
    g_recentUpdateCpu = summary(updatesCpu);
    g_recentScroll = summary(scroll);
    // Ten minutes at five requests a second: the bounded list goes round and round.
    for (int minute = 0; minute <= 10; ++minute) {
      for (int s = 0; s < 60; ++s) {
        const int from = (minute * 60 + s) * 5 % 600;
        view->setRequests(all.mid(from, 2000));
        w.window.repaint();
        w.restOfTheSecond();
      }
      sampleMemory(g_recentMemory);
    }
  }
  state.counters["update_median_ms"] = g_recentUpdate.median;
  state.counters["update_p99_ms"] = g_recentUpdate.p99;
  state.counters["update_cpu_median_ms"] = g_recentUpdateCpu.median;
  state.counters["scroll_median_ms"] = g_recentScroll.median;
}

// The live page with 40 connections whose speeds change every simulated second, as real traffic
// does (a table at 1280 wide, cards at 424): each second the new figures are applied (the rows re-rank and slide for 300 ms), then
// the second's frames run at 60 Hz, each painting what its motions dirtied as the program's
// clock does. The process's processor time per second (median, the raster engine's helper
// threads included); under callgrind the measured seconds alone are collected
// (`--collect-atstart=no`).
void BM_LiveConnectionsMotion(benchmark::State& state) {
  std::vector<double> seconds;
  for (auto _ : state) {
    LivePage page(40, QSize(int(state.range(0)), 800));
    std::mt19937 speeds(97);
    std::uniform_int_distribution<int> burst(1, 20000);
    const auto cpuMs = [] {
      timespec t{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
      return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    for (int second = 1; second <= 40; ++second) {
      for (TrackerInfo& t : page.list) t.download += burst(speeds);
      const double c0 = cpuMs();
      if (second > 5) CALLGRIND_TOGGLE_COLLECT;
      page.view->applyConnections(page.list, kStart.addSecs(second));
      for (int frame = 0; frame < 60; ++frame) {
        page.w.clock.pump(orvia::milliseconds(16));
        QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
      }
      if (second > 5) {
        CALLGRIND_TOGGLE_COLLECT;
        seconds.push_back(cpuMs() - c0);
      }
    }
  }
  state.counters["cpu_ms_per_second_median"] = veldra::bench::median(seconds);
}

}  // namespace

int main(int argc, char** argv) {
  veldra::platform::keepFreedHeapForReuse();  // as the program does at start
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("traffic-pages"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  benchmark::RegisterBenchmark("TrafficPages/LiveConnections/2000rows/1280x800/DPR2", BM_LiveConnections)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TrafficPages/RecentRequests/2000rows/1280x800/DPR2", BM_RecentRequests)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TrafficPages/LiveConnections/20000rows/1280x800/DPR2", BM_LiveConnections20000)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  // As a table, and as the cards of the side sheet the program shows it in (424 wide).
  benchmark::RegisterBenchmark("TrafficPages/LiveConnectionsMotion/40rows/DPR2", BM_LiveConnectionsMotion)
      ->ArgName("width")
      ->Arg(1280)
      ->Arg(424)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  veldra::bench::runBenchmarks(argc, argv);
  std::printf("\nLive connections, 2000 rows at DPR 2: update frame median %.2f ms, p99 %.2f ms, worst %.2f ms (%d); "
              "scroll median %.2f ms, p99 %.2f ms (%d)\n",
              g_liveUpdate.median, g_liveUpdate.p99, g_liveUpdate.worst, g_liveUpdate.frames, g_liveScroll.median,
              g_liveScroll.p99, g_liveScroll.frames);
  std::printf("Recent requests, 2000 rows at DPR 2: update frame median %.2f ms, p99 %.2f ms, worst %.2f ms (%d); "
              "scroll median %.2f ms, p99 %.2f ms (%d)\n",
              g_recentUpdate.median, g_recentUpdate.p99, g_recentUpdate.worst, g_recentUpdate.frames,
              g_recentScroll.median, g_recentScroll.p99, g_recentScroll.frames);
  std::printf("UI-thread processor time per update frame: live median %.2f ms, p99 %.2f ms; recent median %.2f ms, "
              "p99 %.2f ms\n",
              g_liveUpdateCpu.median, g_liveUpdateCpu.p99, g_recentUpdateCpu.median, g_recentUpdateCpu.p99);
  std::printf("Live connections, 20000 rows at DPR 2: update frame median %.2f ms, p99 %.2f ms (%d), UI-thread "
              "processor time median %.2f ms; goal: update median < 25 ms\n",
              g_live20kUpdate.median, g_live20kUpdate.p99, g_live20kUpdate.frames, g_live20kUpdateCpu.median);
  printMemory("Live connections", g_liveMemory);
  printMemory("Recent requests", g_recentMemory);
  std::printf("goal: update median < 6 ms, p99 < 12 ms; scroll median < 8 ms; no memory growth\n");
  return 0;
}
