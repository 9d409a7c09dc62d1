#pragma once
// A short message in a small rounded bubble near a target: shown at once when the mouse rests
// on the target, gone 100 ms after it leaves, dismissed by a tap; on touch it shows after a
// long press and stays 1.5 s after the finger lifts. The bubble fades in over 150 ms, ignores
// the pointer and sits below or above the target as room allows.
// `HoverTooltip` creates nothing until the mouse first enters, for targets by the hundred.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "orvia_ui/press/frame_delay.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/theme_data.h"

namespace orvia {

struct TooltipPlacement {
  QPointF topLeft;
  bool below = true;
  bool operator==(const TooltipPlacement&) const = default;
};
// The bubble's place for a target centre, the bubble's size and the overlay's size.
TooltipPlacement placeTooltip(QPointF targetCentre, QSizeF bubble, QSizeF overlay, bool preferBelow);

struct TooltipLook {
  Color fill;
  Color text;
};
// Light bubble with black text in dark themes; dark grey with white text in light ones.
TooltipLook tooltipLook(Brightness brightness);

class Tooltip : public QObject {
 public:
  static constexpr Duration kFadeIn = milliseconds(150);
  static constexpr Duration kFadeOut = milliseconds(75);
  static constexpr Duration kExitDelay = milliseconds(100);
  static constexpr Duration kLongPress = milliseconds(500);
  static constexpr Duration kTouchShowDuration = milliseconds(1500);
  static constexpr double kTouchSlop = 18.0;

  // Attached to `target` (owned by it). An empty message attaches nothing visible.
  Tooltip(QWidget* target, QString message, bool preferBelow = true, bool excludeFromSemantics = false);
  ~Tooltip() override;

  const QString& message() const { return message_; }
  bool excludeFromSemantics() const { return exclude_; }
  // What assistive technology hears as the target's tooltip (empty when excluded).
  QString semanticsTooltip() const { return exclude_ ? QString() : message_; }
  bool showing() const;
  double opacity() const { return fade_ ? fade_->value() : 0.0; }
  QWidget* bubble() const { return bubble_; }
  QWidget* target() const { return target_; }

  void show();
  void hide();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Bubble;
  QPointer<QWidget> target_;
  QString message_;
  bool preferBelow_;
  bool exclude_;
  QPointer<QWidget> bubble_;
  std::unique_ptr<AnimationController> fade_;
  std::unique_ptr<FrameDelay> exit_;
  std::unique_ptr<FrameDelay> longPress_;
  QPointF touchDownAt_;
  bool longPressed_ = false;
  bool touchShown_ = false;  // shown by a long press, until it hides
  Subscription fadeWatch_;
  std::vector<QPointer<QWidget>> watchedAncestors_;  // while shown
};

// Exposes the message as the target's tooltip text from the start, and builds the real tooltip
// on the first mouse enter.
class HoverTooltip : public QObject {
 public:
  HoverTooltip(QWidget* target, QString message);
  Tooltip* tooltip() const { return tooltip_; }
  const QString& message() const { return message_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* target_;
  QString message_;
  Tooltip* tooltip_ = nullptr;
};

// An ellipsised label that carries its full text as a tooltip only while it is shown cut off.
// Cut reports from painting are batched to one change after the frame.
class TooltipLabel : public QWidget, public AccessibleSource {
 public:
  // Read whole, cut off or not.
  AccessibleNode accessibleNode() const override { return {.role = QAccessible::StaticText, .name = text_}; }
  TooltipLabel(QString text, std::optional<TextStyle> style = std::nullopt, int maxLines = 1, QWidget* parent = nullptr);
  ~TooltipLabel() override;
  bool cut() const { return cut_; }
  Tooltip* tooltip() const { return tooltip_; }
  QSize sizeHint() const override;
  // What painting found (the cut reporter's callback).
  void handleCut(bool cut);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TextStyle style() const;
  QString text_;
  std::optional<TextStyle> style_;
  int maxLines_;
  bool cut_ = false;
  std::optional<bool> pending_;
  FrameClock::CallbackId pendingId_ = 0;
  Tooltip* tooltip_ = nullptr;
};

}  // namespace orvia
