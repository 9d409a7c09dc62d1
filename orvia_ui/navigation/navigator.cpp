#include "orvia_ui/navigation/navigator.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <algorithm>

#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/navigation/route_focus.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/scope.h"

namespace orvia {

namespace {
struct PublishedNavigator {
  QPointer<Navigator> navigator;
  bool operator==(const PublishedNavigator&) const = default;
};
}  // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    focusWatch_ = QObject::connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { guardFocus(now); });
  }
}

Navigator::~Navigator() {
  QObject::disconnect(focusWatch_);
  // Top first, so that nothing below is told about a route that is already gone.
  leaving_.clear();
  while (!routes_.empty()) routes_.pop_back();
}

Navigator* Navigator::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* navigator = dynamic_cast<const Navigator*>(w)) return const_cast<Navigator*>(navigator);
  }
  if (const auto* published = Scope<PublishedNavigator>::find(widget)) return published->navigator;
  return nullptr;
}

void Navigator::publish(QWidget* host, Navigator* navigator) {
  Scope<PublishedNavigator>::provide(host, PublishedNavigator{navigator});
}

FrameClock& Navigator::clock() const { return FrameClock::of(this); }

RouteFuture<QVariant> Navigator::push(std::unique_ptr<Route> route) {
  Route* raw = route.get();
  Route* below = current();
  QWidget* opener = QApplication::focusWidget();
  routes_.push_back(std::move(route));
  raw->install(this, this);
  raw->box()->raise();
  if (below) below->didChangeNext(raw);
  chain();
  if (routes_.size() == 1) {
    raw->takesHolds_ = false;
    raw->holds_.clear();
    raw->animation().setValue(1.0);  // the first page is simply there
  } else {
    raw->didPush();
  }
  raw->offstage_ = false;
  updateVisibility();
  if (routes_.size() > 1 && raw->holdsFocus()) {
    if (!raw->openerGiven_) raw->focusOpener_ = FocusCoordinator::openerOf(opener);
    focusInto(raw);
  }
  routeListeners_.notify();
  return raw->result();
}

RouteFuture<QVariant> Navigator::replace(Route* old, std::unique_ptr<Route> route, const QVariant& result) {
  auto it = std::find_if(routes_.begin(), routes_.end(), [old](const auto& r) { return r.get() == old; });
  if (it == routes_.end() || !route) return RouteFuture<QVariant>::ready(QVariant());
  Route* raw = route.get();
  QWidget* focused = QApplication::focusWidget();
  const bool focusInside = focused && (focused == old->box() || old->box()->isAncestorOf(focused));
  std::unique_ptr<Route> gone = std::move(*it);
  *it = std::move(route);
  raw->install(this, this);
  raw->box()->stackUnder(gone->box());
  raw->takesHolds_ = false;
  raw->holds_.clear();
  raw->animation().setValue(1.0);
  raw->offstage_ = false;
  raw->focusOpener_ = gone->focusOpener_;
  gone->markInactive();
  gone->result_.complete(result);
  chain();
  gone.reset();
  updateVisibility();
  if (focusInside && raw->holdsFocus()) focusInto(raw);
  routeListeners_.notify();
  return raw->result();
}

void Navigator::removeRoutes(const std::vector<Route*>& doomed) {
  std::vector<std::unique_ptr<Route>> gone;
  for (auto it = routes_.begin(); it != routes_.end();) {
    const bool named = std::find(doomed.begin(), doomed.end(), it->get()) != doomed.end();
    if (named && routes_.size() > 1) {
      (*it)->markInactive();
      (*it)->result_.complete(QVariant());
      gone.push_back(std::move(*it));
      it = routes_.erase(it);
    } else {
      ++it;
    }
  }
  if (gone.empty()) return;
  chain();
  // A route popped earlier may still be leaving above the removed ones: the page now on top
  // follows the newest of those as it would have followed it after its own pop.
  Route* top = current();
  for (auto it = leaving_.rbegin(); top && it != leaving_.rend(); ++it) {
    if ((*it)->animation().status() != AnimationStatus::reverse) continue;
    top->next_ = it->get();
    top->didPopNext(it->get());
    break;
  }
  for (auto& r : leaving_) {
    for (auto& g : gone) {
      if (r->next_ == g.get()) r->didChangeNext(nullptr);
    }
  }
  // The pages below are uncovered first, so the keyboard can go back to them.
  updateVisibility();
  QWidget* focused = QApplication::focusWidget();
  for (auto& r : gone) {
    if (focused && r->holdsFocus() && (focused == r->box() || r->box()->isAncestorOf(focused))) {
      giveFocusBack(r.get());
      break;
    }
  }
  gone.clear();
  updateVisibility();
  routeListeners_.notify();
}

