#pragma once
// The faint pill a row of buttons shares instead of each button lighting up under the mouse:
// it fades in under the hovered button, slides from button to button as the mouse moves along
// the row, and fades out where it last was when the mouse leaves. The tonal button group owns
// one and paints it under its row; each button registers through a hover slot.

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QInputDevice>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/physics.h"

namespace orvia {

class HoverMark {
 public:
  static SpringDescription slideSpring() { return {1.0, 2350.0, 92.10591729091024}; }
  static SpringDescription fadeSpring();

  // `stack` is the widget the mark is painted in.
  HoverMark(FrameClock& clock, QWidget* stack);
  ~HoverMark();

  void enter(QWidget* slot);
  void leave(QWidget* slot);
  double fade() const { return fade_->value(); }
  double slide() const { return slide_->value(); }
  QWidget* slot() const { return slot_; }
  Subscription listen(std::function<void()> listener);

  // The rectangle to paint now (remembered as the last one), none while hidden.
  std::optional<QRectF> rect();
  // The hovered slot's bounds in the stack, clipped by the widgets between, inset 2 × 4.
  std::optional<QRectF> slotRect() const;
  void paint(QPainter& painter, const Color& onSurface);

 private:
  void springTo(AnimationController& value, const SpringDescription& spring, double target);
  QWidget* stack_;
  std::unique_ptr<AnimationController> slide_;
  std::unique_ptr<AnimationController> fade_;
  QPointer<QWidget> slot_;
  std::optional<QRectF> from_;
  std::optional<QRectF> last_;
};

// The mark a tonal button group publishes to the buttons below it.
struct HoverMarkScope {
  static void provide(QWidget* host, HoverMark* mark);
  // The nearest mark above `widget`, or none.
  static HoverMark* maybeOf(const QWidget* widget);
  static Subscription watch(QWidget* widget, std::function<void()> onChange);
};

// Registers one button with a mark: enter and leave follow the mouse while the slot is enabled.
// It belongs to its target (the tonal styles' hover feedback attaches it to a button's
// background) and leaves the mark when it goes.
class HoverSlot : public QObject {
 public:
  HoverSlot(HoverMark* mark, QWidget* target, bool enabled);
  ~HoverSlot() override;
  void setEnabled(bool enabled);
  bool enabled() const { return enabled_; }
  HoverMark* mark() const { return mark_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  HoverMark* mark_;
  QWidget* target_;
  bool enabled_;
};

// Tonal buttons side by side on one shared container, with one hover mark under the row (from
// two buttons on). Below a goo surface the container is a goo pane; below a tonal theme that
// draws glass it is a glass pane, pressed while a pointer is held on the group; else a raised
// pill. The whole row swells in an elastic press. As with the tonal button, the group widget
// only holds the place in its parent's layout: the press holding the row is its sibling, so
// the swollen row is not clipped.
class TonalButtonGroup : public QWidget {
 public:
  enum class Container { pill, glass, goo };

  TonalButtonGroup(TonalButtonSize size, QWidget* parent = nullptr);
  ~TonalButtonGroup() override;

  // Adds a button built below the group (so it sees the group's tonal theme). From the second
  // button on the group publishes its mark; the buttons' hover feedback turns into slots of it.
  void addButton(StyledButton* button);
  const std::vector<StyledButton*>& buttons() const { return buttons_; }
  HoverMark* mark() const { return mark_.get(); }
  Container container() const { return container_; }
  // The glass or goo pane behind the row; none for the pill.
  QWidget* containerWidget() const { return containerWidget_; }
  bool pointerHeld() const { return held_.has_value(); }
  ElasticPress* press() const { return press_; }
  // What the press shows: the container, the mark and the buttons.
  QWidget* row() const;
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Row;
  class MarkLayer;
  struct HeldPointer {
    const QInputDevice* device;
    int id;
    bool operator==(const HeldPointer&) const = default;
  };
  void layoutButtons();
  void placeContainer();
  void provideTheme();
  void watchPointers(QWidget* widget);
  void setHeld(std::optional<HeldPointer> held);
  void syncPress();
  TonalButtonSize size_;
  Row* row_ = nullptr;
  QPointer<ElasticPress> press_;
  Container container_ = Container::pill;
  QWidget* containerWidget_ = nullptr;
  MarkLayer* markLayer_ = nullptr;
  std::optional<HeldPointer> held_;
  std::vector<StyledButton*> buttons_;
  std::unique_ptr<HoverMark> mark_;
  Subscription markWatch_;
  // The row's theme: its tonal theme is published again whenever it changes.
  std::unique_ptr<WidgetThemeContext> theme_;
};

}  // namespace orvia
