// The proxies page at DPR 2 on the offscreen platform, stepped by a fake frame clock, with
// 5,000 proxies in 500 groups (one of 500 proxies, one of 200, the rest of 8 or 9): the page's
// first paint, scrolling frames through the list with every group unfolded, the frames of
// unfolding the 200-proxy group, and the frames while a delay test of the 500-proxy group
// reports its phases and results in batches of 32; in the tab layout with 500 groups, search
// keystrokes that drop one group and bring it back. The mouse move and the search keystroke also
// run at ten times the size: 50,000 proxies in 4,982 groups (every group size times ten).
// Reported: median, p99 and worst, and the median of each frame's CPU time over all threads (a
// loaded machine stretches the wall time).
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "actions/action_env.h"
#include "base/clock.h"
#include "base/timing.h"
#include "bench/offscreen_screens.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/lists/scroll_mixins.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "state/collections/profiles.h"
#include "state/providers/core_params.h"
#include "state/providers/group_views.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/proxies/proxies_list_view.h"
#include "views/proxies/proxies_tab_view.h"
#include "views/proxies/proxies_view.h"

namespace {

using namespace veldra;
using namespace veldra::state;

using veldra::bench::Figures;
using veldra::bench::summary;
// Each benchmark builds a Page, which puts a database, a provider container and a fake frame clock
// behind one window, and then drives a view step by step, timing the steps itself. The samples are
// summarized into these globals; the benchmarks publish some of them as counters, and main prints
// them once the run is over. The framework's own time also covers building the pages, so these
// summaries are the figures to read. Benchmarks that run at two sizes choose between a plain
// global and its "10" twin by their scale argument.
Figures g_first, g_scroll, g_unfold, g_delay;
Figures g_scrollCpu, g_unfoldCpu, g_delayCpu;
Figures g_move, g_move10;
Figures g_tabSearch, g_tabSearch10;

// The process's CPU time in all its threads.
double processCpuMs() {
  // Meant for differences between two readings: 2 s and 500,000,000 ns read as 2500 ms. Threads
  // working side by side can make a difference larger than the wall time.
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A group of `members` proxies named "<group> <word> <i>".
Group benchGroup(const QString& name, int members, GroupType type, const QString& word = QStringLiteral("node")) {
  Group g;
  g.name = name;
  g.type = type;
  g.hidden = false;
  for (int i = 0; i < members; ++i) {
    Proxy p;
    // The group's name is part of the proxy's, so names do not repeat across groups, and `word`
    // gives the search benchmark something to match or miss.
    p.name = QStringLiteral("%1 %2 %3").arg(name, word).arg(i);
    // Proxies 0, 3, 6 and so on are Trojan, the two between them Shadowsocks.
    p.type = i % 3 ? QStringLiteral("Shadowsocks") : QStringLiteral("Trojan");
    g.all.push_back(p);
  }
  return g;
}

// 5,000 proxies in 500 groups, each count times `scale`.
Groups benchGroups(int scale = 1) {
  // The small groups hold 316 * 9 + 182 * 8 = 4,300 proxies, which with 500 and 200 makes 5,000.
  // At scale 10 the two big groups grow but stay two, so there are 2 + 4,980 = 4,982 groups. The
  // order matters too: the delay test takes the first group, and the tab search replaces the last.
  Groups groups;
  auto make = [&](const QString& name, int members, GroupType type) { groups.append(benchGroup(name, members, type)); };
  make(QStringLiteral("big500"), 500 * scale, GroupType::Selector);
  make(QStringLiteral("big200"), 200 * scale, GroupType::URLTest);
  for (int i = 0; i < 498 * scale; ++i) make(QStringLiteral("group %1").arg(i), i < 316 * scale ? 9 : 8, GroupType::Selector);
  return groups;
}

// The kit's own texts, as the window gives them.
class BenchTexts : public orvia::UiLocalizations {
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

// The order of the members is part of the design, since they are destroyed in reverse: the window
// goes before the container, the container before the database it was given by pointer, and the
// database before the folder that holds its file. The two overrides likewise follow the clocks
// they refer to.
struct Page {
  FakeClock clock;
  ScopedClock scoped{clock};
  Debouncer debouncer;
  actions::ActionEnv env;
  orvia::FakeFrameClock frames;
  orvia::FrameClockOverride override{frames};
  // Passed false because the unfolding benchmark needs the animation's frames to have something to
  // time.
  orvia::ScopedAnimationsDisabled animations{false};
  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  std::unique_ptr<Container> c;
  Subscription keepProfiles;
  orvia::Theme window{orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))})};

  explicit Page(QStringList unfolded, Groups groups = benchGroups()) {
    env.clock = &clock;
    env.debouncer = &debouncer;
    Profile p = Profile::custom(QStringLiteral("bench"));
    // The names given here are the groups that the page starts with unfolded.
    p.unfoldSet = std::move(unfolded);
    db = std::make_unique<Database>(dir.filePath(QStringLiteral("database.sqlite")));
    // The profile is stored before the container exists, so the providers find it on their first
    // read.
    QCoro::waitFor(db->profilesDao().put(toCompanion(p)));
    // The groups and the current profile's id are supplied as fixed values, so no running core is
    // needed. The database and the action environment are passed by address and stay owned by the
    // page.
    c = std::make_unique<Container>(std::vector<Override>{
        databaseProvider.overrideWithValue(db.get()), currentProfileIdProvider.overrideWithValue(p.id),
        groupsProvider.overrideWithValue(std::move(groups)), actions::actionEnvProvider.overrideWithValue(&env)});
    // The callback does nothing; it is the subscription that counts, held until the destructor
    // resets it.
    keepProfiles = c->listen(profilesProvider, [](const auto&, const auto&) {});
    // The profile arrives through the event loop, so events are run until it can be read, for 5 s
    // at most.
    QElapsedTimer t;
    t.start();
    while (!c->read(currentProfileProvider) && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    const QSize size(1280, 800);
    // Static because each window is handed just the address, and many pages are built one after
    // another.
    static BenchTexts texts;
    orvia::setUiLocalizationsOf(&window, &texts);
    window.resize(size);
    orvia::ViewScope::provide(&window, orvia::ViewFacts{QSizeF(size), false, QSizeF()});
    for (QScreen* screen : QGuiApplication::screens()) {
      // Puts the window on the screen with a pixel ratio of 2, which main asks for; the 20 pixel
      // offset keeps it inside that screen's corner.
      if (screen->devicePixelRatio() == 2.0) window.move(screen->geometry().topLeft() + QPoint(20, 20));
    }
  }
  void settle() {
    // Events can ask for frames and frames can post events, so the two are alternated a few times.
    // The frames run on fake time, without real waiting.
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      frames.pumpUntilIdle(orvia::milliseconds(16), 200);
    }
  }
  ~Page() {
    // The view is taken off first, while the container it reads from is still there. Pending
    // profile writes then get up to 3 s to finish with the database open, and the subscription is
    // dropped last.
    window.setChild(nullptr);
    QElapsedTimer t;
    t.start();
    while (c->notifier(profilesProvider).pendingWrites() > 0 && t.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    keepProfiles.reset();
  }
  // `view` as the window's page, shown and settled.
  template <class View>
  View* shown(View* view) {
    window.setChild(view);
    window.show();
    // Brings the first layout and paint to an end here, so that they do not fall into the caller's
    // first timed step.
    settle();
    return view;
  }
  // One frame: its wall time, and its CPU time into `cpu`.
  double timedRepaint(std::vector<double>& cpu) {
    // Advances fake time by 16 ms, then paints at once: repaint does not wait for the event loop
    // as update would. One CPU sample is added for each returned wall time, so a caller that
    // stores both keeps lists of equal length.
    QElapsedTimer f;
    f.start();
    const double cpuBefore = processCpuMs();
    frames.pump(orvia::milliseconds(16));
    window.repaint();
    cpu.push_back(processCpuMs() - cpuBefore);
    return f.nsecsElapsed() / 1e6;
  }
};

