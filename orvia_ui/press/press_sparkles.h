#pragma once
// The sparkle ripple of the ink press look: running sparkles that a press surface starts and
// its card surface paints, clipped to the shape. Each sparkle is drawn by the sparkle program
// fed 28 floats per frame; the program is loaded once per process at the first start, and
// sparkles whose program is missing run their clocks without being drawn.

#include <QPainter>
#include <QRectF>

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "orvia_ui/runtime/animation_controller.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/theme/color.h"

namespace orvia {

using SparkleUniforms = std::array<float, 28>;

// A program that draws one sparkle over (0, 0, size) from its 28 floats.
class SparkleProgram {
 public:
  virtual ~SparkleProgram() = default;
  virtual void paint(QPainter& painter, QSizeF size, const SparkleUniforms& uniforms) const = 0;
};

// The process-wide program slot: loaded at the first sparkle start, never retried after a
// failure. Tests replace the loader before the first start.
struct SparkleProgramSlot {
  using Loader = std::function<std::unique_ptr<SparkleProgram>()>;
  static const SparkleProgram* program();
  static void ensureLoading();
  // The raster engine's program (used unless a loader is set).
  static void setLoader(Loader loader);
  // For tests: forget the slot so the next start loads again.
  static void resetForTest();
};

// The three shared sequences of the sparkle clock t.
double sparkleRadiusScale(double t);
double sparkleAlpha(double t);
double sparkleRingAlpha(double t);

// The 28 floats of one sparkle of `size` at clock t with `seed`, pressed at `position` (already
// shifted into the rectangle) or centred.
SparkleUniforms sparkleUniforms(const Color& color, QSizeF size, double t, double seed,
                                std::optional<QPointF> position);

class PressSparkles {
 public:
  PressSparkles();
  ~PressSparkles();
  PressSparkles(const PressSparkles&) = delete;
  PressSparkles& operator=(const PressSparkles&) = delete;

  static constexpr Duration kDuration = milliseconds(617);

  // Starts a sparkle at `position` (surface coordinates) or centred (none), on `clock`;
  // `mapDuration` is the caller's motion scaling.
  void start(std::optional<QPointF> position, const std::function<Duration(Duration)>& mapDuration,
             FrameClock& clock);
  bool isEmpty() const { return sparkles_.empty(); }
  int count() const { return static_cast<int>(sparkles_.size()); }
  // Paints every sparkle into `rect` (the surface in canvas coordinates); `offset` is the paint
  // offset of the surface's box.
  void paint(QPainter& painter, const QRectF& rect, QPointF offset, const Color& color) const;
  void clear();

  Subscription listen(std::function<void()> listener) { return listeners_.listen(std::move(listener)); }

 private:
  struct Sparkle {
    std::optional<QPointF> position;
    double seed = 0.0;
    std::unique_ptr<AnimationController> controller;
    Lifetime listening;
  };
  void remove(Sparkle* sparkle);

  std::mt19937 random_;
  std::vector<std::unique_ptr<Sparkle>> sparkles_;
  std::vector<std::unique_ptr<AnimationController>> retired_;
  ChangeNotifier listeners_;
};

}  // namespace orvia
