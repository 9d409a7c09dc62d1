// The panel build's first screens. The start-up page: its application made and its first frame
// painted into a 1280×800 window (what the program does before anything else), and the built
// program's start to the moment it placed that page. The panel's answer to the painted home
// page: a sign-in against the local test panel, timed from the moment the controller holds the
// new session (the panel has answered) until the gate has placed the home page and the window
// has painted it.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "actions/provider_wait.h"
#include "base/completion.h"
#include "base/local_config_encryption.h"
#include "bench/offscreen_screens.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_data.h"
#include "panel/zavedo_app_update.h"
#include "panel/zavedo_test_panel.h"
#include "settings/preferences_layer.h"
#include "settings/preferences_store.h"
#include "shell/home/home_page.h"
#include "components/components_test_support.h"
#include "state/providers/runtime_providers.h"
#include "support/test_support.h"
#include "tests/shell/program_user.h"
#include "views/zavedo/zavedo_gate.h"
#include "views/zavedo/zavedo_startup.h"

using namespace veldra;

namespace {

using veldra::bench::median;

// Each iteration builds a new window and page, so nothing carries over but what the process keeps,
// such as loaded fonts. The clock runs from before the window exists until its image is in hand;
// tearing both down falls outside it. The median over the iterations keeps one slow early pass
// from moving the counter.
void BM_StartupPageFirstPaint(benchmark::State& state) {
  std::vector<double> times;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    QWidget window;
    window.resize(1280, 800);
    orvia::OrviaApp* app = makeZAvedoStartupApp(&window);
    // The window has no layout, so the page takes the window's rectangle by hand.
    app->setGeometry(window.rect());
    window.show();
    // grab() renders the widget tree at once, so the frame is complete without a turn of the event
    // loop.
    const QImage painted = window.grab().toImage();
    const double ms = t.nsecsElapsed() / 1e6;
    if (painted.isNull()) {
      state.SkipWithError("nothing painted");
      return;
    }
    times.push_back(ms);
    // The framework takes seconds: 7.5 ms is handed over as 0.0075.
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["median_ms"] = median(times);
}

// The built program from its start to the line it writes once the start-up page is placed.
void BM_ProgramStartToStartupPage(benchmark::State& state) {
  std::vector<double> times;
  for (auto _ : state) {
    test::ProgramUser user;
    QProcess program;
    // With both channels merged, the awaited line is found whether it goes to standard output or
    // standard error.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setProcessEnvironment(user.environment());
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(VELDRA_BENCH_OUT_DIR "/VELDRA"), {});
    double shown = -1;
    while (clock.elapsed() < 30000 && program.state() != QProcess::NotRunning) {
      // Waits at most 2 ms for output, then looks again at the deadline and at whether the program
      // still runs. The output is gathered across reads, so a line that arrives in two pieces is
      // still matched.
      program.waitForReadyRead(2);
      output += program.readAll();
      if (output.contains("start-up page shown")) {
        shown = clock.nsecsElapsed() / 1e6;
        break;
      }
    }
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    // A program still running after 6 s is killed, and the second wait collects it before its
    // QProcess is destroyed.
    if (!program.waitForFinished(6000)) program.kill();
    program.waitForFinished(2000);
    // Still -1 when the 30 s ran out or the program ended without writing the line.
    if (shown < 0) {
      state.SkipWithError("the program did not place its start-up page");
      return;
    }
    times.push_back(shown);
    state.SetIterationTime(shown / 1000.0);
  }
  state.counters["median_ms"] = median(times);
}

class BenchKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x09'); }
};

// Profile work that finishes at once: nothing is cached, and sync downloads nothing, so no profile
// transfer enters the measured time.
class BenchProfiles : public ZAvedoManagedProfiles {
 public:
  qint64 reserveId() override { return ++lastId; }
  bool exists(qint64) const override { return false; }
  QCoro::Task<bool> canUseCached(qint64) override { co_return false; }
  QCoro::Task<void> sync(qint64, QUrl, QString) override { co_return; }
  QCoro::Task<void> remove(qint64) override { co_return; }
  // Incremented before it is returned, so the first reserved id is 2.
  qint64 lastId = 1;
};

