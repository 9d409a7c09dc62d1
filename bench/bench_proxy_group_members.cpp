// The group editor's members at DPR 2 on the offscreen platform: the members list of a group
// with 2,000 members (first paint, each frame while a row is held and pulled down, and the
// frame after a drop moves a member), the member
// picker's search over 5,000 candidates (the filtering per keystroke, and the picker page built
// again with the matches), and icon-name matching over 1,000 names, which runs in a worker:
// the longest UI-thread slice while it runs. Reported: median and worst.
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/async.h"
#include "bench/offscreen_screens.h"
#include "database/database.h"
#include "l10n/app_localizations.h"
#include "models/icon_set.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "shell/ui_texts.h"
#include "state/collections/profiles.h"
#include "state/collections/resources.h"
#include "state/providers/custom_profile_providers.h"
#include "views/profiles/group_members_view.h"
#include "orvia_ui/lists/inline_widget_list.h"

namespace {

using namespace veldra;

// The benchmark's registered name in main spells these three sizes out by hand, so changing one
// here leaves that name stale, while the closing report prints the constants themselves.
constexpr int kMembers = 2000;
constexpr int kCandidates = 5000;
constexpr int kIconNames = 1000;

using veldra::bench::Figures;
using veldra::bench::summary;
// Filled by the benchmark and read again by main once the run is over, because the counters carry
// a single figure per measurement and the closing report prints median and worst. A further
// iteration would overwrite them, not add to them.
Figures g_paint, g_drag, g_held, g_filter, g_picker, g_iconSlice;
double g_iconWorker = 0;

// Id 1 is the id the section and the picker are built with below. The members are named node-0 to
// node-1999, so none shares a name with the picker's proxy-N-hk candidates.
ProxyGroup bigGroup() {
  ProxyGroup g;
  g.id = 1;
  g.name = QStringLiteral("Big");
  QStringList names;
  for (int i = 0; i < kMembers; ++i) names << QStringLiteral("node-%1").arg(i);
  g.proxies = names;
  return g;
}

// One iteration runs four parts in turn on the same window: filtering without widgets, icon
// matching in a worker, three rounds of the members list, then the picker page. Each part gathers
// samples in milliseconds and reduces them with summary().
void BM_GroupMembers(benchmark::State& state) {
  for (auto _ : state) {
    // The order of these declarations matters: locals are destroyed in reverse, so the window goes
    // before the containers, the containers before the database they point to, and the database
    // before its folder is removed.
    QTemporaryDir dir;
    Database db{dir.filePath("database.sqlite")};
    state::Container root{{state::databaseProvider.overrideWithValue(&db)}};
    // The widgets are built with this inner container, which fixes the group, while the proxies
    // are stored through root further down.
    state::Container c{root, {state::proxyGroupProvider.overrideWithValue(bigGroup())}};
    orvia::ScopedAnimationsDisabled animations{true};
    orvia::Theme window{orvia::ThemeData::create(orvia::ThemeDataParams{
        .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))})};
    orvia::setUiLocalizationsOf(&window, &appUiLocalizations());
    const QSize size(1280, 800);
    window.resize(size);
    orvia::ViewScope::provide(&window, orvia::ViewFacts{QSizeF(size), false, QSizeF()});
    // Moves the window 20 pixels inside a screen whose ratio is exactly 2. With no such screen the
    // window stays where it is, and the figures are then for another ratio.
    for (QScreen* screen : QGuiApplication::screens())
      if (screen->devicePixelRatio() == 2.0) window.move(screen->geometry().topLeft() + QPoint(20, 20));
    window.show();

    // The pure parts first: the widget parts below may take long.
    // The picker's candidates: one category of 5,000 proxies; each keystroke filters them all.
    MemberCategory local{QStringLiteral("Local proxies"), {}};
    // The typed prefixes up to "proxy-" occur in all 5,000 names, "proxy-4" in 1,111 of them (4,
    // 40 to 49, 400 to 499, 4000 to 4999) and "proxy-42" in 111, so the samples cover both full
    // and short results.
    for (int i = 0; i < kCandidates; ++i)
      local.entries.push_back(MemberPickerEntry{MemberKind::proxy, QStringLiteral("proxy-%1-hk").arg(i), QStringLiteral("ss"),
                                                QStringLiteral("proxy-%1-hk").arg(i)});
    const std::vector<MemberCategory> all{local};
    std::vector<double> filter;
    const QString typed = QStringLiteral("proxy-42");
    // One sample per prefix, from "p" to "proxy-42", eight in all. Building the query is part of
    // the measured time.
    for (int n = 1; n <= typed.size(); ++n) {
      QElapsedTimer f;
      f.start();
      const auto found = searchMemberCategories(all, SearchQuery(typed.left(n)));
      benchmark::DoNotOptimize(found);
      filter.push_back(f.nsecsElapsed() / 1e6);
    }
    g_filter = summary(filter);
    std::printf("picker filtering per keystroke median %.3f ms\n", g_filter.median);
    std::fflush(stdout);

