// The code editor on a 100,000-line, 5 MB YAML document held in the native rope, at DPR 2, as
// the editor page shows it: opening it to the first painted frame, typing at its end (edit,
// highlight and repaint per keystroke), finding every match of a common term, and a keystroke
// that opens the application's completion popup (the YAML source) until it is painted; and a
// document of one 10 MB line, with word wrap off and on, opened and typed into.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "bench/offscreen_screens.h"
#include "kelvo_api/kelvo_lib.h"
#include "orvia_ui/codeedit/code_editor.h"
#include "pages/editor_page.h"
#include "pages/editor_view.h"
#include "pages/rope_text_store.h"

namespace {

using veldra::bench::median;

using namespace orvia;

// 100,000 lines of about 50 bytes: 5 MB.
QString bigYaml() {
  QString text;
  text.reserve(5'100'000);
  text += QStringLiteral("proxies:\n");
  for (int i = 1; i < 100'000; ++i) {
    switch (i % 4) {
      case 0: text += QStringLiteral("  - name: \"proxy-node-%1 hk premium line 0001\"\n").arg(i, 6, 10, QChar(u'0')); break;
      case 1: text += QStringLiteral("    type: ss # shadowsocks over tcp and udp is ok!!\n"); break;
      case 2: text += QStringLiteral("    server: server-%1.proxy.example.com # eu-1\n").arg(i, 6, 10, QChar(u'0')); break;
      default: text += QStringLiteral("    port: %1 # the port of the server node!!\n").arg(10000 + i % 50000); break;
    }
  }
  return text;
}

// Counts the paints of a widget, so a timed repaint is known to have painted.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The editor page's view: the kit editor with the page's theme, font, find panel, completion
// source and popup; documents are ropes.
struct Window {
  QWidget host;
  UndoHistory history;
  veldra::EditorView* view = nullptr;
  Window() {
    host.resize(1280, 800);
    for (QScreen* screen : QGuiApplication::screens())
      if (screen->devicePixelRatio() == 2.0) host.move(screen->geometry().topLeft() + QPoint(40, 40));
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new veldra::EditorView(veldra::Language::yaml, veldra::EditorSchema::config, false, &history, &host);
    view->setSettled(true);
    layout->addWidget(view);
  }
  // The first document makes the editor.
  void load(const QString& text) { view->setDocument(veldra::makeTextDocument(text)); }
  CodeEditor* editor() const { return view->codeEditor(); }
  CodeEditController& controller() const { return *view->controller(); }
  // Painting reaches the screen only once the window is exposed, which the platform tells later.
  void showExposed() {
    host.show();
    QElapsedTimer waited;
    waited.start();
    while (!(host.windowHandle() && host.windowHandle()->isExposed()) && waited.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
  }
  void toEnd() {
    editor()->setFocus();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::sendEvent(editor(), &end);
    editor()->viewport()->repaint();
  }
};

// Loads `text` (with word wrap set when given) and paints its first frame: the milliseconds,
// or a negative figure when nothing painted.
double timeFirstPaint(Window& w, const QString& text, std::optional<bool> wrap) {
  QElapsedTimer t;
  t.start();
  w.load(text);
  if (wrap) w.editor()->setWordWrap(*wrap);
  PaintCounter counter;
  w.editor()->viewport()->installEventFilter(&counter);
  w.editor()->viewport()->repaint();
  w.editor()->viewport()->removeEventFilter(&counter);
  return counter.paints == 0 ? -1 : t.nsecsElapsed() / 1e6;
}

// Types `count` keys of `letters` in turn, each edited and repainted, and records their times.
void typeTimed(Window& w, const QString& letters, int count, std::vector<double>& times) {
  for (int i = 0; i < count; ++i) {
    QElapsedTimer t;
    t.start();
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(letters[i % letters.size()]));
    QCoreApplication::sendEvent(w.editor(), &key);
    w.editor()->viewport()->repaint();
    times.push_back(t.nsecsElapsed() / 1e6);
  }
}

double g_open = 0, g_typing = 0, g_typingP99 = 0, g_find = 0, g_popup = 0;
int g_lines = 0, g_matches = 0;
qsizetype g_bytes = 0;

void runOpen(benchmark::State& state) {
  const QString text = bigYaml();
  g_bytes = text.toUtf8().size();
  std::vector<double> times;
  for (auto _ : state) {
    Window w;
    w.showExposed();
    const double ms = timeFirstPaint(w, text, std::nullopt);
    if (ms < 0) state.SkipWithError("the first frame did not paint");
    times.push_back(ms);
    g_lines = w.controller().lineCount();
    if (!dynamic_cast<const veldra::RopeTextStore*>(&w.controller().store())) state.SkipWithError("not the rope");
  }
  g_open = median(times);
  state.counters["median_ms"] = g_open;
}

void runTyping(benchmark::State& state) {
  Window w;
  w.showExposed();
  w.load(bigYaml());
  w.toEnd();
  PaintCounter counter;
  w.editor()->viewport()->installEventFilter(&counter);
  std::vector<double> times;
  // A comment: the completion source stays quiet, so this is edit, highlight and paint.
  QKeyEvent hash(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("#"));
  QCoreApplication::sendEvent(w.editor(), &hash);
  for (auto _ : state) typeTimed(w, QStringLiteral("key: value "), 300, times);
  if (counter.paints < 300) state.SkipWithError("keystrokes did not paint");
  g_typing = median(times);
  std::sort(times.begin(), times.end());
  g_typingP99 = times[times.size() * 99 / 100];
  state.counters["median_ms"] = g_typing;
}

void runFind(benchmark::State& state) {
  const auto store = veldra::makeTextDocument(bigYaml());
  if (!dynamic_cast<const veldra::RopeTextStore*>(store.get())) {
    state.SkipWithError("not the rope");
    return;
  }
  std::vector<double> times;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    g_matches = static_cast<int>(findAll(*store, QStringLiteral("proxy"), {}).size());
    times.push_back(t.nsecsElapsed() / 1e6);
  }
  g_find = median(times);
  state.counters["median_ms"] = g_find;
}

