#include "orvia_ui/navigation/page_push.h"

#include <QApplication>
#include <QPointer>

#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"

namespace orvia {

namespace {

class FadeBox : public RouteBox {
 public:
  using RouteBox::RouteBox;
  void refresh() override {
    Route* r = route();
    const double a = r->animation().value();
    if (r->dragBackActive()) {
      // While dragged the page slides toward the end edge instead of fading.
      const double dx = (1 - a) * width() * (layoutDirection() == Qt::RightToLeft ? -1 : 1);
      setContentOpacity(1.0);
      setPaintTransform(QTransform::fromTranslate(dx, 0));
    } else {
      setPaintTransform(QTransform());
      setContentOpacity(a);
    }
    setSnapshotAllowed(r->animation().isAnimating() && r->animation().status() == AnimationStatus::reverse);
    update();
  }
};

}  // namespace

FadePageRoute::FadePageRoute(Builder builder) : Route(std::move(builder), kDuration, kDuration) {}

RouteBox* FadePageRoute::createBox(QWidget* host) { return new FadeBox(this, host); }

DropWatch::DropWatch(QObject* watched, std::function<void()> onDropped)
    : QObject(watched), onDropped_(std::move(onDropped)) {}

DropWatch::~DropWatch() {
  if (onDropped_) onDropped_();
}

std::unique_ptr<Route> BaseNavigator::routeOf(QWidget* context, PageBuilder page) {
  if (ViewScope::isMobileOf(context)) return std::make_unique<CardPageRoute>(std::move(page));
  return std::make_unique<FadePageRoute>(std::move(page));
}

RouteFuture<QVariant> BaseNavigator::push(QWidget* context, PageBuilder page) {
  return pushFor(context, std::move(page), FocusCoordinator::openerOf(QApplication::focusWidget()));
}

// `opener`: what the keyboard goes back to when the page closes, the same for every opening.
RouteFuture<QVariant> BaseNavigator::pushFor(QWidget* context, PageBuilder page, FocusCoordinator::Opener opener) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) return RouteFuture<QVariant>::ready(QVariant());
  if (ViewScope::isMobileOf(context)) {
    std::unique_ptr<Route> route = routeOf(context, page);
    route->setFocusOpener(opener);
    return navigator->push(std::move(route));
  }

  RouteFuture<QVariant> caller;
  RouteFuture<QVariant> settled;  // the route completed normally
  QPointer<QWidget> watchedContext = context;
  FrameClock* clock = &FrameClock::of(context);
  auto reopenIfDropped = [caller, settled, watchedContext, page, clock, opener]() {
    if (settled.isDone()) return;
    clock->addPostFrameCallback([caller, watchedContext, page, opener]() {
      if (!watchedContext) {
        caller.complete(QVariant());
        return;
      }
      BaseNavigator::pushFor(watchedContext, page, opener).then([caller](const QVariant& result) {
        caller.complete(result);
      });
    });
    clock->scheduleFrame();
  };
  auto route = std::make_unique<FadePageRoute>([page, reopenIfDropped](QWidget* parent) {
    QWidget* built = page(parent);
    new DropWatch(built, reopenIfDropped);
    return built;
  });
  route->setFocusOpener(opener);
  navigator->push(std::move(route)).then([caller, settled](const QVariant& result) {
    settled.complete(result);
    caller.complete(result);
  });
  return caller;
}

}  // namespace orvia
