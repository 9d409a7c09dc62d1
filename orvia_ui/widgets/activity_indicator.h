#pragma once
// The motion indicators over the kit's pure painters: ActivityIndicator (arc spinner or relay),
// ActivityPresence (how present an enclosing loading view is), LoadingBar, LinearProgressIndicator,
// SkeletonPill and SkeletonText, and the LineChart widget. Colours come from Theme::of; loops
// run on the frame clock only while visible work is moving, so idle widgets request no frames.
// With animations disabled the calm forms are drawn and no frames are asked for.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/indicators/line_chart.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/frame_loop.h"

namespace orvia {

// Published by a cross-fading holder to the view it fades: `presence` is the fade's value 0..1.
struct ActivityPresence {
  const AnimationController* controller = nullptr;
  std::function<double()> presence;
  bool operator==(const ActivityPresence& other) const { return controller == other.controller; }

  static void provide(QWidget* host, ActivityPresence presence) {
    Scope<ActivityPresence>::provide(host, std::move(presence));
  }
  static const ActivityPresence* maybeOf(const QWidget* widget) { return Scope<ActivityPresence>::find(widget); }
};

// The edge of the empty-state illustration: 160 on a screen at least 560 high, else 120.
double illustrationDimensionOf(const QWidget* widget);

class ActivityIndicator : public QWidget, public AccessibleSource {
 public:
  // A node without a label.
  AccessibleNode accessibleNode() const override;
  static constexpr Duration kArcPeriod = milliseconds(3200);
  static constexpr Duration kRelayPeriod = milliseconds(1200);
  static constexpr Duration kRiseDuration = milliseconds(240);

  explicit ActivityIndicator(bool relay = false, QWidget* parent = nullptr);
  ~ActivityIndicator() override;

  void setIndicatorSize(std::optional<double> size);
  void setColor(std::optional<QColor> color);
  bool relay() const { return relay_; }
  double effectiveSize() const;  // the arc's edge, or the relay's
  QColor effectiveColor() const;
  double progress() const { return loop_->value(); }
  // The relay's entrance (0..1): grows over the first 240 ms of its life.
  double rise() const;
  std::optional<double> presence() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void onTick();
  bool relay_;
  std::optional<double> size_;
  std::optional<QColor> color_;
  std::unique_ptr<FrameLoop> loop_;
  std::optional<Duration> riseStart_;
  bool riseDone_ = false;
  WidgetThemeContext theme_;
  Lifetime watching_;
};

class LoadingBar : public QWidget {
 public:
  explicit LoadingBar(bool active, QWidget* parent = nullptr);
  ~LoadingBar() override;

  bool active() const { return active_; }
  void setActive(bool active);
  // The curved presence: the bar's height factor 0..1.
  double heightFactor() const;
  bool isHiddenBar() const { return !active_ && presence_->isDismissed(); }
  // Whether the bar's loop is wanted (it moves only while the bar is on screen too).
  bool isLooping() const { return loopWanted_; }

  QSize sizeHint() const override { return QSize(0, 3); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void syncLoop();
  bool active_;
  bool loopWanted_ = false;
  std::unique_ptr<AnimationController> presence_;
  std::unique_ptr<FrameLoop> loop_;
  WidgetThemeContext theme_;
  Lifetime listening_;
};

class LinearProgressIndicator : public QWidget, public AccessibleSource {
 public:
  // Its value reads as semanticsValue(); none while indeterminate.
  AccessibleNode accessibleNode() const override;
  explicit LinearProgressIndicator(std::optional<double> value = std::nullopt, QWidget* parent = nullptr);
  ~LinearProgressIndicator() override;

  void setValue(std::optional<double> value);
  std::optional<double> value() const { return value_; }
  void setBackgroundColor(std::optional<QColor> color);
  void setMinHeight(double height);
  // Indeterminate: the sweep is wanted (it moves only while on screen).
  bool isSweeping() const { return !value_; }
  // The accessible value: value × 100 rounded half away from zero, then "%" (not clamped).
  QString semanticsValue() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void syncLoop();
  std::optional<double> value_;
  std::optional<QColor> background_;
  double minHeight_ = 4.0;
  std::unique_ptr<FrameLoop> loop_;
  WidgetThemeContext theme_;
};

class SkeletonPill : public QWidget, public AccessibleSource {
 public:
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }
  static constexpr Duration kPeriod = milliseconds(1600);
  SkeletonPill(double width, double height, QWidget* parent = nullptr);
  ~SkeletonPill() override;
  // 1.0 at the start of a cycle, 0.5 halfway; 1 while animations are disabled.
  double opacity() const;
  // The pulse is drawn in this many steps from full to half opacity: the pill wakes the clock
  // (and repaints its own box) only when the step changes, not on every frame.
  static constexpr int kSteps = 8;
  double drawnOpacity() const;
  void setPillHeight(double height);
  bool isPulsing() const { return running_ && !AnimationSwitch::animationsDisabled(); }
  QSize sizeHint() const override;
  // The clock time of the first step change after `time`.
  static Duration nextStepChange(Duration time);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int step() const;
  QRectF box() const;
  void wake(Duration frameTime);
  void setRunning(bool running);
  void cancelWake();
  int stepShown_ = -1;
  double width_, height_;
  FrameClock* clock_;
  FrameClock::CallbackId wake_ = 0;
  bool running_ = false;
  Subscription switch_;
  WidgetThemeContext theme_;
};

// A pill as high as the font size of `font` × `textScale`, centred in one line of that font,
// laid out at the frame's text scale as the text it stands for (followed live).
class SkeletonText : public QWidget, public AccessibleSource {
 public:
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }
  SkeletonText(double width, std::optional<QFont> font = std::nullopt, double textScale = 1.0,
               QWidget* parent = nullptr);
  double pillHeight() const { return pillHeight_; }
  SkeletonPill* pill() const { return pill_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void measure();
  double width_;
  QFont font_;
  double textScale_;
  double lineHeight_ = 0;
  double pillHeight_ = 0;
  SkeletonPill* pill_ = nullptr;
  WidgetThemeContext theme_;
};

class LineChart : public QWidget {
 public:
  explicit LineChart(int capacity, QWidget* parent = nullptr);
  // The caller's bounded history (oldest first) and its version, raised by one per sample.
  void setValues(const std::vector<double>& values, long long version);
  void setCapacity(int capacity);
  void setColor(const QColor& color);
  void setFloor(double floor) { floor_ = floor; update(); }
  const LineSeriesPtr& series() const { return model_.series(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  LineChartModel model_;
  std::vector<double> values_;
  long long version_ = 0;
  int capacity_;
  double floor_ = 8192.0;
  std::optional<QColor> color_;
  WidgetThemeContext theme_;
};

}  // namespace orvia
