#pragma once
// Opening pages: `FadePageRoute`, a full page that fades in over 200 ms, slides away while it
// is dragged back and holds its push like every kit route; and `BaseNavigator::push`, which
// opens a page as a card on a mobile-sized view and as a fade page elsewhere. A fade page that
// is torn down before its route completed (its navigator went away: a page's own navigator goes
// when the window narrows to the phone layout) is opened again one frame later through the same
// operation, as often as that happens, and the caller still receives the result of the page
// that finally completes; the keyboard goes back to what opened the page the first time (by the
// opener's id when that control was built anew meanwhile). A page dropped while the navigation
// page it was opened from is not the one shown opens again only once that page is shown.
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

#include "orvia_ui/navigation/route.h"

namespace orvia {

class FadePageRoute : public Route {
 public:
  static constexpr Duration kDuration = milliseconds(200);
  explicit FadePageRoute(Builder builder);

 protected:
  RouteBox* createBox(QWidget* host) override;
};

// Calls `onDropped` when the widget it watches is destroyed.
class DropWatch : public QObject {
 public:
  DropWatch(QObject* watched, std::function<void()> onDropped);
  ~DropWatch() override;

 private:
  std::function<void()> onDropped_;
};

struct BaseNavigator {
  using PageBuilder = std::function<QWidget*(QWidget* parent)>;
  // `context` finds the navigator (Navigator::of) and the view size (ViewScope).
  static RouteFuture<QVariant> push(QWidget* context, PageBuilder page);
  static std::unique_ptr<Route> routeOf(QWidget* context, PageBuilder page);

 private:
  static RouteFuture<QVariant> pushFor(QWidget* context, PageBuilder page, FocusCoordinator::Opener opener);
};

}  // namespace orvia
