// The added rules page with 5,000 rules at DPR 2 on the offscreen platform, stepped by a fake
// frame clock: the page's first paint (build, lay out, paint) with the rules already loaded,
// scrolling frames through the list, the frames of a drag reorder (press, moves, drop) and a
// search narrowing keystroke by keystroke. Reported: median, p99 and worst.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/offscreen_screens.h"
#include "database/database.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/runtime/scroll_position.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "state/collections/profiles.h"
#include "state/collections/rules.h"
#include "shell/ui_texts.h"
#include "views/added_rules_view.h"

namespace {

using namespace veldra;

// Builds one window over a temporary database filled with generated rules, then times four kinds
// of work on it in milliseconds, each sample covering a change and the synchronous repaint that
// shows it. The order matters: the last view painted is the one that is scrolled, dragged and
// searched, and settling between the phases keeps leftover work out of the next samples. The
// summaries go through file-level globals to the benchmark's counters and to the printout in main.
constexpr int kRules = 5000;

using veldra::bench::Figures;
using veldra::bench::summary;
// Written by the benchmark and read by main after the run; the registration fixes one iteration,
// so no summary is overwritten.
Figures g_first, g_scroll, g_drag, g_search;

// Cycles through the five kinds by index, which gives 1,000 rules of each, and puts the index into
// the text so that no two lines are equal.
QList<Rule> manyRules() {
  static const QStringList kinds{"DOMAIN-SUFFIX,site%1.example,DIRECT", "DOMAIN,host%1.example,REJECT",
                                 "IP-CIDR,10.%2.%3.0/24,DIRECT,no-resolve", "DOMAIN-KEYWORD,word%1,Streaming",
                                 "PROCESS-NAME,app%1.exe,GLOBAL"};
  QList<Rule> out;
  for (int i = 0; i < kRules; ++i) {
    QString line = kinds[i % kinds.size()];
    line = line.contains("%2") ? line.arg(i / 256 % 256).arg(i % 256) : line.arg(i);
    out << Rule::parse(line, 1000 + i);
  }
  return out;
}

// Runs the event loop in slices of up to 10 ms until done() holds; after 60 s it returns even if
// done() is still false.
void wait(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Members are destroyed in reverse order: the window first, the override before its clock, the
// subscription before the container, and the database and its directory last. Keep that order when
// adding members.
struct Rig {
  QTemporaryDir dir;
  Database db{dir.filePath("database.sqlite")};
  state::Container c{{state::databaseProvider.overrideWithValue(&db)}};
  Subscription keep;
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override{clock};
  orvia::ScopedAnimationsDisabled animations{false};
  orvia::Theme window{orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))})};
  Rig() {
    keep = c.listen(state::globalRulesProvider, [](const auto&, const auto&) {});
    wait([&] { return !c.read(state::globalRulesProvider).isLoading(); });
    auto& rules = c.notifier(state::globalRulesProvider);
    rules.putAll(manyRules());
    // Lets the database writes of the filling finish here, so that they do not run during the
    // timed frames.
    wait([&] { return rules.pendingWrites() == 0; });
    orvia::setUiLocalizationsOf(&window, &appUiLocalizations());
    const QSize size(1280, 800);
    window.resize(size);
    orvia::ViewScope::provide(&window, orvia::ViewFacts{QSizeF(size), false, QSizeF()});
    for (QScreen* screen : QGuiApplication::screens()) {
      if (screen->devicePixelRatio() == 2.0) window.move(screen->geometry().topLeft() + QPoint(20, 20));
    }
  }
  // Alternates events and fake 16 ms frames, since handling either can give rise to more of the
  // other.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      clock.pumpUntilIdle(orvia::milliseconds(16), 200);
    }
  }
};

// Follows Qt's convention: a move names no button but reports the left one as held, and a release
// names the left one with none held. sendEvent delivers synchronously, so the event can live on
// the stack.
void mouse(QWidget* w, QEvent::Type type, QPointF pos) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

