#pragma once
// The kit's pressable surface: a card surface whose press logic lives here. It tracks the
// pointer through its own tap recogniser, waits 150 ms before showing a `none` or `tint` press
// inside a view that can scroll, shows the ink, tint or nothing of its `PressLook`, activates
// from the keyboard (Enter, Space) and accessibility, draws the focus ring as the kit's ring rule
// says (focused, and focus last moved by keyboard), reports hover, focus, press and disabled to
// an optional states controller, and cross-fades its colours and side over 200 ms whenever they
// change. A ring that stands off the shape is painted past the surface's edge by a frame above
// it. Everything runs on the frame clock of
// the widget, so tests step it on a fake clock.

#include <QMarginsF>

#include <functional>
#include <memory>
#include <optional>

#include "orvia_ui/press/frame_delay.h"
#include "orvia_ui/press/interaction_states.h"
#include "orvia_ui/press/press_sparkles.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/gestures.h"
#include "orvia_ui/surfaces/card_surface.h"

class QKeyEvent;

namespace orvia {

class FocusRingRule;
class StandOffRing;

// The description of a press surface. Kit callers pass look ink, side none, padding zero,
// minimum unconstrained, tap target zero and showsHover true unless they have a reason not to.
struct PressSurfaceConfig {
  Color color;
  AppShape shape;
  PressLook look = PressLook::ink;
  BorderSide side = BorderSide::none();
  std::optional<Color> focusColor;
  bool ringStandsOff = false;
  std::optional<Color> foregroundColor;
  std::optional<Color> inkColor;
  std::optional<double> iconSize;
  std::optional<TextStyle> textStyle;
  QMarginsF padding;
  BoxConstraints minimum;
  QSizeF tapTarget{0, 0};
  std::function<void()> onPressed;
  bool suspended = false;
  bool selected = false;
  InteractionStatesController* statesController = nullptr;
  bool tracksHover = false;
  bool showsHover = true;
  // Installed on the surface's focus; answers whether it handled the key.
  std::function<bool(QKeyEvent*)> onKeyEvent;
  bool childFills = false;
  bool clipsChild = false;
};

// Scrollable views mark themselves so that presses inside them wait before they show. A
// QAbstractScrollArea with a scroll range counts as well.
void markScrollable(QWidget* view, std::function<bool()> canScroll);

// The tap recogniser of a press surface: a tap with the pointer's slop and the 100 ms press
// deadline (tap-down at the deadline or at release), and a reject callback.
class PressTapRecognizer : public GestureRecognizer {
 public:
  static constexpr Duration kPressDeadline = milliseconds(100);
  PressTapRecognizer(FrameClock& clock, TapCallbacks callbacks) : clock_(&clock), callbacks_(std::move(callbacks)) {}
  ~PressTapRecognizer() override;
  std::function<void()> onReject;

  void addPointer(GestureArena& arena, const PointerEvent& down) override;
  void handleEvent(const PointerEvent& event) override;
  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;
  bool tracking() const { return state_ == State::possible; }

 private:
  void sendTapDown();
  void finishIfReady();
  void fail();
  FrameClock* clock_;
  TapCallbacks callbacks_;
  std::unique_ptr<FrameDelay> deadline_;
  QPointF downPosition_;
  std::optional<QPointF> upPosition_;
  PointerKind kind_ = PointerKind::mouse;
  bool won_ = false;
  bool sentTapDown_ = false;
};

class PressSurface : public CardSurface {
 public:
  static constexpr Duration kPressDelay = milliseconds(150);
  static constexpr Duration kLookDuration = milliseconds(200);
  static constexpr Duration kInkDuration = milliseconds(200);
  static constexpr Duration kTintReleaseDuration = milliseconds(250);

  explicit PressSurface(PressSurfaceConfig config, QWidget* child = nullptr, QWidget* parent = nullptr);
  ~PressSurface() override;

  // A new description (the surface's rebuild): cancels a press when it became disabled, moves
  // the colours, re-reports to the states controller.
  void setConfig(PressSurfaceConfig config);
  const PressSurfaceConfig& config() const { return config_; }

  // Forgets the colours on screen, so the next description shows at once (a subclass that
  // computes its first description after construction).
  void resetLook() { current_.reset(); }

  bool enabled() const { return !config_.suspended && static_cast<bool>(config_.onPressed); }
  // The press value (0 released, 1 pressed) and the colour transition's value.
  double pressValue() const;
  double transitionValue() const;
  bool inkShown() const { return inkShown_; }
  bool pressPending() const { return pressTimer_ != nullptr; }
  // Whether the surface shows its focus ring (the focused interaction state follows it).
  bool focusRingShown() const;
  // The frame that carries a standing-off focus ring past the surface's edge (none while no
  // such ring shows).
  QWidget* ringFrame() const;
  PressSparkles& sparkles() { return sparkles_; }
  // The foreground colour the content sees now (mid-transition included).
  std::optional<Color> currentForeground() const;

  // One pointer event in box coordinates (mouse events arrive here; tests feed touch).
  void handlePointerEvent(const PointerEvent& event);
  // Keyboard and accessibility activation.
  void activate();
  // The gesture arena the surface's recogniser joins (a scrollable shares its own so that a
  // drag can win over the tap); the surface's own one by default.
  void setGestureArena(GestureArena* arena);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Colours {
    Color fill;
    std::optional<Color> foreground;
    BorderSide side;
    bool operator==(const Colours&) const = default;
  };
  class ControllerAnimation;

  void build();
  void ringChanged();
  void syncRingFrame();
  void moveLook();
  BorderSide sideOf() const;
  void applyThemedContent();
  void handlePointerDown(const PointerEvent& event);
  void handlePointerEnd();
  void handleTapDown(QPointF position);
  void handleTap();
  void fadeInInk();
  void showPress();
  void releasePress();
  void cancelPress();
  void invoke();
  void handleHover(bool entered);
  void setState(InteractionState state, bool on);
  bool inScrollView() const;
  bool sparkling() const;
  AnimationController& pressController(double initial);
  FrameClock& clock() const;
  Duration motion(Duration d) const;
  ColorScheme scheme() const;

  PressSurfaceConfig config_;
  WidgetThemeContext theme_;
  PressSparkles sparkles_;
  std::unique_ptr<AnimationController> press_;
  std::unique_ptr<ControllerAnimation> pressAnimation_;
  std::unique_ptr<AnimationController> lookController_;
  std::unique_ptr<ControllerAnimation> lookCurve_;
  std::optional<Colours> current_;
  Colours previous_;
  std::optional<int> trackedPointer_;
  std::unique_ptr<FrameDelay> pressTimer_;
  std::unique_ptr<FrameDelay> retiredTimer_;
  std::unique_ptr<PressTapRecognizer> tap_;
  GestureArena ownArena_;
  GestureArena* arena_ = &ownArena_;
  bool inkArmed_ = false;
  bool inkShown_ = false;
  Subscription releaseWatch_;
  Subscription animationsWatch_;
  std::unique_ptr<StandOffRing> standOff_;
  std::unique_ptr<FocusRingRule> ring_;  // last: it goes first
};

}  // namespace orvia
