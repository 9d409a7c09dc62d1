// The theme page and the bar search at DPR 2 on the offscreen platform, stepped by a fake frame
// clock: the page's first paint (build, lay out, paint with every miniature), scrolling frames
// through the whole page, a theme-mode switch repainting the whole window, and the frames of
// the bar search opening and closing. Reported: median, p99 and worst.
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/offscreen_screens.h"
#include "components/page_scaffold.h"
#include "components/search_motion.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "state/providers/settings.h"
#include "views/theme_view.h"

namespace {

using namespace veldra;

// The kit's texts in English, as the program's shell gives them.
class KitTexts : public orvia::UiLocalizations {
 public:
  QString back() const override { return QStringLiteral("Back"); }
  QString cancel() const override { return QStringLiteral("Cancel"); }
  QString clearSearch() const override { return QStringLiteral("Clear search"); }
  QString close() const override { return QStringLiteral("Close"); }
  QString copy() const override { return QStringLiteral("Copy"); }
  QString cut() const override { return QStringLiteral("Cut"); }
  QString dialog() const override { return QStringLiteral("Dialog"); }
  QString hidePassword() const override { return QStringLiteral("Hide password"); }
  QString more() const override { return QStringLiteral("More"); }
  QString noSearchResults() const override { return QStringLiteral("No results"); }
  QString paste() const override { return QStringLiteral("Paste"); }
  QString reset() const override { return QStringLiteral("Reset"); }
  QString search() const override { return QStringLiteral("Search"); }
  QString select() const override { return QStringLiteral("Select"); }
  QString selectAll() const override { return QStringLiteral("Select all"); }
  QString showLess() const override { return QStringLiteral("Show less"); }
  QString showMore() const override { return QStringLiteral("Show more"); }
  QString showPassword() const override { return QStringLiteral("Show password"); }
  QString sort() const override { return QStringLiteral("Sort"); }
  QString submit() const override { return QStringLiteral("Submit"); }
};

// Wall time and this thread's CPU time of one frame: on a shared machine the CPU time shows
// the frame's own cost when other work takes the cores.
struct FrameTimer {
  // The members and the constructor run in order: cpuStart is read by its initialiser, then the
  // constructor body starts the wall clock. Both spans begin at construction, so a FrameTimer is
  // declared directly before the work it measures.
  QElapsedTimer wall;
  double cpuStart = threadCpuMs();
  FrameTimer() { wall.start(); }
  // Counts only the calling thread, so work done on helper threads is missing from the figure.
  // Seconds and nanoseconds are joined into milliseconds: 2 s and 500,000,000 ns give 2500.
  static double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
  }
  // Reading does not stop the timer; this and cpuMs each give the time since construction, so
  // callers read them straight after the repaint.
  double wallMs() const { return wall.nsecsElapsed() / 1e6; }
  double cpuMs() const { return threadCpuMs() - cpuStart; }
};

using veldra::bench::Figures;
using veldra::bench::summary;
// Filled by the benchmark functions and read by main once they have run; each pass of a
// benchmark's state loop overwrites its own figures.
Figures g_firstPaint, g_scroll, g_switch, g_search;
Figures c_firstPaint, c_scroll, c_switch, c_search;  // the same frames in thread CPU time

// The seed colour is fixed, so two themes from here differ only by the brightness asked for.
orvia::ThemeDataPtr themeOf(orvia::Brightness b) {
  return orvia::ThemeData::create(
      orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(b, orvia::Color::fromArgb(0xFF007AFF))});
}

// Member order matters: the override refers to the clock, so the clock is built before it and
// destroyed after it, and the themed window, declared last, goes first while both still stand.
struct Window {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override{clock};
  orvia::ScopedAnimationsDisabled animations{false};
  orvia::Theme window{themeOf(orvia::Brightness::light)};
  explicit Window(QSize size) {
    // Static because the window is given a pointer: the texts outlive every Window of the run.
    static KitTexts texts;
    orvia::setUiLocalizationsOf(&window, &texts);
    window.resize(size);
    orvia::ViewScope::provide(&window, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    // Moves the window 20 pixels inside a screen of ratio 2. If several screens match, the last
    // one wins; if none does, the window stays where it was.
    for (QScreen* screen : QGuiApplication::screens()) {
      if (screen->devicePixelRatio() == 2.0) window.move(screen->geometry().topLeft() + QPoint(20, 20));
    }
  }
  // Handling events can ask for frames and frames can post events, so the two alternate for three
  // rounds. Called outside the timers, it keeps leftover work out of the next samples.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      clock.pumpUntilIdle(orvia::milliseconds(16), 200);
    }
  }
};