void runCompletion(benchmark::State& state) {
  Window w;
  w.showExposed();
  w.load(bigYaml());
  w.toEnd();
  // A new key line in the last proxy: the YAML source offers the proxy's keys.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(w.editor(), &enter);
  w.editor()->closeSuggestions();
  std::vector<double> times;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      QElapsedTimer t;
      t.start();
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("s"));
      QCoreApplication::sendEvent(w.editor(), &key);
      QWidget* popup = w.editor()->suggestionPopup();
      if (!popup || !popup->isVisible() || !dynamic_cast<veldra::EditorCompletionPopup*>(popup)) {
        state.SkipWithError("no completion popup");
        return;
      }
      popup->repaint();
      w.editor()->viewport()->repaint();
      times.push_back(t.nsecsElapsed() / 1e6);
      w.editor()->closeSuggestions();
      QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
      QCoreApplication::sendEvent(w.editor(), &back);
      w.editor()->closeSuggestions();
    }
  }
  g_popup = median(times);
  state.counters["median_ms"] = g_popup;
}

// One line of 10 MB (a pasted blob), word wrap off (0) or on (1): opening it to the first
// painted frame, and typing at the line's end (edit and repaint per keystroke).
QString longLine() {
  QString text = QStringLiteral("blob: ");
  text.reserve(10'000'010);
  while (text.size() < 10'000'000) text += QStringLiteral("lorem ipsum ");
  return text;
}

double g_longOpen[2] = {0, 0}, g_longTyping[2] = {0, 0};

void runLongLineOpen(benchmark::State& state) {
  const bool wrap = state.range(0) != 0;
  const QString text = longLine();
  std::vector<double> times;
  for (auto _ : state) {
    Window w;
    w.showExposed();
    const double ms = timeFirstPaint(w, text, wrap);
    if (ms < 0) state.SkipWithError("the first frame did not paint");
    times.push_back(ms);
  }
  g_longOpen[wrap] = median(times);
  state.counters["median_ms"] = g_longOpen[wrap];
}

void runLongLineTyping(benchmark::State& state) {
  const bool wrap = state.range(0) != 0;
  Window w;
  w.showExposed();
  w.load(longLine());
  w.editor()->setWordWrap(wrap);
  w.toEnd();
  std::vector<double> times;
  for (auto _ : state) typeTimed(w, QStringLiteral("key value "), 30, times);
  if (w.controller().line(0).size() != longLine().size() + 30) state.SkipWithError("the keys did not reach the line");
  g_longTyping[wrap] = median(times);
  state.counters["median_ms"] = g_longTyping[wrap];
}

}  // namespace

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("code-editor"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  const QString out = QCoreApplication::applicationDirPath() + QStringLiteral("/../out");
  if (!kelvo::isKelvoLibInitialized()) QCoro::waitFor(kelvo::KelvoLib::initFrom(QDir(out).absoluteFilePath("libkelvo.so")));
  if (!kelvo::isKelvoLibInitialized()) {
    std::fprintf(stderr, "the native library did not load from %s\n", qPrintable(out));
    return 1;
  }
  benchmark::RegisterBenchmark("CodeEditor/OpenToFirstPaint/DPR2", runOpen)->Iterations(7)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CodeEditor/TypingAtEnd/DPR2", runTyping)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CodeEditor/FindAll", runFind)->Iterations(9)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CodeEditor/CompletionPopup/DPR2", runCompletion)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CodeEditor/LongLineOpenToFirstPaint/DPR2", runLongLineOpen)
      ->Arg(0)
      ->Arg(1)
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CodeEditor/LongLineTypingAtEnd/DPR2", runLongLineTyping)
      ->Arg(0)
      ->Arg(1)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  veldra::bench::runBenchmarks(argc, argv);
  std::printf("\nA %d-line YAML document of %lld bytes in a 1280 x 800 window at DPR 2\n", g_lines, static_cast<long long>(g_bytes));
  std::printf("open to first paint: median %.1f ms (goal < 300)\n", g_open);
  std::printf("typing at the end: median %.2f ms, p99 %.2f ms per keystroke (goal median < 8)\n", g_typing, g_typingP99);
  std::printf("find all \"proxy\": %d matches, median %.1f ms (goal < 50)\n", g_matches, g_find);
  std::printf("keystroke to painted completion popup: median %.2f ms (goal < 16)\n", g_popup);
  for (int wrap = 0; wrap < 2; ++wrap) {
    std::printf(
        "a 10 MB line, wrap %s: open to first paint %.1f ms (goal < 300), keystroke at its end %.2f ms (goal < 16)\n",
        wrap ? "on" : "off", g_longOpen[wrap], g_longTyping[wrap]);
  }
  return 0;
}
