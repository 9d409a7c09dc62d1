/*
 * Takes a page from building through push and pop to teardown, and lets a drag move it in between.
 * install builds the animation, box and page; didPush then starts the animation, muted until the
 * first frame and any arrival holds are over. In a drag, pointer offsets steer a spring follower
 * whose position sets the animation value; on release settleDragBack springs the route out or
 * back, and finishDragBack clears the state. Callbacks that may outlive the route check a guarded
 * pointer to its box first.
 */
#include "orvia_ui/navigation/route.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/navigation/drag_back.h"
#include "orvia_ui/navigation/navigator.h"

namespace orvia {

namespace {
constexpr Duration kHoldLimit = milliseconds(200);
}

void RouteBox::keyPressEvent(QKeyEvent* event) {
  Navigator* navigator = route_ ? route_->navigator() : nullptr;
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && navigator && route_->isCurrent() &&
      navigator->canPop()) {
    // A route that must not close this way still keeps the key from the pages around it.
    if (route_->closesOnEscape()) navigator->maybePop();
    event->accept();
    return;
  }
  PaintTransformBox::keyPressEvent(event);
}

Route::Route(Builder builder, Duration duration, Duration reverseDuration)
    : builder_(std::move(builder)), duration_(duration), reverseDuration_(reverseDuration) {}

Route::~Route() {
  // Ended before the rest so that no animation listener calls routeMoved for a route that is being
  // destroyed.
  subscriptions_.end();
  detector_.reset();
  // The page goes first: what it holds (arrival holds, guards, back layers) may still reach
  // the route's animation and entries while it is torn down.
  delete std::exchange(box_, nullptr);
  follower_.reset();
  animation_.reset();
}

// Climbs from the widget itself upward, so with one route box nested in another the innermost
// wins.
Route* Route::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* box = dynamic_cast<const RouteBox*>(w)) return box->route();
  }
  return nullptr;
}

void Route::install(Navigator* navigator, QWidget* host) {
  navigator_ = navigator;
  offstage_ = true;
  animation_ = std::make_unique<RouteAnimation>(navigator->clock(), duration_, reverseDuration_);
  // Set before the builder runs, so a pop scope added while the page is being built captures the
  // real box.
  box_ = createBox(host);
  box_->setGeometry(host->rect());
  // Holds of the content built now register with the push that follows.
  takesHolds_ = defersPush();
  holds_.clear();
  QWidget* holder = createPageHolder(box_->stage());
  page_ = builder_(holder ? holder : box_->stage());
  ++builds_;
  box_->setContent(holder ? holder : page_.data());
  if (holder && page_) page_->setGeometry(holder->rect());
  subscriptions_.add(animation_->listen([this]() { navigator_->routeMoved(this); }));
  subscriptions_.add(animation_->listenStatus([this](AnimationStatus) { navigator_->routeMoved(this); }));
  if (supportsDragBack()) detector_ = std::make_unique<DragBackDetector>(this);
  box_->show();
}

// A control that asks for the keyboard wins, else the first focusable control in reading order;
// a scroll view whose content has no control yet (a form still loading) only when nothing else
// is there; else the route's box itself.
QWidget* Route::focusEntry() const {
  if (!box_) return nullptr;
  std::vector<QWidget*> controls = focusableControlsIn(box_);
  QWidget* emptyScroll = nullptr;
  std::erase_if(controls, [&emptyScroll](QWidget* w) {
    if (!isEmptyScrollContainer(w)) return false;
    if (!emptyScroll) emptyScroll = w;
    return true;
  });
  for (QWidget* w : controls) {
    if (isAutofocus(w, box_)) return w;
  }
  if (!controls.empty()) return controls.front();
  return emptyScroll ? emptyScroll : static_cast<QWidget*>(box_);
}

Route* Route::previous() const { return navigator_ ? navigator_->below(this) : nullptr; }
bool Route::isCurrent() const { return active_ && navigator_ && navigator_->current() == this; }
bool Route::isFirst() const { return navigator_ && navigator_->depth() > 0 && navigator_->routeAt(0) == this; }

