// The built program signed in against the development panel (`scripts/devpanel up`, as `make run`
// starts it), on a private X server at 1280×800, with 40 live connections through the core's
// mixed port to a local origin (each made one request and stays open; with `talking`, each asks
// again once a second). Measured from outside, over
// 10 s each: the program's processor time (its own process, not the core's; % of one core) and
// its window's flushes, counted as the X server's damage reports on the window (one report per
// drawing burst, re-armed after each). First the home page alone, then with the live connections
// page open in its sheet, then the home again after the page was closed (with the growth of the
// resident set). A first run signs in and finds the page's counter through the screen reader;
// the measured run starts again with the kept session and without the accessibility bridge, whose
// own work would be counted.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "bench/bench_main.h"
#include "tests/shell/devpanel_run.h"
#include "tests/shell/panel_desk.h"
#include "tests/shell/panel_program.h"
#include "tests/shell/panel_sign_in.h"
#include "tests/shell/traffic_program_support.h"

// Last: Xlib defines names such as None and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace veldra;

namespace {

constexpr int kConnections = 40;
constexpr int kWindowMs = 10000;

// The X damage extension, through its library's few entry points (no development header here).
struct DamageApi {
  using QueryFn = Bool (*)(Display*, int*, int*);
  using CreateFn = XID (*)(Display*, Drawable, int);
  using SubtractFn = void (*)(Display*, XID, XID, XID);
  using DestroyFn = void (*)(Display*, XID);
  QueryFn query = nullptr;
  CreateFn create = nullptr;
  SubtractFn subtract = nullptr;
  DestroyFn destroy = nullptr;
  bool load() {
    void* lib = dlopen("libXdamage.so.1", RTLD_NOW);
    if (!lib) return false;
    query = reinterpret_cast<QueryFn>(dlsym(lib, "XDamageQueryExtension"));
    create = reinterpret_cast<CreateFn>(dlsym(lib, "XDamageCreate"));
    subtract = reinterpret_cast<SubtractFn>(dlsym(lib, "XDamageSubtract"));
    destroy = reinterpret_cast<DestroyFn>(dlsym(lib, "XDamageDestroy"));
    return query && create && subtract && destroy;
  }
};
constexpr int kDamageReportNonEmpty = 3;

// A window that went away (the program replaces its window when a web view first shows) is an
// error of the request, not a reason to end the benchmark.
int g_xErrors = 0;
int countXError(Display*, XErrorEvent*) {
  ++g_xErrors;
  return 0;
}

// Counts the drawing bursts of one window: a report when its damage turns non-empty, then the
// damage is cleared so that the next drawing reports again.
class FlushCounter {
 public:
  bool start(const QString& display, const QString& window) {
    if (!api_.load()) return false;
    x_ = XOpenDisplay(display.toLocal8Bit().constData());
    if (!x_) return false;
    int error = 0;
    if (!api_.query(x_, &event_, &error)) return false;
    XSetErrorHandler(countXError);
    const int errors = g_xErrors;
    damage_ = api_.create(x_, static_cast<Drawable>(window.toULong()), kDamageReportNonEmpty);
    XSync(x_, False);
    if (g_xErrors != errors) return false;
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(x_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
    return true;
  }
  ~FlushCounter() {
    notifier_.reset();
    if (x_) {
      if (damage_) api_.destroy(x_, damage_);
      XCloseDisplay(x_);
    }
  }
  long count() {
    drain();
    return count_;
  }

 private:
  void drain() {
    while (XPending(x_)) {
      XEvent event;
      XNextEvent(x_, &event);
      if (event.type == event_) {
        ++count_;
        api_.subtract(x_, damage_, 0, 0);
      }
    }
    XFlush(x_);
  }
  DamageApi api_;
  Display* x_ = nullptr;
  int event_ = 0;
  XID damage_ = 0;
  long count_ = 0;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// utime + stime of `pid` in clock ticks.
double processorSeconds(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = stat.readAll();
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double rssMiB(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return -1;
}

void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The window's picture, for a look at what was measured (build folder, bench/live_page_*.png).
void shoot(const test::PanelDesk& desk, const QString& name) {
  const QString display = desk.environment(QProcessEnvironment()).value(QStringLiteral("DISPLAY"));
  Display* x = XOpenDisplay(display.toLocal8Bit().constData());
  if (!x) return;
  XSetErrorHandler(countXError);
  const Window window = static_cast<Window>(desk.visibleWindow().toULong());
  XWindowAttributes attributes{};
  if (window && XGetWindowAttributes(x, window, &attributes)) {
    if (XImage* image = XGetImage(x, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap)) {
      QImage picture(attributes.width, attributes.height, QImage::Format_RGB32);
      for (int y = 0; y < attributes.height; ++y)
        for (int x0 = 0; x0 < attributes.width; ++x0) picture.setPixel(x0, y, QRgb(XGetPixel(image, x0, y)) | 0xff000000u);
      picture.save(QCoreApplication::applicationDirPath() + QStringLiteral("/live_page_%1.png").arg(name));
      XDestroyImage(image);
    }
  }
  XCloseDisplay(x);
}

struct Sample {
  double cpuPercent = -1;
  double flushesPerSecond = -1;
};

// The program's share of one core and its window's flushes per second over `ms` (the event loop
// runs meanwhile, so the origin keeps answering).
Sample measure(qint64 pid, const test::PanelDesk& desk, int ms) {
  const QString display = desk.environment(QProcessEnvironment()).value(QStringLiteral("DISPLAY"));
  FlushCounter flushes;
  if (!flushes.start(display, desk.visibleWindow())) return {};
  wait(300);  // the first report is the damage the window had already
  const long flushedBefore = flushes.count();
  const double before = processorSeconds(pid);
  QElapsedTimer wall;
  wall.start();
  wait(ms);
  const double used = processorSeconds(pid) - before;
  const double seconds = double(wall.nsecsElapsed()) / 1e9;
  return {.cpuPercent = used / seconds * 100.0, .flushesPerSecond = double(flushes.count() - flushedBefore) / seconds};
}

double machineLoad() {
  QFile file(QStringLiteral("/proc/loadavg"));
  return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

// The program run without the accessibility bridge, on the desk's X server and bus.
class QuietProgram {
 public:
  QuietProgram(const test::PanelDesk& desk, const test::ProgramUser& user, const QString& program) {
    QProcessEnvironment env = desk.environment(user.environment(QStringLiteral("confirm")));
    env.remove(QStringLiteral("QT_ACCESSIBILITY"));
    env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    env.insert(test::supportWebEnvironment(user));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process_, &QProcess::readyRead, [this] { output_ += process_.readAll(); });
    process_.start(program, {});
  }
  ~QuietProgram() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) process_.kill();
    process_.waitForFinished(3000);
  }
  bool waitFor(const QString& fragment, int ms = 30000) {
    return test::spinUntil([&] { return output().contains(fragment) || process_.state() == QProcess::NotRunning; }, ms) &&
           output().contains(fragment);
  }
  QString output() {
    output_ += process_.readAll();
    return QString::fromUtf8(output_);
  }
  qint64 pid() const { return process_.processId(); }

 private:
  QProcess process_;
  QByteArray output_;
};

struct Figures {
  Sample home, live, homeAfter;
  double rssHomeMiB = -1, rssAfterMiB = -1;
};

// Empty when it ran; else why not.
QString run(Figures& out, bool talking) {
  test::DevPanelRun panel;
  if (QString down = panel.start(); !down.isEmpty()) return down;
  const QStringList demo = panel.demoSignIn();
  if (demo.size() != 2) return QStringLiteral("the panel named no demo sign-in");
  test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.clientDocument());
  if (!folder.valid()) return QStringLiteral("no program folder");
  test::PanelDesk desk;
  if (QString missing = desk.start(); !missing.isEmpty()) return missing;
  test::PanelUser user;
  test::writeTrafficProgramSettings(user, ThemeMode::light, test::trafficFreePort(), false);

