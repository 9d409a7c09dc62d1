// The kit's frame-time budget: a 10,000-row list of custom-painted rows (icon, two lines of
// text, a hairline separator) scrolling by a fixed delta every frame, with a frosted
// translucent pane over its lower third whose backdrop is captured with render(), downsampled,
// blurred and tinted on the CPU every frame. Painted into the real raster backing store of a
// shown window on the offscreen platform, at DPR 1 and 2 (two offscreen screens).
//
// Each configuration runs 600 frames (after 30 warm-up frames) and reports the median, p99,
// mean and worst frame time; a summary table follows. The variants answer "what else, if the
// plain recapture is too slow": a smaller blur input (the backdrop rendered at a quarter of the
// resolution), a partial recapture (only the strip that scrolled in), and the list alone.
// Afterwards the idle check: the shown window with nothing animating for one second must ask
// the frame clock for no frame and paint nothing.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "bench/offscreen_screens.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/frost.h"
#include "orvia_ui/runtime/typography.h"

namespace {

using namespace orvia;

constexpr int kRows = 10000;
constexpr double kRowHeight = 56;
constexpr double kDelta = 8;  // logical pixels per frame (480 px/s at 60 Hz)
constexpr int kWarmup = 30;
constexpr int kFrames = 600;
constexpr QSize kWindow(900, 700);

enum class Mode { listOnly, full, smallInput, partial, fullCorners, smallCorners };
const char* modeName(Mode m) {
  switch (m) {
    case Mode::listOnly: return "list only (no pane)";
    case Mode::full: return "full recapture, downsample x4";
    case Mode::smallInput: return "recapture at 1/4 resolution";
    case Mode::partial: return "partial recapture (new strip)";
    case Mode::fullCorners: return "full recapture, corner-only clip";
    case Mode::smallCorners: return "1/4 recapture, corner-only clip";
  }
  return "";
}

class ListScene : public QWidget {
 public:
  explicit ListScene(QWidget* parent) : QWidget(parent) {
    TextStyle base;
    base.fontFamily = QStringLiteral("DejaVu Sans");
    TextStyle title = appTextStyle(AppTextStyle::body, base, base);
    TextStyle subtitle = appTextStyle(AppTextStyle::footnote, base, base);
    titleFont_ = title.toFont();
    subtitleFont_ = subtitle.toFont();
    titleAscent_ = QFontMetricsF(titleFont_).ascent();
    subtitleAscent_ = QFontMetricsF(subtitleFont_).ascent();
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  void setOffset(double offset) { offset_ = offset; }
  double maxOffset() const { return kRows * kRowHeight - height(); }
  int paints = 0;

 protected:
  // The icon is painted once per device pixel ratio and kept (cached images, not repainting).
  const QPixmap& icon(int kind) {
    const double dpr = devicePixelRatioF();
    auto& cached = icons_[{kind, static_cast<int>(dpr * 100)}];
    if (cached.isNull()) {
      QPixmap pm(QSize(24, 24) * dpr);
      pm.setDevicePixelRatio(dpr);
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      const QColor colours[] = {QColor(0x3B, 0x5B, 0xDB), QColor(0xC2, 0x6A, 0x00), QColor(0x2F, 0x9E, 0x44)};
      p.setBrush(colours[kind % 3]);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QRectF(0, 0, 24, 24));
      p.setBrush(Qt::white);
      QPainterPath glyph;
      glyph.moveTo(7, 12);
      glyph.lineTo(11, 16);
      glyph.lineTo(17, 8);
      p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(glyph);
    }
    return cached;
  }

  void paintEvent(QPaintEvent* e) override {
    ++paints;
    QPainter p(this);
    const QRect dirty = e->rect();
    p.fillRect(dirty, QColor(0xF3, 0xF3, 0xF7));
    const double dpr = devicePixelRatioF();
    // A separator of 0.75 logical pixels, rounded to whole device pixels.
    const double hairline = std::max(1.0, std::round(0.75 * dpr)) / dpr;
    const int first = std::max(0, static_cast<int>((offset_ + dirty.top()) / kRowHeight));
    const int last = std::min(kRows - 1, static_cast<int>((offset_ + dirty.bottom()) / kRowHeight));
    const QColor titleColour(0x1B, 0x1B, 0x1F), subtitleColour(0x5E, 0x5E, 0x66), line(0xD6, 0xD6, 0xDE);
    for (int i = first; i <= last; ++i) {
      const double y = i * kRowHeight - offset_;
      p.fillRect(QRectF(12, y, width() - 24, kRowHeight), Qt::white);
      p.drawPixmap(QPointF(28, y + 16), icon(i));
      p.setFont(titleFont_);
      p.setPen(titleColour);
      p.drawText(QPointF(68, y + 8 + titleAscent_), QStringLiteral("Proxy node %1 · Tokyo").arg(i + 1));
      p.setFont(subtitleFont_);
      p.setPen(subtitleColour);
      p.drawText(QPointF(68, y + 31 + subtitleAscent_), QStringLiteral("%1 ms · vless · 2.4 GB").arg((i * 37) % 900 + 12));
      p.fillRect(QRectF(68, std::round((y + kRowHeight - hairline) * dpr) / dpr, width() - 96, hairline), line);
    }
  }