double Route::secondaryValue() const {
  return (next_ && isCardRoute() && next_->isCardRoute()) ? next_->animation().value() : 0.0;
}

AnimationStatus Route::secondaryStatus() const {
  return (next_ && isCardRoute() && next_->isCardRoute()) ? next_->animation().status() : AnimationStatus::dismissed;
}

int Route::addLocalHistoryEntry(std::function<void()> onRemove) {
  const int id = nextHistoryId_++;
  history_.emplace(id, std::move(onRemove));
  return id;
}

// The callback is moved out and its entry erased before it runs, so it may change the history
// itself; an unknown id does nothing.
void Route::removeLocalHistoryEntry(int id) {
  auto it = history_.find(id);
  if (it == history_.end()) return;
  auto onRemove = std::move(it->second);
  history_.erase(it);
  if (onRemove) onRemove();
}

bool Route::popLocalHistory() {
  if (history_.empty()) return false;
  removeLocalHistoryEntry(history_.rbegin()->first);
  return true;
}

Subscription Route::addPopScope(PopScope scope) {
  const int id = nextScopeId_++;
  popScopes_.emplace(id, std::move(scope));
  // Held as a plain widget: a cancel from a child torn down with the box finds the box no
  // longer a RouteBox, only not yet gone.
  QPointer<QWidget> box = box_;
  return Subscription([this, box, id]() {
    if (box) popScopes_.erase(id);
  });
}

bool Route::popAllowed() const {
  return std::all_of(popScopes_.begin(), popScopes_.end(),
                     [](const auto& entry) { return !entry.second.canPop || entry.second.canPop(); });
}

void Route::notifyPopInvoked(bool didPop, const QVariant& result) {
  // Copied out first because a callback may add or cancel scopes, changing the map during the
  // loop.
  std::vector<std::function<void(bool, const QVariant&)>> callbacks;
  for (const auto& [id, scope] : popScopes_) {
    if (scope.onPopInvoked) callbacks.push_back(scope.onPopInvoked);
  }
  for (const auto& callback : callbacks) callback(didPop, result);
}

// The push waits, muted, for the end of the frame that builds the page and then for the
// arrival holds registered in that frame (200 ms at most).
RouteFuture<bool> Route::deferPush() {
  if (!defersPush() || animation_->isMuted()) {
    takesHolds_ = false;
    holds_.clear();
    return startPush();
  }
  // Muted before startPush, so the run and its future exist, and the status can read forward,
  // while the motion waits.
  animation_->setMuted(true);
  takesHolds_ = true;
  RouteFuture<bool> pushed = startPush();
  FrameClock& clock = navigator_->clock();
  // As plain widgets: the box may be part way through its teardown when these run.
  QPointer<QWidget> box = box_;
  clock.addPostFrameCallback([this, box, &clock]() {
    if (!box) return;
    takesHolds_ = false;
    auto release = [this, box]() {
      if (!box) return;
      holds_.clear();
      animation_->setMuted(false);
    };
    if (holds_.empty()) {
      release();
      return;
    }
    // A hold that never gets ready costs 200 ms at most.
    RouteFuture<bool> done = whenAll(holds_);
    // The continuation below shares ownership of the ticker, which keeps it alive after this
    // callback returns. The limit is tested only on ticks: with ticks at 192 and 208 ms it takes
    // effect at 208.
    auto timer = std::make_shared<std::unique_ptr<Ticker>>();
    *timer = std::make_unique<Ticker>(clock, [done](Duration elapsed) {
      if (elapsed >= kHoldLimit) done.complete(true);
    });
    (*timer)->start();
    done.then([release, timer](const bool&) {
      release();
      if (*timer) (*timer)->stop();
    });
  });
  clock.scheduleFrame();
  return pushed;
}

RouteFuture<bool> Route::didPush() { return deferPush(); }

bool Route::didPop(const QVariant& result) {
  result_.complete(result);
  // In a drag back settleDragBack moves the route itself, and a reverse run started here would
  // compete with it.
  if (!dragBackActive_ && !animation_->isDismissed()) startPop();
  return true;
}