void Navigator::moveRoutes(const std::vector<Route*>& moving, Navigator* target, Route* above) {
  if (!target || target == this) return;
  for (Route* r : moving) {
    if (r && r->dragBackActive()) r->abortDragBack();
  }
  QWidget* focused = QApplication::focusWidget();
  QPointer<QWidget> keep;
  std::vector<std::unique_ptr<Route>> taken;
  for (auto it = routes_.begin(); it != routes_.end();) {
    const bool named = std::find(moving.begin(), moving.end(), it->get()) != moving.end();
    if (named && it != routes_.begin()) {
      if (!keep && focused && (*it)->box()->isAncestorOf(focused)) keep = focused;
      taken.push_back(std::move(*it));
      it = routes_.erase(it);
    } else {
      ++it;
    }
  }
  if (taken.empty()) return;
  auto at = target->routes_.end();
  if (above) {
    auto found = std::find_if(target->routes_.begin(), target->routes_.end(), [above](const auto& r) { return r.get() == above; });
    if (found != target->routes_.end()) at = std::next(found);
  }
  for (auto& route : taken) {
    Route* raw = route.get();
    raw->next_ = nullptr;
    raw->navigator_ = target;
    raw->box()->setParent(target);
    raw->box()->setGeometry(target->rect());
    raw->box()->show();
    at = std::next(target->routes_.insert(at, std::move(route)));
  }
  // Routes still leaving here no longer follow a route that went.
  for (auto& r : leaving_) {
    if (r->next_ && r->next_->navigator_ == target) r->didChangeNext(nullptr);
  }
  for (auto& r : target->routes_) r->box()->raise();
  for (auto& r : target->leaving_) r->box()->raise();
  chain();
  target->chain();
  updateVisibility();
  target->updateVisibility();
  if (keep && QApplication::focusWidget() != keep && keep->isVisibleTo(keep->window())) keep->setFocus(Qt::OtherFocusReason);
  routeListeners_.notify();
  target->routeListeners_.notify();
}

Route* Navigator::below(const Route* route) const {
  for (std::size_t i = 1; i < routes_.size(); ++i) {
    if (routes_[i].get() == route) return routes_[i - 1].get();
  }
  return nullptr;
}

void Navigator::chain() {
  for (std::size_t i = 0; i < routes_.size(); ++i) {
    Route* next = i + 1 < routes_.size() ? routes_[i + 1].get() : nullptr;
    if (routes_[i]->next_ != next) routes_[i]->didChangeNext(next);
  }
}

bool Navigator::pop(const QVariant& result) {
  if (routes_.size() <= 1) return false;
  std::unique_ptr<Route> route = std::move(routes_.back());
  routes_.pop_back();
  Route* raw = route.get();
  raw->markInactive();
  // A press while the page moves out is meant for the page under it.
  raw->box()->setAttribute(Qt::WA_TransparentForMouseEvents);
  leaving_.push_back(std::move(route));
  raw->didPop(result);
  raw->notifyPopInvoked(true, result);
  if (Route* uncovered = current()) {
    // The uncovered route keeps following the leaving one until it is gone.
    uncovered->next_ = raw;
    uncovered->didPopNext(raw);
  }
  // The pages below are uncovered first, so the keyboard can go back to them.
  updateVisibility();
  if (raw->holdsFocus()) giveFocusBack(raw);
  if (raw->animation().isDismissed() && !raw->dragBackActive()) disposeLeaving(raw);
  updateVisibility();
  routeListeners_.notify();
  return true;
}

