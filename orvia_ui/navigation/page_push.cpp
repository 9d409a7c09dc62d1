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

// Waits, as a child of the opener's widget (so it goes with it), until the navigation page that
// widget stands on is the one shown, and runs `open` once after that frame. `gone` runs instead
// when the widget goes first.
class ShownPageWait : public QObject {
 public:
  ShownPageWait(QWidget* context, FrameClock* clock, std::function<void()> open, std::function<void()> gone)
      : QObject(context), context_(context), clock_(clock), open_(std::move(open)), gone_(std::move(gone)) {
    watch_ = Scope<PageActivity>::watch(context, [this](const PageActivity*, AspectMask) { check(); });
  }
  ~ShownPageWait() override {
    if (gone_) gone_();
  }

 private:
  void check() {
    if (queued_ || !context_ || !isPageActive(context_)) return;
    queued_ = true;
    QPointer<ShownPageWait> self = this;
    clock_->addPostFrameCallback([self] {
      if (!self) return;
      self->queued_ = false;
      // Shown and left again within the frame: it waits on.
      if (!self->context_ || !isPageActive(self->context_)) return;
      std::function<void()> open = std::move(self->open_);
      self->gone_ = nullptr;
      delete self.data();
      open();
    });
    clock_->scheduleFrame();
  }

  QPointer<QWidget> context_;
  FrameClock* clock_;
  std::function<void()> open_;
  std::function<void()> gone_;
  bool queued_ = false;
  Subscription watch_;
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
    route->setOrigin(context);
    return navigator->push(std::move(route));
  }

  RouteFuture<QVariant> caller;
  RouteFuture<QVariant> settled;  // the route completed normally
  QPointer<QWidget> watchedContext = context;
  FrameClock* clock = &FrameClock::of(context);
  auto reopenIfDropped = [caller, settled, watchedContext, page, clock, opener]() {
    if (settled.isDone()) return;
    clock->addPostFrameCallback([caller, watchedContext, page, opener, clock]() {
      if (!watchedContext) {
        caller.complete(QVariant());
        return;
      }
      auto open = [caller, watchedContext, page, opener] {
        if (!watchedContext) {
          caller.complete(QVariant());
          return;
        }
        BaseNavigator::pushFor(watchedContext, page, opener).then([caller](const QVariant& result) {
          caller.complete(result);
        });
      };
      // A page of a destination the user is not on stays with that destination until it is
      // shown again: on the phone layout it would open on the root navigator, over the page
      // the user is on.
      if (isPageActive(watchedContext)) {
        open();
      } else {
        new ShownPageWait(watchedContext, clock, std::move(open), [caller] { caller.complete(QVariant()); });
      }
    });
    clock->scheduleFrame();
  };
  auto route = std::make_unique<FadePageRoute>([page, reopenIfDropped](QWidget* parent) {
    QWidget* built = page(parent);
    new DropWatch(built, reopenIfDropped);
    return built;
  });
  route->setFocusOpener(opener);
  route->setOrigin(context);
  navigator->push(std::move(route)).then([caller, settled](const QVariant& result) {
    settled.complete(result);
    caller.complete(result);
  });
  return caller;
}

}  // namespace orvia
