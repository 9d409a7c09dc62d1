// The main screen. Page switches on a shown window of an offscreen DPR 2 screen, stepped by a
// fake frame clock: one frame is the clock's tick (page controller, sidebar, dock and bar
// motions) plus a synchronous repaint of the window. Switches on a mobile width (fade and
// slide, including jumps across the position map) and on a desktop width (immediate jumps).
// Reported: median, p99 and worst frame. A theme switch of the 1280×800 main screen inside the
// application frame: the frame that shows the new theme (the old frame captured, the new theme
// published and the window repainted) and the cross-fade frames after it. Then the built
// program's cold start to its first screen with an empty data folder: the panel build shows the
// sign-in page there ("panel gate: sign-in"); the home page needs a signed-in account.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

#include "bench/offscreen_screens.h"
#include "database/database.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_data.h"
#include "l10n/app_localizations.h"
#include "shell/home/home_page.h"
#include "shell/ui_texts.h"
#include "state/collections/profiles.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "tests/shell/program_user.h"

namespace {

using namespace veldra;

using veldra::bench::Figures;
using veldra::bench::summary;
// Each benchmark overwrites its own figures here, and main reads them after the run for the
// printed summary, so they must outlive the benchmark functions.
Figures g_mobile, g_desktop, g_themeSwitch, g_themeFade;
// In milliseconds, one entry for each start that reached its first screen. Unlike the figures
// above, this grows from iteration to iteration.
std::vector<double> g_starts;

// The dashboard's cards read the profile list from the database.
struct HomeDatabase {
  // The order of these two members matters: the database path is built from the folder, and
  // destruction runs in reverse, so the database goes before its folder is removed.
  QTemporaryDir dir;
  Database db{dir.filePath(QStringLiteral("database.sqlite"))};
};

// Builds a fresh home page of the given size, lets it settle, then goes through the steps ten
// times. The result mixes two kinds of frame: the one that selects a page and those of the motion
// after it. With four steps that makes at least 40 frames; set-up is not in them.
Figures runSwitches(QSize size, const std::vector<std::pair<TabAnimation, PageLabel>>& steps) {
  // The window keeps a pointer to this clock, and the container one to the database. Declared
  // before their users, they are destroyed after them; keep this order when adding locals.
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override(clock);
  orvia::ScopedAnimationsDisabled animations(false);
  HomeDatabase data;
  state::Container container{{state::databaseProvider.overrideWithValue(&data.db)}};
  orvia::Theme window(orvia::ThemeData::create(orvia::ThemeDataParams{}));
  orvia::setFrameClockOf(&window, &clock);
  orvia::setUiLocalizationsOf(&window, &appUiLocalizations());
  window.resize(size);
  for (QScreen* screen : QGuiApplication::screens()) {
    // Moved before it is shown, so that the first paint already happens at DPR 2.
    if (screen->devicePixelRatio() == 2.0) window.move(screen->geometry().topLeft() + QPoint(20, 20));
  }
  auto* root = new orvia::Navigator;
  window.setChild(root);
  shell::HomeHooks hooks;
  // The co_return makes the lambda a coroutine, here one that finishes without doing anything.
  hooks.handleClose = []() -> QCoro::Task<void> { co_return; };
  // The container is captured by reference and so has to outlive the route; the hooks are copied.
  root->push(std::make_unique<shell::HomeRoute>(
      [&container, hooks](QWidget* host) -> QWidget* { return new shell::HomePage(container, hooks, host); }));
  window.show();
  container.notifier(state::viewSizeProvider).setState(QSizeF(size));
  // Delivering events can start animations, and running those can post further events, so one
  // round may not be enough. Whatever is left over would be counted in the first measured switch.
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    clock.pumpUntilIdle(orvia::milliseconds(16), 400);
  }
  std::vector<double> frames;
  // Times one tick and its repaint. A tick that found nothing to run is still painted but not
  // recorded, so idle frames don't pull the median down.
  auto frame = [&]() {
    QElapsedTimer t;
    t.start();
    const bool ran = clock.pump(orvia::milliseconds(16));
    window.repaint();
    if (ran) frames.push_back(t.nsecsElapsed() / 1e6);
    return ran;
  };
  for (int cycle = 0; cycle < 10; ++cycle) {
    for (const auto& [animation, label] : steps) {
      // Set before the timer starts, so the cost of changing the setting stays out of the
      // selection frame.
      container.notifier(state::appSettingProvider).update([animation](AppSettingProps p) {
        p.tabAnimation = animation;
        return p;
      });
      QElapsedTimer t;
      t.start();
      container.notifier(state::currentPageLabelProvider).setState(label);
      // repaint() paints before it returns, where update() would only post a request and leave the
      // painting out of the time.
      window.repaint();
      frames.push_back(t.nsecsElapsed() / 1e6);  // the frame of the selection itself
      // Runs the motion to its end, so the next switch starts from a page at rest. The guard stops
      // a motion that never ends after 200 frames, which is 200 × 16 ms = 3.2 s of fake time.
      for (int guard = 0; guard < 200 && frame(); ++guard) {
      }
    }
  }
  return summary(std::move(frames));
}

