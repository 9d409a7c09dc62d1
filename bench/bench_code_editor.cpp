// The code editor on a 100,000-line, 5 MB YAML document at DPR 2: opening it to the first
// painted frame, typing at its end (edit, highlight and repaint per keystroke), finding every
// match of a common term, and a keystroke that opens the completion popup until it is painted.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/offscreen_screens.h"
#include "orvia_ui/codeedit/code_editor.h"

namespace {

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

struct Window {
  QWidget host;
  UndoHistory history;
  CodeEditController controller;
  FindController find{&controller};
  CodeEditor* editor = nullptr;
  Window() {
    controller.setUndoHistory(&history);
    host.resize(1280, 800);
    for (QScreen* screen : QGuiApplication::screens())
      if (screen->devicePixelRatio() == 2.0) host.move(screen->geometry().topLeft() + QPoint(40, 40));
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    editor = new CodeEditor(&controller, &find, &host);
    editor->setLanguage(CodeLanguage::yaml);
    editor->setTheme(atomOneDarkTheme());
    layout->addWidget(editor);
  }
  // Painting reaches the screen only once the window is exposed, which the platform tells later.
  void showExposed() {
    host.show();
    QElapsedTimer waited;
    waited.start();
    while (!(host.windowHandle() && host.windowHandle()->isExposed()) && waited.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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
    QElapsedTimer t;
    t.start();
    PaintCounter counter;
    w.editor->viewport()->installEventFilter(&counter);
    w.controller.load(std::make_shared<LineTextStore>(text));
    w.editor->viewport()->repaint();
    if (counter.paints == 0) {
      state.SkipWithError("the first frame did not paint");
    }
    times.push_back(t.nsecsElapsed() / 1e6);
    g_lines = w.controller.lineCount();
  }
  g_open = median(times);
  state.counters["median_ms"] = g_open;
}

void runTyping(benchmark::State& state) {
  Window w;
  w.showExposed();
  w.controller.load(std::make_shared<LineTextStore>(bigYaml()));
  w.editor->setFocus();
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
  QCoreApplication::sendEvent(w.editor, &end);
  w.editor->viewport()->repaint();
  PaintCounter counter;
  w.editor->viewport()->installEventFilter(&counter);
  std::vector<double> times;
  const QString letters = QStringLiteral("key: value ");
  for (auto _ : state) {
    for (int i = 0; i < 300; ++i) {
      QElapsedTimer t;
      t.start();
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(letters[i % letters.size()]));
      QCoreApplication::sendEvent(w.editor, &key);
      w.editor->viewport()->repaint();
      times.push_back(t.nsecsElapsed() / 1e6);
    }
  }
  if (counter.paints < 300) state.SkipWithError("keystrokes did not paint");
  g_typing = median(times);
  std::sort(times.begin(), times.end());
  g_typingP99 = times[times.size() * 99 / 100];
  state.counters["median_ms"] = g_typing;
}

void runFind(benchmark::State& state) {
  const LineTextStore store(bigYaml());
  std::vector<double> times;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    g_matches = static_cast<int>(findAll(store, QStringLiteral("proxy"), {}).size());
    times.push_back(t.nsecsElapsed() / 1e6);
  }
  g_find = median(times);
  state.counters["median_ms"] = g_find;
}

void runCompletion(benchmark::State& state) {
  Window w;
  w.showExposed();
  w.controller.load(std::make_shared<LineTextStore>(bigYaml()));
  w.editor->setFocus();
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
  QCoreApplication::sendEvent(w.editor, &end);
  w.editor->viewport()->repaint();
  // Sixty suggestions, as the sources cut their lists.
  w.editor->setCompletionSource([](const CodeEditController&) -> std::optional<CodeCompletion> {
    CodeCompletion c{QStringLiteral("p"), {}};
    for (int i = 0; i < 60; ++i) c.suggestions.push_back({QStringLiteral("proxy-option-%1").arg(i), QStringLiteral("detail"), std::nullopt});
    return c;
  });
  w.editor->setSuggestionPopupBuilder([](QWidget* parent, const SuggestionDetails& details) {
    auto* list = new QWidget(parent);
    auto* column = new QVBoxLayout(list);
    for (size_t i = 0; i < std::min<size_t>(details.suggestions.size(), 12); ++i)
      column->addWidget(new QLabel(details.suggestions[i].label + QStringLiteral("  ") + details.suggestions[i].detail, list));
    list->setAutoFillBackground(true);
    return list;
  });
  std::vector<double> times;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      QElapsedTimer t;
      t.start();
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("p"));
      QCoreApplication::sendEvent(w.editor, &key);
      w.editor->viewport()->repaint();
      if (!w.editor->suggestionPopup() || !w.editor->suggestionPopup()->isVisible()) {
        state.SkipWithError("no popup");
        return;
      }
      times.push_back(t.nsecsElapsed() / 1e6);
      w.editor->closeSuggestions();
    }
  }
  g_popup = median(times);
  state.counters["median_ms"] = g_popup;
}

}  // namespace

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("code-editor"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  benchmark::RegisterBenchmark("CodeEditor/OpenToFirstPaint/DPR2", runOpen)->Iterations(7)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CodeEditor/TypingAtEnd/DPR2", runTyping)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CodeEditor/FindAll", runFind)->Iterations(9)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CodeEditor/CompletionPopup/DPR2", runCompletion)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nA %d-line YAML document of %lld bytes in a 1280 x 800 window at DPR 2\n", g_lines, static_cast<long long>(g_bytes));
  std::printf("open to first paint: median %.1f ms (goal < 300)\n", g_open);
  std::printf("typing at the end: median %.2f ms, p99 %.2f ms per keystroke (goal median < 8)\n", g_typing, g_typingP99);
  std::printf("find all \"proxy\": %d matches, median %.1f ms (goal < 50)\n", g_matches, g_find);
  std::printf("keystroke to painted completion popup: median %.2f ms (goal < 16)\n", g_popup);
  return 0;
}