    // Icon names: matched in a worker; the UI thread keeps turning (slices timed).
    std::vector<QString> names;
    // Name 3, for example, is "Flag_3_Hong_Kong_21.png": underscores stand where the query below
    // has a space.
    for (int i = 0; i < kIconNames; ++i) names.push_back(QStringLiteral("Flag_%1_Hong_Kong_%2.png").arg(i).arg(i * 7));
    bool done = false;
    QElapsedTimer worker;
    // Started before the task, so the worker figure also holds the time to get the work going and
    // to come back from it, not just the matching.
    worker.start();
    // The lambda captures nothing and takes all it needs as parameters, which are kept in the
    // coroutine's own frame across the co_await. The pointers lead to locals and a global, and the
    // loop below does not leave this scope before done is set.
    auto run = [](std::vector<QString> names, bool* done, double* ms, QElapsedTimer* worker) -> QCoro::Task<void> {
      const auto result = co_await runInWorker([names] { return matchIconNames(names, QStringLiteral("Hong Kong")); });
      benchmark::DoNotOptimize(result);
      *ms = worker->nsecsElapsed() / 1e6;
      *done = true;
    };
    (void)run(names, &done, &g_iconWorker, &worker);
    std::vector<double> slices;
    // Each slice is one turn of event handling plus a synchronous repaint. Work that blocked this
    // thread would show up as one long slice, which is why the worst is reported and not the
    // median.
    while (!done) {
      QElapsedTimer f;
      f.start();
      QApplication::processEvents(QEventLoop::AllEvents, 2);
      window.repaint();
      slices.push_back(f.nsecsElapsed() / 1e6);
    }
    g_iconSlice = summary(slices);
    std::printf("icon matching in a worker %.1f ms; longest UI slice meanwhile %.2f ms\n", g_iconWorker, g_iconSlice.worst);
    std::fflush(stdout);

    // Declared outside the rounds, so the samples add up: 3 first paints, 60 held frames (20 a
    // round) and 18 frames after a move (6 a round).
    std::vector<double> paint, drag, held;
    for (int round = 0; round < 3; ++round) {
      QElapsedTimer t;
      t.start();
      // The clock covers building the section, placing it and painting it. repaint() paints at
      // once, where update() would leave the painting to a later event.
      auto* section = new MembersSection(c, 1, true, &window);
      window.setChild(section);
      window.repaint();
      paint.push_back(t.nsecsElapsed() / 1e6);
      // Each figure as it comes: a slow run still tells where its time goes.
      std::printf("first paint %.1f ms\n", paint.back());
      std::fflush(stdout);
      // A row lifted by the mouse and pulled down over ten rows, one frame per step.
      {
        // The row widget is asked for only after the first paint, and the pointer starts at its
        // centre in global coordinates.
        orvia::InlineWidgetList* list = section->list();
        QWidget* row = list->rowAt(2);
        const QPointF at = row->mapToGlobal(QPointF(row->rect().center()));
        using Pointer = orvia::PointerEvent;
        list->startItemDragReorder(2, Pointer{.type = Pointer::Type::down, .position = at});
        for (int step = 1; step <= 20; ++step) {
          QElapsedTimer f;
          f.start();
          // Positions are measured from the starting point, half a row per step: step 1 is half a
          // row down, step 20 is ten rows.
          list->reorderPointer(Pointer{.type = Pointer::Type::move, .position = at + QPointF(0, step * list->rowExtent() / 2.0)});
          window.repaint();
          held.push_back(f.nsecsElapsed() / 1e6);
        }
        QElapsedTimer f;
        f.start();
        // Released where the last step left the pointer, ten rows down, so the drop adds no
        // movement of its own. Events are handled before the repaint so that work queued by the
        // drop is part of the frame.
        list->reorderPointer(Pointer{.type = Pointer::Type::up, .position = at + QPointF(0, 10.0 * list->rowExtent())});
        QApplication::processEvents();
        window.repaint();
        drag.push_back(f.nsecsElapsed() / 1e6);
        std::printf("frames while held: median %.2f ms; frame after the drop %.1f ms\n", summary(held).median, drag.back());
        std::fflush(stdout);
      }
      // These moves call the section's handler directly, with no pointer: 0 to 3, 7 to 10, up to
      // 28 to 31. They share a list with the real drop, so five of every six samples come from
      // here.
      for (int move = 0; move < 5; ++move) {
        QElapsedTimer f;
        f.start();
        section->handleReorder(std::size_t(move * 7), std::size_t(move * 7 + 3));
        QApplication::processEvents();
        window.repaint();
        drag.push_back(f.nsecsElapsed() / 1e6);
        std::printf("frame after a move %.1f ms\n", drag.back());
        std::fflush(stdout);
      }
      // Removed before the next round, so that each first paint builds a new section.
      delete section;
      QApplication::processEvents();
    }
    g_paint = summary(paint);
    g_drag = summary(drag);
    g_held = summary(held);