// The panel and the key loader serve all iterations, while the preferences, secrets, container and
// window are made anew in each, so every sign-in starts without a stored session.
void BM_PanelAnswerToPaintedHomePage(benchmark::State& state) {
  test::TestPanel panel(1);
  LocalConfigEncryption::installKeyLoader(std::make_shared<BenchKey>());
  std::vector<double> times;
  for (auto _ : state) {
    // Declared first and so destroyed last, after the stores whose files lie in it.
    QTemporaryDir dir;
    std::unique_ptr<PreferencesLayer> prefs = test::runSync(PreferencesLayer::open(
        std::make_shared<AtomicFilePreferencesStore>(Completion<QString>::ready(dir.filePath(QStringLiteral("prefs.json"))))));
    std::shared_ptr<ZAvedoSecretStore> secrets = std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QStringLiteral("s")));
    const QString asset = dumpJsonText(panel.configDocument());
    // The container receives the address of these parts, and one of them refers to prefs; both are
    // declared before the container and outlive it.
    ZAvedoPanelParts parts;
    parts.readAsset = [asset]() -> QCoro::Task<QString> { co_return asset; };
    parts.preferences = [&prefs]() -> QCoro::Task<PreferencesLayer*> { co_return prefs.get(); };
    parts.secrets = [secrets]() -> QCoro::Task<std::shared_ptr<ZAvedoSecretStore>> { co_return secrets; };
    parts.profiles = [](state::Container&, std::function<ZAvedoConfig()>) -> std::shared_ptr<ZAvedoManagedProfiles> {
      return std::make_shared<BenchProfiles>();
    };
    state::Container container({zavedoPanelPartsProvider.overrideWithValue(&parts)});
    // The controller first, so that this listener runs before the gate's.
    const std::shared_ptr<ZAvedoController> controller = test::runSync(actions::settledValueOf(container, zavedoControllerProvider));
    QElapsedTimer t;
    bool started = false;
    // Only the first notification that finds a session starts the clock; later ones must not
    // restart it.
    Subscription watch = controller->listen([&] {
      if (!started && controller->session()) {
        started = true;
        t.start();
      }
    });
    orvia::Theme window(orvia::ThemeData::create(orvia::ThemeDataParams{}));
    test::installComponentTexts(&window);
    window.resize(1280, 800);
    ZAvedoGateHooks hooks;
    shell::HomeHooks homeHooks;
    homeHooks.handleClose = []() -> QCoro::Task<void> { co_return; };
    hooks.child = [&container, homeHooks](QWidget* parent) -> QWidget* { return new shell::HomePage(container, homeHooks, parent); };
    auto* gate = new ZAvedoGate(container, hooks, &window);
    window.setChild(gate);
    window.show();
    container.notifier(state::viewSizeProvider).setState(QSizeF(1280, 800));
    container.notifier(state::initProvider).setState(true);
    // The panel's own start-up is waited out here, so it is not part of the figure.
    test::spinUntil([&] { return gate->controller() && !gate->controller()->initializing(); }, 10000);
    if (!gate->controller() || gate->controller()->initializing()) {
      state.SkipWithError("the panel did not start");
      return;
    }
    // The clock starts when the controller reports the session the panel answered with.
    auto login = gate->controller()->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false);
    // The sign-in proceeds while this wait turns the event loop.
    test::spinUntil([&] { return gate->shown() == ZAvedoGate::Shown::home; }, 10000);
    // Paints immediately; an update left to the event loop would fall after the clock is read.
    window.repaint();
    // Without a session the timer never started, so -1 leads to the error below instead of a
    // meaningless reading.
    const double ms = started ? t.nsecsElapsed() / 1e6 : -1;
    // The sign-in task is finished only after the time is taken, so its remaining work is not
    // counted, yet it ends before the objects it uses go away.
    test::runSync(std::move(login));
    if (ms < 0 || gate->shown() != ZAvedoGate::Shown::home) {
      state.SkipWithError("the home page did not show");
      return;
    }
    times.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["median_ms"] = median(times);
}

}  // namespace

// Manual time makes the framework report what SetIterationTime was given, leaving set-up and
// teardown out. The iteration count is fixed, as the framework would otherwise choose its own.
BENCHMARK(BM_StartupPageFirstPaint)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramStartToStartupPage)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelAnswerToPaintedHomePage)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return veldra::bench::runOffscreenBenchmarks(argc, argv, QStringLiteral("panel-gate"), veldra::bench::kDpr2Screen); }