  // Sign in, and find the live connections' counter on the home.
  QPoint counter;
  {
    test::PanelDeskProgram program(desk, user, folder.program(), test::supportWebEnvironment(user));
    if (!program.waitFor(QStringLiteral("panel gate: sign-in"))) return QStringLiteral("no sign-in page");
    QString window = desk.visibleWindow();
    desk.xdotool({"windowsize", window, "1280", "800"});
    if (!test::typePanelSignIn(desk, program, window, demo[0], demo[1]))
      return QStringLiteral("the demo account did not sign in: ") + program.output().right(2000);
    if (!program.waitFor(QStringLiteral("panel home: currentOutbound,"), 30000)) return QStringLiteral("no home figures");
    const std::optional<QPoint> at = desk.centre(QStringLiteral("^Live connections"));
    if (!at) return QStringLiteral("no live connections counter on the home");
    counter = *at;
    program.stop();
  }

  QuietProgram program(desk, user, folder.program());
  if (!program.waitFor(QStringLiteral("panel gate: home"))) return QStringLiteral("the session was not kept");
  std::fprintf(stderr, "measured program: pid %lld\n", program.pid());  // for a profiler to attach
  const QString said = QStringLiteral("proxy listening at: 127.0.0.1:");
  if (!program.waitFor(said)) return QStringLiteral("the core did not listen");
  const QString text = program.output();
  const quint16 mixed = quint16(text.mid(text.lastIndexOf(said) + said.size()).section(QRegularExpression("\\D"), 0, 0).toUInt());
  const QString window = desk.visibleWindow();
  if (window.isEmpty()) return QStringLiteral("no window");
  desk.xdotool({"windowsize", window, "1280", "800"});

