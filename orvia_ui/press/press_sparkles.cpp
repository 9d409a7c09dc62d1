/*
 * Runs and draws the sparkles of a press. PressSparkles::start loads the process-wide program on
 * first use, gives the new sparkle a seed and its own controller, and passes that controller's
 * ticks on to its listeners. paint then turns the controller's value into 28 floats through
 * sparkleUniforms and hands them to the program. The order of those floats is a contract between
 * sparkleUniforms and the program: RasterSparkleProgram reads slots 0 to 5 and 7 to 10. A
 * completed sparkle removes itself, while its controller waits in retired_.
 */
#include "orvia_ui/press/press_sparkles.h"

#include <QDebug>
#include <QRadialGradient>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <numbers>

namespace orvia {
namespace {

// The raster engine's sparkle program: a soft disc of the ripple's radius at its centre with
// the ripple alpha, and small twinkling sparkles scattered inside it with the sparkle alpha.
class RasterSparkleProgram final : public SparkleProgram {
 public:
  void paint(QPainter& p, QSizeF size, const SparkleUniforms& u) const override {
    // Slot 10 is the full radius and slot 7 its scale. A 100 by 40 surface has a full radius of
    // about 124, so at scale 0.5 the disc reaches about 62.
    const double radius = u[10] * u[7];
    if (radius <= 0.0 || size.isEmpty()) return;
    const QPointF centre(u[8], u[9]);
    QColor inner = QColor::fromRgbF(u[0], u[1], u[2]);
    inner.setAlphaF(std::clamp<double>(u[3] * u[4], 0.0, 1.0));
    // Same red, green and blue at zero alpha, so the rim from 0.7 to 1.0 of the radius changes
    // only in opacity.
    QColor clear = inner;
    clear.setAlphaF(0.0);
    QRadialGradient g(centre, radius);
    g.setColorAt(0.0, inner);
    g.setColorAt(0.7, inner);
    g.setColorAt(1.0, clear);
    p.fillRect(QRectF(QPointF(0, 0), size), g);

    // The sparkles: fixed places over the surface, shown inside the ripple's reach, each
    // twinkling on its own phase as the ripple grows. The press's seed is left out, so every
    // press (and a screenshot) draws alike.
    const double sparkle = std::clamp<double>(u[5], 0.0, 1.0);
    if (sparkle <= 0.0) return;
    const double s = u[7];
    const double seed = 0.0;
    QColor dot = QColor::fromRgbF(u[0], u[1], u[2]);
    const double strength = std::clamp<double>(u[3] * 6.0, 0.0, 1.0) * sparkle;
    // One sparkle per 90 square units, held between 12 and 160: 200 by 48 gives 106, 30 by 30
    // gives 10 and is raised to 12, 400 by 100 gives 444 and is cut to 160.
    const int count = std::clamp(static_cast<int>(size.width() * size.height() / 90.0), 12, 160);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
      const double a = hash01(seed, i * 3 + 0), b = hash01(seed, i * 3 + 1), c = hash01(seed, i * 3 + 2);
      const QPointF at(a * size.width(), b * size.height());
      const double d = std::hypot(at.x() - centre.x(), at.y() - centre.y());
      if (d > radius) continue;
      // Three cycles while the radius scale goes from 0 to 1, shifted by c. The scale rests at 1
      // for the last quarter of the clock, so the twinkle stands still there.
      const double twinkle = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * (c + 3.0 * s));
      // Brightest near the ripple's front, fading towards its middle.
      const double front = std::clamp(d / radius, 0.0, 1.0);
      const double alpha = strength * twinkle * (0.35 + 0.65 * front);
      if (alpha < 0.02) continue;
      dot.setAlphaF(static_cast<float>(alpha));
      p.setBrush(dot);
      const double r = 0.5 + 0.7 * c;
      p.drawEllipse(at, r, r);
    }
    p.restore();
  }

