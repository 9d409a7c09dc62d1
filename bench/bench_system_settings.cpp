// The system settings screen and the update pill at DPR 2 on the offscreen platform: the
// screen's first paint (build, lay out, paint) at desktop and phone widths, and the pill's
// cost while a download runs: the update action publishes its state once per percent, each
// publication repaints the app bar's pill, and nothing else runs in between (no frames are
// asked for while the state stands still). The CPU share assumes a 100 MB download at 20 MB/s
// (5 s): the thread CPU time of the hundred updates divided by those 5 s.
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

#include "actions/update_action.h"
#include "bench/offscreen_screens.h"
#include "l10n/app_localizations.h"
#include "l10n/locale.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/providers/settings.h"
#include "views/config/general_view.h"
#include "views/dashboard/update_progress.h"

namespace {

using namespace veldra;

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

using veldra::bench::Figures;
using veldra::bench::summary;

std::map<int, Figures> g_paint, g_paintCpu;
double g_pillCpuMs = 0, g_pillShare = 0;
int g_pillPaints = 0, g_idleFrames = 0;

struct Window {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override{clock};
  orvia::ScopedAnimationsDisabled animations{false};
  orvia::Theme window{orvia::ThemeData::create(
      orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))})};
  explicit Window(QSize size) {
    window.resize(size);
    orvia::ViewScope::provide(&window, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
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
};

void BM_GeneralFirstPaint(benchmark::State& state) {
  const int width = int(state.range(0));
  for (auto _ : state) {
    std::vector<double> wall, cpu;
    for (int round = 0; round < 7; ++round) {
      state::Container container;
      Window w(QSize(width, 800));
      QElapsedTimer t;
      t.start();
      const double c0 = threadCpuMs();
      auto* view = new GeneralView(container);
      w.window.setChild(view);
      w.window.show();
      w.window.repaint();
      wall.push_back(t.nsecsElapsed() / 1e6);
      cpu.push_back(threadCpuMs() - c0);
      w.settle();
    }
    g_paint[width] = summary(wall);
    g_paintCpu[width] = summary(cpu);
  }
  state.counters["first_paint_ms"] = g_paint[width].median;
}

void BM_UpdatePillDownload(benchmark::State& state) {
  for (auto _ : state) {
    state::Container container;
    Window w(QSize(1280, 800));
    container.notifier(actions::updateDownloadStateProvider).setState(UpdateDownloading{QStringLiteral("v2.0.0"), 0, 0});
    auto* button = new UpdateProgressButton(container);
    button->resize(120, 40);
    w.window.setChild(button);
    w.window.show();
    w.settle();
    const qint64 total = 100LL * 1024 * 1024;
    const double c0 = threadCpuMs();
    int idle = 0;
    for (int percent = 1; percent <= 100; ++percent) {
      container.notifier(actions::updateDownloadStateProvider)
          .setState(UpdateDownloading{QStringLiteral("v2.0.0"), total * percent / 100, total});
      // The pill asks for its own rectangle only; Qt repaints that region of the window.
      if (button->pill()) button->pill()->repaint();
      // Between two publications nothing should run: count the frames the clock would give.
      if (w.clock.pump(orvia::milliseconds(16))) ++idle;
    }
    g_pillCpuMs = threadCpuMs() - c0;
    g_pillShare = g_pillCpuMs / 5000.0 * 100.0;
    g_pillPaints = button->pill() ? button->pill()->paints() : 0;
    g_idleFrames = idle;
  }
  state.counters["cpu_share_percent"] = g_pillShare;
}

}  // namespace

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("system-settings"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  benchmark::RegisterBenchmark("SystemSettings/FirstPaint/DPR2", BM_GeneralFirstPaint)
      ->Arg(1280)
      ->Arg(400)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("UpdatePill/Download100Updates/DPR2", BM_UpdatePillDownload)->Iterations(1)->Unit(benchmark::kMillisecond);
  veldra::bench::runBenchmarks(argc, argv);
  for (int width : {1280, 400}) {
    std::printf("System settings at DPR 2, %d x 800: first paint median %.2f ms (worst %.2f); thread CPU median %.2f ms\n", width,
                g_paint[width].median, g_paint[width].worst, g_paintCpu[width].median);
  }
  std::printf("Update pill: 100 progress updates took %.2f ms of thread CPU (%d paints, %d frames between updates): "
              "%.3f %% of one core over a 5 s download\n",
              g_pillCpuMs, g_pillPaints, g_idleFrames, g_pillShare);
  std::printf("goal: first paint < 50 ms; pill < 1 %% of one core\n");
  return 0;
}
