// The profiles page at DPR 2 on the offscreen platform with 200 subscription profiles (usage,
// expiry, last update): the page's first paint, and scrolling frames through the whole grid
// and back. Reported: median, p99 and worst. Goal: first paint < 100 ms, scroll median < 8 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "actions/action_env.h"
#include "bench/offscreen_screens.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "state/collections/profiles.h"
#include "state/providers/settings.h"
#include "views/profiles/profiles_view.h"

namespace {

using namespace veldra;
using namespace veldra::state;

using veldra::bench::Figures;
using veldra::bench::summary;
// Written at the end of each benchmark iteration and read by main once the run is over, for the
// printed summary.
Figures g_first, g_scroll;

// Fixed English strings, so the window's texts do not depend on a loaded translation.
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

// Member order matters, since destruction runs in reverse: the window goes first, then the
// subscription, the container, the database and last the folder holding its file. The container is
// given plain pointers to the database and to env, so both must outlive it.
struct Page {
  actions::ActionEnv env;
  orvia::FakeFrameClock frames;
  // Takes a reference to the clock above, so it has to be declared after it.
  orvia::FrameClockOverride override{frames};
  orvia::ScopedAnimationsDisabled animations{false};
  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  std::unique_ptr<Container> c;
  Subscription keepProfiles;
  orvia::Theme window{orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))})};

  Page() {
    db = std::make_unique<Database>(dir.filePath(QStringLiteral("database.sqlite")));
    qint64 first = 0;
    // Read once, so that all expiry dates count from the same second.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < 200; ++i) {
      Profile p = Profile::normal(QStringLiteral("Subscription %1").arg(i), QStringLiteral("https://sub%1.example.test/s?token=x").arg(i));
      p.order = i;
      p.lastUpdateDate = QDateTime::currentDateTime().addSecs(-60 * i);
      // The shifts make MiB: profile 3 has 3 MiB up and 48 MiB down of 200 GiB. Expiry runs from
      // 20 days ago (i = 0) through this moment (i = 20) to 179 days ahead (i = 199), so expired
      // and running plans both appear.
      p.subscriptionInfo = SubscriptionInfo{.upload = qint64(i) << 20, .download = qint64(i) << 24, .total = 200LL << 30,
                                            .expire = now + 86400LL * (i - 20)};
      if (i == 0) first = p.id;
      // Blocks until the row is written, so all 200 are stored before the container is created.
      QCoro::waitFor(db->profilesDao().put(toCompanion(p)));
    }
    c = std::make_unique<Container>(std::vector<Override>{databaseProvider.overrideWithValue(db.get()),
                                                          currentProfileIdProvider.overrideWithValue(first),
                                                          actions::actionEnvProvider.overrideWithValue(&env)});
    // The callback does nothing; the subscription is held so that the profile list has a listener
    // for as long as the page lives.
    keepProfiles = c->listen(profilesProvider, [](const auto&, const auto&) {});
    // The list fills while events are processed, so the loop keeps them running until 200 profiles
    // are there or 10 s have passed.
    QElapsedTimer t;
    t.start();
    while (c->read(profilesProvider).size() < 200 && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    const QSize size(1280, 800);
    // Static because the window gets a pointer to it, and one object serves the windows of all
    // rounds.
    static BenchTexts texts;
    orvia::setUiLocalizationsOf(&window, &texts);
    window.resize(size);
    orvia::ViewScope::provide(&window, orvia::ViewFacts{QSizeF(size), false, QSizeF()});
    for (QScreen* screen : QGuiApplication::screens()) {
      if (screen->devicePixelRatio() == 2.0) window.move(screen->geometry().topLeft() + QPoint(20, 20));
    }
  }
  // The view was built on the container, so it leaves the window before the subscription and the
  // container go.
  ~Page() {
    window.setChild(nullptr);
    keepProfiles.reset();
  }
  // Alternates between Qt's events and the fake clock's frames, because handling one can give rise
  // to more of the other.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      frames.pumpUntilIdle(orvia::milliseconds(16), 200);
    }
  }
  // Moves the fake clock on by one 16 ms frame and paints at once. update() would only queue the
  // paint, and the timer would stop before it. The result is real time in milliseconds, whatever
  // the fake step.
  double timedRepaint() {
    QElapsedTimer f;
    f.start();
    frames.pump(orvia::milliseconds(16));
    window.repaint();
    return f.nsecsElapsed() / 1e6;
  }
};

void BM_FirstPaintAndScroll(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> first, scroll;
    for (int round = 0; round < 3; ++round) {
      Page page;
      // Started after Page is complete, so filling the database and loading the list stay out of
      // the first-paint figure, while building the view counts.
      QElapsedTimer t;
      t.start();
      auto* view = new ProfilesView(*page.c, true);
      page.window.setChild(view);
      page.window.show();
      page.window.repaint();
      first.push_back(t.nsecsElapsed() / 1e6);
      page.settle();
      QScrollBar* bar = view->grid()->scroll()->verticalScrollBar();
      // Without a scroll range the loops below would record no frame at all.
      if (bar->maximum() <= 0) {
        state.SkipWithError("the grid does not scroll");
        return;
      }
      // Down to the end, then back to the top. Clamping shortens the last step: with a maximum of
      // 1000, 27 steps reach 999, the 28th reaches 1000, and the next changes nothing and ends the
      // direction.
      for (int direction : {1, -1}) {
        for (int i = 0; i < 400; ++i) {
          const int next = std::clamp(bar->value() + direction * 37, 0, bar->maximum());
          if (next == bar->value()) break;
          bar->setValue(next);
          scroll.push_back(page.timedRepaint());
        }
      }
    }
    // Three first paints, one from each round's fresh page, and the scroll frames of all rounds
    // pooled.
    g_first = summary(first);
    g_scroll = summary(scroll);
  }
  state.counters["first_paint_ms"] = g_first.median;
  state.counters["scroll_median_ms"] = g_scroll.median;
  state.counters["scroll_p99_ms"] = g_scroll.p99;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to exist before any widget is created, and stays alive until main returns.
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("profiles-page"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  // Registered at run time, before the run starts. One iteration is enough, as the function
  // repeats its rounds itself.
  benchmark::RegisterBenchmark("ProfilesPage/FirstPaintAndScroll/200/1280x800/DPR2", BM_FirstPaintAndScroll)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  veldra::bench::runBenchmarks(argc, argv);
  std::printf("\nProfiles page, 200 profiles at DPR 2: first paint median %.2f ms (worst %.2f); scroll frames median %.2f ms, "
              "p99 %.2f ms, worst %.2f ms (%d frames)\n",
              g_first.median, g_first.worst, g_scroll.median, g_scroll.p99, g_scroll.worst, g_scroll.frames);
  // Printed for comparison only: the figures do not change the exit code.
  std::printf("goal: first paint < 100 ms; scroll median < 8 ms\n");
  return 0;
}