void Route::didChangeNext(Route* next) {
  next_ = active_ ? next : nullptr;
  refresh();
}

void Route::didPopNext(Route* next) {
  (void)next;
  box_->retakeSnapshot();
  refresh();
}

void Route::refresh() {
  if (box_) box_->refresh();
}

// Drag back ------------------------------------------------------------------------------

const SpringDescription& Route::followSpring() {
  static const SpringDescription spring = SpringDescription::fromDurationBounce(0.08, 0.15);
  return spring;
}

const SpringDescription& Route::releaseSpring() {
  static const SpringDescription spring = SpringDescription::fromDurationBounce(0.3, 0.15);
  return spring;
}

// Speeds up to 1 are unchanged, negative ones included, and from 1.5 the factor stays at 4.25.
// Between them it grows linearly: 1.25 gives t = 0.5, factor 2.625 and a result of about 3.28.
double Route::releaseSpeedOf(double v) {
  double t = std::isnan(v) ? 1.0 : std::clamp((v - 1.0) / 0.5, 0.0, 1.0);
  return v * (1.0 + 3.25 * t);
}

// A drag needs a settled page with a route below it. Local history blocks it because the back
// action would remove an entry before popping the route.
bool Route::canDragBack() const {
  return supportsDragBack() && isCurrent() && !isFirst() && !hasLocalHistory() && popAllowed() &&
         animation_->isCompleted() && secondaryStatus() == AnimationStatus::dismissed &&
         !navigator_->userGestureInProgress();
}

void Route::startDragBack(QPointF origin, QSizeF size, Qt::Orientation axis) {
  dragBackActive_ = dragBackHeld_ = true;
  dragBackOrigin_ = origin;
  dragBackSize_ = size;
  dragBackAxis_ = axis;
  dragBackOffset_ = QPointF();
  if (!follower_) follower_ = std::make_unique<DragFollower>(navigator_->clock(), [this]() {
    didFollowDragBack(follower_->position());
  });
  // The follower is reused between drags, so it returns to zero here, which also completes a move
  // still pending.
  follower_->reset();
  QWidget* focused = QApplication::focusWidget();
  focusBeforeDragBack_ = focused && box_->isAncestorOf(focused) ? focused : nullptr;
  didStartDragBack();
  navigator_->startUserGesture();
  refresh();
}

void Route::updateDragBack(QPointF delta) {
  if (!dragBackActive_) return;
  const bool first = dragBackOffset_.isNull() && !follower_->isMoving();
  dragBackOffset_ += delta;
  follower_->moveTo(dragBackTargetOf(dragBackOffset_), dragBackFollowSpring(first));
}

QPointF Route::dragBackTargetOf(QPointF offset) const {
  const double w = dragBackSize_.width();
  if (offset.x() >= 0) return QPointF(std::min(offset.x(), w), 0);
  // Against the pop direction the page resists and nears half the width without reaching it: at
  // width 400, an offset of -100 gives -(1 - 1 / 1.275) * 200, about -43.
  const double half = 0.5 * w;
  return QPointF(-(1.0 - 1.0 / (std::abs(offset.x()) * 0.55 / half + 1.0)) * half, 0);
}

void Route::didFollowDragBack(QPointF position) {
  const double w = dragBackSize_.width();
  if (w == 0) return;
  const double p = 1.0 - position.x() / w;
  // Kept short of 0 and 1 because setValue reports dismissed or completed there, and the drag is
  // still running. At width 400, x = 100 gives 0.75; x = -43 gives p = 1.1075, so about 0.1075
  // becomes overdrag.
  const double clamped = std::isnan(p) ? 0.999999 : std::clamp(p, 0.000001, 0.999999);
  animation_->setValue(clamped);
  setOverdrag(std::max(p - clamped, 0.0));
}

void Route::setOverdrag(double value) {
  if (value == overdrag_) return;
  overdrag_ = value;
  overdragListeners_.notify();
  if (navigator_) navigator_->routeMoved(this);
}

