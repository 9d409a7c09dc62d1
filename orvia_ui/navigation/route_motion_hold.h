#pragma once
// Keeping data updates out of a moving route. Screens that receive frequent data park their
// list updates while their route (or a route carrying it) animates or is dragged, and apply the
// newest parked update once the motion has stopped, a frame has passed and no ticker runs (at
// most 500 ms later).
#include <QObject>
#include <QPointer>
#include <functional>

#include "orvia_ui/navigation/route_future.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/lifetime.h"

class QWidget;

namespace orvia {

class Route;

// Completes once at most `besides` frame callbacks are waiting on `clock`, or 500 ms of frames
// have passed.
RouteFuture<bool> whenNothingAnimates(FrameClock& clock, int besides = 0);

class RouteMotionHold : public QObject {
 public:
  // `anchor` is a widget of the screen (it owns the hold).
  explicit RouteMotionHold(QWidget* anchor);
  ~RouteMotionHold() override;

  // Runs `update` now when nothing moves, else parks it (replacing an earlier parked update).
  void updateWhenRouteSettled(std::function<void()> update);
  // The same, but a push that is held and has not started to move does not park it.
  void showFirstContent(std::function<void()> show);
  // Re-reads the route (after the anchor moved to another page).
  void didChangeDependencies();
  bool hasParked() const { return static_cast<bool>(held_); }
  bool isMoving() const;

 private:
  bool isUnderway() const;
  void releaseHeld();
  void settle();
  void applyHeld();

  QPointer<QWidget> anchor_;
  Route* route_ = nullptr;
  Lifetime listening_;
  std::function<void()> held_;
  int settleGeneration_ = 0;
  bool settling_ = false;
};

}  // namespace orvia
