// Repainting an open popup menu whose shape did not change, on a shown window of an offscreen
// DPR 2 screen: the window region under the menu and its shadows is repainted synchronously
// into the backing store. The menu's shadows are blurred once, when the menu settles; a
// repaint blits them. Reported: median, p99 and worst repaint (wall time), the median of the
// painting thread's CPU time (steady on a loaded machine), and the blurs during repaints.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

#include "bench/offscreen_screens.h"
#include "orvia_ui/surfaces/shadow.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/popups/popup_route.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_data.h"

namespace {

using namespace orvia;

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

constexpr int kRepaints = 400;

double g_median = 0, g_p99 = 0, g_worst = 0, g_cpuMedian = 0;
int g_blurs = -1;
QRect g_region;

// A page of striped rows under the menu.
class StripedPage : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int y = 0; y < height(); y += 56) {
      p.fillRect(QRect(0, y, width(), 56), (y / 56) % 2 ? QColor(0xF3, 0xF0, 0xF7) : QColor(0xFE, 0xF7, 0xFF));
      p.drawText(QRect(24, y, width() - 48, 56), Qt::AlignVCenter, QStringLiteral("Proxy group %1").arg(y / 56));
    }
  }
};

void runPopupRepaint(benchmark::State& state) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  ScopedAnimationsDisabled animations(false);
  Theme window(ThemeData::create({}));
  setFrameClockOf(&window, &clock);
  window.resize(800, 600);
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->devicePixelRatio() == 2.0) window.move(screen->geometry().topLeft() + QPoint(40, 40));
  }
  auto* navigator = new Navigator(&window);
  navigator->setGeometry(window.rect());
  window.show();
  navigator->push(std::make_unique<FadePageRoute>([](QWidget* parent) { return new StripedPage(parent); }));
  clock.pumpUntilIdle();

  std::vector<PopupMenuItemPtr> items;
  for (const char* label : {"Copy address", "Test delay", "Pin to top", "Move to group", "Edit", "Delete"}) {
    items.push_back(PopupMenuItem::make({.label = QString::fromUtf8(label), .onSelected = [] {}}));
  }
  PopupMenu* menu = nullptr;
  navigator->push(std::make_unique<AnchoredPopupRoute>(
      []() -> std::optional<QRectF> { return QRectF(520, 60, 40, 40); }, QStringLiteral("Close"),
      [&menu, items](QWidget* parent) -> QWidget* {
        menu = new PopupMenu(items, std::nullopt, parent);
        return menu;
      },
      PopupPlacement::overAnchorEnd));
  for (int i = 0; i < 600 && clock.pump(); ++i) window.repaint();
  QApplication::processEvents();
  // The menu's box with room for its shadows.
  g_region = QRect(menu->mapTo(&window, QPoint(0, 0)), menu->size()).adjusted(-48, -48, 48, 48) & window.rect();
  window.repaint(g_region);

  std::vector<double> times, cpu;
  const int blursBefore = blurredShapeRenderCount();
  for (auto _ : state) {
    for (int i = 0; i < kRepaints; ++i) {
      QElapsedTimer t;
      t.start();
      const double c0 = threadCpuMs();
      window.repaint(g_region);
      cpu.push_back(threadCpuMs() - c0);
      times.push_back(t.nsecsElapsed() / 1e6);
    }
  }
  g_blurs = blurredShapeRenderCount() - blursBefore;
  const veldra::bench::Figures wall = veldra::bench::summary(times);
  g_median = wall.median;
  g_p99 = wall.p99;
  g_worst = wall.worst;
  g_cpuMedian = veldra::bench::median(cpu);
  state.counters["median_ms"] = g_median;
  state.counters["cpu_median_ms"] = g_cpuMedian;
  state.counters["p99_ms"] = g_p99;
  state.counters["blurs"] = g_blurs;
  state.counters["dpr"] = window.devicePixelRatioF();
}

}  // namespace

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("kit-popups"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  benchmark::RegisterBenchmark("KitPopups/OpenMenuRepaint/DPR2", runPopupRepaint)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  veldra::bench::runBenchmarks(argc, argv);
  std::printf("\nRepaint of an open, settled popup menu (%d × %d px region with its shadows), %d repaints at DPR 2\n",
              g_region.width(), g_region.height(), kRepaints);
  std::printf("median %.2f ms, p99 %.2f ms, worst %.2f ms (wall); median %.2f ms of CPU time; shadow blurs during the "
              "repaints: %d\n",
              g_median, g_p99, g_worst, g_cpuMedian, g_blurs);
  std::printf("goal: median < 2 ms, no blur\n");
  return 0;
}