// Projects the raw drag offset 0.35 s ahead. At width 400 the limit is 186.6: an offset of 100 at
// speed 250 reaches 187.5 and pops, while at 240 it reaches 184 and returns.
bool Route::dragBackPops(QPointF offset, QPointF velocity) const {
  return offset.x() + 0.35 * velocity.x() >= 0.4665 * dragBackSize_.width();
}

void Route::endDragBack(QPointF velocity) {
  if (!dragBackActive_) return;
  dragBackHeld_ = false;
  follower_->stop();
  // Once the route is not on top the gesture no longer decides: an inactive route leaves, one
  // merely covered returns.
  const bool pops = isCurrent() ? dragBackPops(dragBackOffset_, velocity) : !active_;
  QPointer<QWidget> box = box_;
  settleDragBack(pops, velocity).then([this, box](const bool&) {
    if (box) finishDragBack();
  });
}

RouteFuture<bool> Route::settleDragBack(bool pops, QPointF velocity) {
  const double w = dragBackSize_.width();
  // Speed in widths per second: 600 on a width of 400 is 1.5, which releaseSpeedOf raises to
  // 6.375.
  const double v = w == 0 ? 0.0 : velocity.x() / w;
  const double s = releaseSpeedOf(v);
  const double target = pops ? 0.0 : 1.0;
  // Popped while the drag is still active, so didPop leaves the motion to this method.
  if (pops && isCurrent()) navigator_->pop();
  // Without overdrag the animation itself springs to 0 and ends on first arrival. The speed is
  // negated because the value falls as x grows.
  if (pops && overdrag_ <= 0) {
    if (!animation_->isAnimating() && animation_->value() <= 0) return RouteFuture<bool>::ready(true);
    auto spring = std::make_unique<SpringSimulation>(releaseSpring(), animation_->value(), 0.0, -s);
    return animation_->animateWith(std::make_unique<ArrivingSimulation>(std::move(spring), 0.0), 0.0, false);
  }
  animation_->stop();
  RouteFuture<bool> done;
  QPointer<QWidget> box = box_;
  // Otherwise the follower carries the page, to x = width for a pop or to 0 for a return. Only the
  // pop ends on arrival; a return may swing past rest.
  follower_->moveTo(QPointF((1.0 - target) * w, 0), releaseSpring(), QPointF(s * w, 0), pops)
      .then([this, box, target, done](const bool&) {
        // didFollowDragBack stops just short of the ends, so this sets the exact 0 or 1 and with
        // it the final status.
        if (box && follower_) animation_->setValue(target);
        done.complete(true);
      });
  return done;
}

void Route::finishDragBack() {
  // Does nothing when the drag was aborted before the settle motion completed.
  if (!dragBackActive_) return;
  dragBackActive_ = false;
  setOverdrag(0.0);
  didEndDragBack();
  if (navigator_) navigator_->stopUserGesture();
  refresh();
  // Focus that left the page during the drag comes back once it has sprung back.
  if (QPointer<QWidget> saved = std::exchange(focusBeforeDragBack_, nullptr); saved && navigator_) {
    QPointer<QWidget> box = box_;
    navigator_->clock().addPostFrameCallback([this, box, saved]() {
      if (!box || !saved || !isCurrent()) return;
      QWidget* focused = QApplication::focusWidget();
      if (focused && box->isAncestorOf(focused)) return;
      saved->setFocus(Qt::OtherFocusReason);
    });
    navigator_->clock().scheduleFrame();
  }
  // A route that popped goes after this frame (its animation may still be on the stack).
  if (navigator_) navigator_->routeMoved(this);
}

void Route::abortDragBack() {
  if (!dragBackActive_ || !navigator_) return;
  follower_->stop();
  focusBeforeDragBack_ = nullptr;
  dragBackActive_ = dragBackHeld_ = false;
  setOverdrag(0.0);
  didEndDragBack();
  // The callback guards the navigator and not the route, so the gesture still ends if the route is
  // destroyed before the frame is over.
  QPointer<Navigator> navigator = navigator_;
  navigator_->clock().addPostFrameCallback([navigator]() {
    if (navigator) navigator->stopUserGesture();
  });
  navigator_->clock().scheduleFrame();
}

