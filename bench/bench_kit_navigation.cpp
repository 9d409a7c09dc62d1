// A card push and pop over a page that holds a 1,000-row list, on a shown window of an
// offscreen DPR 2 screen. Frames are stepped by a fake frame clock; one frame is the clock's
// tick (route animations, card geometry) plus a synchronous repaint of the window into its
// backing store. The moving pages are painted from snapshots or rendered live by the rule of
// the card transition. Reported: median, p99 and worst frame, and the page builds counted
// from the push to the end of the pop (the pushed page is built once, at its push). Beside the
// wall time of each frame, the CPU time the UI thread spent on it: on a busy machine the wall
// time also counts the waits for a core.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScreen>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

#include "bench/offscreen_screens.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace {

using namespace orvia;

constexpr int kRows = 1000;
constexpr int kCycles = 20;

int g_builds = 0;
double g_median = 0, g_p99 = 0, g_worst = 0;
double g_cpuMedian = 0, g_cpuP99 = 0, g_cpuWorst = 0;

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
int g_rebuilds = 0, g_frames = 0;

QWidget* listPage(QWidget* parent) {
  ++g_builds;
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  auto* list = new QListView(page);
  QStringList rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) rows << QStringLiteral("Connection %1 — example.org:443 via proxy group %2").arg(i).arg(i % 7);
  list->setModel(new QStringListModel(rows, list));
  list->setUniformItemSizes(true);
  layout->addWidget(list);
  return page;
}

void runNavigation(benchmark::State& state) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  ScopedAnimationsDisabled animations(false);
  QWidget window;
  setFrameClockOf(&window, &clock);
  window.resize(420, 800);
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->devicePixelRatio() == 2.0) window.move(screen->geometry().topLeft() + QPoint(40, 40));
  }
  auto* navigator = new Navigator(&window);
  navigator->setGeometry(window.rect());
  window.show();
  navigator->push(std::make_unique<CardPageRoute>(listPage));
  QApplication::processEvents();

  std::vector<double> frames, cpu;
  auto frame = [&]() {
    QElapsedTimer t;
    t.start();
    const double cpu0 = threadCpuMs();
    const bool ran = clock.pump();
    window.repaint();
    if (ran) {
      frames.push_back(t.nsecsElapsed() / 1e6);
      cpu.push_back(threadCpuMs() - cpu0);
    }
    return ran;
  };
  for (auto _ : state) {
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      navigator->push(std::make_unique<CardPageRoute>(listPage));
      const int builtAtPush = g_builds;
      while (frame()) {
      }
      navigator->pop();
      while (frame()) {
      }
      g_rebuilds += g_builds - builtAtPush;
    }
  }
  const veldra::bench::Figures wall = veldra::bench::summary(frames), thread = veldra::bench::summary(cpu);
  g_frames = wall.frames;
  g_median = wall.median;
  g_p99 = wall.p99;
  g_worst = wall.worst;
  g_cpuMedian = thread.median;
  g_cpuP99 = thread.p99;
  g_cpuWorst = thread.worst;
  state.counters["cpu_median_ms"] = g_cpuMedian;
  state.counters["cpu_p99_ms"] = g_cpuP99;
  state.counters["median_ms"] = g_median;
  state.counters["p99_ms"] = g_p99;
  state.counters["rebuilds"] = g_rebuilds;
  state.counters["dpr"] = window.devicePixelRatioF();
}

}  // namespace

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("kit-navigation"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  benchmark::RegisterBenchmark("KitNavigation/CardPushPop/List1000/DPR2", runNavigation)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  veldra::bench::runBenchmarks(argc, argv);
  std::printf("\nCard push and pop of a %d-row list page, %d cycles, %d frames at DPR 2\n", kRows, kCycles, g_frames);
  std::printf("median %.2f ms, p99 %.2f ms, worst %.2f ms; page builds during the transitions: %d\n", g_median, g_p99,
              g_worst, g_rebuilds);
  std::printf("UI thread CPU per frame: median %.2f ms, p99 %.2f ms, worst %.2f ms\n", g_cpuMedian, g_cpuP99, g_cpuWorst);
  std::printf("goal: median < 8 ms, no rebuild\n");
  return 0;
}