    // The picker page over as many stored local proxies, rebuilt per keystroke.
    state::CustomProxyList proxies;
    // The same names as in the filtering part, under the distinct ids 100 to 5099.
    for (int i = 0; i < kCandidates; ++i) {
      CustomProxy p;
      p.id = 100 + i;
      p.definition = Json{{"name", QStringLiteral("proxy-%1-hk").arg(i).toStdString()}, {"type", "ss"}};
      proxies << p;
    }
    Lifetime keep;
    // The listener does nothing; keep holds the subscription while the proxies are stored and the
    // picker is measured.
    keep += root.listen(state::customProxiesProvider, [](const auto&, const auto&) {}, false);
    auto& store = root.notifier(state::customProxiesProvider);
    store.putAll(proxies);
    // Waits until no write is pending and the collection reads back all 5,000 proxies, a missing
    // value counting as an empty list. The wait ends after 60 seconds at the latest.
    QElapsedTimer waited;
    waited.start();
    while ((store.pendingWrites() > 0 || root.read(state::customProxiesProvider).valueOrNull().value_or(state::CustomProxyList{}).size() < kCandidates) &&
           waited.elapsed() < 60000)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::vector<double> picker;
    {
      // Building the page and its first paint are not timed; only the keystrokes are.
      auto* page = new MemberPicker(c, 1, true, &window);
      window.setChild(page);
      window.repaint();
      // The same prefixes as in the filtering part, so the two medians can be compared: the
      // difference is roughly the cost of the widgets.
      for (int n = 1; n <= typed.size(); ++n) {
        QElapsedTimer f;
        f.start();
        page->handleSearch(typed.left(n));
        window.repaint();
        picker.push_back(f.nsecsElapsed() / 1e6);
        std::printf("picker page after a keystroke %.1f ms\n", picker.back());
        std::fflush(stdout);
      }
      delete page;
    }
    g_picker = summary(picker);

  }
  state.counters["members_first_paint_ms"] = g_paint.median;
  state.counters["members_drag_frame_ms"] = g_drag.median;
  state.counters["members_held_frame_ms"] = g_held.median;
  state.counters["picker_filter_ms"] = g_filter.median;
  state.counters["picker_page_ms"] = g_picker.median;
  state.counters["icon_match_ui_slice_ms"] = g_iconSlice.worst;
}

}  // namespace

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("group-members"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  // Loaded before the run, since the benchmark hands the app's texts to its window.
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  benchmark::RegisterBenchmark("GroupMembers/2000members/5000candidates/1000icons/DPR2", BM_GroupMembers)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  veldra::bench::runBenchmarks(argc, argv);
  std::printf("\nMembers list of %d: first paint median %.2f ms (worst %.2f); frame after a drop median %.2f ms (worst %.2f); frame while a row is held median %.2f ms (worst %.2f)\n"
              "Member picker over %d candidates: filtering per keystroke median %.3f ms (worst %.3f); page built again per "
              "keystroke median %.2f ms (worst %.2f)\n"
              "Icon-name matching of %d names in a worker: %.2f ms; longest UI slice meanwhile %.2f ms\n",
              kMembers, g_paint.median, g_paint.worst, g_drag.median, g_drag.worst, g_held.median, g_held.worst, kCandidates, g_filter.median, g_filter.worst,
              g_picker.median, g_picker.worst, kIconNames, g_iconWorker, g_iconSlice.worst);
  // The goals are printed for the reader only; the exit code does not depend on them.
  std::printf("goal: first paint < 100 ms; drag frame median < 8 ms; search < 30 ms per keystroke; matching off the UI thread\n");
  return 0;
}
