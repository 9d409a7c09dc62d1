// The panel home's figures at DPR 2. Converting one 100 KB notice (HTML rewritten as Markdown,
// Markdown to HTML, parsed) and the announcements with 200 notices: from the feed's result in
// hand to the cards built and the window painted. The home page signed in against the local
// test panel with the proxy running: the frames of a window resized back and forth through the
// height at which the column drops the network-speed card (resize plus synchronous repaint),
// and the process's CPU share while the page sits shown, a traffic sample arriving each second.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <time.h>

#include <algorithm>

#include <benchmark/benchmark.h>

#include "bench/offscreen_screens.h"
#include "database/database.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/lists/lazy_entry.h"
#include "orvia_ui/lists/scroll_column.h"
#include "panel/zavedo_app_update.h"
#include "panel_ui/panel_ui_rig.h"
#include "state/collections/profiles.h"
#include "state/providers/core_params.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/zavedo/zavedo_home.h"
#include "views/zavedo/zavedo_notice_markup.h"
#include "views/zavedo/zavedo_notices_page.h"
#include "views/zavedo/zavedo_page_pieces.h"

using namespace veldra;

namespace {

QString bigHtml(int bytes) {
  QString out;
  for (int i = 0; out.size() < bytes; ++i) {
    out += QStringLiteral("<p>Paragraph %1 with <b>bold</b>, <i>italic</i> and a <a href=\"https://panel.example/n/%1\">link</a>.</p>"
                          "<ul><li>first item</li><li>second <code>item</code></li></ul>")
               .arg(i);
  }
  return out;
}

QString bigMarkdown(int bytes) {
  QString out;
  for (int i = 0; out.size() < bytes; ++i) {
    out += QStringLiteral("## Section %1\n\nText with **bold**, *italic* and a [link](https://panel.example/%1).\n\n- one\n- two\n\n").arg(i);
  }
  return out;
}

void BM_ConvertHundredKilobyteNotice(benchmark::State& state) {
  const QString content = state.range(0) ? bigHtml(100 * 1024) : bigMarkdown(100 * 1024);
  for (auto _ : state) {
    NoticeNodes nodes = parseNoticeContent(content);
    benchmark::DoNotOptimize(nodes);
  }
}

void BM_TwoHundredNoticesFirstPaint(benchmark::State& state) {
  std::vector<std::shared_ptr<const Json>> notices;
  for (int i = 0; i < 200; ++i) {
    notices.push_back(std::make_shared<const Json>(Json{{"id", i},
                           {"title", "Notice " + std::to_string(i)},
                           {"created_at", 1767225600 + i},
                           {"content", i % 2 ? "<p>Service <b>update</b> number " + std::to_string(i) + ".</p><ul><li>one</li><li>two</li></ul>"
                                             : "## Update " + std::to_string(i) + "\n\nSome *text* and a [link](https://panel.example)."}}));
  }
  for (auto _ : state) {
    test::PanelThemedHost host(orvia::Brightness::light, QSize(1280, 800));
    QElapsedTimer t;
    t.start();
    auto* list = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
    for (const auto& n : notices) list->add(zavedoNoticeEntry(n), 0);
    host.theme->setChild(list);
    host.theme->show();
    const QImage painted = host.theme->grab().toImage();
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    int built = 0;
    for (QWidget* w : list->column()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (auto* e = dynamic_cast<orvia::LazyEntry*>(w); e && e->built()) ++built;
    }
    if (painted.isNull() || built == 0) return state.SkipWithError("no notice was built and painted");
    state.counters["cards_built"] = built;
  }
}

double processCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

QCoro::Task<std::shared_ptr<ZAvedoController>> readyController(std::shared_ptr<ZAvedoController> c) { co_return c; }

// A signed-in home page with the proxy running and the status, speed, mode and plan cards.
struct HomeBench {
  test::TestPanel panel{1};
  test::PanelUiRig rig{panel};
  // The status card reads the profile list and the selections from the database.
  QTemporaryDir dir;
  Database db{dir.filePath(QStringLiteral("database.sqlite"))};
  std::shared_ptr<ZAvedoController> controller;
  std::unique_ptr<state::Container> container;
  std::unique_ptr<test::PanelThemedHost> host;
  ZAvedoHomePage* page = nullptr;
  explicit HomeBench(QSize size, bool statusCard = true) {
    controller = rig.make();
    test::runSync(controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
    container = std::make_unique<state::Container>(std::vector<state::Override>{
        zavedoControllerProvider.overrideWith([c = controller](state::Ref&) { return readyController(c); }),
        state::databaseProvider.overrideWithValue(&db)});
    container->notifier(state::appSettingProvider).update([statusCard](AppSettingProps s) {
      s.zavedoDashboardWidgets = {DashboardWidget::networkSpeed, DashboardWidget::outboundMode, DashboardWidget::profiles};
      if (statusCard) s.zavedoDashboardWidgets.insert(s.zavedoDashboardWidgets.begin(), DashboardWidget::currentOutbound);
      s.adaptiveZavedoDashboard = false;
      return s;
    });
    container->notifier(state::runTimeProvider).setState(qint64(1));  // the proxy runs
    host = std::make_unique<test::PanelThemedHost>(orvia::Brightness::light, size);
    for (QScreen* screen : QGuiApplication::screens()) {
      if (screen->devicePixelRatio() == 2.0) host->theme->move(screen->geometry().topLeft() + QPoint(20, 20));
    }
    page = new ZAvedoHomePage(*container, host->theme);
    host->theme->setChild(page);
    host->theme->show();
    test::spinUntil([&] { return !page->shownCards().empty() && (!statusCard || page->column() != nullptr); }, 10000);
    test::spinUntil([] { return false; }, 300);
  }
};

void BM_ResizeThroughTheColumnBreakpoint(benchmark::State& state) {
  HomeBench b(QSize(1280, 900));
  if (!b.page->column()) return state.SkipWithError("the home page shows no column");
  std::vector<double> frames;
  int drops = 0;
  for (auto _ : state) {
    frames.clear();
    drops = 0;
    bool hidden = b.page->column()->hiddenChild() != nullptr;
    // Down to 480 and back up to 900 in 4 px steps, four times.
    for (int round = 0; round < 4; ++round) {
      for (int step = 0; step <= 210; ++step) {
        const int h = step <= 105 ? 900 - step * 4 : 480 + (step - 105) * 4;
        QElapsedTimer t;
        t.start();
        b.host->theme->resize(1280, h);
        b.host->theme->repaint();
        frames.push_back(t.nsecsElapsed() / 1e6);
        const bool now = b.page->column() && b.page->column()->hiddenChild() != nullptr;
        if (now != hidden) ++drops;
        hidden = now;
      }
    }
    std::sort(frames.begin(), frames.end());
    state.SetIterationTime(frames[frames.size() / 2] / 1000.0);
  }
  if (drops == 0) return state.SkipWithError("the speed card was never dropped: no breakpoint crossed");
  state.counters["median_ms"] = frames[frames.size() / 2];
  state.counters["p99_ms"] = frames[frames.size() * 99 / 100];
  state.counters["worst_ms"] = frames.back();
  state.counters["breakpoint_crossings"] = drops;
}

// Arg 1: the status card too. Here no core answers its address probe, so it stays on its
// loading placeholder, whose shimmer runs every frame; arg 0 leaves it out.
void BM_HomeIdleCpuShare(benchmark::State& state) {
  HomeBench b(QSize(1280, 800), state.range(0) != 0);
  for (auto _ : state) {
    constexpr int kSeconds = 10;
    const double before = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    for (int second = 1; second <= kSeconds; ++second) {
      b.container->notifier(state::trafficsProvider).addTraffic(Traffic{double(second * 1537 % 90000), double(second * 7919 % 400000)});
      // Waits in the event loop (a spinning wait would be the CPU it measures).
      QEventLoop loop;
      QTimer::singleShot(int(std::max<qint64>(0, second * 1000 - wall.elapsed())), &loop, &QEventLoop::quit);
      loop.exec();
    }
    const double cpu = processCpuMs() - before;
    state.SetIterationTime(cpu / 1000.0);
    state.counters["core_percent"] = cpu / double(wall.elapsed()) * 100.0;
  }
}

}  // namespace

BENCHMARK(BM_ConvertHundredKilobyteNotice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoHundredNoticesFirstPaint)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeThroughTheColumnBreakpoint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeIdleCpuShare)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("panel-home"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