// The topmost route that holds the keyboard; the routes below it are covered.
Route* Navigator::focusHolder() const {
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    if ((*it)->holdsFocus()) return it->get();
  }
  return nullptr;
}

namespace {

// Watches a route whose keyboard rests on its box or on a scroll view still empty (its form is
// loading): once controls of the route are shown, the keyboard moves on to the route's entry,
// unless it went elsewhere meanwhile. It listens to the box, to where the keyboard landed and to
// the landed view's content: controls are added there.
class FocusEntryWatch : public QObject {
 public:
  FocusEntryWatch(RouteBox* box, QWidget* landed) : QObject(box), box_(box), landed_(landed) {
    box->installEventFilter(this);
    if (landed && landed != box) landed->installEventFilter(this);
    if (auto* area = qobject_cast<QScrollArea*>(landed); area && area->widget()) {
      content_ = area->widget();
      content_->installEventFilter(this);
    }
  }
  ~FocusEntryWatch() override {
    if (box_) box_->removeEventFilter(this);
    if (landed_) landed_->removeEventFilter(this);
    if (content_) content_->removeEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ChildAdded:
      case QEvent::LayoutRequest:
      case QEvent::Show:
        if (!queued_) {
          // After the rest of the batch is shown, so the first of them in reading order wins.
          queued_ = true;
          QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void check() {
    queued_ = false;
    if (!landed_ || QApplication::focusWidget() != landed_) {
      deleteLater();
      return;
    }
    QWidget* entry = box_->route() ? box_->route()->focusEntry() : nullptr;
    if (!entry || entry == box_ || entry == landed_ || isEmptyScrollContainer(entry)) return;
    entry->setFocus(Qt::OtherFocusReason);
    deleteLater();
  }

  QPointer<RouteBox> box_;
  QPointer<QWidget> landed_;
  QPointer<QWidget> content_;
  bool queued_ = false;
};

}  // namespace

namespace {

// Focus into `route` on its arrival: see Navigator::focusInto.
void enterRoute(Route* route, FrameClock& clock) {
  QWidget* focused = QApplication::focusWidget();
  // A control of the route that took focus while it was built (an autofocus field) keeps it.
  if (focused && focused->isVisible() && route->box()->isAncestorOf(focused) && !isEmptyScrollContainer(focused)) return;
  if (QWidget* entry = route->focusEntry()) entry->setFocus(Qt::OtherFocusReason);
  QWidget* landed = QApplication::focusWidget();
  if (landed && (landed == route->box() || (route->box()->isAncestorOf(landed) && isEmptyScrollContainer(landed)))) {
    delete route->entryWatch().data();
    route->entryWatch() = new FocusEntryWatch(route->box(), landed);
  }
  if (QApplication::focusWidget() != route->box()) return;
  // Content built after the push (on its first layout) gets a second look once it is there.
  QPointer<RouteBox> box = route->box();
  clock.addPostFrameCallback([box]() {
    if (!box || QApplication::focusWidget() != box) return;
    if (QWidget* entry = box->route()->focusEntry(); entry && entry != box) entry->setFocus(Qt::OtherFocusReason);
  });
  clock.scheduleFrame();
}

}  // namespace

void Navigator::focusInto(Route* route) { enterRoute(route, clock()); }

// The popped route gives the keyboard back: to the control that opened it when that is still
// there and not covered (or to the one that carries its id now), else into the route now on top.
void Navigator::giveFocusBack(Route* popped) {
  QWidget* focused = QApplication::focusWidget();
  const bool inside = focused && (focused == popped->box() || popped->box()->isAncestorOf(focused));
  // Focus that already moved elsewhere stays there.
  if (focused && !inside) return;
  FocusCoordinator& coordinator = FocusCoordinator::of(this);
  const FocusCoordinator::Opener opener = popped->opener();
  if (coordinator.giveBack(opener)) return;
  Route* top = focusHolder();
  if (!top) return;
  if (top == routes_.front().get()) top->box()->setFocus(Qt::OtherFocusReason);
  else focusInto(top);
  // An opener still busy (disabled) gets the keyboard once it is enabled again.
  coordinator.returnWhenEnabled(opener);
}

// Focus never rests in a page covered by a route that holds the keyboard, nor in one leaving.
void Navigator::guardFocus(QWidget* now) {
  if (!now || routes_.size() < 2) return;
  Route* top = focusHolder();
  if (!top || top == routes_.front().get() || !top->box()->isVisible()) return;
  bool covered = false;
  for (auto& r : routes_) {
    if (r.get() == top) break;
    if (r->box()->isAncestorOf(now)) covered = true;
  }
  for (auto& r : leaving_) {
    if (r->holdsFocus() && r->box()->isAncestorOf(now)) covered = true;
  }
  if (covered) focusInto(top);
}

RouteFuture<bool> Navigator::maybePop(const QVariant& result) {
  Route* top = current();
  if (!top) return RouteFuture<bool>::ready(false);
  if (top->popLocalHistory()) return RouteFuture<bool>::ready(false);
  if (!top->popAllowed()) {
    top->notifyPopInvoked(false, result);
    return RouteFuture<bool>::ready(false);
  }
  return RouteFuture<bool>::ready(pop(result));
}

void Navigator::disposeLeaving(Route* route) {
  auto it = std::find_if(leaving_.begin(), leaving_.end(), [route](const auto& r) { return r.get() == route; });
  if (it == leaving_.end()) return;
  std::unique_ptr<Route> gone = std::move(*it);
  leaving_.erase(it);
  // Routes still leaving may follow it too (popped while it was leaving above them).
  for (auto& r : routes_) {
    if (r->next_ == route) r->didChangeNext(nullptr);
  }
  for (auto& r : leaving_) {
    if (r->next_ == route) r->didChangeNext(nullptr);
  }
  gone.reset();
  updateVisibility();
  routeListeners_.notify();
}

void Navigator::routeMoved(Route* route) {
  route->refresh();
  for (auto& r : routes_) {
    if (r->next_ == route) r->refresh();
  }
  if (!route->isActive() && route->animation().isDismissed() && !route->animation().isAnimating() &&
      !route->dragBackActive()) {
    // Deferred: the route's own callback is on the stack.
    QPointer<Navigator> self = this;
    clock().addPostFrameCallback([self, route]() {
      if (self) self->disposeLeaving(route);
    });
    clock().scheduleFrame();
    return;
  }
  updateVisibility();
  if (route->animation().status() == AnimationStatus::completed) routeListeners_.notify();
}

// A page fully covered by a settled opaque page is not painted at all.
void Navigator::updateVisibility() {
  bool coveredFromAbove = false;
  for (auto it = leaving_.rbegin(); it != leaving_.rend(); ++it) (*it)->box()->setVisible(true);
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    Route* r = it->get();
    r->box()->setVisible(!coveredFromAbove);
    const bool opaqueAndSettled = r->opaque() && r->animation().isCompleted() && !r->dragBackActive() && leaving_.empty();
    if (opaqueAndSettled) coveredFromAbove = true;
  }
  // Below a route that holds the keyboard (a dialog or sheet) the pages take no assistive
  // presses either.
  Route* holder = focusHolder();
  bool below = false;
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    setInert((*it)->box(), below);
    if (it->get() == holder && holder != routes_.front().get()) below = true;
  }
}

