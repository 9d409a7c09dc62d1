#pragma once
// A page route of the kit's navigator: it builds its page once, shows it in a route box (a
// paint-only transform box) and moves it with its route animation. The shared route behaviour
// lives here: results, local history entries and pop scopes, the held (deferred) start of a
// push with its arrival holds, and the drag-back protocol (the detector is drag_back.h).
// `CardPageRoute` (card_transition.h) and `FadePageRoute` (page_push.h) are the concrete routes.
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/navigation/paint_transform.h"
#include "orvia_ui/navigation/route_animation.h"
#include "orvia_ui/navigation/route_future.h"
#include "orvia_ui/runtime/gestures.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/physics.h"

namespace orvia {

class Navigator;
class Route;
class DragBackDetector;
class DragFollower;

// The box that shows one route's page; it knows its route so that widgets inside find it.
class RouteBox : public PaintTransformBox {
 public:
  RouteBox(Route* route, QWidget* parent) : PaintTransformBox(parent), route_(route) {}
  Route* route() const { return route_; }
  virtual void refresh() {}

 protected:
  // Escape that no control inside took closes the route, as the back action does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Route* route_;
};

class Route {
 public:
  using Builder = std::function<QWidget*(QWidget* parent)>;
  struct PopScope {
    std::function<bool()> canPop;
    std::function<void(bool didPop, const QVariant& result)> onPopInvoked;
  };

  Route(Builder builder, Duration duration, Duration reverseDuration);
  virtual ~Route();
  Route(const Route&) = delete;
  Route& operator=(const Route&) = delete;

  // The route whose box holds `widget`, or nullptr.
  static Route* of(const QWidget* widget);

  Navigator* navigator() const { return navigator_; }
  RouteBox* box() const { return box_; }
  QWidget* page() const { return page_; }
  int buildCount() const { return builds_; }
  RouteAnimation& animation() { return *animation_; }
  const RouteAnimation& animation() const { return *animation_; }
  Duration transitionDuration() const { return duration_; }
  Duration reverseTransitionDuration() const { return reverseDuration_; }

  Route* next() const { return next_; }
  Route* previous() const;
  bool isCurrent() const;
  bool isActive() const { return active_; }
  bool isFirst() const;
  // The route above drives this one's secondary animation when both are card routes.
  double secondaryValue() const;
  AnimationStatus secondaryStatus() const;
  // The value the push's caller receives (a null QVariant when popped without one).
  RouteFuture<QVariant> result() const { return result_; }

  // Local history: the back action removes the newest entry before it pops the route.
  int addLocalHistoryEntry(std::function<void()> onRemove);
  void removeLocalHistoryEntry(int id);
  bool hasLocalHistory() const { return !history_.empty(); }
  // Removes the newest entry; false when there is none.
  bool popLocalHistory();

  Subscription addPopScope(PopScope scope);
  // No scope vetoes a pop.
  bool popAllowed() const;
  void notifyPopInvoked(bool didPop, const QVariant& result);

  // Kinds.
  virtual bool isCardRoute() const { return false; }
  // A settled opaque route hides the routes below it; a non-opaque one (a sheet, a popup)
  // leaves the route below in sight.
  virtual bool opaque() const { return true; }
  virtual bool supportsDragBack() const { return true; }
  virtual bool defersPush() const { return true; }
  // A route that takes the keyboard while it is on top: its push moves focus into it, its pop
  // gives focus back to the control that had it, and nothing below it gets focus meanwhile.
  // Popups keep their own focus handling.
  virtual bool holdsFocus() const { return true; }
  // Whether Escape reaching the route's box closes it (through the back action).
  virtual bool closesOnEscape() const { return true; }
  // The control that had focus when the route was pushed (none when it is gone), and the id
  // that finds it once its screen has built it anew.
  QWidget* focusOpener() const { return focusOpener_.widget; }
  const FocusCoordinator::Opener& opener() const { return focusOpener_; }
  // Given before the push, what the keyboard goes back to in place of the control that has it
  // then (a page opened again for a new width returns to what opened it the first time).
  void setFocusOpener(FocusCoordinator::Opener opener) {
    focusOpener_ = std::move(opener);
    openerGiven_ = true;
  }
  // The widget the route was opened from (none when the opener did not say, or it is gone): a
  // page's routes are told from the window's own by it when they move to another navigator.
  QWidget* origin() const { return origin_; }
  void setOrigin(QWidget* origin) { origin_ = origin; }
  // Where focus goes when the route arrives: its first focusable control in reading order,
  // else the route's box itself.
  QWidget* focusEntry() const;
  // The watch that gives the entry the keyboard once content that comes later is there.
  QPointer<QObject>& entryWatch() { return entryWatch_; }

  // Deferred push: holds register only while `takesHolds`.
  bool takesHolds() const { return takesHolds_; }
  void addArrivalHold(RouteFuture<bool> hold) { holds_.push_back(std::move(hold)); }
  // Whether the push waits (muted) for its first frame or its holds.
  bool isPushHeld() const { return animation_ && animation_->isMuted(); }
  // Built and shown by the navigator, but its push has not started yet: the page exists
  // before its route moves.
  bool isOffstage() const { return offstage_; }

  // Drag back, fed by the detector (logical values: x grows toward the end edge).
  bool canDragBack() const;
  void startDragBack(QPointF origin, QSizeF size, Qt::Orientation axis = Qt::Horizontal);
  void updateDragBack(QPointF delta);
  void endDragBack(QPointF velocity);
  void abortDragBack();

