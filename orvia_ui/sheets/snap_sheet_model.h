#pragma once
// The state of one snapping bottom sheet: the heights it rests at (its stops), where it is now
// (resting, settling on a spring, or held by a finger), how a short content and the keyboard
// move the stops, and the values that shape it on screen (float, reach, scale). It never
// paints; it notifies its listeners and moves the route's presentation when the sheet is dragged
// below its lowest stop. Heights are logical pixels up from the keyboard's top edge (or the
// viewport's bottom); velocities are pixels per second, positive upwards.
#include <QMarginsF>
#include <limits>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "orvia_ui/runtime/frame_clock.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/physics.h"
#include "orvia_ui/sheets/sheet.h"

namespace orvia {

// The sheet's spring: unit mass, ω = √(1000/3); critically damped at ζ ≥ 1.
class SheetSpring final : public Simulation {
 public:
  static constexpr double kOmega = 18.257418583505537;
  SheetSpring(double damping, double target, double startOffset, double startVelocity, double distanceTolerance,
              double velocityTolerance);
  double offset(double t) const;
  double velocity(double t) const;
  double x(double t) const override;
  double dx(double t) const override { return velocity(t); }
  bool isDone(double t) const override;

 private:
  double zeta_, target_, x0_, v0_, tolX_, tolV_;
};

struct SheetLaunch {
  double damping = 1;
  double velocity = 0;
};
// Damping and start velocity for a move of `distance` thrown with `velocity`; `adaptive` is the
// model's own settle (softer for a hard throw), otherwise the route's presentation.
SheetLaunch sheetLaunch(bool adaptive, double distance, double velocity);

// What the model needs of its route: the presentation value and the moves of it.
class SheetRouteLink {
 public:
  virtual ~SheetRouteLink() = default;
  virtual double presentation() const = 0;
  virtual bool closing() const = 0;
  virtual void dragPresentation(double value) = 0;
  virtual void restorePresentation(double velocity) = 0;
  virtual void closeSheet(double velocity) = 0;
  // Calls `listener` on every change of the presentation value.
  virtual Subscription listenPresentation(std::function<void()> listener) {
    (void)listener;
    return {};
  }
};

struct SheetModelOptions {
  std::vector<double> detents{0.5625, 0.9};
  bool fitsContent = false;
  bool resizeContentForKeyboard = false;
  bool initiallyExpanded = false;
};

class SheetModel {
 public:
  struct Resting {
    int index = 0;
  };
  struct Settling {
    int index = 0;
    double offset = 0;
    double velocity = 0;
    double damping = 1;
  };
  struct Holding {
    double height = 0;
    double stretch = 0;
    bool dragging = false;
  };
  using Activity = std::variant<Resting, Settling, Holding>;
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();

  SheetModel(SheetRouteLink& route, FrameClock& clock, SheetModelOptions options);
  ~SheetModel();
  SheetModel(const SheetModel&) = delete;
  SheetModel& operator=(const SheetModel&) = delete;

  const SheetModelOptions& options() const { return options_; }
  const Activity& activity() const { return activity_; }
  bool isResting() const { return std::holds_alternative<Resting>(activity_); }
  bool isSettling() const { return std::holds_alternative<Settling>(activity_); }
  bool isHolding() const { return std::holds_alternative<Holding>(activity_); }
  // The stop the sheet rests or settles at, if any.
  std::optional<int> stopIndex() const;

  // Layout facts.
  double viewportHeight() const { return H_; }
  double viewportWidth() const { return W_; }
  double keyboardInset() const { return K_; }
  double contentLimit() const { return L_; }
  void setContentLimit(double limit) { refit(limit); }

  std::vector<double> stops() const;
  double top() const;
  double stretchExtent() const;
  double height() const;
  double minHeight() const { return stops().front(); }
  double reach() const;
  double floatAmount() const;
  double scale() const;
  bool isOpen() const;

  // Gestures.
  double fingerDown();
  double dragBy(double delta, bool stretches);
  void dragEnd(double velocity);
  void settleTowards(double direction);
  void stop();
  double toContent(double delta) const;
  double slackFor(double height) const;

  // Layout protocol.
  double beginLayout(double viewportHeight, double viewportWidth, double keyboardInset);
  bool releaseLimit();
  // The content's natural height at `room`: a content that takes all of it has no limit.
  bool measured(double contentHeight, double room);
  double contentHeight() const { return contentHeight_; }
  void setContentExtent(double extent) { contentExtent_ = extent; }
  void endLayout(double displayRadius);

  // Listenables.
  bool settlingNow() const { return settling_; }
  bool openNow() const { return open_; }
  double overhang() const { return overhang_; }
  const SheetRadius& corners() const { return corners_; }
  void syncLift();

  Subscription listen(std::function<void()> listener) { return listeners_.listen(std::move(listener)); }
  Subscription listenSettling(std::function<void()> l) { return settlingListeners_.listen(std::move(l)); }
  Subscription listenOpen(std::function<void()> l) { return openListeners_.listen(std::move(l)); }
  // Readers that only follow the overhang hold the model as const.
  Subscription listenOverhang(std::function<void()> l) const { return overhangListeners_.listen(std::move(l)); }

 private:
  double ceiling() const { return std::max(H_ - 10.0, 0.0); }
  double heldHeight() const;
  double rubberBand(double stretch) const;
  double stretchFor(double overshoot) const;
  void settleTo(int index, double velocity);
  void rest(int index);
  void hold(bool dragging);
  void stopTicker();
  void tick(Duration elapsed);
  double dragByRaw(bool stretches, double x);
  void dragEndRaw(double velocity);
  void closeAt(double velocity, double lowest);
  bool refit(double limit);
  void changed();
  void setSettling(bool value);

  SheetRouteLink& route_;
  SheetModelOptions options_;
  Activity activity_;
  Ticker ticker_;
  std::optional<Duration> lastTick_;
  std::optional<double> dragScale_;
  bool draggedOut_ = false;
  double H_ = 0, W_ = 0, K_ = 0;
  double L_ = kInfinity;
  double targetHeight_ = 0, contentHeight_ = 0, contentExtent_ = 0;
  bool settling_ = false, open_ = false;
  double overhang_ = 0;
  SheetRadius corners_;
  ChangeNotifier listeners_, settlingListeners_, openListeners_;
  mutable ChangeNotifier overhangListeners_;
  Subscription presentation_;
};

}  // namespace orvia