  test::TrafficProgramOrigin origin;
  const QByteArray host = "127.0.0.1:" + QByteArray::number(origin.port());
  std::vector<std::unique_ptr<QTcpSocket>> clients;
  int answered = 0;
  for (int i = 0; i < kConnections; ++i) {
    auto socket = std::make_unique<QTcpSocket>();
    QObject::connect(socket.get(), &QTcpSocket::readyRead, [s = socket.get(), &answered] {
      if (s->readAll().endsWith("ok")) ++answered;
    });
    socket->connectToHost(QHostAddress::LocalHost, mixed);
    socket->write("GET http://" + host + "/c" + QByteArray::number(i) + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    clients.push_back(std::move(socket));
  }
  if (!test::spinUntil([&] { return answered >= kConnections; }, 20000))
    return QStringLiteral("%1 of %2 connections answered").arg(answered).arg(kConnections);

  // Talking connections ask again once a second each (spread over the second): their byte
  // counts and speeds change at every poll.
  QTimer talk;
  int next = 0;
  QObject::connect(&talk, &QTimer::timeout, [&] {
    clients[std::size_t(next)]->write("GET http://" + host + "/again HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    next = (next + 1) % kConnections;
  });
  if (talking) talk.start(1000 / kConnections);
  wait(3000);  // the home settles (its first figures, the counters' throttle)
  desk.xdotool({"windowsize", desk.visibleWindow(), "1280", "800"});  // a replaced window too
  wait(1000);
  out.rssHomeMiB = rssMiB(program.pid());
  out.home = measure(program.pid(), desk, kWindowMs);
  shoot(desk, QStringLiteral("home"));

  desk.xdotool({"mousemove", QString::number(counter.x()), QString::number(counter.y()), "click", "1"});
  wait(3000);  // the sheet opens and the list's first rows come in
  out.live = measure(program.pid(), desk, kWindowMs);
  shoot(desk, QStringLiteral("open"));

  desk.xdotool({"key", "Escape"});
  wait(3000);
  out.homeAfter = measure(program.pid(), desk, kWindowMs);
  shoot(desk, QStringLiteral("closed"));
  out.rssAfterMiB = rssMiB(program.pid());
  for (auto& socket : clients) socket->abort();
  if (out.home.cpuPercent < 0 || out.live.cpuPercent < 0 || out.homeAfter.cpuPercent < 0)
    return QStringLiteral("the window's drawing could not be watched");
  return {};
}

void BM_LiveConnectionsPageSignedIn(benchmark::State& state) {
  Figures figures;
  for (auto _ : state) {
    if (const QString failed = run(figures, state.range(0) != 0); !failed.isEmpty()) {
      state.SkipWithError(failed.toStdString().c_str());
      return;
    }
  }
  state.counters["home_cpu_pct"] = figures.home.cpuPercent;
  state.counters["home_flush_per_s"] = figures.home.flushesPerSecond;
  state.counters["live_cpu_pct"] = figures.live.cpuPercent;
  state.counters["live_flush_per_s"] = figures.live.flushesPerSecond;
  state.counters["home_after_cpu_pct"] = figures.homeAfter.cpuPercent;
  state.counters["home_after_flush_per_s"] = figures.homeAfter.flushesPerSecond;
  state.counters["rss_home_mib"] = figures.rssHomeMiB;
  state.counters["rss_after_mib"] = figures.rssAfterMiB;
  state.counters["load"] = machineLoad();
}
BENCHMARK(BM_LiveConnectionsPageSignedIn)->ArgName("talking")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return veldra::bench::runCoreBenchmarks(argc, argv); }