 private:
  double offset_ = 0;
  QFont titleFont_, subtitleFont_;
  double titleAscent_ = 0, subtitleAscent_ = 0;
  std::map<std::pair<int, int>, QPixmap> icons_;
};

class FrostPane : public QWidget {
 public:
  FrostPane(QWidget* parent, ListScene* list) : QWidget(parent), list_(list) {}
  void setMode(Mode mode) {
    cornerClipOnly_ = mode == Mode::fullCorners || mode == Mode::smallCorners;
    if (mode == Mode::fullCorners) mode = Mode::full;
    if (mode == Mode::smallCorners) mode = Mode::smallInput;
    mode_ = mode;
    small_ = QImage();
  }
  double captureMs = 0;

  // The backdrop under the pane, frosted: render() of the list while the pane is not drawn.
  void recapture(double scrolledBy) {
    QElapsedTimer t;
    t.start();
    const double dpr = devicePixelRatioF();
    const QRect area = geometry();
    const int factor = 4;
    FrostRecipe recipe;
    recipe.downsample = factor;
    recipe.blurRadius = 4;
    recipe.blurPasses = 3;
    recipe.tint = QColor(250, 250, 252);
    recipe.tintAmount = 0.45;
    if (mode_ == Mode::full) {
      QImage capture(area.size() * dpr, QImage::Format_ARGB32_Premultiplied);
      capture.setDevicePixelRatio(dpr);
      list_->render(&capture, QPoint(), QRegion(area), QWidget::DrawChildren);
      capture.setDevicePixelRatio(1);
      frosted_ = frost(capture, recipe);
    } else if (mode_ == Mode::smallInput) {
      frosted_ = renderSmall(area, dpr / factor);
      boxBlur(frosted_, recipe.blurRadius, recipe.blurPasses);
      applyTint(frosted_, recipe.tint, recipe.tintAmount);
    } else if (mode_ == Mode::partial) {
      // Keep the unblurred downsampled backdrop; shift it by the scroll and render only the
      // strip that came in at the bottom, at full resolution, then downsample that strip.
      const int shift = static_cast<int>(std::lround(scrolledBy * dpr / factor));
      if (small_.isNull() || shift <= 0 || shift >= small_.height()) {
        QImage capture(area.size() * dpr, QImage::Format_ARGB32_Premultiplied);
        capture.setDevicePixelRatio(dpr);
        list_->render(&capture, QPoint(), QRegion(area), QWidget::DrawChildren);
        capture.setDevicePixelRatio(1);
        small_ = downsampleBox(capture, factor);
      } else {
        const int rowBytes = static_cast<int>(small_.bytesPerLine());
        std::memmove(small_.bits(), small_.bits() + static_cast<std::ptrdiff_t>(shift) * rowBytes,
                     static_cast<std::size_t>(small_.height() - shift) * rowBytes);
        const int stripDevice = shift * factor;
        const QRect strip(area.left(), area.top() + static_cast<int>(std::lround((small_.height() - shift) * factor / dpr)),
                          area.width(), static_cast<int>(std::lround(stripDevice / dpr)));
        QImage capture(QSize(area.width() * dpr, stripDevice), QImage::Format_ARGB32_Premultiplied);
        capture.setDevicePixelRatio(dpr);
        list_->render(&capture, QPoint(), QRegion(strip), QWidget::DrawChildren);
        capture.setDevicePixelRatio(1);
        const QImage stripSmall = downsampleBox(capture, factor);
        for (int y = 0; y < shift && y < stripSmall.height(); ++y) {
          std::memcpy(small_.scanLine(small_.height() - shift + y), stripSmall.constScanLine(y),
                      static_cast<std::size_t>(std::min(stripSmall.bytesPerLine(), small_.bytesPerLine())));
        }
      }
      frosted_ = small_.copy();
      boxBlur(frosted_, recipe.blurRadius, recipe.blurPasses);
      applyTint(frosted_, recipe.tint, recipe.tintAmount);
    }
    captureMs = t.nsecsElapsed() / 1e6;
  }

