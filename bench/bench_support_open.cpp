// Live support on the real web engine against the local stand-in. Opening support while the
// page was preloaded in the background must show the chat in under 300 ms without loading
// it again (the stand-in counts the frame loads). The memory the engine adds is reported
// (this process and the engine's helper processes, resident set) as counters.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

#include <cstdlib>
#include <unistd.h>

#include "base/resting_memory.h"
#include "components/support_background.h"
#include "panel/zavedo_support_rig.h"
#include "webview/support_engine_library.h"
#include "webview/support_web_engine.h"

namespace {

using namespace veldra;

// Resident kilobytes of this process and of its child processes (the engine's helpers).
double residentKb() {
  double total = 0;
  auto add = [&](const QString& pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& line : f.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) total += line.mid(6).trimmed().split(' ').first().toDouble();
    }
  };
  add(QString::number(getpid()));
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& pid : proc.entryList(QDir::Dirs)) {
    bool numeric = false;
    pid.toInt(&numeric);
    if (!numeric) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    // Helpers are children, or grandchildren through the zygote.
    if (fields.size() > 3 && fields[3].toInt() != getpid()) {
      QFile parent(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(fields[3])));
      if (!parent.open(QIODevice::ReadOnly)) continue;
      const QList<QByteArray> pf = parent.readAll().split(' ');
      if (pf.size() <= 3 || pf[3].toInt() != getpid()) continue;
    } else if (fields.size() <= 3) {
      continue;
    }
    add(pid);
  }
  return total;
}

struct Environment {
  std::shared_ptr<test::TestCa> ca = std::make_shared<test::TestCa>("VELDRA Support Bench CA");
  QTemporaryDir home;
  Environment() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("HOME", home.path().toLocal8Bit());
    const QString db = home.filePath(QStringLiteral(".pki/nssdb"));
    QDir().mkpath(db);
    QFile pem(home.filePath(QStringLiteral("ca.pem")));
    pem.open(QIODevice::WriteOnly);
    pem.write(ca->caPem());
    pem.close();
    std::system(("certutil -N --empty-password -d sql:" + db.toStdString() + " >/dev/null 2>&1").c_str());
    std::system(("certutil -A -t C,, -n bench -i " + pem.fileName().toStdString() + " -d sql:" + db.toStdString() +
                 " >/dev/null 2>&1").c_str());
  }
};

const char* kFrame = R"(<!doctype html><html><body>chat<script>
window.addEventListener('message', function (e) {
  if (e.source === window.parent && e.data && e.data.type === 'configure') window.parent.postMessage({ type: 'loaded' }, '*');
});
window.parent.postMessage({ type: 'ready' }, '*');
</script></body></html>)";

Environment& environment() {
  static Environment* env = new Environment;
  return *env;
}