void BM_MobileSwitches(benchmark::State& state) {
  for (auto _ : state) {
    // Each step names another page than the one before it, also from one cycle to the next
    // (dashboard, then zavedoAccount). A repeated label would time a selection that changes
    // nothing.
    g_mobile = runSwitches(QSize(400, 800), {{TabAnimation::fade, PageLabel::zavedoAccount},
                                             {TabAnimation::fade, PageLabel::proxies},
                                             {TabAnimation::slide, PageLabel::zavedoShop},
                                             {TabAnimation::slide, PageLabel::dashboard}});
  }
  state.counters["median_ms"] = g_mobile.median;
  state.counters["p99_ms"] = g_mobile.p99;
  state.counters["frames"] = g_mobile.frames;
}

void BM_DesktopSwitches(benchmark::State& state) {
  for (auto _ : state) {
    // The same steps as on the mobile width, so the two results differ by window size alone.
    g_desktop = runSwitches(QSize(1280, 800), {{TabAnimation::fade, PageLabel::zavedoAccount},
                                               {TabAnimation::fade, PageLabel::proxies},
                                               {TabAnimation::slide, PageLabel::zavedoShop},
                                               {TabAnimation::slide, PageLabel::dashboard}});
  }
  state.counters["median_ms"] = g_desktop.median;
  state.counters["p99_ms"] = g_desktop.p99;
  state.counters["frames"] = g_desktop.frames;
}

// Light to dark and back, 20 times, the whole main screen inside the frame as the program has it.
void BM_ThemeSwitch(benchmark::State& state) {
  for (auto _ : state) {
    orvia::FakeFrameClock clock;
    orvia::FrameClockOverride override(clock);
    orvia::ScopedAnimationsDisabled animations(false);
    HomeDatabase data;
    state::Container container{{state::databaseProvider.overrideWithValue(&data.db)}};
    orvia::OrviaAppConfig config;
    config.title = QStringLiteral("VELDRA");
    orvia::ThemeDataParams light, dark;
    light.brightness = orvia::Brightness::light;
    dark.brightness = orvia::Brightness::dark;
    config.theme = orvia::ThemeData::create(light);
    config.darkTheme = orvia::ThemeData::create(dark);
    // Starts light because cycle 0 switches to dark. Even cycles go dark and odd ones light, so
    // each of the 20 is a real change.
    config.themeMode = orvia::ThemeMode::light;
    config.followPlatformBrightness = false;
    QWidget window;
    orvia::setFrameClockOf(&window, &clock);
    orvia::setUiLocalizationsOf(&window, &appUiLocalizations());
    const QSize size(1280, 800);
    window.resize(size);
    for (QScreen* screen : QGuiApplication::screens()) {
      if (screen->devicePixelRatio() == 2.0) window.move(screen->geometry().topLeft() + QPoint(20, 20));
    }
    auto* app = new orvia::OrviaApp(config, &window);
    // The window has no layout to size its child, so the app gets its geometry by hand.
    app->setGeometry(window.rect());
    shell::HomeHooks hooks;
    hooks.handleClose = []() -> QCoro::Task<void> { co_return; };
    app->navigator()->push(std::make_unique<shell::HomeRoute>(
        [&container, hooks](QWidget* host) -> QWidget* { return new shell::HomePage(container, hooks, host); }));
    window.show();
    container.notifier(state::viewSizeProvider).setState(QSizeF(size));
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      clock.pumpUntilIdle(orvia::milliseconds(16), 400);
    }
    // Paints whatever is still pending now, so that it isn't charged to the first switch.
    window.repaint();
    std::vector<double> switches, fades;
    for (int cycle = 0; cycle < 20; ++cycle) {
      QElapsedTimer t;
      t.start();
      app->setThemeMode(cycle % 2 == 0 ? orvia::ThemeMode::dark : orvia::ThemeMode::light);
      window.repaint();
      switches.push_back(t.nsecsElapsed() / 1e6);
      // Plays the cross-fade out before the next switch, for at most 100 × 16 ms = 1.6 s of fake
      // time. The tick that reports nothing running leaves the loop before its time is stored.
      for (int guard = 0; guard < 100; ++guard) {
        QElapsedTimer f;
        f.start();
        const bool ran = clock.pump(orvia::milliseconds(16));
        window.repaint();
        if (!ran) break;
        fades.push_back(f.nsecsElapsed() / 1e6);
      }
    }
    g_themeSwitch = summary(std::move(switches));
    g_themeFade = summary(std::move(fades));
  }
  state.counters["switch_median_ms"] = g_themeSwitch.median;
  state.counters["switch_p99_ms"] = g_themeSwitch.p99;
  state.counters["fade_median_ms"] = g_themeFade.median;
}