void Navigator::resizeEvent(QResizeEvent*) {
  for (auto& r : routes_) r->box()->setGeometry(rect());
  for (auto& r : leaving_) r->box()->setGeometry(rect());
}

void Navigator::startUserGesture() {
  ++gestures_;
  gestureListeners_.notify();
}

void Navigator::stopUserGesture() {
  if (gestures_ == 0) return;
  --gestures_;
  gestureListeners_.notify();
}

bool Navigator::isMoving() const {
  if (gestures_ > 0 || !leaving_.empty()) return true;
  return std::any_of(routes_.begin(), routes_.end(), [](const auto& r) { return r->animation().isAnimating(); });
}

std::vector<Route*> routesCarrying(const QWidget* widget) {
  std::vector<Route*> chain;
  Route* route = Route::of(widget);
  while (route) {
    chain.push_back(route);
    Navigator* navigator = route->navigator();
    if (!navigator || !navigator->nestedPages()) break;
    route = Route::of(navigator);
  }
  return chain;
}

void focusRouteEntry(const QWidget* widget) {
  for (Route* r : routesCarrying(widget)) {
    if (r->navigator() && r->box() && r->holdsFocus() && !r->isFirst()) {
      enterRoute(r, r->navigator()->clock());
      return;
    }
  }
}