void BM_ThemePage(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> first, scroll, switches, firstCpu, scrollCpu, switchesCpu;
    for (int round = 0; round < 5; ++round) {
      // Declared before the window so that it is destroyed after it: the view built on the
      // container goes away with the window first.
      state::Container container;
      Window w(QSize(400, 800));
      // Started after the container and window exist, so the sample holds the view's construction,
      // its layout and its paint, but not the making of the window.
      FrameTimer t;
      auto* view = new ThemeView(container);
      w.window.setChild(view);
      w.window.show();
      // repaint() paints before it returns, where update() would only queue the paint and let it
      // fall outside the timer.
      w.window.repaint();
      first.push_back(t.wallMs());
      firstCpu.push_back(t.cpuMs());
      w.settle();
      // Looked up after settling, so the scroll range read below is that of the laid-out page. The
      // view must contain a ScrollColumn, as the result is dereferenced at once.
      auto* column = view->findChild<orvia::ScrollColumn*>();
      QScrollBar* bar = column->verticalScrollBar();
      // Steps of 24 from the top, one sample each: a maximum of 100 gives 0, 24, 48, 72 and 96. A
      // page that fits entirely still gives one frame.
      for (int y = 0; y <= bar->maximum(); y += 24) {
        FrameTimer f;
        bar->setValue(y);
        w.window.repaint();
        scroll.push_back(f.wallMs());
        scrollCpu.push_back(f.cpuMs());
      }
      for (int i = 0; i < 10; ++i) {
        FrameTimer f;
        // The window starts light and i = 0 picks dark, so each of the ten steps really changes
        // the brightness, and the last (i = 9) restores light. Building the theme data is part of
        // the sample.
        w.window.setData(themeOf(i % 2 ? orvia::Brightness::light : orvia::Brightness::dark));
        w.window.repaint();
        switches.push_back(f.wallMs());
        switchesCpu.push_back(f.cpuMs());
      }
    }
    // The samples of all five rounds are pooled before being summarised: 5 first paints and 50
    // switches.
    g_firstPaint = summary(first);
    g_scroll = summary(scroll);
    g_switch = summary(switches);
    c_firstPaint = summary(firstCpu);
    c_scroll = summary(scrollCpu);
    c_switch = summary(switchesCpu);
  }
  state.counters["first_paint_ms"] = g_firstPaint.median;
  state.counters["scroll_median_ms"] = g_scroll.median;
  state.counters["switch_median_ms"] = g_switch.median;
}

void BM_BarSearch(benchmark::State& state) {
  for (auto _ : state) {
    Window w(QSize(1280, 800));
    auto* page = new Scaffold(ScaffoldConfig{
        .body = new orvia::ScrollColumn,
        .title = QStringLiteral("Rules"),
        .actions = {{orvia::Glyphs::pin(), [] {}, QStringLiteral("Pin")}},
        .searchState = AppBarSearchState{}}, &w.window);
    w.window.setChild(page);
    w.window.show();
    w.settle();
    std::vector<double> frames, framesCpu;
    for (int cycle = 0; cycle < 10; ++cycle) {
      // Opening comes first and closing second, so every cycle starts from the closed bar. The
      // handler's own call is made before any timer starts; only the frames that follow are
      // measured.
      for (bool open : {true, false}) {
        if (open) {
          page->handleToSearch();
        } else {
          page->handleExitSearching();
        }
        // At most 200 frames of 16 ms, 3.2 simulated seconds, so a motion that never ends cannot
        // hang the run.
        for (int guard = 0; guard < 200; ++guard) {
          FrameTimer f;
          // The sample covers both the motion's step and the repaint. When the clock had no frame
          // to run, the window is painted once more but that sample is dropped, so idle frames do
          // not pull the median down.
          const bool ran = w.clock.pump(orvia::milliseconds(16));
          w.window.repaint();
          if (!ran) break;
          frames.push_back(f.wallMs());
          framesCpu.push_back(f.cpuMs());
        }
      }
    }
    g_search = summary(frames);
    c_search = summary(framesCpu);
  }
  state.counters["median_ms"] = g_search.median;
}

}  // namespace

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("theme-page"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  // One iteration is enough, as the function repeats its rounds itself. The time the library
  // reports spans the whole iteration, setup included; the per-frame figures are the counters and
  // the lines printed below.
  benchmark::RegisterBenchmark("ThemePage/FirstPaintScrollSwitch/400x800/DPR2", BM_ThemePage)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BarSearch/OpenClose/1280x800/DPR2", BM_BarSearch)->Iterations(1)->Unit(benchmark::kMillisecond);
  veldra::bench::runBenchmarks(argc, argv);
  std::printf("\nTheme page at DPR 2: first paint median %.2f ms (worst %.2f); scroll frames median %.2f ms, p99 %.2f ms "
              "(%d frames); theme switch repaint median %.2f ms, worst %.2f ms\n",
              g_firstPaint.median, g_firstPaint.worst, g_scroll.median, g_scroll.p99, g_scroll.frames, g_switch.median,
              g_switch.worst);
  std::printf("Bar search open/close frames: median %.2f ms, p99 %.2f ms, worst %.2f ms (%d frames)\n", g_search.median,
              g_search.p99, g_search.worst, g_search.frames);
  std::printf("Thread CPU time of the same frames: first paint median %.2f ms; scroll median %.2f ms, p99 %.2f ms; "
              "switch median %.2f ms; search median %.2f ms, p99 %.2f ms\n",
              c_firstPaint.median, c_scroll.median, c_scroll.p99, c_switch.median, c_search.median, c_search.p99);
  // The goals are printed for the reader to compare; no figure is checked against them and the
  // exit code does not depend on them.
  std::printf("goal: first paint < 100 ms; scroll median < 8 ms; switch median < 16 ms; search median < 8 ms\n");
  return 0;
}
