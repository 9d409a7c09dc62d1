#pragma once
// The kit's on/off toggle: a pill track with a round thumb that slides across (overshooting),
// stretches while it travels, swells while held, follows a drag and the keyboard. Controlled:
// it shows `value` and asks for the other value through `onChanged`; no callback disables it.

#include <functional>
#include <memory>
#include <optional>

#include "orvia_ui/controls/control_base.h"
#include "orvia_ui/press/frame_delay.h"
#include "orvia_ui/runtime/gestures.h"

namespace orvia {

class LiquidGlass;

struct SwitchConfig {
  bool value = false;
  std::function<void(bool)> onChanged;
  std::optional<QString> semanticLabel;
};

class Switch : public ControlBase {
 public:
  static constexpr Duration kToggleDuration = milliseconds(300);
  static constexpr Duration kPressDuration = milliseconds(150);
  static constexpr Duration kLiftDuration = milliseconds(200);
  static constexpr double kTravel = 20.0;

  explicit Switch(SwitchConfig config, QWidget* parent = nullptr);
  ~Switch() override;

  // The owner's rebuild: a new value starts the thumb moving.
  void setConfig(SwitchConfig config);
  const SwitchConfig& config() const { return config_; }
  bool enabled() const { return static_cast<bool>(config_.onChanged); }

  AccessibleNode accessibleNode() const override;
  void accessibleAction(const QString& action) override;

  // The thumb's travel (0 off … 1 on), its curved position and the press swell.
  double toggleValue() const;
  double position() const;
  double pressValue() const;
  bool dragging() const { return dragging_; }
  bool liftPending() const { return lift_ && lift_->pending(); }

  // Geometry in widget coordinates for the current animation values.
  QRectF trackRect() const;
  QRectF thumbRect() const;
  struct Look {
    Color track;
    Color thumb;
    std::optional<Color> shadow;
    bool ring = false;
    Color base;  // the thumb's colour before the press whitens it
    // The off track's edge, fading out as the thumb travels on: the off track is a pale
    // surface and would vanish on a light card without it.
    Color trackOutline;
  };
  Look look() const;
  // While held under enabled liquid glass the thumb is a small lens: a glass pane over the
  // thumb (none otherwise).
  LiquidGlass* glassThumb() const;

  // One pointer event in widget coordinates (mouse events arrive here; tests feed cancels).
  void handlePointerEvent(const PointerEvent& event);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dependenciesChanged() override;

 private:
  void flip();
  void handlePress();
  void liftAcross();
  void settle();
  void handleDragStart();
  void handleDrag(double delta);
  void handleRelease();
  void handleCancel();
  void applyCursor();
  void syncGlassThumb();

  SwitchConfig config_;
  std::unique_ptr<AnimationController> toggle_;
  std::unique_ptr<AnimationController> press_;
  std::unique_ptr<FrameDelay> lift_;
  Subscription toggleWatch_;
  Subscription pressWatch_;
  Subscription toggleStatus_;
  bool linear_ = false;        // the position follows the pointer while dragging
  bool travellingBack_ = false;  // the flipped curve applies
  bool dragging_ = false;
  std::optional<int> pointer_;
  QPointF downAt_;
  QPointF lastAt_;
  bool tapAlive_ = false;
  FrameClock::CallbackId postSettle_ = 0;
  LiquidGlass* glassThumb_ = nullptr;
  QWidget* glassThumbFill_ = nullptr;
};

}  // namespace orvia
