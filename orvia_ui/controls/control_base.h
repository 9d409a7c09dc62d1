#pragma once
// What the kit's custom-painted controls share: the theme context of the widget (repaint on a
// new theme), the frame clock their animations tick on, the durations passed through the
// animation switch, and whether focus arrived by keyboard (which decides the focus ring).

#include <QWidget>

#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

class ControlBase : public QWidget, public AccessibleSource {
 public:
  explicit ControlBase(QWidget* parent = nullptr);
  ~ControlBase() override;

  bool focusHighlight() const { return focusHighlight_; }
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

  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // A pointer down drops the keyboard ring, as the kit does everywhere.
  void dropFocusHighlight();

 private:
  WidgetThemeContext theme_;
  Subscription movedWatch_;
  bool focusHighlight_ = false;
  bool hovered_ = false;
};

// Whether a focus reason counts as keyboard navigation.
bool focusReasonIsKeyboard(Qt::FocusReason reason);

}  // namespace orvia
