#pragma once
// The light pressable area: makes its child tappable, focusable and keyboard-activatable and,
// with an overlay, paints a hover, focus or press colour inside its shape behind the child
// (faded over 50 ms). No press animation, ink, sparkles or colour transition.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/press/interaction_states.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

class FocusRingRule;

// The kit's own state overlay: press (when `presses`), then focus, then hover (when `hovers`).
struct StateOverlay {
  bool hovers = false;
  bool presses = false;
  std::optional<Color> resolveFor(const InteractionStates& states, Brightness brightness) const;
  bool operator==(const StateOverlay&) const = default;
};

using OverlayResolver = std::function<std::optional<Color>(const InteractionStates&)>;

struct PressRegionConfig {
  std::function<void()> onPressed;
  std::function<void(bool)> onHover;
  std::function<void(bool)> onPressChange;
  std::function<void(bool)> onFocusChange;
  std::optional<AppShape> shape;  // a rectangle when absent
  std::optional<Color> color;
  std::variant<std::monostate, StateOverlay, OverlayResolver> overlay;
  std::optional<Color> hoverColor;  // only with an overlay, when hovered is the only state
  bool focusable = true;
  bool excludeFromSemantics = false;
};

class PressRegion : public QWidget, public AccessibleSource {
 public:
  // A button offering a press while enabled (unless the caller provides its own).
  AccessibleNode accessibleNode() const override;
  void accessibleAction(const QString& action) override;
  static constexpr Duration kOverlayFade = milliseconds(50);

  explicit PressRegion(PressRegionConfig config, QWidget* child = nullptr, QWidget* parent = nullptr);
  ~PressRegion() override;

  void setConfig(PressRegionConfig config);
  const PressRegionConfig& config() const { return config_; }
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }

  bool enabled() const { return static_cast<bool>(config_.onPressed); }
  // Active states; `focused` only while the kit's ring rule shows the ring (focus last moved by
  // keyboard), so the focus overlay never follows a click.
  const InteractionStates& states() const { return states_; }
  bool ringShown() const;
  // The overlay the active states resolve to (none without an overlay).
  std::optional<Color> overlayColor() const;
  // The overlay colour painted now (mid-fade included).
  Color paintedOverlay() const;
  bool hasOverlay() const { return !std::holds_alternative<std::monostate>(config_.overlay); }
  // Rebuilds caused by state changes (none without an overlay).
  int stateRebuilds() const { return stateRebuilds_; }

  void activate();
  // Ends a pointer press without choosing (something else, e.g. a scroll, took it over).
  void cancelPress();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void apply();
  void setState(InteractionState state, bool on);
  void setPressed(bool on);
  void retarget();

  PressRegionConfig config_;
  QWidget* child_ = nullptr;
  InteractionStates states_;
  WidgetThemeContext theme_;
  std::unique_ptr<AnimationController> fade_;
  Subscription fadeListening_;
  Color from_;
  Color to_;
  std::optional<QPointF> downAt_;
  int stateRebuilds_ = 0;
  std::unique_ptr<FocusRingRule> ring_;  // last: it goes first
};

}  // namespace orvia
