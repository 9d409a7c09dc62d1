// The MITM exchange screens at DPR 2 on the offscreen platform: the hexadecimal page of a
// 5 MB body (first paint, then scrolling frames through it: only the lines near the viewport
// are built), and opening an exchange whose response is a 5 MB protobuf body (the longest
// event-loop turn while the body is fetched and decoded in a worker, until its section shows,
// and the UI thread's own processor time in the longest turn). The process's first exchange
// page opens as in the program, from the "HTTP requests" tab of a connection detail that has
// shown and rested; the opening runs first, so no other page has loaded fonts before it.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/tests/components/components_test_support.h"
#include "bench/offscreen_screens.h"
#include "components/record/detail_tabs.h"
#include "core/core_controller.h"
#include "core/core_handler.h"
#include "database/database.h"
#include "state/collections/profiles.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/providers/route_tracker.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/connection/tracker_info_detail_view.h"
#include "views/mitm/mitm_body_section.h"
#include "views/mitm/mitm_exchanges_view.h"

namespace {

using namespace veldra;

constexpr qint64 kBodySize = 5 * 1024 * 1024;

using veldra::bench::Figures;
using veldra::bench::summary;
double g_firstPaint = 0;
Figures g_scroll;
std::size_t g_builtRows = 0;

// The UI thread's own processor time: on a busy machine a turn's wall time also counts the
// time other processes held the core.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
// All threads of the process: beside the UI thread's, it tells whether our own workers took
// the core during a slow turn or something else did.
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Window {
  orvia::ScopedAnimationsDisabled animations{false};
  orvia::Theme window{orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))})};
  explicit Window(QSize size) {
    window.resize(size);
    orvia::ViewScope::provide(&window, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    test::installComponentTexts(&window);
  }
};

QByteArray binaryBody() {
  QByteArray out(kBodySize, Qt::Uninitialized);
  for (qint64 i = 0; i < kBodySize; ++i) out[i] = char((i * 131 + (i >> 7)) & 0xFF);
  return out;
}

QByteArray varint(quint64 v) {
  QByteArray out;
  do {
    quint8 b = v & 0x7F;
    v >>= 7;
    if (v) b |= 0x80;
    out.append(char(b));
  } while (v);
  return out;
}

// Repeated messages {1: n, 2: "item n ..."} up to 5 MB.
QByteArray protobufBody() {
  QByteArray out;
  for (quint64 n = 0; out.size() < kBodySize; ++n) {
    const QByteArray name = "item " + QByteArray::number(n) + " of the catalogue";
    const QByteArray inner = varint(1 << 3) + varint(n) + varint((2 << 3) | 2) + varint(name.size()) + name;
    out += varint((1 << 3) | 2) + varint(inner.size()) + inner;
  }
  return out;
}

