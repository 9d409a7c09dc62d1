// The glass host's frame time: the kit's 10,000-row scrolling list (custom-painted rows) inside
// a real LiquidGlassHost, with a LiquidGlass pane over its lower third, shown in the raster
// backing store of a window on a DPR 2 offscreen screen. The pane's backdrop is captured by
// the host (the rows replayed behind the pane with panes suspended, downsampled, blurred and
// colour-corrected on the CPU) and drawn as frost, or by the glass program where an OpenGL
// context can be made (run under Xvfb: `xvfb-run -a bench_glass_frames`).
//
// Two phases per configuration: scrolling (the list moves every frame, so every frame
// recaptures) and still (only the pane's press glow animates: no capture may run). Counters:
// median, p99 and worst frame, and the captures per phase.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/offscreen_screens.h"
#include "orvia_ui/glass/glass_program.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/runtime/typography.h"

namespace {

using namespace orvia;

// The full list is 560,000 px high. A phase of 630 frames at 8 px each moves it only 5,040 px, so
// the rows at its far end are not reached.
constexpr int kRows = 10000;
constexpr double kRowHeight = 56;
constexpr double kDelta = 8;
// These frames take the same path as the measured ones, but their times and captures are left out,
// so the first filling of the icon cache does not show up in p99 or the worst frame.
constexpr int kWarmup = 30;
constexpr int kFrames = 600;
constexpr int kStillFrames = 300;
constexpr QSize kWindow(900, 700);

class GlassBenchRows : public QWidget {
 public:
  explicit GlassBenchRows(QWidget* parent) : QWidget(parent) {
    TextStyle base;
    base.fontFamily = QStringLiteral("DejaVu Sans");
    titleFont_ = appTextStyle(AppTextStyle::body, base, base).toFont();
    subtitleFont_ = appTextStyle(AppTextStyle::footnote, base, base).toFont();
    titleAscent_ = QFontMetricsF(titleFont_).ascent();
    subtitleAscent_ = QFontMetricsF(subtitleFont_).ascent();
    // Qt no longer clears the background before a paint, so paintEvent must cover the whole dirty
    // rectangle itself. Its first fillRect does that; without it, old pixels would stay beside the
    // rows.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  // Only stores the position. The caller has to call update() afterwards, as scrolling() does, or
  // the list is not repainted.
  void setOffset(double offset) { offset_ = offset; }
  double maxOffset() const { return kRows * kRowHeight - height(); }

 protected:
  const QPixmap& icon(int kind, double dpr) {
    // The pixel ratio is part of the key because the painter's device may have another ratio than
    // the window. Row 4 at ratio 2 gives {1, 200}. The returned reference stays valid, since
    // std::map does not move its entries on insertion.
    auto& cached = icons_[{kind % 3, static_cast<int>(dpr * 100)}];
    if (cached.isNull()) {
      // At ratio 2 the pixmap has 48x48 device pixels. Setting its ratio before the painter opens
      // lets the ellipse be drawn in the logical 24x24 coordinates.
      QPixmap pm(QSize(24, 24) * dpr);
      pm.setDevicePixelRatio(dpr);
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      const QColor colours[] = {QColor(0x3B, 0x5B, 0xDB), QColor(0xC2, 0x6A, 0x00), QColor(0x2F, 0x9E, 0x44)};
      p.setBrush(colours[kind % 3]);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QRectF(0, 0, 24, 24));
    }
    return cached;
  }
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    const QRect dirty = e->rect();
    p.fillRect(dirty, QColor(0xF3, 0xF3, 0xF7));
    const double dpr = p.device()->devicePixelRatioF();
    // 0.75 px rounded to whole device pixels, but at least one: ratio 2 gives 1.5, rounded to 2
    // device pixels, so 1 logical px; ratio 1 also gives 1.
    const double hairline = std::max(1.0, std::round(0.75 * dpr)) / dpr;
    // Only rows that touch the dirty rectangle are drawn, so the cost follows the visible height
    // and not kRows. With offset 8 and a dirty range of 0 to 699, rows 0 to 12 are painted (707 /
    // 56 = 12.6). The clamps keep the indices inside the list.
    const int first = std::max(0, static_cast<int>((offset_ + dirty.top()) / kRowHeight));
    const int last = std::min(kRows - 1, static_cast<int>((offset_ + dirty.bottom()) / kRowHeight));
    for (int i = first; i <= last; ++i) {
      // Negative for a first row that is partly scrolled out at the top; the painter clips the
      // rest.
      const double y = i * kRowHeight - offset_;
      p.fillRect(QRectF(12, y, width() - 24, kRowHeight), Qt::white);
      p.drawPixmap(QPointF(28, y + 16), icon(i, dpr));
      p.setFont(titleFont_);
      p.setPen(QColor(0x1B, 0x1B, 0x1F));
      // drawText takes the baseline, so adding the ascent puts the top of the text 8 px below the
      // top of the row.
      p.drawText(QPointF(68, y + 8 + titleAscent_), QStringLiteral("Proxy node %1 · Tokyo").arg(i + 1));
      p.setFont(subtitleFont_);
      p.setPen(QColor(0x5E, 0x5E, 0x66));
      p.drawText(QPointF(68, y + 31 + subtitleAscent_), QStringLiteral("%1 ms · vless · 2.4 GB").arg((i * 37) % 900 + 12));
      // The top of the separator is snapped to a whole device pixel, so that at fractional
      // positions it is not smeared over two pixel lines.
      p.fillRect(QRectF(68, std::round((y + kRowHeight - hairline) * dpr) / dpr, width() - 96, hairline), QColor(0xD6, 0xD6, 0xDE));
    }
  }

