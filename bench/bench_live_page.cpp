// The built program signed in against the development panel (`scripts/devpanel up`, as `make run`
// starts it), on a private X server at 1280×800, with 40 live connections through the core's
// mixed port to a local origin. Traffic: `quiet`, each made one request and stays open;
// `talking`, each asks again once a second; `varying`, each is an endless download of a byte
// every 50 ms plus one burst of 1 to 20,000 random bytes a second, so speeds change class and
// the ranked rows move at every poll (what real traffic does). Measured from outside, over the
// window's length each (10 s, or 60 s): the program's processor time (its own process, not the
// core's; % of one core) and its window's flushes, counted as the X server's damage reports on
// the window (one report per drawing burst, re-armed after each), with the damaged area. First
// the home page alone, then with the live connections page open in its sheet, then the same page
// with the window covered by another (the program keeps the focus), then the home again after
// the page was closed (with the growth of the resident set). A first run signs in and finds the
// page's counter through the screen reader; the measured run starts again with the kept session
// and without the accessibility bridge, whose own work would be counted.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "bench/bench_main.h"
#include "bench/demo_desk.h"
#include "tests/shell/panel_desk.h"
#include "tests/shell/panel_sign_in.h"
#include "tests/shell/traffic_program_support.h"

// Last: Xlib defines names such as None and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace veldra;

namespace {

constexpr int kConnections = 40;

enum class Traffic { quiet = 0, talking = 1, varying = 2 };

// The program's folder: the build's, or another build's given as --program_dir=DIR (a baseline
// measured in the same run).
QString g_programDir = QStringLiteral(VELDRA_OUT_DIR);

// The X damage extension, through its library's few entry points (no development header here).
struct DamageApi {
  using QueryFn = Bool (*)(Display*, int*, int*);
  using CreateFn = XID (*)(Display*, Drawable, int);
  using SubtractFn = void (*)(Display*, XID, XID, XID);
  using DestroyFn = void (*)(Display*, XID);
  // The fixes extension's regions, to read what a burst damaged.
  using CreateRegionFn = XID (*)(Display*, XRectangle*, int);
  using FetchRegionFn = XRectangle* (*)(Display*, XID, int*);
  using DestroyRegionFn = void (*)(Display*, XID);
  QueryFn query = nullptr;
  CreateFn create = nullptr;
  SubtractFn subtract = nullptr;
  DestroyFn destroy = nullptr;
  CreateRegionFn createRegion = nullptr;
  FetchRegionFn fetchRegion = nullptr;
  DestroyRegionFn destroyRegion = nullptr;
  bool load() {
    void* lib = dlopen("libXdamage.so.1", RTLD_NOW);
    void* fixes = dlopen("libXfixes.so.3", RTLD_NOW);
    if (!lib || !fixes) return false;
    query = reinterpret_cast<QueryFn>(dlsym(lib, "XDamageQueryExtension"));
    create = reinterpret_cast<CreateFn>(dlsym(lib, "XDamageCreate"));
    subtract = reinterpret_cast<SubtractFn>(dlsym(lib, "XDamageSubtract"));
    destroy = reinterpret_cast<DestroyFn>(dlsym(lib, "XDamageDestroy"));
    createRegion = reinterpret_cast<CreateRegionFn>(dlsym(fixes, "XFixesCreateRegion"));
    fetchRegion = reinterpret_cast<FetchRegionFn>(dlsym(fixes, "XFixesFetchRegion"));
    destroyRegion = reinterpret_cast<DestroyRegionFn>(dlsym(fixes, "XFixesDestroyRegion"));
    return query && create && subtract && destroy && createRegion && fetchRegion && destroyRegion;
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
// damage is taken into a region (its area summed) and cleared, so that the next drawing reports
// again.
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
    region_ = api_.createRegion(x_, nullptr, 0);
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
      if (region_) api_.destroyRegion(x_, region_);
      XCloseDisplay(x_);
    }
  }
  long count() {
    drain();
    return count_;
  }
  // Device pixels damaged in all (a burst's rectangles may overlap: their sum).
  double area() {
    drain();
    return area_;
  }