// Used as the unfold set for a page with every group open, so the scale has to match that of the
// page's groups.
QStringList allNames(int scale = 1) {
  QStringList names;
  for (const Group& g : benchGroups(scale)) names.append(g.name);
  return names;
}

void BM_FirstPaintAndScroll(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> first, scroll, cpu;
    // Three fresh pages give three first-paint samples and 3 * 400 = 1,200 scroll frames.
    for (int round = 0; round < 3; ++round) {
      Page page(allNames());
      QElapsedTimer t;
      t.start();
      // The timer covers building the view, showing it and one forced repaint. Page::shown is not
      // used, since it would settle the page before the time could be taken.
      auto* view = new ProxiesView(*page.c, {});
      page.window.setChild(view);
      page.window.show();
      page.window.repaint();
      first.push_back(t.nsecsElapsed() / 1e6);
      page.settle();
      ProxiesListView* list = view->listView();
      if (!list) {
        state.SkipWithError("the list layout is not shown");
        return;
      }
      auto& position = list->position();
      for (int i = 0; i < 400; ++i) {
        // Moves 37 pixels a frame, at most 14,800 in a round, and stops at the list's end; any
        // frames left after that repaint the same position.
        position.jumpTo(std::min(position.metrics().maxScrollExtent, position.pixels() + 37));
        scroll.push_back(page.timedRepaint(cpu));
      }
    }
    g_first = summary(first);
    g_scroll = summary(scroll);
    g_scrollCpu = summary(cpu);
  }
  state.counters["first_paint_ms"] = g_first.median;
  state.counters["scroll_median_ms"] = g_scroll.median;
  state.counters["scroll_p99_ms"] = g_scroll.p99;
  state.counters["scroll_median_cpu_ms"] = g_scrollCpu.median;
}

