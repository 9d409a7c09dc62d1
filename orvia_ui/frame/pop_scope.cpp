/*
 * Both helpers tie a widget to its route's back handling. BackLayerScope drops its old entry on
 * each change of route or activity, then leaves adding a new one, or closing, to a post-frame
 * callback. PopGuard vetoes the pop through canPop and performs it itself once the answer arrives.
 */
#include "orvia_ui/frame/pop_scope.h"

#include <QWidget>

#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/navigator.h"

namespace orvia {

BackLayerScope::BackLayerScope(QWidget* anchor, std::function<void()> onBack)
    : QObject(anchor), anchor_(anchor), onBack_(std::move(onBack)) {
  activity_ = Scope<PageActivity>::watch(anchor, [this](const PageActivity*, AspectMask) { didChangeDependencies(); });
  didChangeDependencies();
}

BackLayerScope::~BackLayerScope() {
  ++generation_;
  detach();
  route_ = nullptr;
}

void BackLayerScope::didChangeDependencies() {
  Route* route = Route::of(anchor_);
  const bool active = isPageActive(anchor_);
  // An active page without a route would match the initial null and true, so first_ forces the
  // first pass through.
  if (!first_ && route == route_ && active == active_) return;
  first_ = false;
  detach();
  route_ = route;
  active_ = active;
  // Two changes before one frame queue callbacks 1 and 2; the counter is then 2, so callback 1
  // returns.
  const int generation = ++generation_;
  FrameClock& clock = FrameClock::of(anchor_);
  QPointer<BackLayerScope> self = this;
  clock.addPostFrameCallback([self, generation]() {
    if (!self || self->generation_ != generation) return;
    if (self->active_) {
      if (self->route_) self->entry_ = self->route_->addLocalHistoryEntry([self]() {
        if (self) self->handleRemove();
      });
    } else if (self->onBack_) {
      self->onBack_();  // a layer open on a page no longer shown closes
    }
  });
  clock.scheduleFrame();
}

void BackLayerScope::handleRemove() {
  entry_ = 0;
  if (!detaching_ && onBack_) onBack_();
}

void BackLayerScope::detach() {
  if (!entry_ || !route_) return;
  const int entry = entry_;
  // Cleared first, so a nested detach() returns at once; detaching_ mutes onBack_ if the removal
  // runs handleRemove().
  entry_ = 0;
  detaching_ = true;
  route_->removeLocalHistoryEntry(entry);
  detaching_ = false;
}

PopGuard::PopGuard(QWidget* anchor, ShouldPop shouldPop, OnPopped onPopped)
    : QObject(anchor), anchor_(anchor), shouldPop_(std::move(shouldPop)), onPopped_(std::move(onPopped)) {
  route_ = Route::of(anchor);
  if (!route_) return;
  Route::PopScope scope;
  scope.canPop = [this]() { return route_->hasLocalHistory() || !shouldPop_; };
  if (shouldPop_) scope.onPopInvoked = [this](bool didPop, const QVariant&) { onPopInvoked(didPop); };
  scope_ = route_->addPopScope(std::move(scope));
}

PopGuard::~PopGuard() { scope_.reset(); }

void PopGuard::onPopInvoked(bool didPop) {
  if (didPop) return;
  Navigator* navigator = route_->navigator();
  if (!navigator) return;
  if (route_->hasLocalHistory()) {
    navigator->maybePop();
    return;
  }
  QPointer<PopGuard> self = this;
  shouldPop_().then([self](const bool& answer) {
    if (!self || !self->anchor_ || !answer) return;
    Navigator* nav = self->route_->navigator();
    // The answer may come late: with another route on top, pop() would close the wrong page.
    if (!nav || nav->current() != self->route_) return;
    nav->pop();
    // The pop may destroy this guard, so self is tested again.
    if (self && self->onPopped_) self->onPopped_();
  });
}

}  // namespace orvia
