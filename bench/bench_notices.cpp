// Hostile notices on the announcements page at DPR 2, as a broken or hostile panel can send
// them (up to its 16 MB answer cap): from the notice in hand to its card painted in the page's
// column of lazily built entries ("first_paint_ms", the time measured), its first text painted
// ("text_painted_ms"), then until every block of the body is built ("complete_ms"), with the
// longest stretch the event loop was held meanwhile ("longest_hold_ms": parsing runs on a
// worker, building in slices).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/offscreen_screens.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/lists/lazy_entry.h"
#include "orvia_ui/lists/scroll_column.h"
#include "panel_ui/panel_ui_rig.h"
#include "views/zavedo/zavedo_notice_body.h"
#include "views/zavedo/zavedo_notices_page.h"

namespace {

using namespace veldra;

QString hostile(int which) {
  switch (which) {
    case 0:
      return QStringLiteral("## Maintenance\n\nDear user, **node HK-2** is under *maintenance*.\n\n- one\n- two\n");
    case 1: return QStringLiteral("*a").repeated(10000) + QStringLiteral("a*").repeated(10000);
    case 2: return QStringLiteral("*a").repeated(100000) + QStringLiteral("a*").repeated(100000);
    case 3: return QString(100000, u'>') + QStringLiteral(" end");
    case 4: return QStringLiteral("<div>").repeated(100000) + QStringLiteral("end");
    case 5: {
      QString table = QStringLiteral("| n | v |\n|---|---|\n");
      for (int i = 0; i < 50000; ++i) table += QStringLiteral("| r%1 | x |\n").arg(i);
      return table;
    }
    case 6: return QStringLiteral("<p><b>").repeated(30000) + QStringLiteral("end");
    case 7: return QStringLiteral("word ").repeated(2000000);
    case 8: return QStringLiteral("word ").repeated(16 * 1024 * 1024 / 5);
    // A header of 20,000 columns, 120 kB: under the size that is read for its markup.
    default: return QStringLiteral("| a ").repeated(20000) + QStringLiteral("|\n") + QStringLiteral("|-").repeated(20000) + QStringLiteral("|\n");
  }
}

const char* const kNames[] = {"plain notice",         "emphasis runs 40 kB", "emphasis runs 400 kB",
                              "nested quotes 100 kB", "div x100000",         "table 50000 rows",
                              "p b x30000",           "words 10 MB",         "words 16 MB",
                              "table 20000 columns"};

// The case's notice; the case's name as the label.
std::shared_ptr<const Json> labelledNotice(benchmark::State& state) {
  const int which = int(state.range(0));
  state.SetLabel(kNames[which]);
  return std::make_shared<const Json>(Json{{"id", 1}, {"title", "Notice"}, {"content", hostile(which).toStdString()}});
}

void BM_HostileNoticeShown(benchmark::State& state) {
  const auto notice = labelledNotice(state);
  for (auto _ : state) {
    test::PanelThemedHost host(orvia::Brightness::light, QSize(1280, 800));
    QElapsedTimer clock;
    clock.start();
    auto* list = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
    list->add(zavedoNoticeEntry(notice), 0);
    host.theme->setChild(list);
    host.theme->show();
    const QImage painted = host.theme->grab().toImage();
    const double firstPaint = double(clock.nsecsElapsed()) / 1e6;
    state.SetIterationTime(firstPaint / 1e3);
    // The event loop's turns: the longest gap between two ticks is the longest hold.
    qint64 last = clock.elapsed(), longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      longest = std::max(longest, clock.elapsed() - last);
      last = clock.elapsed();
    });
    tick.start(1);
    ZAvedoNoticeBody* body = nullptr;
    double firstText = -1;
    while (clock.elapsed() < 60000) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      if (!body)
        body = dynamic_cast<ZAvedoNoticeBody*>(host.theme->findChild<QWidget*>(QStringLiteral("zavedo-notice-body")));
      // Shown: inside what its card and the view show of it, not only built.
      if (firstText < 0 && body && !body->texts().empty() && !body->texts().front()->visibleRegion().isEmpty()) {
        (void)host.theme->grab();
        firstText = double(clock.nsecsElapsed()) / 1e6;
        last = clock.elapsed();  // the grab stands for the paint; it is not a hold of the page's
      }
      if (body && body->built()) break;
    }
    tick.stop();
    if (painted.isNull() || !body || !body->built())
      return state.SkipWithError("the notice was not built within a minute");
    (void)host.theme->grab();
    state.counters["first_paint_ms"] = firstPaint;
    state.counters["text_painted_ms"] = firstText;
    state.counters["complete_ms"] = double(clock.elapsed());
    state.counters["longest_hold_ms"] = double(longest);
    state.counters["texts"] = double(body->texts().size());
  }
}

// A built notice's page given a new width (700, 420, 1200 px, as a window is dragged): the
// longest hold of the event loop from the resize until the body has settled at the width
// ("hold_ms", the time measured: the median of the three), the resize and first paint alone
// ("repaint_ms") and the longest of the three holds ("longest_hold_ms").
void BM_NoticeWidthChange(benchmark::State& state) {
  const auto notice = labelledNotice(state);
  for (auto _ : state) {
    test::PanelThemedHost host(orvia::Brightness::light, QSize(1280, 800));
    auto* list = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
    list->add(zavedoNoticeEntry(notice), 0);
    host.theme->setChild(list);
    host.theme->show();
    QElapsedTimer clock;
    clock.start();
    ZAvedoNoticeBody* body = nullptr;
    while (clock.elapsed() < 60000 && !(body && body->built())) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      body = dynamic_cast<ZAvedoNoticeBody*>(host.theme->findChild<QWidget*>(QStringLiteral("zavedo-notice-body")));
    }
    if (!body || !body->built()) return state.SkipWithError("the notice was not built within a minute");
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    (void)host.theme->grab();
    std::vector<double> holds, repaints;
    for (int width : {700, 420, 1200}) {
      qint64 last = clock.elapsed(), longest = 0;
      QTimer tick;
      QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
      });
      QElapsedTimer hold;
      hold.start();
      host.theme->resize(width, 800);
      QApplication::processEvents();
      (void)host.theme->grab();
      repaints.push_back(double(hold.nsecsElapsed()) / 1e6);
      last = clock.elapsed();
      tick.start(1);
      // Anything the body still does for the width runs in the next turns.
      while (hold.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 5);
      tick.stop();
      holds.push_back(std::max(repaints.back(), double(longest)));
    }
    std::vector<double> sorted = holds;
    std::sort(sorted.begin(), sorted.end());
    state.SetIterationTime(sorted[1] / 1e3);
    std::sort(repaints.begin(), repaints.end());
    state.counters["hold_ms"] = sorted[1];
    state.counters["longest_hold_ms"] = sorted.back();
    state.counters["repaint_ms"] = repaints[1];
  }
}

}  // namespace

BENCHMARK(BM_NoticeWidthChange)->Arg(4)->Arg(5)->Arg(7)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileNoticeShown)->DenseRange(0, 9)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("notices"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  return veldra::bench::runBenchmarks(argc, argv);
}