// The built program started as the user starts it, to its first screen (sign-in).
double coldStartToHomePage() {
  // Declared before the process, so it is still there while the program runs in its environment.
  test::ProgramUser user;
  QProcess program;
  // Both output channels arrive as one stream, so the marker is found whichever one it is written
  // to.
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.setProcessEnvironment(user.environment());
  QByteArray output;
  QElapsedTimer clock;
  // Started before the process, so launching and loading it are part of the measured time.
  clock.start();
  program.start(QStringLiteral(VELDRA_BENCH_OUT_DIR "/VELDRA"), {});
  // Stays negative if the marker doesn't appear within 30 s or the program ends first; the caller
  // takes that as failure.
  double shown = -1;
  while (clock.elapsed() < 30000 && program.state() != QProcess::NotRunning) {
    // A short wait keeps the loop from spinning, yet returns as soon as output arrives.
    program.waitForReadyRead(2);
    // Collected rather than searched piece by piece, because the marker may be split between two
    // reads.
    output += program.readAll();
    if (output.contains("panel gate: sign-in")) {
      shown = clock.nsecsElapsed() / 1e6;
      break;
    }
  }
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  // The time is already taken, so shutting down doesn't count. The program gets 6 s to leave by
  // itself before it is killed, and the last wait collects it, so that one start doesn't overlap
  // the next.
  if (!program.waitForFinished(6000)) program.kill();
  program.waitForFinished(2000);
  return shown;
}

void BM_ColdStartToHomePage(benchmark::State& state) {
  for (auto _ : state) {
    const double ms = coldStartToHomePage();
    if (ms < 0) {
      state.SkipWithError("the program did not show its first screen");
      return;
    }
    g_starts.push_back(ms);
    // The library expects seconds: 350 ms is passed as 0.35.
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["median_ms"] = veldra::bench::median(g_starts);
}

}  // namespace

int main(int argc, char** argv) {
  // Held until main returns, since the widgets need a living application.
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("home-page"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  // One iteration is enough, as it already holds many frames and a second would overwrite the
  // figures. The library's own time also covers the set-up, so read the counters instead.
  benchmark::RegisterBenchmark("HomePage/Switches/Mobile400/DPR2", BM_MobileSwitches)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("HomePage/Switches/Desktop1280/DPR2", BM_DesktopSwitches)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("HomePage/ThemeSwitch/Desktop1280/DPR2", BM_ThemeSwitch)->Iterations(1)->Unit(benchmark::kMillisecond);
  // Manual time reports just the span up to the first screen, without the shutdown. The five
  // iterations are five separate starts.
  benchmark::RegisterBenchmark("HomePage/ColdStartToHomePage/EmptyDataFolder", BM_ColdStartToHomePage)
      ->Iterations(5)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  // Has to come before the printing below, which reads what the benchmarks stored.
  veldra::bench::runBenchmarks(argc, argv);
  std::printf("\nPage switches at DPR 2: mobile 400x800 median %.2f ms, p99 %.2f ms, worst %.2f ms (%d frames)\n",
              g_mobile.median, g_mobile.p99, g_mobile.worst, g_mobile.frames);
  std::printf("desktop 1280x800 median %.2f ms, p99 %.2f ms, worst %.2f ms (%d frames)\n", g_desktop.median,
              g_desktop.p99, g_desktop.worst, g_desktop.frames);
  std::printf("theme switch of the 1280x800 window: switch frame median %.2f ms, p99 %.2f ms, worst %.2f ms (%d switches); "
              "cross-fade frames median %.2f ms, p99 %.2f ms\n",
              g_themeSwitch.median, g_themeSwitch.p99, g_themeSwitch.worst, g_themeSwitch.frames, g_themeFade.median,
              g_themeFade.p99);
  // Empty when this benchmark didn't run or its first start failed; there is then nothing to
  // summarise.
  if (!g_starts.empty()) {
    const auto starts = veldra::bench::summary(g_starts);
    std::printf("cold start to the first painted home page: median %.0f ms, worst %.0f ms (%d starts)\n",
                starts.median, starts.worst, starts.frames);
  }
  // The goals are printed for comparison by eye; missing them doesn't change the exit code.
  std::printf("goal: median frame < 8 ms (p99 < 16 ms on mobile); theme switch frame median < 16 ms; cold start < 500 ms\n");
  return 0;
}