// The engine's environment, then the application, made once for the process.
void prepareProcess() {
  platform::shareHeapsBetweenThreads();  // as the program does at start
  (void)environment();
  static int argc = 1;
  static char name[] = "bench_support_open";
  static char* argv[] = {name};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

// A signed-in account with a stored conversation, whose client runs on `engine`, and a window.
struct ChatRig {
  test::SupportRig rig{environment().ca};
  std::unique_ptr<ZAvedoController> controller;
  std::unique_ptr<ZAvedoLiveSupport> client;
  QWidget window;
  explicit ChatRig(std::shared_ptr<ZAvedoSupportEngine> engine) {
    rig.service.setFramePage(kFrame);
    rig.service.acceptSession("session-1");
    controller = rig.make();
    test::runSync(controller->store().writeSupportTokens(
        rig.scope(*controller), ZAvedoSupportTokens(QStringLiteral("visitor-1"), QStringLiteral("session-1"))));
    ZAvedoSupportPlatform platform = webEngineSupportPlatform(std::move(engine));
    platform.inboxClient = rig.inboxClient();
    client = std::make_unique<ZAvedoLiveSupport>(*controller, platform);
    window.resize(440, 700);
    window.show();
  }
  // The background host's preload: restores the stored conversation and loads the page.
  bool preload() {
    test::runSync(client->startBackground());
    return test::spinUntil([&] { return client->view() && !client->loading(); }, 60000);
  }
};

void BM_SupportOpenPreloaded(benchmark::State& state) {
  prepareProcess();
  ChatRig chat(std::make_shared<WebEngineSupportEngine>());
  ZAvedoLiveSupport& client = *chat.client;
  QWidget& window = chat.window;
  test::SupportRig& rig = chat.rig;

  const double before = residentKb();
  if (!chat.preload()) {
    state.SkipWithError("the page was not preloaded");
    return;
  }
  const double after = residentKb();
  const int loads = rig.service.hits("/widget");

  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    client.open();
    auto view = std::dynamic_pointer_cast<WebEngineSupportView>(client.view());
    if (!view || client.loading()) {
      state.SkipWithError("the preloaded page was not reused");
      break;
    }
    QWebEngineView* shown = view->attach(&window, SupportViewInput::keyboard);
    shown->resize(window.size());
    shown->show();
    // Shown: the page itself reports that it is visible on screen.
    bool visible = false;
    std::function<void()> ask = [&] {
      shown->page()->runJavaScript(QStringLiteral("document.visibilityState"), [&](const QVariant& v) {
        if (v.toString() == QLatin1String("visible")) {
          visible = true;
        } else {
          ask();
        }
      });
    };
    ask();
    if (!test::spinUntil([&] { return visible; }, 5000)) {
      state.SkipWithError("the page never became visible");
      break;
    }
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    client.close();
    view->detach();
    QCoreApplication::processEvents();
  }
  state.counters["frame_loads"] = double(rig.service.hits("/widget") - loads + 1);
  state.counters["engine_added_MiB"] = (after - before) / 1024.0;
  test::runSync(client.shutdown());
}
BENCHMARK(BM_SupportOpenPreloaded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// This process's private memory in MiB (its own pages: clean and dirty).
double privateMiB() {
  QFile f(QStringLiteral("/proc/self/smaps_rollup"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  double kb = 0;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:")) kb += line.split(':').value(1).trimmed().split(' ').first().toDouble();
  }
  return kb / 1024.0;
}

// The preloaded chat shown and closed again, through the program's engine wrapper: what the
// process keeps privately right after the close and once the close has been given back (as
// after a page load).
void BM_SupportClosedIsGivenBack(benchmark::State& state) {
  prepareProcess();
  ChatRig chat(std::make_shared<LibrarySupportEngine>(std::make_shared<WebEngineSupportEngine>(),
                                                      [] { platform::giveBackRestingMemory(); }));
  ZAvedoLiveSupport& client = *chat.client;
  QWidget& window = chat.window;
  if (!chat.preload()) {
    state.SkipWithError("the page was not preloaded");
    return;
  }
  test::spinUntil([] { return false; }, 2 * platform::RestingMemorySchedule::afterPageLoadMs);
  const double rested = privateMiB();
  double closed = 0, givenBack = 0;
  for (auto _ : state) {
    client.open();
    QWidget* shown = attachSupportView(client.view(), &window, SupportViewInput::keyboard);
    if (!shown) {
      state.SkipWithError("the preloaded page was not shown");
      break;
    }
    shown->resize(window.size());
    shown->show();
    test::spinUntil([] { return false; }, 2000);
    client.close();
    detachSupportView(client.view(), &window);
    QCoreApplication::processEvents();
    closed = privateMiB();
    test::spinUntil([] { return false; }, 2 * platform::RestingMemorySchedule::afterPageLoadMs);
    givenBack = privateMiB();
    state.SetIterationTime(1);
  }
  state.counters["private_rested_MiB"] = rested;
  state.counters["private_closed_MiB"] = closed;
  state.counters["private_given_back_MiB"] = givenBack;
  test::runSync(client.shutdown());
}
BENCHMARK(BM_SupportClosedIsGivenBack)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