 private:
  void drain() {
    while (XPending(x_)) {
      XEvent event;
      XNextEvent(x_, &event);
      if (event.type == event_) {
        ++count_;
        api_.subtract(x_, damage_, 0, region_);
        int n = 0;
        if (XRectangle* rects = api_.fetchRegion(x_, region_, &n)) {
          for (int i = 0; i < n; ++i) area_ += double(rects[i].width) * double(rects[i].height);
          XFree(rects);
        }
      }
    }
    XFlush(x_);
  }
  DamageApi api_;
  Display* x_ = nullptr;
  int event_ = 0;
  XID damage_ = 0;
  XID region_ = 0;
  long count_ = 0;
  double area_ = 0;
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
  double pixelsPerFlush = -1;
};

// The program's share of one core and its window's flushes per second over `ms` (the event loop
// runs meanwhile, so the origin keeps answering).
Sample measure(qint64 pid, const test::PanelDesk& desk, int ms) {
  const QString display = desk.environment(QProcessEnvironment()).value(QStringLiteral("DISPLAY"));
  FlushCounter flushes;
  if (!flushes.start(display, desk.visibleWindow())) return {};
  wait(300);  // the first report is the damage the window had already
  const long flushedBefore = flushes.count();
  const double areaBefore = flushes.area();
  const double before = processorSeconds(pid);
  QElapsedTimer wall;
  wall.start();
  wait(ms);
  const double used = processorSeconds(pid) - before;
  const double seconds = double(wall.nsecsElapsed()) / 1e9;
  const long flushed = flushes.count() - flushedBefore;
  return {.cpuPercent = used / seconds * 100.0,
          .flushesPerSecond = double(flushed) / seconds,
          .pixelsPerFlush = flushed > 0 ? (flushes.area() - areaBefore) / double(flushed) : 0};
}

// A window over the whole screen, above the program's, that takes no focus (no window manager
// here: an override-redirect window stays on top and leaves the focus where it was).
class Cover {
 public:
  explicit Cover(const QString& display) {
    x_ = XOpenDisplay(display.toLocal8Bit().constData());
    if (!x_) return;
    const int screen = DefaultScreen(x_);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(x_, screen);
    window_ = XCreateWindow(x_, RootWindow(x_, screen), 0, 0, unsigned(DisplayWidth(x_, screen)),
                            unsigned(DisplayHeight(x_, screen)), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(x_, window_);
    XSync(x_, False);
  }
  ~Cover() {
    if (!x_) return;
    if (window_) XDestroyWindow(x_, window_);
    XCloseDisplay(x_);
  }
  bool shown() const { return x_ && window_; }

 private:
  Display* x_ = nullptr;
  Window window_ = 0;
};

// The origin of `varying` traffic: every request is answered with an endless body that sends a
// byte every 50 ms and, once a second at a moment of its own, a burst of 1 to 20,000 bytes.
class VaryingOrigin {
 public:
  VaryingOrigin() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          socket->readAll();
          if (socket->property("answering").toBool()) return;
          socket->setProperty("answering", true);
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 4000000000\r\n\r\n");
          auto* trickle = new QTimer(socket);
          QObject::connect(trickle, &QTimer::timeout, socket, [socket] { socket->write("x", 1); });
          trickle->start(50);
          auto* burst = new QTimer(socket);
          QObject::connect(burst, &QTimer::timeout, socket, [this, socket] {
            socket->write(QByteArray(std::uniform_int_distribution<int>(1, 20000)(rng_), 'y'));
          });
          QTimer::singleShot(std::uniform_int_distribution<int>(0, 999)(rng_), burst, [burst] { burst->start(1000); });
        });
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }

 private:
  QTcpServer server_;
  std::mt19937 rng_{97};
};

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
  Sample home, live, covered, uncovered, homeAfter;
  double rssHomeMiB = -1, rssAfterMiB = -1;
};

