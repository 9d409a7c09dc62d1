#pragma once
// The kit's two-state check: an 18 × 18 square (or circle) whose outline fades out while the
// fill fades in and the check mark draws itself along its path. Controlled: it asks for the
// opposite of `value` through `onChanged`; no callback disables it.

#include <functional>
#include <memory>

#include "orvia_ui/controls/control_base.h"
#include "orvia_ui/press/press_region.h"

namespace orvia {

struct CheckboxConfig {
  bool value = false;
  std::function<void(bool)> onChanged;
  bool circular = false;
};

// Everything one frame of the check paints.
struct CheckPaint {
  double progress = 0.0;
  AppShape shape;
  bool circular = false;
  Color fill;
  Color outline;
  Color check;
  bool operator==(const CheckPaint&) const = default;
};
void paintCheck(QPainter& painter, const QSizeF& size, const CheckPaint& look);

class Checkbox : public ControlBase {
 public:
  static constexpr Duration kDuration = milliseconds(150);

  explicit Checkbox(CheckboxConfig config, QWidget* parent = nullptr);
  ~Checkbox() override;

  void setConfig(CheckboxConfig config);
  const CheckboxConfig& config() const { return config_; }
  bool enabled() const { return static_cast<bool>(config_.onChanged); }
  PressRegion* region() const { return region_; }

  double progress() const;
  CheckPaint checkLook() const;

  AccessibleNode accessibleNode() const override;
  void accessibleAction(const QString& action) override;
  QSize sizeHint() const override { return QSize(48, 48); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  class Mark;
  PressRegionConfig regionConfig();
  void toggle();

  CheckboxConfig config_;
  PressRegion* region_;
  Mark* mark_;
  // The mark's tween: from where it stood to the value's end, over the controller's 0 → 1.
  std::unique_ptr<AnimationController> progress_;
  double from_ = 0, to_ = 0;
  Subscription progressWatch_;
};

}  // namespace orvia