void BM_HexPage(benchmark::State& state) {
  const QByteArray bytes = binaryBody();
  {
    // Fonts, styles and the glyphs of the dump load once per process: the warm-up page shows
    // every byte value once, so the timed page draws from warm glyph caches.
    Window warm(QSize(1280, 800));
    MitmBodyContent small;
    for (int i = 0; i < 256; ++i) small.bytes.append(char(i));
    auto* page = new MitmHexView(QStringLiteral("Warm-up"), small, &warm.window);
    warm.window.setChild(page);
    QElapsedTimer t;
    t.start();
    warm.window.show();
    QApplication::processEvents();
    warm.window.repaint();
    std::fprintf(stderr, "warm-up page of every byte value: shown and painted in %.1f ms\n", t.nsecsElapsed() / 1e6);
  }
  for (const qint64 size : {qint64(64), qint64(64), qint64(512 * 1024), qint64(2 * 1024 * 1024)}) {
    Window again(QSize(1280, 800));
    MitmBodyContent small;
    small.bytes = bytes.left(size);
    auto* page = new MitmHexView(QStringLiteral("Warm-up"), small, &again.window);
    again.window.setChild(page);
    QElapsedTimer t;
    t.start();
    again.window.show();
    QApplication::processEvents();
    again.window.repaint();
    std::fprintf(stderr, "page of %lld bytes, new window: shown and painted in %.1f ms\n", (long long)size,
                 t.nsecsElapsed() / 1e6);
  }
  for (auto _ : state) {
    Window w(QSize(1280, 800));
    MitmBodyContent content;
    content.kind = MitmBodyKind::binary;
    content.bytes = bytes;
    QElapsedTimer first;
    first.start();
    auto* hex = new MitmHexView(QStringLiteral("Response body"), content, &w.window);
    const double built = first.nsecsElapsed() / 1e6;
    w.window.setChild(hex);
    w.window.show();
    QApplication::processEvents();
    const double shown = first.nsecsElapsed() / 1e6;
    w.window.repaint();
    g_firstPaint = first.nsecsElapsed() / 1e6;
    std::fprintf(stderr, "hex page: built %.1f ms, shown %.1f ms, painted %.1f ms\n", built, shown, g_firstPaint);
    auto& position = hex->list()->position();
    std::vector<double> frames;
    const double step = 180;
    for (double y = 0; y < 400000; y += step) {
      QElapsedTimer f;
      f.start();
      position.jumpTo(y);
      w.window.repaint();
      frames.push_back(f.nsecsElapsed() / 1e6);
    }
    // A far jump: the middle and the end of the dump.
    for (const double y : {position.metrics().maxScrollExtent / 2, position.metrics().maxScrollExtent}) {
      QElapsedTimer f;
      f.start();
      position.jumpTo(y);
      w.window.repaint();
      frames.push_back(f.nsecsElapsed() / 1e6);
    }
    g_scroll = summary(frames);
    g_builtRows = hex->list()->list().children().size();
  }
  state.counters["first_paint_ms"] = g_firstPaint;
  state.counters["scroll_median_ms"] = g_scroll.median;
}

// A core that keeps one intercepted connection with one finished exchange whose response is a
// 5 MB protobuf body.
class ProtobufCore : public CoreHandlerInterface {
 public:
  Json exchanges;
  Json exchange;
  Json body;
  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json>, std::optional<Millis>) override {
    // A copy each time: QCoro's promise moves from an lvalue given to co_return.
    Json answer;
    switch (method) {
      case CoreMethod::mitmExchanges:
        answer = exchanges;
        break;
      case CoreMethod::mitmExchange:
        answer = exchange;
        break;
      case CoreMethod::mitmBody:
        answer = body;
        break;
      default:
        break;
    }
    co_return answer;
  }
  QCoro::Task<CoreLifecycleResult> start() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> restart() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> close() override { co_return CoreLifecycleResult{}; }
};

bool hasBodySection(QWidget* root) {
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (dynamic_cast<MitmBodySection*>(w) != nullptr) return true;
  }
  return false;
}

// The longest event-loop turn while the program rests for `ms`: each pass handles what is due
// (timers, posted calls, paints), then the thread sleeps a millisecond.
struct RestFigures {
  double worst = 0, worstCpu = 0;
  int turns = 0;
};
RestFigures rest(int ms) {
  RestFigures f;
  QElapsedTimer total;
  total.start();
  while (total.elapsed() < ms) {
    QElapsedTimer t;
    t.start();
    const double c0 = threadCpuMs();
    QApplication::processEvents(QEventLoop::AllEvents);
    f.worst = std::max(f.worst, t.nsecsElapsed() / 1e6);
    f.worstCpu = std::max(f.worstCpu, threadCpuMs() - c0);
    ++f.turns;
    QThread::msleep(1);
  }
  return f;
}

// Runs the event loop for `ms` as the program's own loop does while the user looks.
void idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

struct OpenFigures {
  double built = 0, placed = 0, painted = 0;  // UI-thread time of the opening turn's steps
  double worst = 0, worstCpu = 0, untilShown = 0;
  int turns = 0, worstAt = 0, worstCpuAt = 0;
};