 private:
  double offset_ = 0;
  QFont titleFont_, subtitleFont_;
  double titleAscent_ = 0, subtitleAscent_ = 0;
  std::map<std::pair<int, int>, QPixmap> icons_;
};

class GlassBenchWindow : public QWidget {
 public:
  GlassBenchWindow() {
    // Siblings stack in the order they are created, so the pane must come after the rows to lie
    // over them. Qt's parent ownership deletes all three with the window. They have to exist
    // before a resize event arrives, because resizeEvent uses each of them.
    host = new LiquidGlassHost(this);
    rows = new GlassBenchRows(host);
    pane = new LiquidGlass(host);
    pane->setBorderRadius(shapes::CornerRadii{24, 24, 24, 24});
    pane->setGlassStyle(LiquidGlassStyle::regularLight());
    pane->setRim(LiquidGlassRim{0.3, 0.2, 0.05, 0.8});
    resize(kWindow);
  }
  LiquidGlassHost* host;
  GlassBenchRows* rows;
  LiquidGlass* pane;

 protected:
  void resizeEvent(QResizeEvent*) override {
    host->setGeometry(rect());
    rows->setGeometry(rect());
    // For a window of 900x700 the top is 466, so the pane gets 876x222 at (12, 466), with 12 px
    // left free at the sides and the bottom.
    const int top = height() * 2 / 3;
    pane->setGeometry(12, top, width() - 24, height() - top - 12);
  }
};

using veldra::bench::percentile;

// Shared by both benchmarks and created on first use. It must be released while the application
// still exists, which is why main resets it explicitly.
std::unique_ptr<GlassBenchWindow> g_window;

GlassBenchWindow& glassWindow() {
  if (!g_window) {
    g_window = std::make_unique<GlassBenchWindow>();
    const auto screens = QGuiApplication::screens();
    // The second screen is wanted; with only one, the primary takes its place, and runGlass then
    // skips the run unless the window's ratio is 2.
    g_window->move(screens.value(1, QGuiApplication::primaryScreen())->geometry().topLeft() + QPoint(20, 20));
    g_window->show();
    QElapsedTimer t;
    // Lets the show, the expose and the first paints go through before anything is timed.
    t.start();
    while (t.elapsed() < 100) QApplication::processEvents();
  }
  return *g_window;
}

// Times are in milliseconds. The drawn value is read once after the phase, so it tells how the
// pane was painted last.
struct PhaseResult {
  double median = 0, p99 = 0, worst = 0;
  int captures = 0;
  int frames = 0;
  LiquidGlass::Drawn drawn = LiquidGlass::Drawn::nothing;
};

// One frame as the frame clock delivers it: the dirty widgets paint into the backing store.
double frame() {
  QElapsedTimer t;
  t.start();
  // A null receiver means all objects, and the filter sends only update requests. The repaint that
  // update() posted therefore runs inside this call, while other posted events stay queued.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  return t.nsecsElapsed() / 1e6;
}

PhaseResult scrolling(GlassBenchWindow& w) {
  std::vector<double> times;
  double offset = 0;
  int capturesBefore = 0;
  for (int i = 0; i < kWarmup + kFrames; ++i) {
    // Read after the 30 warm-up frames, so the difference taken below covers just the 600 measured
    // ones.
    if (i == kWarmup) capturesBefore = w.host->captureCount();
    // This timer starts before the offset changes, so a sample also holds the cost of update() and
    // not just the painting.
    QElapsedTimer t;
    t.start();
    offset += kDelta;
    if (offset > w.rows->maxOffset()) offset = 0;
    w.rows->setOffset(offset);
    w.rows->update();
    frame();
    if (i >= kWarmup) times.push_back(t.nsecsElapsed() / 1e6);
  }
  PhaseResult r;
  r.median = percentile(times, 0.5);
  r.p99 = percentile(times, 0.99);
  r.worst = *std::max_element(times.begin(), times.end());
  r.captures = w.host->captureCount() - capturesBefore;
  r.frames = kFrames;
  r.drawn = w.pane->lastDrawn();
  return r;
}