void BM_Unfold200(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> frames, cpu;
    for (int round = 0; round < 5; ++round) {
      Page page({});
      auto* list = page.shown(new ProxiesListView(*page.c, {}));
      list->toggleGroup(QStringLiteral("big200"));
      // Runs until the frame clock has nothing left to do. That last, empty step is not recorded,
      // which is why the timing is written out here and not left to timedRepaint. The guard caps a
      // round at 60 frames, or 960 ms of fake time.
      for (int guard = 0; guard < 60; ++guard) {
        QElapsedTimer f;
        f.start();
        const double cpuBefore = processCpuMs();
        const bool ran = page.frames.pump(orvia::milliseconds(16));
        page.window.repaint();
        if (!ran) break;
        frames.push_back(f.nsecsElapsed() / 1e6);
        cpu.push_back(processCpuMs() - cpuBefore);
      }
      // Folds the group again outside the timing, so the page is at rest when it is torn down.
      list->toggleGroup(QStringLiteral("big200"));
      page.settle();
    }
    g_unfold = summary(frames);
    g_unfoldCpu = summary(cpu);
  }
  state.counters["median_ms"] = g_unfold.median;
  state.counters["median_cpu_ms"] = g_unfoldCpu.median;
}

void BM_GroupDelayTest500(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> frames, cpu;
    Page page({QStringLiteral("big500")});
    page.shown(new ProxiesListView(*page.c, {}));
    // Built anew by the same function as the page's own groups, so its proxy names match those on
    // the page.
    const Group group = benchGroups().first();
    const QString url = page.c->read(realTestUrlProvider(std::nullopt));
    QStringList keys;
    // Keys combine the test address and the proxy's name; the address is read from the page's
    // container so that results and keys agree on it.
    for (const Proxy& p : group.all) keys.append(delayTestKey(url, p.name));
    auto& pending = page.c->notifier(pendingDelayTestsProvider);
    auto& delays = page.c->notifier(delayDataSourceProvider);
    // The group is marked as testing and all 500 keys become pending before the first frame, which
    // therefore carries both changes.
    page.c->notifier(delayTestingGroupsProvider).start(group.name);
    pending.apply(keys);
    frames.push_back(page.timedRepaint(cpu));
    // 32 at once: each frame one batch starts and the previous one reports.
    for (int at = 0; at < keys.size(); at += 32) {
      const QStringList batch = keys.mid(at, 32);
      pending.apply({}, batch);
      frames.push_back(page.timedRepaint(cpu));
      QList<Delay> results;
      // The bound cuts the last batch short: from 480 it stops at 500, not 512.
      for (int i = at; i < std::min<int>(at + 32, group.all.size()); ++i) {
        // Every 17th proxy, 30 of the 500, reports -1; the others report 40 + i, so proxy 1 gives
        // 41 and proxy 499 gives 539. The varied values keep the rows from all showing the same
        // text.
        results.append(Delay{group.all[static_cast<std::size_t>(i)].name, url, i % 17 == 0 ? -1 : 40 + i});
      }
      // The results and the change of the pending keys are applied with no frame between them, so
      // one repaint shows both.
      delays.setDelays(results);
      pending.apply({}, {}, batch, batch);
      frames.push_back(page.timedRepaint(cpu));
    }
    page.c->notifier(delayTestingGroupsProvider).stop(group.name);
    frames.push_back(page.timedRepaint(cpu));
    g_delay = summary(frames);
    g_delayCpu = summary(cpu);
  }
  state.counters["median_ms"] = g_delay.median;
  state.counters["median_cpu_ms"] = g_delayCpu.median;
}

