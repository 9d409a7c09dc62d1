#pragma once
// A scroll position: pixels within a range, moved by drags, the wheel, jumps, animations and
// ballistic flings under its physics, driven by tickers on a frame clock. It tells listeners
// about every pixel change and sends scroll notifications (start, update, overscroll, end, user
// direction) as the kit's scroll views do. `WheelScrollInput` turns desktop wheel and trackpad
// events into position changes. UI thread only.

#include <QPointF>

#include <algorithm>
#include <memory>

#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/gestures.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/scroll_physics.h"

class QWheelEvent;

namespace orvia {

// forward: toward the start of the content (offsets decreasing); reverse: toward the end.
enum class ScrollDirection { idle, forward, reverse };

struct ScrollNotification {
  enum class Kind { start, update, overscroll, end, userScroll };
  Kind kind = Kind::update;
  ScrollMetrics metrics;
  double scrollDelta = 0;
  double overscroll = 0;
  ScrollDirection direction = ScrollDirection::idle;
  bool byUser = false;
  int depth = 0;
};

class ScrollPosition {
 public:
  enum class Activity { idle, drag, ballistic, animation };

  ScrollPosition(FrameClock& clock, ScrollPhysics::Ptr physics);
  ~ScrollPosition();
  ScrollPosition(const ScrollPosition&) = delete;
  ScrollPosition& operator=(const ScrollPosition&) = delete;

  const ScrollMetrics& metrics() const { return metrics_; }
  double pixels() const { return metrics_.pixels; }
  const ScrollPhysics::Ptr& physics() const { return physics_; }
  void setPhysics(ScrollPhysics::Ptr physics) { physics_ = std::move(physics); }
  Activity activity() const { return activity_; }
  bool isScrolling() const { return activity_ != Activity::idle; }
  ScrollDirection userScrollDirection() const { return userDirection_; }
  // Pixels per second of the running motion (0 when idle or dragging).
  double activityVelocity() const;

  // The viewport and content extents after layout; the physics may adjust the pixels. Returns
  // false when the content-dimensions step moved the pixels instead: the caller lays out again
  // at the new pixels and applies the dimensions once more.
  bool applyDimensions(double viewportDimension, double minScrollExtent, double maxScrollExtent,
                       double devicePixelRatio = 1.0);
  // A step mixed into the position that runs before the dimensions are applied, given the new
  // extents; returning false stops them from being applied (the step moved the pixels).
  using ContentDimensionsStep = std::function<bool(ScrollPosition&, double minScrollExtent, double maxScrollExtent)>;
  void setContentDimensionsStep(ContentDimensionsStep step) { contentStep_ = std::move(step); }
  // Whether the dimensions have been applied once.
  bool hasContentDimensions() const { return hasContentDimensions_; }
  // Sets the pixels without scroll notifications and without touching the running activity
  // (listeners hear of it): before the first layout, or from a content-dimensions step.
  void correctPixels(double value) { forcePixels(value); }

  void jumpTo(double pixels);
  // The same, the pixels held within the content's extents first.
  void jumpWithin(double pixels) { jumpTo(std::clamp(pixels, metrics_.minScrollExtent, metrics_.maxScrollExtent)); }
  // Shifts the pixels by `delta` without ending a drag, fling or animation and without scroll
  // notifications: content above the viewport changed size, the view keeps showing the same
  // content. Listeners still hear of the change.
  void correctBy(double delta);
  void animateTo(double pixels, Duration duration, Curve curve = Curve());
  // A pointer scroll (mouse wheel): moves by `delta` at once, clamped to the range.
  void pointerScroll(double delta);

  // A user drag; `delta` is the pointer's movement (positive: content follows the pointer down,
  // offsets decrease), `velocity` the pointer's release velocity in pixels per second.
  void beginDrag();
  void updateDrag(double delta);
  void endDrag(double velocity);
  void cancelDrag() { endDrag(0.0); }

  // Settles with `velocity` (pixels per second toward larger offsets) under the physics.
  void goBallistic(double velocity);
  void goIdle();

  Subscription listen(std::function<void()> listener) { return listeners_.listen(std::move(listener)); }
  Subscription listenNotifications(std::function<void(const ScrollNotification&)> listener) {
    return notifications_.listen(std::move(listener));
  }

 private:
  // Moves to `value` under the boundary conditions; returns the overscroll refused.
  double setPixels(double value);
  void forcePixels(double value);
  void beginActivity(Activity activity, bool byUser);
  void endActivity();
  void tick(Duration elapsed);
  void notify(ScrollNotification::Kind kind, double delta = 0, double overscroll = 0);
  void updateUserDirection(ScrollDirection direction);

  ScrollPhysics::Ptr physics_;
  ScrollMetrics metrics_;
  ContentDimensionsStep contentStep_;
  bool hasContentDimensions_ = false;
  Ticker ticker_;
  std::unique_ptr<Simulation> simulation_;
  double simulationShift_ = 0;
  double simulationOrigin_ = 0;  // ticker time at which the simulation started
  double lastElapsed_ = 0;
  Activity activity_ = Activity::idle;
  bool activityByUser_ = false;
  ScrollDirection userDirection_ = ScrollDirection::idle;
  ChangeNotifier listeners_;
  Listeners<const ScrollNotification&> notifications_;
};

// Desktop wheel and trackpad input for one axis. A mouse wheel notch moves by
// `linesPerNotch × pixelsPerLine` at once (clamped); trackpad pixel deltas drag the position
// and the release flings with the tracked velocity; the system's own momentum events (macOS)
// are applied as they come.
class WheelScrollInput {
 public:
  explicit WheelScrollInput(ScrollPosition& position, Qt::Orientation axis = Qt::Vertical)
      : position_(position), axis_(axis) {}
  void setLinesPerNotch(int lines) { linesPerNotch_ = lines; }
  void setPixelsPerLine(double pixels) { pixelsPerLine_ = pixels; }
  // Returns whether the event moved (or could move) the position.
  bool handle(const QWheelEvent& event);

 private:
  ScrollPosition& position_;
  Qt::Orientation axis_;
  int linesPerNotch_ = 3;
  double pixelsPerLine_ = 20.0;
  VelocityTracker tracker_{PointerKind::trackpad};
  bool trackpadDrag_ = false;
  QPointF trackpadOffset_;
};

// The `ScrollToEndBox` logic over a position: a user scroll toward the start leaves
// the end; a scroll end away from the end while following leaves it, at the end while not
// following reaches it; switching `following` on jumps back to the end after the frame.
class ScrollToEndWatcher {
 public:
  ScrollToEndWatcher(ScrollPosition& position, FrameClock& clock, bool following,
                     std::function<void()> onLeaveEnd, std::function<void()> onReachEnd);
  ~ScrollToEndWatcher();
  void setFollowing(bool following);
  bool following() const { return following_; }

 private:
  void onNotification(const ScrollNotification& n);
  ScrollPosition& position_;
  FrameClock& clock_;
  bool following_;
  std::function<void()> onLeaveEnd_;
  std::function<void()> onReachEnd_;
  Subscription subscription_;
  FrameClock::CallbackId pendingJump_ = 0;
};

}  // namespace orvia