PhaseResult still(GlassBenchWindow& w) {
  std::vector<double> times;
  const int capturesBefore = w.host->captureCount();
  for (int i = 0; i < kStillFrames; ++i) {
    QElapsedTimer t;
    t.start();
    // The value swings between 0 and 1 and differs from one frame to the next; 300 steps of 0.1
    // rad make almost five swings.
    w.pane->setPressValue(0.5 + 0.5 * std::sin(i * 0.1));  // the press glow animates, nothing behind moves
    frame();
    times.push_back(t.nsecsElapsed() / 1e6);
  }
  // Puts the pane back at rest for a later phase. This frame is not timed, but it comes before the
  // capture count is read, so a capture it caused would be counted.
  w.pane->setPressValue(0);
  frame();
  PhaseResult r;
  r.median = percentile(times, 0.5);
  r.p99 = percentile(times, 0.99);
  r.worst = *std::max_element(times.begin(), times.end());
  r.captures = w.host->captureCount() - capturesBefore;
  r.frames = kStillFrames;
  r.drawn = w.pane->lastDrawn();
  return r;
}

const char* drawnName(LiquidGlass::Drawn d) {
  switch (d) {
    case LiquidGlass::Drawn::nothing: return "nothing";
    case LiquidGlass::Drawn::plainFrost: return "plain frost";
    case LiquidGlass::Drawn::frostOverCapture: return "CPU frost over capture";
    case LiquidGlass::Drawn::program: return "glass program (OpenGL)";
  }
  return "";
}

// Keyed by the path's name, which also sets the order of the printed rows. A skipped benchmark
// leaves no entry and so no row.
std::map<std::string, std::pair<PhaseResult, PhaseResult>> g_results;

void runGlass(benchmark::State& state, bool program) {
  GlassBenchWindow& w = glassWindow();
  if (std::abs(w.devicePixelRatioF() - 2) > 1e-9) {
    state.SkipWithError("the window did not get DPR 2");
    return;
  }
  if (program) {
    auto& loader = GlassProgram::instance();
    // The variable's address serves as the owner's identity. The callback is empty because the
    // loop below polls the state, for at most 200 passes of the event loop. The owner must be
    // forgotten before this function returns, on failure too, since the address is on the stack.
    int owner = 0;
    loader.request(&owner, [] {});
    for (int i = 0; i < 200 && loader.state() == GlassProgram::State::loading; ++i) QCoreApplication::processEvents();
    loader.forgetOwner(&owner);
    if (loader.state() != GlassProgram::State::loaded) {
      state.SkipWithError("no OpenGL context here (run under xvfb-run for the program path)");
      return;
    }
  } else if (GlassProgram::available()) {
    state.SkipWithError("the program is loaded: the CPU frost runs in a process without OpenGL");
    return;
  }
  for (auto _ : state) {
    const PhaseResult moving = scrolling(w);
    const PhaseResult quiet = still(w);
    g_results[program ? "glass program" : "CPU frost"] = {moving, quiet};
    // The reported time is the median times 600 frames, in seconds: a median of 4 ms gives 2.4 s.
    // Outliers, the warm-up and the still phase do not enter it.
    state.SetIterationTime(moving.median * kFrames / 1000.0);
    state.counters["median_ms"] = moving.median;
    state.counters["p99_ms"] = moving.p99;
    state.counters["max_ms"] = moving.worst;
    state.counters["captures_scrolling"] = moving.captures;
    state.counters["still_median_ms"] = quiet.median;
    state.counters["captures_still"] = quiet.captures;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("glass"), veldra::bench::kDpr1And2Screens);
  if (!app) return 1;
  // The asset lies in the source tree, beside this file's folder.
  // Measure the program also where only Mesa's software rasteriser is there (Xvfb); the kit
  // itself leaves panes on the frost there.
  GlassProgram::setSoftwareRendererAllowed(true);
  GlassProgram::setProbeProgram(QStringLiteral(VELDRA_BENCH_OUT_DIR "/") + QLatin1String(kGlassProbeProgram));
  // Where the compiler was given a relative path, it is resolved against the current folder.
  GlassProgram::setAssetRoot(QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../orvia_ui/glass/assets")));

  // Registered first on purpose: benchmarks run in this order, and once the other one has loaded
  // the program, runGlass refuses the frost run.
  benchmark::RegisterBenchmark("GlassFrames/DPR2/CPU frost", [](benchmark::State& s) { runGlass(s, false); })
      ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("GlassFrames/DPR2/glass program", [](benchmark::State& s) { runGlass(s, true); })
      ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  veldra::bench::runBenchmarks(argc, argv);

  std::printf("\nGlass host at DPR 2, window %dx%d, 10,000 rows scrolling %g px per frame, pane over the lower third\n",
              kWindow.width(), kWindow.height(), kDelta);
  std::printf("%-14s %-24s %9s %9s %9s %16s %12s %16s\n", "path", "drawn as", "median", "p99", "worst", "captures/frames",
              "still med.", "still captures");
  for (const auto& [name, r] : g_results) {
    std::printf("%-14s %-24s %7.2fms %7.2fms %7.2fms %9d/%-6d %10.2fms %9d/%-6d\n", name.c_str(), drawnName(r.first.drawn),
                r.first.median, r.first.p99, r.first.worst, r.first.captures, r.first.frames, r.second.median,
                r.second.captures, r.second.frames);
  }
  g_window.reset();  // before the application goes
  return 0;
}