 protected:
  QImage renderSmall(const QRect& area, double scale) const {
    QImage capture(QSize(std::ceil(area.width() * scale), std::ceil(area.height() * scale)),
                   QImage::Format_ARGB32_Premultiplied);
    capture.setDevicePixelRatio(scale);
    list_->render(&capture, QPoint(), QRegion(area), QWidget::DrawChildren);
    capture.setDevicePixelRatio(1);
    return capture;
  }

  void paintEvent(QPaintEvent*) override {
    QElapsedTimer t;
    t.start();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    constexpr double kRadius = 24;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    if (!frosted_.isNull()) {
      const QRectF whole(rect());
      const double sx = frosted_.width() / whole.width(), sy = frosted_.height() / whole.height();
      const auto part = [&](const QRectF& r) {
        p.drawImage(r, frosted_, QRectF(r.left() * sx, r.top() * sy, r.width() * sx, r.height() * sy));
      };
      if (cornerClipOnly_) {
        // Only the two strips that hold the rounded corners go through the path clip; the band
        // between them is a plain rectangle (the path clip is the expensive part).
        const QRectF top(0, 0, whole.width(), kRadius), bottom(0, whole.height() - kRadius, whole.width(), kRadius);
        part(QRectF(0, kRadius, whole.width(), whole.height() - 2 * kRadius));
        p.save();
        p.setClipPath(shape);
        part(top);
        part(bottom);
        p.restore();
      } else {
        p.setClipPath(shape);
        p.drawImage(whole, frosted_);
        p.setClipping(false);
      }
    }
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    paintMs = t.nsecsElapsed() / 1e6;
  }

 public:
  bool cornerClipOnly_ = false;
  double paintMs = 0;

 protected:

 private:
  ListScene* list_;
  Mode mode_ = Mode::full;
  QImage frosted_;
  QImage small_;
};

class SceneWindow : public QWidget {
 public:
  SceneWindow() {
    list = new ListScene(this);
    pane = new FrostPane(this, list);
    resize(kWindow);
  }
  ListScene* list;
  FrostPane* pane;

 protected:
  void resizeEvent(QResizeEvent*) override {
    list->setGeometry(rect());
    const int top = height() * 2 / 3;
    pane->setGeometry(12, top, width() - 24, height() - top - 12);
  }
};

struct Result {
  double median = 0, p99 = 0, mean = 0, worst = 0, capture = 0, panePaint = 0;
};
std::map<std::pair<int, int>, Result> g_results;  // (dpr, mode)
std::map<int, std::unique_ptr<SceneWindow>> g_windows;

SceneWindow& windowFor(int dpr) {
  auto& w = g_windows[dpr];
  if (!w) {
    w = std::make_unique<SceneWindow>();
    const auto screens = QGuiApplication::screens();
    QScreen* screen = screens.value(dpr == 2 ? 1 : 0, QGuiApplication::primaryScreen());
    w->move(screen->geometry().topLeft() + QPoint(20, 20));
    w->show();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 100) QApplication::processEvents();
  }
  return *w;
}

using veldra::bench::percentile;

void runFrames(benchmark::State& state, int dpr, Mode mode) {
  SceneWindow& window = windowFor(dpr);
  if (std::abs(window.devicePixelRatioF() - dpr) > 1e-9) {
    state.SkipWithError("the window did not get the wanted device pixel ratio");
    return;
  }
  window.pane->setVisible(mode != Mode::listOnly);
  window.pane->setMode(mode);
  for (auto _ : state) {
    const int paintsBefore = window.list->paints;
    std::vector<double> frames;
    std::vector<double> captures;
    std::vector<double> panePaints;
    double offset = 0;
    for (int i = 0; i < kWarmup + kFrames; ++i) {
      QElapsedTimer t;
      t.start();
      offset += kDelta;
      double scrolled = kDelta;
      if (offset > window.list->maxOffset()) {
        offset = 0;
        scrolled = 0;
      }
      window.list->setOffset(offset);
      if (mode != Mode::listOnly) window.pane->recapture(scrolled);
      // As a scroll view and a pane do on a frame: mark themselves dirty; the frame clock then
      // delivers the paint into the backing store and flushes it (FrameClock::paintDirtyWidgets).
      window.list->update();
      if (mode != Mode::listOnly) window.pane->update();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
      const double ms = t.nsecsElapsed() / 1e6;
      if (i >= kWarmup) {
        frames.push_back(ms);
        captures.push_back(window.pane->captureMs);
        panePaints.push_back(window.pane->paintMs);
      }
    }
    Result r;
    r.median = percentile(frames, 0.5);
    r.p99 = percentile(frames, 0.99);
    r.mean = std::accumulate(frames.begin(), frames.end(), 0.0) / static_cast<double>(frames.size());
    r.worst = *std::max_element(frames.begin(), frames.end());
    r.capture = mode == Mode::listOnly ? 0 : percentile(captures, 0.5);
    r.panePaint = mode == Mode::listOnly ? 0 : percentile(panePaints, 0.5);
    g_results[{dpr, static_cast<int>(mode)}] = r;
    if (window.list->paints - paintsBefore < kWarmup + kFrames) state.SkipWithError("a frame did not paint the list");
    state.SetIterationTime(r.mean * kFrames / 1000.0);
    state.counters["median_ms"] = r.median;
    state.counters["p99_ms"] = r.p99;
    state.counters["mean_ms"] = r.mean;
    state.counters["max_ms"] = r.worst;
    state.counters["capture_ms"] = r.capture;
    state.counters["pane_paint_ms"] = r.panePaint;
  }
}