// Opens the exchange page over what `window` shows (as the sheet does in the program), then
// turns the event loop, choosing the response tab once the page has its tabs, until the body
// section shows; every turn is timed.
OpenFigures openExchange(state::Container& c, orvia::Theme& window, qint64 id) {
  OpenFigures f;
  QElapsedTimer open;
  open.start();
  std::vector<double> turns, cpu;
  QElapsedTimer t;
  t.start();
  double c0 = threadCpuMs();
  auto* view = new MitmExchangeView(c, id, &window);
  f.built = threadCpuMs() - c0;
  window.setChild(view);
  f.placed = threadCpuMs() - c0 - f.built;
  window.repaint();
  turns.push_back(t.nsecsElapsed() / 1e6);
  cpu.push_back(threadCpuMs() - c0);
  f.painted = cpu.back() - f.built - f.placed;
  bool selected = false;
  while (open.elapsed() < 60000) {
    t.restart();
    c0 = threadCpuMs();
    const double p0 = processCpuMs();
    QApplication::processEvents(QEventLoop::AllEvents, 16);
    if (!selected && view->tabs() && view->slot() == MitmViewSlot::content) {
      view->tabs()->select(2);
      selected = true;
    }
    window.repaint();
    turns.push_back(t.nsecsElapsed() / 1e6);
    cpu.push_back(threadCpuMs() - c0);
    if (turns.back() > 16) {
      std::fprintf(stderr, "slow turn %zu: %.1f ms, UI thread busy %.1f ms, the process %.1f ms (tab selected %d)\n",
                   turns.size(), turns.back(), cpu.back(), processCpuMs() - p0, int(selected));
    }
    if (selected && hasBodySection(view->tabs()->page())) break;
  }
  f.untilShown = open.nsecsElapsed() / 1e6;
  const auto worst = std::max_element(turns.begin(), turns.end());
  f.worst = *worst;
  f.worstAt = int(worst - turns.begin()) + 1;
  const auto worstCpu = std::max_element(cpu.begin(), cpu.end());
  f.worstCpu = *worstCpu;
  f.worstCpuAt = int(worstCpu - cpu.begin()) + 1;
  f.turns = int(turns.size());
  std::fprintf(stderr,
               "opening turn, UI thread: page built %.1f ms, placed %.1f ms, painted %.1f ms; longest turn %.1f ms "
               "(turn %d of %d), UI thread %.1f ms (turn %d); body shown after %.0f ms\n",
               f.built, f.placed, f.painted, f.worst, f.worstAt, f.turns, f.worstCpu, f.worstCpuAt, f.untilShown);
  return f;
}

// The state over `core`, connected, with a database of its own.
struct Session {
  explicit Session(CoreHandlerInterface& core)
      : controller(core, CoreController::Parts{}),
        db(data.filePath(QStringLiteral("database.sqlite"))),
        container(std::vector<state::Override>{state::coreHandlerProvider.overrideWithValue(&controller),
                                               state::databaseProvider.overrideWithValue(&db)}) {
    container.notifier(state::coreStatusProvider).setState(CoreStatus::connected);
  }
  CoreController controller;
  QTemporaryDir data;
  Database db;
  state::Container container;
};

OpenFigures g_first, g_warm;
double g_detailWorst = 0, g_detailWorstCpu = 0;
int g_detailTurns = 0;

