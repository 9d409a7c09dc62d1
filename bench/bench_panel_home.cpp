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

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <cstdlib>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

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
#ifdef VELDRA_BENCH_OUT_DIR
#include "models/config.h"
#include "support/x_server.h"
#include "tests/shell/panel_program.h"
#include "views/dashboard/dashboard_registry.h"
#endif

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

// Each conversion's time by kind (0 Markdown, 1 HTML), for the goal line at the end.
std::vector<double> g_convertMs[2];

void BM_ConvertHundredKilobyteNotice(benchmark::State& state) {
  const QString content = state.range(0) ? bigHtml(100 * 1024) : bigMarkdown(100 * 1024);
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    NoticeNodes nodes = parseNoticeContent(content);
    benchmark::DoNotOptimize(nodes);
    g_convertMs[state.range(0) ? 1 : 0].push_back(double(t.nsecsElapsed()) / 1e6);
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
    state.SetIterationTime(bench::median(frames) / 1000.0);
  }
  if (drops == 0) return state.SkipWithError("the speed card was never dropped: no breakpoint crossed");
  const bench::Figures f = bench::summary(frames);
  state.counters["median_ms"] = f.median;
  state.counters["p99_ms"] = f.p99;
  state.counters["worst_ms"] = f.worst;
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

// The built program on a private X server against the local test panel and the development
// core: signed in, started again with "run at start" so the proxy runs, the home page shown at
// 1280×800 points and left alone for 60 s. Reported: the program's own CPU share over that minute
// (the core's process not counted), at two device pixels to the point. Arg 0: the fresh cards (status, outbound mode, My plan);
// arg 1: every card the panel home offers.
#ifdef VELDRA_BENCH_OUT_DIR
double childCpuMs(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = stat.readAll();
  // Fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
  const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
  if (f.size() < 13) return -1;
  return (f[11].toDouble() + f[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Waits in the event loop, so that this process takes no core while the program is measured.
void waitInLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

struct IdleProgram {
  QProcess process;
  QByteArray output;
  IdleProgram(const test::PrivateXServer& x, const test::PanelUser& user, const QString& program) {
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = x.environment(user.environment());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Two device pixels to the point, as the figures are given.
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    process.setProcessEnvironment(env);
    QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
    process.start(program, {});
  }
  ~IdleProgram() {
    if (process.state() == QProcess::NotRunning) return;
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(10000)) process.kill();
    process.waitForFinished(3000);
  }
  bool waitFor(const char* fragment, int ms = 30000) {
    return test::spinUntil([&] { return output.contains(fragment) || process.state() == QProcess::NotRunning; }, ms) &&
           output.contains(fragment);
  }
};

QString xdotool(const test::PrivateXServer& x, const QStringList& args) {
  QProcess p;
  p.setProcessEnvironment(x.environment());
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
}

QString programWindow(const test::PrivateXServer& x) {
  QString window;
  test::spinUntil([&] { return !(window = xdotool(x, {"search", "--onlyvisible", "--name", "^VELDRA$"}).section('\n', 0, 0)).isEmpty(); },
                  15000);
  return window;
}

void writeIdleSettings(const test::PanelUser& user, bool allCards) {
  user.writeTheme(ThemeMode::light);
  QFile prefs(user.dataFolder() + QStringLiteral("/preferences.json"));
  if (!prefs.open(QIODevice::ReadOnly)) return;
  Json file = Json::parse(prefs.readAll().toStdString(), nullptr, false);
  prefs.close();
  Config config = Config::fromJson(Json::parse(file["corvane.config"].get<std::string>(), nullptr, false));
  config.appSettingProps.autoRun = true;
  if (allCards) {
    config.appSettingProps.zavedoDashboardWidgets = dashboardOfferedWidgets(false);
    config.appSettingProps.adaptiveZavedoDashboard = false;
  }
  file["corvane.config"] = dumpJson(config.toJson()).toStdString();
  if (prefs.open(QIODevice::WriteOnly | QIODevice::Truncate)) prefs.write(dumpJson(file));
}

void BM_ProgramIdleMinute(benchmark::State& state) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) return state.SkipWithError("xdotool is not installed");
  test::PrivateXServer x;
  // Room for a 1280×800 window at two device pixels to the point.
  if (const QString failed = x.start(QSize(2800, 1800)); !failed.isEmpty()) return state.SkipWithError(failed.toStdString().c_str());
  test::TestPanel panel(1);
  test::PanelProgramFolder folder(QStringLiteral(VELDRA_BENCH_OUT_DIR), panel.configDocument());
  if (!folder.valid()) return state.SkipWithError("no built program");
  test::PanelUser user;
  writeIdleSettings(user, state.range(0) != 0);
  {
    // Signed in once: the session and the plan's profile are kept for the next start.
    IdleProgram first(x, user, folder.program());
    if (!first.waitFor("panel gate: sign-in")) return state.SkipWithError("no sign-in page");
    const QString window = programWindow(x);
    xdotool(x, {"windowfocus", "--sync", window});
    xdotool(x, {"type", "--delay", "30", "user@example.com"});
    xdotool(x, {"key", "Return"});
    xdotool(x, {"type", "--delay", "30", "secret"});
    bool home = false;
    for (int attempt = 0; attempt < 5 && !home; ++attempt) {
      xdotool(x, {"key", "Return"});
      home = first.waitFor("panel home: ", 6000);
    }
    if (!home) return state.SkipWithError("the home page did not show");
    test::spinUntil([] { return false; }, 3000);
  }
  writeIdleSettings(user, state.range(0) != 0);
  IdleProgram program(x, user, folder.program());
  if (!program.waitFor("panel home: ")) return state.SkipWithError("the home page did not show after the restart");
  const QString window = programWindow(x);
  xdotool(x, {"windowmove", window, "0", "0"});
  xdotool(x, {"windowsize", window, "2560", "1600"});
  // Started, checked and painted: the page settles before the minute starts.
  waitInLoop(15000);
  const qint64 pid = program.process.processId();
  for (auto _ : state) {
    const double before = childCpuMs(pid);
    QElapsedTimer wall;
    wall.start();
    waitInLoop(60000);
    const double cpu = childCpuMs(pid) - before;
    if (before < 0 || program.process.state() == QProcess::NotRunning) return state.SkipWithError("the program ended");
    state.SetIterationTime(cpu / 1000.0);
    state.counters["core_percent"] = cpu / double(wall.elapsed()) * 100.0;
  }
  // The development core writes this once its listener runs.
  state.counters["proxy_running"] = program.output.contains("proxy listening at") ? 1 : 0;
  if (const char* keep = std::getenv("VELDRA_BENCH_IDLE_LOG")) {
    QFile log(QString::fromLocal8Bit(keep));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) log.write(program.output);
  }
}
#endif

}  // namespace

#ifdef VELDRA_BENCH_OUT_DIR
BENCHMARK(BM_ProgramIdleMinute)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_ConvertHundredKilobyteNotice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoHundredNoticesFirstPaint)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeThroughTheColumnBreakpoint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeIdleCpuShare)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("panel-home"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  veldra::bench::runBenchmarks(argc, argv);
  if (auto& html = g_convertMs[1]; !html.empty()) {
    const auto f = veldra::bench::summary(html);
    std::printf("\n100 KB HTML notice converted: median %.2f ms, slowest %.2f ms of %d; goal < 20 ms: %s\n", f.median,
                f.worst, f.frames, f.median < 20 ? "met" : "NOT MET");
  }
  return 0;
}