// Hover over every group unfolded: each move is one hit test over the laid-out list (its
// repaint is not part of the figure).
void BM_MouseMove(benchmark::State& state) {
  const int scale = int(state.range(0));
  for (auto _ : state) {
    std::vector<double> moves;
    Page page(allNames(scale), benchGroups(scale));
    auto* list = page.shown(new ProxiesListView(*page.c, {}));
    auto& position = list->position();
    // Starts from the middle of the list, so there are groups above and below the visible part.
    // The repaint comes before the timing so that the jump's cost does not land on the first move.
    position.jumpTo(position.metrics().maxScrollExtent / 2);
    page.window.repaint();
    for (int i = 0; i < 2000; ++i) {
      // The two step sizes spread the points over the view, and the remainder keeps them 20 pixels
      // from its edges: at a width of 1280, move 40 gives 1480 % 1240 + 20 = 260. The max avoids a
      // remainder by zero in a view of 40 pixels or less.
      const QPointF at(20 + (i * 37) % std::max(1, list->width() - 40), 20 + (i * 53) % std::max(1, list->height() - 40));
      QMouseEvent move(QEvent::MouseMove, at, list->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QElapsedTimer t;
      t.start();
      // sendEvent returns after the handler has run, so the interval holds the whole handling of
      // the move.
      QApplication::sendEvent(list, &move);
      moves.push_back(t.nsecsElapsed() / 1e6);
    }
    (scale == 1 ? g_move : g_move10) = summary(moves);
  }
  // Reads back the global that the loop has just filled for this scale.
  const Figures& f = scale == 1 ? g_move : g_move10;
  state.counters["median_ms"] = f.median;
  state.counters["p99_ms"] = f.p99;
}

// The tab layout over 500 groups, one of which has no proxy named "node": each keystroke
// between "" and "node" drops that group or brings it back. Timed: the query's change, the
// events it posts and the repaint.
void BM_TabSearchKeystroke(benchmark::State& state) {
  const int scale = int(state.range(0));
  for (auto _ : state) {
    std::vector<double> strokes;
    Groups groups = benchGroups(scale);
    // The last group gives way to one whose single proxy is "lone proxy 0", so the group count
    // stays the same and the query "node" misses just this group.
    groups.removeLast();
    groups.append(benchGroup(QStringLiteral("lone"), 1, GroupType::Selector, QStringLiteral("proxy")));
    Page page({}, groups);
    // The tab style is set before the view is built, so the change itself is not part of any
    // keystroke.
    page.c->notifier(proxiesStyleSettingProvider).update([](ProxiesStyleProps s) {
      s.type = ProxiesType::tab;
      return s;
    });
    auto* tabs = page.shown(new ProxiesTabView(*page.c));
    auto& query = page.c->notifier(queryProvider(QueryTag::proxies));
    for (int i = 0; i < 40; ++i) {
      QElapsedTimer t;
      t.start();
      // Even strokes type "node" and odd ones clear it, so each of the 40 changes the set of
      // groups shown.
      query.setState(i % 2 == 0 ? QStringLiteral("node") : QString());
      QApplication::processEvents();
      page.frames.pump(orvia::milliseconds(16));
      page.window.repaint();
      strokes.push_back(t.nsecsElapsed() / 1e6);
      // Work left over from this stroke is finished outside the timing and cannot weigh on the
      // next one.
      page.settle();
    }
    // Checks that the tab layout was really there, before the samples are stored as figures.
    if (!tabs->pageOf(QStringLiteral("big500"))) {
      state.SkipWithError("the tab layout has no page of the first group");
      return;
    }
    (scale == 1 ? g_tabSearch : g_tabSearch10) = summary(strokes);
  }
  const Figures& f = scale == 1 ? g_tabSearch : g_tabSearch10;
  state.counters["median_ms"] = f.median;
  state.counters["worst_ms"] = f.worst;
}

}  // namespace