void BM_OpenProtobufExchange(benchmark::State& state) {
  ProtobufCore core;
  MitmExchange x;
  x.id = 42;
  x.start = QDateTime::currentDateTime();
  x.method = QStringLiteral("GET");
  x.url = QStringLiteral("http://127.0.0.1/catalogue.pb");
  x.proto = QStringLiteral("HTTP/1.1");
  x.status = 200;
  x.duration = 120;
  x.ttfb = 20;
  const QByteArray proto = protobufBody();
  x.responseSize = proto.size();
  x.responseHeader = {{QStringLiteral("Content-Type"), {QStringLiteral("application/x-protobuf")}}};
  core.exchange = x.toJson();
  MitmBody body;
  body.data = QString::fromLatin1(proto.toBase64());
  core.body = body.toJson();
  MitmExchangeSummary summary;
  summary.id = x.id;
  summary.start = x.start;
  summary.duration = x.duration;
  summary.method = x.method;
  summary.url = x.url;
  summary.status = x.status;
  summary.responseSize = x.responseSize;
  MitmExchangeList list;
  list.capturing = true;
  list.exchanges = {summary};
  list.closed = true;
  core.exchanges = list.toJson();
  TrackerInfo connection;
  connection.id = QStringLiteral("c1");
  connection.start = x.start.addSecs(-5);
  connection.metadata.edit().mitm = true;

  // The first page of the process opens as the user meets it: from the "HTTP requests" tab of
  // the connection detail, which has shown and rested for a moment before the tap. Once per
  // process: repetitions report the same figures.
  static bool firstOpened = false;
  if (!firstOpened) {
    firstOpened = true;
    Session session(core);
    state::Container& c = session.container;
    c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
      p.mitm.enable = true;
      p.mitm.capture = true;
      return p;
    });
    Window w(QSize(1280, 800));
    auto* detail = new TrackerInfoDetailView(c, connection, QStringLiteral("Connection details"), &w.window);
    w.window.setChild(detail);
    w.window.show();
    idle(100);
    detail->tabs()->select(1);
    QElapsedTimer listed;
    listed.start();
    auto* exchanges = dynamic_cast<MitmExchangesView*>(detail->tabs()->page());
    while (exchanges && exchanges->exchanges().empty() && listed.elapsed() < 10000) idle(5);
    if (!exchanges || exchanges->exchanges().empty()) {
      state.SkipWithError("the HTTP requests tab listed no exchange");
      return;
    }
    const RestFigures rested = rest(600);
    g_detailWorst = rested.worst;
    g_detailWorstCpu = rested.worstCpu;
    g_detailTurns = rested.turns;
    std::fprintf(stderr, "connection detail at rest: longest turn %.1f ms, UI thread %.1f ms (%d turns)\n", g_detailWorst,
                 g_detailWorstCpu, g_detailTurns);
    std::fprintf(stderr, "the process's first exchange page, after the connection detail:\n");
    g_first = openExchange(c, w.window, x.id);
  }
  // Later pages, in a window already shown.
  for (auto _ : state) {
    Session session(core);
    state::Container& c = session.container;
    Window w(QSize(1280, 800));
    w.window.setChild(new QWidget);
    w.window.show();
    QApplication::processEvents();
    w.window.repaint();
    g_warm = openExchange(c, w.window, x.id);
  }
  state.counters["first_worst_turn_ms"] = g_first.worst;
  state.counters["first_worst_turn_cpu_ms"] = g_first.worstCpu;
  state.counters["detail_rest_worst_turn_ms"] = g_detailWorst;
  state.counters["worst_turn_ms"] = g_warm.worst;
  state.counters["worst_turn_cpu_ms"] = g_warm.worstCpu;
  state.counters["until_shown_ms"] = g_warm.untilShown;
}

}  // namespace

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("mitm-screens"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  benchmark::RegisterBenchmark("MitmScreens/OpenExchange/5MBProtobuf/1280x800/DPR2", BM_OpenProtobufExchange)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("MitmScreens/HexPage/5MB/1280x800/DPR2", BM_HexPage)->Iterations(1)->Unit(benchmark::kMillisecond);
  veldra::bench::runBenchmarks(argc, argv);
  std::printf("\nHex page, 5 MB body at DPR 2: first paint %.2f ms; scroll median %.2f ms, p99 %.2f ms, worst %.2f ms (%d); "
              "%zu rows built at the end\n",
              g_firstPaint, g_scroll.median, g_scroll.p99, g_scroll.worst, g_scroll.frames, g_builtRows);
  const auto report = [](const char* what, const OpenFigures& f) {
    std::printf("%s: opening turn %.2f ms on the UI thread; longest event-loop turn %.2f ms (turn %d) over %d turns, "
                "longest UI-thread processor time in a turn %.2f ms (turn %d); body shown after %.0f ms\n",
                what, f.built + f.placed + f.painted, f.worst, f.worstAt, f.turns, f.worstCpu, f.worstCpuAt, f.untilShown);
  };
  report("The process's first exchange page with a 5 MB protobuf response, opened from the connection detail", g_first);
  std::printf("The connection detail at rest before it: longest event-loop turn %.2f ms, UI thread %.2f ms (%d turns)\n",
              g_detailWorst, g_detailWorstCpu, g_detailTurns);
  report("A later exchange page with a 5 MB protobuf response", g_warm);
  std::printf("goal: first paint < 50 ms, scroll median < 8 ms; no turn over 16 ms from the tap until the body shows\n");
  return 0;
}