bool isRouteArriving(const QWidget* widget) {
  for (Route* r : routesCarrying(widget)) {
    const auto status = r->animation().status();
    if (r->isOffstage() || r->isPushHeld() || status == AnimationStatus::forward || status == AnimationStatus::reverse) return true;
  }
  return false;
}

bool isRouteMoving(const QWidget* widget) {
  for (Route* r : routesCarrying(widget)) {
    if (r->animation().isAnimating() || r->isPushHeld()) return true;
    if (r->navigator() && r->navigator()->userGestureInProgress()) return true;
  }
  return false;
}

namespace {

// Waits while the route is offstage (testing again after each frame), then until its
// animation stops running. A route that goes meanwhile simply stops being waited for.
void waitSettled(Route* route, RouteFuture<bool> done) {
  QPointer<RouteBox> box = route->box();
  if (!box) {
    done.complete(true);
    return;
  }
  if (route->isOffstage() && route->navigator() && route->isActive()) {
    FrameClock& clock = route->navigator()->clock();
    clock.addPostFrameCallback([box, route, done]() {
      if (!box) done.complete(true);
      else waitSettled(route, done);
    });
    clock.scheduleFrame();
    return;
  }
  if (!route->animation().isAnimating() && !route->isPushHeld()) {
    done.complete(true);
    return;
  }
  auto sub = std::make_shared<Subscription>();
  *sub = route->animation().listenStatus([done, sub](AnimationStatus status) {
    if (status == AnimationStatus::completed || status == AnimationStatus::dismissed) {
      done.complete(true);
      sub->reset();
    }
  });
  // The route may be destroyed before its animation ends: its box going ends the wait.
  QObject::connect(box.data(), &QObject::destroyed, [done]() { done.complete(true); });
}

void waitChain(std::vector<QPointer<RouteBox>> boxes, std::size_t index, RouteFuture<bool> done) {
  while (index < boxes.size() && !boxes[index]) ++index;
  if (index >= boxes.size()) {
    done.complete(true);
    return;
  }
  Route* route = boxes[index]->route();
  RouteFuture<bool> one;
  one.then([boxes = std::move(boxes), index, done](const bool&) { waitChain(boxes, index + 1, done); });
  waitSettled(route, one);
}

}  // namespace

RouteFuture<bool> whenRouteSettled(const QWidget* widget) {
  std::vector<QPointer<RouteBox>> boxes;
  for (Route* r : routesCarrying(widget)) boxes.emplace_back(r->box());
  RouteFuture<bool> done;
  waitChain(std::move(boxes), 0, done);
  return done;
}

}  // namespace orvia

namespace orvia {

void runWhenRouteSettled(QWidget* anchor, std::function<void()> didSettleRoute) {
  QPointer<QWidget> watched = anchor;
  whenRouteSettled(anchor).then([watched, didSettleRoute = std::move(didSettleRoute)](const bool&) {
    if (watched) didSettleRoute();
  });
}

}  // namespace orvia