void BM_AddedRules(benchmark::State& state) {
  for (auto _ : state) {
    Rig rig;
    std::vector<double> first, scroll, drag, search;
    AddedRulesView* view = nullptr;
    for (int round = 0; round < 5; ++round) {
      QElapsedTimer t;
      t.start();
      view = new AddedRulesView(rig.c, &rig.window);
      rig.window.setChild(view);
      rig.window.show();
      rig.window.repaint();
      first.push_back(t.nsecsElapsed() / 1e6);
      rig.settle();
      // Rounds 0 to 3 discard their view, so each sample builds a new one; round 4 keeps its view
      // for the phases below.
      if (round < 4) delete view;
    }
    auto& list = view->list()->view();
    auto& position = list.position();
    // Steps from 0 to 39,997 px, which makes 1,082 frames.
    for (double y = 0; y < 40000; y += 37) {
      QElapsedTimer f;
      f.start();
      position.jumpTo(y);
      rig.window.repaint();
      scroll.push_back(f.nsecsElapsed() / 1e6);
    }
    position.jumpTo(0);
    rig.settle();
    // Drags: lift the third row and carry it down and back, frame by frame.
    for (int round = 0; round < 3; ++round) {
      // The row's rectangle is dereferenced on the next line, so the list must be laid out at its
      // top first.
      list.layoutIfNeeded();
      const QPointF start = list.itemRect(2)->center();
      mouse(&list, QEvent::MouseButtonPress, start);
      for (int step = 1; step <= 60; ++step) {
        QElapsedTimer f;
        f.start();
        // The offset grows by 9 px a step to 270 px at step 30, then shrinks back to 0 at step 60.
        mouse(&list, QEvent::MouseMove, start + QPointF(0, (step <= 30 ? step : 60 - step) * 9));
        rig.clock.pump(orvia::milliseconds(16));
        rig.window.repaint();
        drag.push_back(f.nsecsElapsed() / 1e6);
      }
      mouse(&list, QEvent::MouseButtonRelease, start + QPointF(0, 9));
      rig.settle();
    }
    // Search narrowing, keystroke by keystroke, then clearing it.
    const QString typed = QStringLiteral("domain_suffix site12");
    for (int round = 0; round < 3; ++round) {
      for (int n = 1; n <= typed.size(); ++n) {
        QElapsedTimer f;
        f.start();
        view->handleSearch(typed.left(n));
        rig.window.repaint();
        search.push_back(f.nsecsElapsed() / 1e6);
      }
      // Restores the full list outside the timing, so that each round narrows from the same start.
      view->handleSearch(QString());
      rig.settle();
    }
    g_first = summary(first);
    g_scroll = summary(scroll);
    g_drag = summary(drag);
    g_search = summary(search);
  }
  state.counters["first_paint_ms"] = g_first.median;
  state.counters["scroll_median_ms"] = g_scroll.median;
  state.counters["drag_median_ms"] = g_drag.median;
  state.counters["search_median_ms"] = g_search.median;
}

}  // namespace

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("added-rules"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  // The time the library itself reports for the iteration includes the rig's setup; the per-frame
  // figures are in the counters and the printout.
  benchmark::RegisterBenchmark("AddedRules/5000/1280x800/DPR2", BM_AddedRules)->Iterations(1)->Unit(benchmark::kMillisecond);
  veldra::bench::runBenchmarks(argc, argv);
  std::printf("\nAdded rules, %d rules at DPR 2: first paint median %.2f ms (worst %.2f); scroll frames median %.2f ms, "
              "p99 %.2f ms (%d); drag frames median %.2f ms, p99 %.2f ms (%d); search keystroke median %.2f ms, worst %.2f ms (%d)\n",
              kRules, g_first.median, g_first.worst, g_scroll.median, g_scroll.p99, g_scroll.frames, g_drag.median, g_drag.p99,
              g_drag.frames, g_search.median, g_search.worst, g_search.frames);
  std::printf("goal: first paint < 100 ms; scroll and drag median < 8 ms; search < 30 ms per keystroke\n");
  return 0;
}