 private:
  // A repeatable value in [0, 1) for a seed and an index.
  static double hash01(double seed, int index) {
    std::uint32_t h = static_cast<std::uint32_t>(static_cast<std::int64_t>(seed * 7919.0)) ^
                      (static_cast<std::uint32_t>(index) * 0x9E3779B9u);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h / 4294967296.0;
  }
};

struct SlotState {
  bool started = false;
  std::unique_ptr<SparkleProgram> program;
  SparkleProgramSlot::Loader loader;
};

SlotState& slot() {
  static SlotState s;  // process lifetime, UI thread
  return s;
}

// Maps t onto weighted parts and calls the matching one with its local 0 to 1 progress. Weights
// are relative to their sum: with 75 and 25, t = 0.375 lies halfway through the first part. The
// last part also takes a t that rounding leaves past its end.
double segment(double t, std::initializer_list<std::pair<double, std::function<double(double)>>> parts) {
  double total = 0.0;
  for (const auto& seg : parts) total += seg.first;
  double start = 0.0;
  const double clamped = std::clamp(t, 0.0, 1.0);
  for (const auto& seg : parts) {
    const double end = start + seg.first / total;
    if (clamped <= end || &seg == parts.end() - 1) {
      const double local = end > start ? (clamped - start) / (end - start) : 1.0;
      return seg.second(std::clamp(local, 0.0, 1.0));
    }
    start = end;
  }
  return 0.0;
}

}  // namespace

const SparkleProgram* SparkleProgramSlot::program() { return slot().program.get(); }

void SparkleProgramSlot::ensureLoading() {
  SlotState& s = slot();
  if (s.started) return;
  // Set before the loader runs, so a loader that throws is not called again and program() stays
  // null.
  s.started = true;
  try {
    s.program = s.loader ? s.loader() : std::make_unique<RasterSparkleProgram>();
  } catch (const std::exception& e) {
    qWarning().noquote() << "Sparkle program failed to load:" << e.what();
    s.program.reset();
  }
}

void SparkleProgramSlot::setLoader(Loader loader) { slot().loader = std::move(loader); }
void SparkleProgramSlot::resetForTest() {
  // The loader is kept, but the program is destroyed, so a pointer taken from program() earlier
  // must not be used afterwards.
  slot().started = false;
  slot().program.reset();
}

double sparkleRadiusScale(double t) {
  static const Curve curve = Curve::cubic(0.4, 0.0, 0.2, 1.0);
  return segment(t, {{75, [](double x) { return curve.transform(x); }}, {25, [](double) { return 1.0; }}});
}

double sparkleAlpha(double t) {
  return segment(t, {{13, [](double x) { return x; }}, {27, [](double) { return 1.0; }}, {60, [](double x) { return 1.0 - x; }}});
}

// These weights add up to 90, not 100: the rise ends at 13/90, about 0.14, and the fade begins at
// 40/90, about 0.44.
double sparkleRingAlpha(double t) {
  return segment(t, {{13, [](double x) { return x; }}, {27, [](double) { return 1.0; }}, {50, [](double x) { return 1.0 - x; }}});
}