  // Hooks of the drag back; a route that is dismissed its own way overrides them.
  // Whether the detector locks to one of two axes (toward the end edge, or down) instead of
  // taking horizontal drags only.
  virtual bool dragBackLocksAxis() const { return false; }
  // How far the pointer moves before the detector judges the drag.
  virtual double dragBackSlopOf(PointerKind kind) const { return panSlopFor(kind); }
  virtual QPointF dragBackTargetOf(QPointF offset) const;
  // The spring that follows the pointer; `first` for the first move of a drag.
  virtual SpringDescription dragBackFollowSpring(bool first) const {
    (void)first;
    return followSpring();
  }
  virtual void didStartDragBack() {}
  virtual void didFollowDragBack(QPointF position);
  // After the settle motion (popped or not), or at once when the drag was aborted.
  virtual void didEndDragBack() {}
  virtual bool dragBackPops(QPointF offset, QPointF velocity) const;
  // Moves the route to its outcome; the drag back finishes when the future completes.
  virtual RouteFuture<bool> settleDragBack(bool pops, QPointF velocity);

  bool dragBackActive() const { return dragBackActive_; }
  bool dragBackHeld() const { return dragBackHeld_; }
  QPointF dragBackOrigin() const { return dragBackOrigin_; }
  QSizeF dragBackSize() const { return dragBackSize_; }
  Qt::Orientation dragBackAxis() const { return dragBackAxis_; }
  QPointF dragBackOffset() const { return dragBackOffset_; }
  double dragBackOverdrag() const { return overdrag_; }
  Subscription listenOverdrag(std::function<void()> listener) { return overdragListeners_.listen(std::move(listener)); }
  DragFollower* follower() const { return follower_.get(); }
  RouteAnimation& dragBackController() { return *animation_; }
  // The follower's velocity (zero before the first drag back).
  QPointF dragBackFollowVelocity() const;
  // Springs the follower back to rest; none without a follower.
  std::optional<RouteFuture<bool>> followDragBackTo(const SpringDescription& spring);
  // None when the animation is not running; else completes at its first status that is
  // neither forward nor reverse.
  static std::optional<RouteFuture<bool>> whenStopped(RouteAnimation& animation);
  // Speeds above 1 width per second are boosted up to 4.25 times.
  static double releaseSpeedOf(double widthsPerSecond);
  static const SpringDescription& followSpring();   // 80 ms, bounce 0.15
  static const SpringDescription& releaseSpring();  // 300 ms, bounce 0.15

  // Navigator hooks.
  void install(Navigator* navigator, QWidget* host);
  virtual RouteFuture<bool> didPush();
  virtual bool didPop(const QVariant& result);
  virtual void didChangeNext(Route* next);
  virtual void didPopNext(Route* next);
  // The route left its navigator (popped or removed); `completed` when it popped with a result.
  void markInactive() { active_ = false; }
  // Called when any animation it depends on moved.
  virtual void refresh();

 protected:
  virtual RouteBox* createBox(QWidget* host) = 0;
  // A widget that holds the page on the stage (the page is built into it and it becomes the
  // box's content); none builds the page straight onto the stage.
  virtual QWidget* createPageHolder(QWidget* stage) { (void)stage; return nullptr; }
  virtual RouteFuture<bool> startPush() { return animation_->forward(); }
  virtual void startPop() { animation_->reverse(); }
  void setOverdrag(double value);
  void finishDragBack();

 private:
  friend class Navigator;
  RouteFuture<bool> deferPush();

  Builder builder_;
  Duration duration_, reverseDuration_;
  Navigator* navigator_ = nullptr;
  RouteBox* box_ = nullptr;
  QPointer<QWidget> page_;
  int builds_ = 0;
  std::unique_ptr<RouteAnimation> animation_;
  Route* next_ = nullptr;
  bool active_ = true;
  RouteFuture<QVariant> result_;
  std::map<int, std::function<void()>> history_;
  int nextHistoryId_ = 1;
  std::map<int, PopScope> popScopes_;
  int nextScopeId_ = 1;
  bool takesHolds_ = false;
  bool offstage_ = false;
  std::vector<RouteFuture<bool>> holds_;

  bool dragBackActive_ = false, dragBackHeld_ = false;
  QPointF dragBackOrigin_;
  QSizeF dragBackSize_;
  Qt::Orientation dragBackAxis_ = Qt::Horizontal;
  QPointF dragBackOffset_;
  double overdrag_ = 0;
  ChangeNotifier overdragListeners_;
  std::unique_ptr<DragFollower> follower_;
  QPointer<QWidget> focusBeforeDragBack_;
  FocusCoordinator::Opener focusOpener_;
  bool openerGiven_ = false;
  QPointer<QWidget> origin_;
  // Waits for content that comes after the route arrived, then gives it the keyboard.
  QPointer<QObject> entryWatch_;
  std::unique_ptr<DragBackDetector> detector_;
  Lifetime subscriptions_;
};

// The spring follower of a drag back: two one-dimensional springs retargeted from the current
// position and velocity on every move. A move's future completes when the motion ends, is
// stopped or the follower goes; moves issued before it rests share one future.
class DragFollower {
 public:
  DragFollower(FrameClock& clock, std::function<void()> onChange);
  ~DragFollower();
  QPointF position() const { return position_; }
  QPointF velocity() const { return velocity_; }
  bool isMoving() const { return ticker_.isActive(); }
  RouteFuture<bool> moveTo(QPointF target, const SpringDescription& spring, std::optional<QPointF> velocity = {},
                           bool endsOnArrival = false);
  void stop();
  void reset();

 private:
  void tick(Duration elapsed);
  void settle();
  Ticker ticker_;
  std::function<void()> onChange_;
  QPointF position_, velocity_;
  std::unique_ptr<SpringSimulation> springX_, springY_;
  Duration lastElapsed_{0}, timeOrigin_{0};
  std::optional<double> arrivalX_;
  std::optional<RouteFuture<bool>> completer_;
};

}  // namespace orvia