QPointF Route::dragBackFollowVelocity() const { return follower_ ? follower_->velocity() : QPointF(); }

std::optional<RouteFuture<bool>> Route::followDragBackTo(const SpringDescription& spring) {
  if (!follower_) return std::nullopt;
  return follower_->moveTo(QPointF(0, 0), spring);
}

std::optional<RouteFuture<bool>> Route::whenStopped(RouteAnimation& animation) {
  if (!animation.isAnimating()) return std::nullopt;
  RouteFuture<bool> stopped;
  // The listener shares ownership of its own subscription, which keeps it alive after this returns
  // and lets it end itself.
  auto sub = std::make_shared<Subscription>();
  *sub = animation.listenStatus([stopped, sub](AnimationStatus status) {
    if (status == AnimationStatus::forward || status == AnimationStatus::reverse) return;
    stopped.complete(true);
    sub->reset();
  });
  return stopped;
}

// Follower -------------------------------------------------------------------------------

DragFollower::DragFollower(FrameClock& clock, std::function<void()> onChange)
    : ticker_(clock, [this](Duration e) { tick(e); }), onChange_(std::move(onChange)) {}

DragFollower::~DragFollower() {
  ticker_.stop();
  settle();
}

RouteFuture<bool> DragFollower::moveTo(QPointF target, const SpringDescription& spring, std::optional<QPointF> velocity,
                                       bool endsOnArrival) {
  const QPointF v = velocity.value_or(velocity_);
  arrivalX_.reset();
  // Left unset when x is already at the target, as the crossing test in tick would end the move at
  // once.
  if (endsOnArrival && target.x() != position_.x()) arrivalX_ = target.x();
  springX_ = std::make_unique<SpringSimulation>(spring, position_.x(), target.x(), v.x());
  springY_ = std::make_unique<SpringSimulation>(spring, position_.y(), target.y(), v.y());
  if (!ticker_.isActive()) {
    lastElapsed_ = timeOrigin_ = Duration(0);
    ticker_.start();
  } else {
    // A running ticker is not restarted; the new springs count from its last tick. After 50 ms, a
    // tick at 66 ms gives t = 16 ms.
    timeOrigin_ = lastElapsed_;
  }
  if (!completer_) completer_ = RouteFuture<bool>();
  return *completer_;
}

void DragFollower::tick(Duration elapsed) {
  // The origin goes two refresh intervals back, so the first tick already shows motion: with 8 ms
  // intervals t is 16 ms.
  if (elapsed.count() == 0) timeOrigin_ = -Duration(2 * ticker_.clock().refreshInterval().count());
  lastElapsed_ = elapsed;
  const double t = toSeconds(elapsed - timeOrigin_);
  const double oldX = position_.x();
  position_ = QPointF(springX_->x(t), springY_->x(t));
  velocity_ = QPointF(springX_->dx(t), springY_->dx(t));
  bool arrived = false;
  if (arrivalX_) {
    // Zero or less means x reached or crossed the target since the last tick: 390 to 405 with
    // target 400 gives 5 * -10, and x is pinned to 400.
    arrived = (position_.x() - *arrivalX_) * (oldX - *arrivalX_) <= 0;
    if (arrived) position_.setX(*arrivalX_);
  }
  const bool done = springX_->isDone(t) && springY_->isDone(t);
  if (!arrived && !done) {
    onChange_();
    return;
  }
  if (done && !arrived) position_ = QPointF(springX_->end(), springY_->end());
  velocity_ = QPointF();
  ticker_.stop();
  onChange_();
  settle();
}

void DragFollower::stop() {
  // Position and velocity are kept, so a later move starts from where this one stopped.
  ticker_.stop();
  springX_.reset();
  springY_.reset();
  settle();
}

void DragFollower::reset() {
  stop();
  position_ = velocity_ = QPointF();
}

void DragFollower::settle() {
  // The completer is emptied before it completes, so a move started by a continuation gets a
  // future of its own.
  if (auto c = std::exchange(completer_, std::nullopt)) c->complete(true);
}

}  // namespace orvia
