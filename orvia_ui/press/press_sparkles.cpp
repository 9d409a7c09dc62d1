#include "orvia_ui/press/press_sparkles.h"

#include <QDebug>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvia {
namespace {

// The raster engine's sparkle program: a soft disc of the ripple's radius at its centre, with
// the ripple alpha, and a faint ring of sparkle alpha at its edge.
class RasterSparkleProgram final : public SparkleProgram {
 public:
  void paint(QPainter& p, QSizeF size, const SparkleUniforms& u) const override {
    const double radius = u[10] * u[7];
    if (radius <= 0.0 || size.isEmpty()) return;
    QColor base = QColor::fromRgbF(u[0], u[1], u[2]);
    QColor inner = base;
    inner.setAlphaF(std::clamp<double>(u[3] * u[4], 0.0, 1.0));
    QColor ring = base;
    ring.setAlphaF(std::clamp<double>(u[3] * u[5] * 1.5, 0.0, 1.0));
    QColor clear = base;
    clear.setAlphaF(0.0);
    QRadialGradient g(QPointF(u[8], u[9]), radius);
    g.setColorAt(0.0, inner);
    g.setColorAt(0.85, inner);
    g.setColorAt(0.95, ring);
    g.setColorAt(1.0, clear);
    p.fillRect(QRectF(QPointF(0, 0), size), g);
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
  s.started = true;
  try {
    s.program = s.loader ? s.loader() : std::make_unique<RasterSparkleProgram>();
  } catch (const std::exception& e) {
    qWarning().noquote() << "Sparkle program failed to load:" << e.what();
    s.program.reset();
  }
}

bool SparkleProgramSlot::loadStarted() { return slot().started; }
void SparkleProgramSlot::setLoader(Loader loader) { slot().loader = std::move(loader); }
void SparkleProgramSlot::resetForTest() {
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

double sparkleRingAlpha(double t) {
  return segment(t, {{13, [](double x) { return x; }}, {27, [](double) { return 1.0; }}, {50, [](double x) { return 1.0 - x; }}});
}

SparkleUniforms sparkleUniforms(const Color& color, QSizeF size, double t, double seed, std::optional<QPointF> position) {
  const double w = size.width(), h = size.height();
  const double s = sparkleRadiusScale(t);
  QPointF centre(w / 2.0, h / 2.0);
  if (position) {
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
  raw->controller->forward(0.0);
}

std::vector<double> PressSparkles::clocks() const {
  std::vector<double> out;
  for (const auto& s : sparkles_) out.push_back(s->controller->value());
  return out;
}

void PressSparkles::remove(Sparkle* sparkle) {
  const auto it = std::find_if(sparkles_.begin(), sparkles_.end(), [sparkle](const auto& s) { return s.get() == sparkle; });
  if (it == sparkles_.end()) return;
  std::unique_ptr<Sparkle> done = std::move(*it);
  sparkles_.erase(it);
  done->listening.clear();
  // The controller is still inside its own notification: it goes at the next start or clear.
  retired_.push_back(std::move(done->controller));
  listeners_.notify();
}

void PressSparkles::paint(QPainter& painter, const QRectF& rect, QPointF offset, const Color& color) const {
  const SparkleProgram* program = SparkleProgramSlot::program();
  if (!program || sparkles_.empty()) return;
  painter.save();
  painter.translate(rect.topLeft());
  const QPointF shift = offset - rect.topLeft();
  for (const auto& s : sparkles_) {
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
