#pragma once
// What the kit's custom-painted controls share: the theme context of the widget (repaint on a
// new theme), the frame clock their animations tick on, the durations passed through the
// animation switch, and whether the focus ring shows (the kit's ring rule).

#include <QWidget>

#include <memory>

#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

class FocusRingRule;

class ControlBase : public QWidget, public AccessibleSource {
 public:
  explicit ControlBase(QWidget* parent = nullptr);
  ~ControlBase() override;

  // Focused, and focus last moved by keyboard.
  bool focusHighlight() const;
  bool hovered() const { return hovered_; }
  ColorScheme scheme() const;
  const ThemeData& theme() const { return *Theme::of(theme_); }
  // A style as the control lays its text out: at the text scale above it.
  TextStyle laidOut(TextStyle style) const { return laidOutTextStyle(theme_, std::move(style)); }
  bool rightToLeft() const { return layoutDirection() == Qt::RightToLeft; }

 protected:
  FrameClock& clock() const { return FrameClock::of(this); }
  Duration motion(Duration d) const { return motionDuration(theme_, d); }
  // Called when the theme or the animation setting the control sees changes.
  virtual void dependenciesChanged() {}

  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  WidgetThemeContext theme_;
  bool hovered_ = false;
  std::unique_ptr<FocusRingRule> ring_;  // last: it goes first
};

}  // namespace orvia
