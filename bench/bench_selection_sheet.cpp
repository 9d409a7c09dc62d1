// The selection sheet with 10,000 options: opening it on a choice in the middle (built, shown
// and revealed) and scrolling it from top to bottom a viewport at a time; the widgets it holds
// after each (its rows and everything else the sheet made).
#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/offscreen_screens.h"
#include "components/components_test_support.h"
#include "components/selection_sheet.h"
#include "orvia_ui/lists/widget_list_view.h"

using namespace veldra;

namespace {

using veldra::bench::median;

// Numbers are padded to five digits, so entry 5000 reads "Option 05000", the choice Sheet opens on
// by default. With 10,000 entries the last is "Option 09999".
std::vector<QString> options(int n) {
  std::vector<QString> out;
  out.reserve(std::size_t(n));
  for (int i = 0; i < n; ++i) out.push_back(QStringLiteral("Option %1").arg(i, 5, 10, QLatin1Char('0')));
  return out;
}

// Handling an event can post further ones, hence several rounds. Deferred deletions are sent by
// hand at the end, because processEvents() does not deliver them here, and widgets awaiting
// deletion would still be counted.
void settle() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The sheet lives under host and goes with it, so the raw pointer is valid as long as this object.
// The constructor returns only once the sheet is shown and its events are handled.
struct Sheet {
  QWidget host;
  SelectionSheet* sheet = nullptr;
  explicit Sheet(const std::vector<QString>& items, std::optional<QString> choice = QStringLiteral("Option 05000")) {
    test::installComponentTexts(&host);
    host.resize(440, 800);
    sheet = new SelectionSheet(SelectionSheetConfig{.title = QStringLiteral("Pick"),
                                                    .sections = {{std::nullopt, items, {}}},
                                                    .selected = [choice] { return choice; },
                                                    .onSelected = [](const QString&) {}},
                               &host);
    // The host has no layout, so the sheet is given its size by hand.
    sheet->setGeometry(host.rect());
    host.show();
    settle();
  }
  // One viewport further down; whether the end was reached.
  bool page() {
    // The last jump is cut to the end: with an extent of 1000 and a height of 800 the position
    // goes 0, 800, 1000, and the third call returns true without moving.
    orvia::ScrubbableScrollPosition& position = sheet->list()->position();
    if (position.pixels() >= position.metrics().maxScrollExtent) return true;
    position.jumpTo(std::min(position.pixels() + sheet->list()->height(), position.metrics().maxScrollExtent));
    settle();
    return false;
  }
};

void BM_SelectionSheetOpenTenThousand(benchmark::State& state) {
  const std::vector<QString> items = options(10000);
  std::vector<double> times;
  double widgets = 0;
  for (auto _ : state) {
    // Taken before the sheet exists, so the difference counts its host too.
    const int before = int(QApplication::allWidgets().size());
    QElapsedTimer t;
    t.start();
    Sheet s(items);
    times.push_back(t.nsecsElapsed() / 1e6);
    if (!s.sheet->revealed()) state.SkipWithError("not revealed");
    widgets = double(QApplication::allWidgets().size() - before);
    // Manual time is given in seconds, the samples are in milliseconds.
    state.SetIterationTime(times.back() / 1000.0);
  }
  state.counters["median_ms"] = median(times);
  state.counters["widgets"] = widgets;
}

void BM_SelectionSheetScrollTenThousand(benchmark::State& state) {
  const std::vector<QString> items = options(10000);
  std::vector<double> times;
  double widgets = 0, pages = 0, rows = 0;
  for (auto _ : state) {
    const int before = int(QApplication::allWidgets().size());
    // Opened before the clock starts and without a choice, so only the scrolling is timed.
    Sheet s(items, std::nullopt);
    QElapsedTimer t;
    t.start();
    // Counts the jumps made, not the final call that finds the end; the cap of 100,000 keeps the
    // loop finite.
    int n = 0;
    while (!s.page() && n < 100000) ++n;
    times.push_back(t.nsecsElapsed() / 1e6);
    pages = n;
    widgets = double(int(QApplication::allWidgets().size()) - before);
    rows = double(s.sheet->rows().size());
    state.SetIterationTime(times.back() / 1000.0);
  }
  state.counters["median_ms"] = median(times);
  // -1 marks a list that never had to scroll.
  state.counters["ms_per_page"] = pages > 0 ? median(times) / pages : -1;
  state.counters["widgets"] = widgets;
  state.counters["rows_built"] = rows;
}

}  // namespace

// Manual time makes the report use the times set in the loop, which leave out tearing the sheet
// down.
BENCHMARK(BM_SelectionSheetOpenTenThousand)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionSheetScrollTenThousand)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return veldra::bench::runOffscreenBenchmarks(argc, argv, QStringLiteral("selection-sheet"), veldra::bench::kDpr2Screen); }