int main(int argc, char** argv) {
  // Widgets need a running application, so this comes before any page is built; without one the
  // program ends with code 1.
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("proxies-page"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  // Loaded before the run, so the views find their English texts when they are built.
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  // One iteration is enough, since each benchmark repeats its work inside and collects its own
  // samples.
  benchmark::RegisterBenchmark("ProxiesPage/FirstPaintAndScroll/5000in500/1280x800/DPR2", BM_FirstPaintAndScroll)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ProxiesPage/Unfold200/DPR2", BM_Unfold200)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ProxiesPage/GroupDelayTest500/DPR2", BM_GroupDelayTest500)->Iterations(1)->Unit(benchmark::kMillisecond);
  // Arg is the scale that the function reads with state.range(0). The sizes in the names are
  // written by hand, so a change in benchGroups has to be carried over here.
  benchmark::RegisterBenchmark("ProxiesPage/MouseMove/5000in500Unfolded/DPR2", BM_MouseMove)
      ->Arg(1)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ProxiesPage/MouseMove/50000in4982Unfolded/DPR2", BM_MouseMove)
      ->Arg(10)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ProxiesPage/TabSearchKeystroke/500Groups/DPR2", BM_TabSearchKeystroke)
      ->Arg(1)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ProxiesPage/TabSearchKeystroke/4982Groups/DPR2", BM_TabSearchKeystroke)
      ->Arg(10)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  veldra::bench::runBenchmarks(argc, argv);
  // Comes after the run, which fills the globals printed below.
  std::printf("\nProxies page, 5,000 proxies in 500 groups at DPR 2: first paint median %.2f ms (worst %.2f); scroll frames "
              "median %.2f ms, p99 %.2f ms (%d frames), CPU median %.2f ms\n",
              g_first.median, g_first.worst, g_scroll.median, g_scroll.p99, g_scroll.frames, g_scrollCpu.median);
  std::printf("Unfolding a 200-proxy group: median %.2f ms, p99 %.2f ms, worst %.2f ms (%d frames), CPU median %.2f ms\n",
              g_unfold.median, g_unfold.p99, g_unfold.worst, g_unfold.frames, g_unfoldCpu.median);
  std::printf("Delay test of a 500-proxy group: median %.2f ms, p99 %.2f ms, worst %.2f ms (%d frames), CPU median %.2f ms\n",
              g_delay.median, g_delay.p99, g_delay.worst, g_delay.frames, g_delayCpu.median);
  // The `frames` field is the number of samples, whatever they are: moves here, keystrokes in the
  // next lines.
  std::printf("Mouse move over 500 unfolded groups: median %.3f ms, p99 %.3f ms, worst %.3f ms (%d moves)\n", g_move.median,
              g_move.p99, g_move.worst, g_move.frames);
  std::printf("Tab layout, a search keystroke that drops or brings back one of 500 groups: median %.2f ms, p99 %.2f ms, "
              "worst %.2f ms (%d keystrokes)\n",
              g_tabSearch.median, g_tabSearch.p99, g_tabSearch.worst, g_tabSearch.frames);
  std::printf("At 50,000 proxies in 4,982 groups: mouse move median %.3f ms, p99 %.3f ms (%d moves); tab search keystroke "
              "median %.2f ms, p99 %.2f ms, worst %.2f ms (%d keystrokes)\n",
              g_move10.median, g_move10.p99, g_move10.frames, g_tabSearch10.median, g_tabSearch10.p99, g_tabSearch10.worst,
              g_tabSearch10.frames);
  // The goals are only printed beside the results; nothing compares them, and the exit code does
  // not depend on them.
  std::printf("goal: tab search keystroke < 16 ms; mouse move < 0.5 ms; first paint < 100 ms; scroll median < 8 ms, p99 < 16 ms; unfold median < 8 ms; delay test median < 8 ms\n");
  return 0;
}