// Idle: nothing animates for one second; the frame clock asks for nothing and nothing paints.
void idleCheck(int dpr) {
  SceneWindow& window = windowFor(dpr);
  FrameClock& clock = FrameClock::instance();
  const auto requests = clock.frameRequestCount();
  const int paints = window.list->paints;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  std::printf("idle at DPR %d for 1 s: %llu frames asked of the frame clock, %d paints\n", dpr,
              static_cast<unsigned long long>(clock.frameRequestCount() - requests), window.list->paints - paints);
}

}  // namespace

int main(int argc, char** argv) {
  // Two offscreen screens: DPR 1 and DPR 2.
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("kit"), veldra::bench::kDpr1And2Screens);
  if (!app) return 1;

  for (int dpr : {1, 2}) {
    for (Mode mode : {Mode::listOnly, Mode::full, Mode::smallInput, Mode::partial, Mode::fullCorners, Mode::smallCorners}) {
      const std::string name = "KitFrames/DPR" + std::to_string(dpr) + "/" + modeName(mode);
      benchmark::RegisterBenchmark(name.c_str(), [dpr, mode](benchmark::State& s) { runFrames(s, dpr, mode); })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  veldra::bench::runBenchmarks(argc, argv);

  std::printf("\nFrame time, %d frames of %g px scroll, window %dx%d logical, 10,000 rows, pane over the lower third\n",
              kFrames, kDelta, kWindow.width(), kWindow.height());
  std::printf("%-4s %-34s %9s %9s %9s %9s %11s %11s\n", "DPR", "configuration", "median", "p99", "mean", "worst",
              "capture", "pane paint");
  for (const auto& [key, r] : g_results) {
    std::printf("%-4d %-34s %7.2fms %7.2fms %7.2fms %7.2fms %9.2fms %9.2fms\n", key.first,
                modeName(static_cast<Mode>(key.second)), r.median, r.p99, r.mean, r.worst, r.capture, r.panePaint);
  }
  std::printf("goal at DPR 2: median < 8 ms, p99 < 16 ms\n");
  for (int dpr : {1, 2}) idleCheck(dpr);
  // Where a full recapture's time goes at DPR 2 (pane 876×220 logical = 1752×440 device px).
  {
    SceneWindow& w = windowFor(2);
    w.pane->hide();
    const auto timeIt = [](auto&& f) {
      std::vector<double> v;
      for (int i = 0; i < 60; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        v.push_back(t.nsecsElapsed() / 1e6);
      }
      return percentile(v, 0.5);
    };
    const QRect area(12, 466, 876, 222);
    QImage full(area.size() * 2, QImage::Format_ARGB32_Premultiplied);
    QImage quarter(area.size() / 2, QImage::Format_ARGB32_Premultiplied);
    const double renderFull = timeIt([&] {
      full.setDevicePixelRatio(2);
      w.list->render(&full, QPoint(), QRegion(area), QWidget::DrawChildren);
    });
    const double renderQuarter = timeIt([&] {
      quarter.setDevicePixelRatio(0.5);
      w.list->render(&quarter, QPoint(), QRegion(area), QWidget::DrawChildren);
    });
    full.setDevicePixelRatio(1);
    QImage small;
    const double down = timeIt([&] { small = downsampleBox(full, 4); });
    const double blur = timeIt([&] {
      QImage copy = small;
      boxBlur(copy, 4, 3);
    });
    const double tint = timeIt([&] {
      QImage copy = small;
      applyTint(copy, Qt::white, 0.45);
    });
    std::printf("DPR 2 recapture breakdown (medians): render() full %.2f ms, render() at 1/4 %.2f ms, "
                "downsample x4 %.2f ms, blur (r4, 3 passes, %dx%d) %.2f ms, tint %.2f ms\n",
                renderFull, renderQuarter, down, small.width(), small.height(), blur, tint);
  }
  g_windows.clear();
  return 0;
}
