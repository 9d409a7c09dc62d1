#pragma once
// The kit's navigator: a stack of routes shown in one widget. `push` returns the route's result
// future (it completes with the value the route is popped with); `maybePop` is the back action:
// it closes the top route's newest local history entry first, honours its pop scopes, and pops
// otherwise. A popped route stays until its animation is dismissed and is then destroyed.
// The navigator also tells whether a user gesture (a drag back) runs.
#include <QVariant>
#include <QWidget>
#include <memory>
#include <vector>

#include "orvia_ui/navigation/route.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "lifetime/lifetime.h"

namespace orvia {

class Navigator : public QWidget {
 public:
  explicit Navigator(QWidget* parent = nullptr);
  ~Navigator() override;

  // The navigator that `widget` sits in, else the one published above it with `publish`.
  static Navigator* of(const QWidget* widget);
  // Publishes `navigator` to the widgets below `host` (a navigator outside their own tree).
  static void publish(QWidget* host, Navigator* navigator);

  FrameClock& clock() const;

  RouteFuture<QVariant> push(std::unique_ptr<Route> route);
  // Pops the top route (unless it is the only one); false when nothing popped.
  bool pop(const QVariant& result = QVariant());
  // The back action; completes with whether the route was popped.
  RouteFuture<bool> maybePop(const QVariant& result = QVariant());
  bool canPop() const { return routes_.size() > 1; }
  // Puts `route` in the place of `old` without a motion; `old` goes at once and its result
  // completes with `result`. Nothing happens when `old` is not in the stack.
  RouteFuture<QVariant> replace(Route* old, std::unique_ptr<Route> route, const QVariant& result = QVariant());
  // Removes the given routes at once, without a motion (never the last one left); their results
  // complete without a value. A page uncovered while a popped route still leaves above the
  // removed ones follows that route.
  void removeRoutes(const std::vector<Route*>& routes);
  // Moves the given routes (never the first one) into `target`, in their order, directly above
  // `above` (on top when it is none or not there), without a motion: the same routes with their
  // pages, results, guards and history, so nothing is built again and the keyboard stays where
  // it was. A drag back on one of them is let go first.
  void moveRoutes(const std::vector<Route*>& routes, Navigator* target, Route* above = nullptr);

  Route* current() const { return routes_.empty() ? nullptr : routes_.back().get(); }
  int depth() const { return static_cast<int>(routes_.size()); }
  Route* routeAt(int index) const { return routes_.at(static_cast<std::size_t>(index)).get(); }
  Route* below(const Route* route) const;
  int leavingCount() const { return static_cast<int>(leaving_.size()); }
  Route* leavingAt(int index) const { return leaving_.at(static_cast<std::size_t>(index)).get(); }

  void startUserGesture();
  void stopUserGesture();
  bool userGestureInProgress() const { return gestures_ > 0; }
  Subscription listenGesture(std::function<void()> listener) { return gestureListeners_.listen(std::move(listener)); }
  // Routes pushed, popped or settled.
  Subscription listenRoutes(std::function<void()> listener) { return routeListeners_.listen(std::move(listener)); }

  // Whether anything in the stack moves (a route animation or a gesture).
  bool isMoving() const;

  // A navigator of pages inside a sheet: the routes that carry its pages go on outward.
  void setNestedPages(bool nested) { nestedPages_ = nested; }
  bool nestedPages() const { return nestedPages_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class Route;
  friend class RouteBox;
  void routeMoved(Route* route);
  void disposeLeaving(Route* route);
  // Keyboard focus in modal routes.
  Route* focusHolder() const;
  void focusInto(Route* route);
  void giveFocusBack(Route* popped);
  void guardFocus(QWidget* now);
  void updateVisibility();
  void chain();

  std::vector<std::unique_ptr<Route>> routes_;
  std::vector<std::unique_ptr<Route>> leaving_;
  int gestures_ = 0;
  bool nestedPages_ = false;
  ChangeNotifier gestureListeners_;
  ChangeNotifier routeListeners_;
  QMetaObject::Connection focusWatch_;
};

// Route facts for widgets inside pages.
// The routes that carry `widget`: its own route, then the routes that hold the navigators
// around it.
std::vector<Route*> routesCarrying(const QWidget* widget);
// Any carrying route still moving in or out (or held before its push).
bool isRouteArriving(const QWidget* widget);
// Any carrying route animating, or a gesture on its navigator.
bool isRouteMoving(const QWidget* widget);
// Completes once no carrying route animates any more (at once when none does).
RouteFuture<bool> whenRouteSettled(const QWidget* widget);
// Runs `didSettleRoute` once the routes carrying `anchor` have settled, unless `anchor` is gone
// by then.
void runWhenRouteSettled(QWidget* anchor, std::function<void()> didSettleRoute);

}  // namespace orvia
