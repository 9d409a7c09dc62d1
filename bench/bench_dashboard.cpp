// The dashboard at DPR 2 on the offscreen platform: the frame of one traffic sample reaching
// the network speed card (state change, readout and chart update, synchronous repaint of the
// card), and the frames of a card dragged through the editor (pointer step, re-layout of the
// cards, synchronous repaint of the window). Reported: median, p99 and worst frame, and for the
// drag the median of each frame's CPU time (a loaded machine stretches the wall time).
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <vector>

#include "app/tests/components/components_test_support.h"
#include "bench/offscreen_screens.h"
#include "components/page_activity.h"
#include "database/database.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/collections/profiles.h"
#include "state/providers/runtime_providers.h"
#include "views/dashboard/cards/simple_cards.h"
#include "views/dashboard/dashboard_view.h"

namespace {

using namespace veldra;

using veldra::bench::Figures;
using veldra::bench::summary;

struct Window {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override{clock};
  orvia::ScopedAnimationsDisabled animations{false};
  orvia::Theme window{orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))})};
  explicit Window(QSize size) {
    window.resize(size);
    orvia::ViewScope::provide(&window, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    // Not the active page: no poll reaches for a core; the benchmark feeds the state.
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
};

// The process's CPU time in all its threads.
double processCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void report(benchmark::State& state, const Figures& f) {
  state.counters["median_ms"] = f.median;
  state.counters["p99_ms"] = f.p99;
  state.counters["worst_ms"] = f.worst;
}

void BM_SpeedCardSample(benchmark::State& state) {
  Figures f;
  for (auto _ : state) {
    state::Container container;
    Window w(QSize(560, 320));
    auto* card = new NetworkSpeedCard(container, true, &w.window);
    w.window.setChild(card);
    w.window.show();
    w.settle();
    std::vector<double> frames;
    for (int second = 1; second <= 300; ++second) {
      QElapsedTimer t;
      t.start();
      container.notifier(state::trafficsProvider).addTraffic(Traffic{double(second * 1537 % 90000), double(second * 7919 % 400000)});
      card->repaint();
      frames.push_back(t.nsecsElapsed() / 1e6);
    }
    f = summary(frames);
  }
  report(state, f);
}

void BM_EditorDrag(benchmark::State& state) {
  Figures f;
  for (auto _ : state) {
    // The status card reads the profile list from the database.
    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("database.sqlite")));
    state::Container container{{state::databaseProvider.overrideWithValue(&db)}};
    Window w(QSize(600, 1400));
    using W = DashboardWidget;
    auto* editor = new DashboardEditor(
        container, {.cards = {W::currentOutbound, W::networkSpeed, W::outboundMode, W::intranetIp, W::serviceStatus, W::profiles,
                              W::proxyGroups, W::connectionStats},
                    .offered = {W::currentOutbound, W::networkSpeed, W::outboundMode, W::intranetIp, W::serviceStatus, W::profiles,
                                W::proxyGroups, W::connectionStats, W::memoryInfo},
                    .onChanged = [](const std::vector<W>&) {}},
        &w.window);
    w.window.setChild(editor);
    w.window.show();
    w.settle();
    std::vector<double> frames, cpu;
    QWidget* card = editor->cardWidget(W::connectionStats)->parentWidget();
    const QPoint start = card->geometry().center();
    editor->beginDrag(W::connectionStats, start);
    for (int y = start.y(); y > 10; y -= 6) {
      QElapsedTimer t;
      const double cpuBefore = processCpuMs();
      t.start();
      editor->moveDrag(QPointF(start.x(), y));
      w.window.repaint();
      frames.push_back(t.nsecsElapsed() / 1e6);
      cpu.push_back(processCpuMs() - cpuBefore);
    }
    editor->endDrag();
    f = summary(frames);
    // The frame's work in every thread, apart from the time the machine gave to others.
    state.counters["median_cpu_ms"] = summary(cpu).median;
  }
  report(state, f);
}

}  // namespace

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("dashboard"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  benchmark::RegisterBenchmark("Dashboard/SpeedCardSample/DPR2", BM_SpeedCardSample)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Dashboard/EditorDrag/8cards/DPR2", BM_EditorDrag)->Iterations(1)->Unit(benchmark::kMillisecond);
  return veldra::bench::runBenchmarks(argc, argv);
}
