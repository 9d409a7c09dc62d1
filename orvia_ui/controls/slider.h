#pragma once
// The kit's value picker: a track split by a narrow upright thumb with a gap on each side,
// optional stop dots, a value bubble above the held thumb, pointer drag and tap, arrow keys and
// the accessibility increase and decrease actions. Controlled: it reports new values through
// `onChanged` and the end of an interaction through `onChangeEnd`; no `onChanged` disables it.

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>

#include "orvia_ui/controls/control_base.h"
#include "orvia_ui/runtime/gestures.h"

namespace orvia {

// The look of a slider's track and thumb.
class SliderShape {
 public:
  virtual ~SliderShape() = default;
  virtual void paint(QPainter& painter, QSizeF size, std::optional<int> divisions, bool enabled, bool rightToLeft,
                     double activation, double t) const = 0;
  virtual bool gapped() const { return false; }
};

// The kit's own look.
class GappedSliderShape final : public SliderShape {
 public:
  explicit GappedSliderShape(ColorScheme scheme) : scheme_(std::move(scheme)) {}
  void paint(QPainter& painter, QSizeF size, std::optional<int> divisions, bool enabled, bool rightToLeft,
             double activation, double t) const override;
  bool gapped() const override { return true; }
  // Stop-dot centres that are drawn, for the given geometry.
  static std::vector<double> visibleDots(double width, int divisions, double thumbX, double thumbWidth);

 private:
  ColorScheme scheme_;
};

struct SliderConfig {
  double value = 0.0;
  std::function<void(double)> onChanged;
  std::function<void(double)> onChangeEnd;
  double min = 0.0;
  double max = 1.0;
  std::optional<int> divisions;
  std::optional<QString> label;
  std::shared_ptr<const SliderShape> shape;  // the gapped look of the theme's scheme when absent
};

class Slider : public ControlBase {
 public:
  static constexpr Duration kActivationDuration = milliseconds(100);

  explicit Slider(SliderConfig config, QWidget* parent = nullptr);
  ~Slider() override;

  void setConfig(SliderConfig config);
  const SliderConfig& config() const { return config_; }
  bool enabled() const { return static_cast<bool>(config_.onChanged); }

  double normalized() const;
  double step() const;
  double inset() const;
  double activation() const { return activation_->value(); }
  // Where a pointer at `x` lands (0..1, before snapping) and the value a fraction snaps to.
  double normalizedAt(double x) const;
  double snapped(double u) const;

  AccessibleNode accessibleNode() const override;
  void accessibleAction(const QString& action) override;
  void handlePointerEvent(const PointerEvent& event);
  QSize sizeHint() const override;
  // The value bubble above the held thumb; it lives in the window so it may leave the box.
  QWidget* bubble() const { return bubble_; }
  // The bubble's rectangle in the slider's coordinates (above the box).
  QRectF bubbleRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void start(double x);
  void set(double u);
  void end();
  void adjust(int direction);
  bool gappedShape() const { return !config_.shape || config_.shape->gapped(); }
  TextStyle bubbleStyle() const;
  void syncBubble();
  class Bubble;

  SliderConfig config_;
  std::unique_ptr<AnimationController> activation_;
  Subscription activationWatch_;
  std::optional<double> pendingEnd_;
  std::optional<int> pointer_;
  QPointer<QWidget> bubble_;
};

}  // namespace orvia