// Empty when it ran; else why not.
QString run(Figures& out, Traffic traffic, int windowMs) {
  bench::DemoDesk rig;
  if (QString failed = rig.start(g_programDir); !failed.isEmpty()) return failed;
  const QStringList& demo = rig.demo;
  const test::PanelProgramFolder& folder = *rig.folder;
  const test::PanelDesk& desk = rig.desk;
  const test::PanelUser& user = rig.user;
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
  VaryingOrigin varying;
  const QByteArray host =
      "127.0.0.1:" + QByteArray::number(traffic == Traffic::varying ? varying.port() : origin.port());
  std::vector<std::unique_ptr<QTcpSocket>> clients;
  int answered = 0;
  for (int i = 0; i < kConnections; ++i) {
    auto socket = std::make_unique<QTcpSocket>();
    QObject::connect(socket.get(), &QTcpSocket::readyRead, [s = socket.get(), &answered, traffic] {
      if (traffic == Traffic::varying) {
        // The endless body's head is the answer; its bytes are read and dropped.
        if (!s->property("answered").toBool() && s->readAll().startsWith("HTTP/1.1 200")) {
          s->setProperty("answered", true);
          ++answered;
        }
        s->readAll();
        return;
      }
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
  if (traffic == Traffic::talking) talk.start(1000 / kConnections);
  wait(3000);  // the home settles (its first figures, the counters' throttle)
  desk.xdotool({"windowsize", desk.visibleWindow(), "1280", "800"});  // a replaced window too
  wait(1000);
  out.rssHomeMiB = rssMiB(program.pid());
  out.home = measure(program.pid(), desk, windowMs);
  shoot(desk, QStringLiteral("home"));

  desk.xdotool({"mousemove", QString::number(counter.x()), QString::number(counter.y()), "click", "1"});
  wait(3000);  // the sheet opens and the list's first rows come in
  out.live = measure(program.pid(), desk, windowMs);
  shoot(desk, QStringLiteral("open"));

  // Covered while it keeps the focus: nothing of it can be seen (the damage counter sees no
  // drawing under the cover either way; only the processor time tells).
  {
    Cover cover(desk.environment(QProcessEnvironment()).value(QStringLiteral("DISPLAY")));
    if (!cover.shown()) return QStringLiteral("the window could not be covered");
    wait(1000);
    out.covered = measure(program.pid(), desk, windowMs);
  }
  wait(1500);  // uncovered: the page shows again and goes on
  out.uncovered = measure(program.pid(), desk, std::min(windowMs, 5000));
  shoot(desk, QStringLiteral("uncovered"));

  desk.xdotool({"key", "Escape"});
  wait(3000);
  out.homeAfter = measure(program.pid(), desk, windowMs);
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
    if (const QString failed = run(figures, Traffic(state.range(0)), int(state.range(1)) * 1000); !failed.isEmpty()) {
      state.SkipWithError(failed.toStdString().c_str());
      return;
    }
  }
  state.counters["home_cpu_pct"] = figures.home.cpuPercent;
  state.counters["home_flush_per_s"] = figures.home.flushesPerSecond;
  state.counters["live_cpu_pct"] = figures.live.cpuPercent;
  state.counters["live_flush_per_s"] = figures.live.flushesPerSecond;
  state.counters["live_px_per_flush"] = figures.live.pixelsPerFlush;
  state.counters["covered_cpu_pct"] = figures.covered.cpuPercent;
  state.counters["uncovered_cpu_pct"] = figures.uncovered.cpuPercent;
  state.counters["uncovered_flush_per_s"] = figures.uncovered.flushesPerSecond;
  state.counters["home_after_cpu_pct"] = figures.homeAfter.cpuPercent;
  state.counters["home_after_flush_per_s"] = figures.homeAfter.flushesPerSecond;
  state.counters["rss_home_mib"] = figures.rssHomeMiB;
  state.counters["rss_after_mib"] = figures.rssAfterMiB;
  state.counters["load"] = machineLoad();
}
// Traffic 0 quiet, 1 talking, 2 varying; the measuring window in seconds.
BENCHMARK(BM_LiveConnectionsPageSignedIn)
    ->ArgNames({"traffic", "window_s"})
    ->Args({0, 10})
    ->Args({1, 10})
    ->Args({2, 10})
    ->Args({2, 60})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  g_programDir = veldra::bench::takeProgramDir(argc, argv, g_programDir);
  return veldra::bench::runCoreBenchmarks(argc, argv);
}