SparkleUniforms sparkleUniforms(const Color& color, QSizeF size, double t, double seed, std::optional<QPointF> position) {
  const double w = size.width(), h = size.height();
  const double s = sparkleRadiusScale(t);
  QPointF centre(w / 2.0, h / 2.0);
  if (position) {
    // The centre drifts from the press point to the middle and arrives at scale 0.5. Pressed at
    // (10, 10) on 100 by 40, scale 0.25 gives k = 0.5 and a centre of (30, 15).
    const double k = std::min(1.0, 2.0 * s);
    centre = *position + (centre - *position) * k;
  }
  const double phase = seed + s;
  const double pi = std::numbers::pi;
  const double r1 = 1.7 * pi + phase * pi / 128.0;
  const double r2 = 2.0 * pi - phase * pi / 128.0;
  const double r3 = 2.75 * pi + phase * pi / 128.0;
  const double values[28] = {
      color.r, color.g, color.b, color.a,
      sparkleAlpha(t), sparkleRingAlpha(t), 1.0, s,
      centre.x(), centre.y(), std::sqrt(w * w + h * h) / 2.0 * 2.3,
      1.0 / w, 1.0 / h, 2.1 / w, 2.1 / h, phase / 1000.0,
      0.75 + 0.01 * phase * std::cos(0.825), 0.75 + 0.01 * phase * std::sin(0.825),
      0.3 - 0.0066 * phase * std::cos(0.675), 0.3 - 0.0066 * phase * std::sin(0.675),
      1.5 - 0.0066 * phase * std::cos(0.525), 1.5 - 0.0066 * phase * std::sin(0.525),
      std::cos(r1), std::sin(r1), std::cos(r2), std::sin(r2), std::cos(r3), std::sin(r3)};
  SparkleUniforms u{};
  for (int i = 0; i < 28; ++i) u[i] = static_cast<float>(values[i]);
  return u;
}

PressSparkles::PressSparkles() : random_(std::random_device{}()) {}

PressSparkles::~PressSparkles() { sparkles_.clear(); }

void PressSparkles::start(std::optional<QPointF> position, const std::function<Duration(Duration)>& mapDuration,
                          FrameClock& clock) {
  SparkleProgramSlot::ensureLoading();
  retired_.clear();
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto sparkle = std::make_unique<Sparkle>();
  sparkle->position = position;
  sparkle->seed = unit(random_) * 1000.0;
  const Duration duration = mapDuration ? mapDuration(kDuration) : kDuration;
  sparkle->controller = std::make_unique<AnimationController>(clock, duration);
  Sparkle* raw = sparkle.get();
  sparkle->listening.add(raw->controller->listen([this] { listeners_.notify(); }));
  sparkle->listening.add(raw->controller->listenStatus([this, raw](AnimationStatus status) {
    if (status == AnimationStatus::completed) remove(raw);
  }));
  sparkles_.push_back(std::move(sparkle));
  // Last, once the sparkle is in sparkles_: if a mapped duration makes the controller complete at
  // once, remove() has to find it there.
  raw->controller->forward(0.0);
}

void PressSparkles::remove(Sparkle* sparkle) {
  const auto it = std::find_if(sparkles_.begin(), sparkles_.end(), [sparkle](const auto& s) { return s.get() == sparkle; });
  if (it == sparkles_.end()) return;
  std::unique_ptr<Sparkle> done = std::move(*it);
  sparkles_.erase(it);
  // The callbacks hold a raw pointer to this sparkle, which is freed when this method returns,
  // while the controller lives on in retired_.
  done->listening.end();
  // The controller is still inside its own notification: it goes at the next start or clear.
  retired_.push_back(std::move(done->controller));
  listeners_.notify();
}

void PressSparkles::paint(QPainter& painter, const QRectF& rect, QPointF offset, const Color& color) const {
  const SparkleProgram* program = SparkleProgramSlot::program();
  if (!program || sparkles_.empty()) return;
  painter.save();
  painter.translate(rect.topLeft());
  // Positions are relative to the surface's box, while the program draws from the rectangle's
  // corner. With offset (0, 0) and a rectangle starting at (0, 4), a press at (20, 24) becomes
  // (20, 20).
  const QPointF shift = offset - rect.topLeft();
  for (const auto& s : sparkles_) {
    // sparkleUniforms divides by width and height, so an empty rectangle must not reach it.
    if (rect.width() <= 0 || rect.height() <= 0) continue;
    std::optional<QPointF> position;
    if (s->position) position = *s->position + shift;
    program->paint(painter, rect.size(), sparkleUniforms(color, rect.size(), s->controller->value(), s->seed, position));
  }
  painter.restore();
}

void PressSparkles::clear() {
  retired_.clear();
  if (sparkles_.empty()) return;
  sparkles_.clear();
  listeners_.notify();
}

}  // namespace orvia
