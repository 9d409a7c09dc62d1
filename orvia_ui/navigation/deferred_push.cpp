/*
 * Makes the pushes of the routes that carry a widget wait until that widget is ready or its hold
 * is destroyed, registering once, at construction or on a later re-parenting.
 */
#include "orvia_ui/navigation/deferred_push.h"

#include <QEvent>
#include <QWidget>

#include "orvia_ui/navigation/navigator.h"

namespace orvia {

ArrivalHold::ArrivalHold(QWidget* content, bool ready) : QObject(content), content_(content), ready_(ready) {
  if (!routesCarrying(content).empty()) registerOnce();
  else content->installEventFilter(this);
}

ArrivalHold::~ArrivalHold() { release(); }

bool ArrivalHold::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::ParentChange && !registered_ &&
      !routesCarrying(content_).empty()) {
    content_->removeEventFilter(this);
    registerOnce();
  }
  return false;
}

void ArrivalHold::registerOnce() {
  if (registered_) return;
  // Set before the `ready_` check, so a hold that was ready when it found its route never
  // registers later, even after `setReady(false)`.
  registered_ = true;
  if (ready_) return;
  std::vector<Route*> taking;
  for (Route* route : routesCarrying(content_)) {
    if (route->takesHolds()) taking.push_back(route);
  }
  if (taking.empty()) return;
  hold_ = RouteFuture<bool>();
  for (Route* route : taking) route->addArrivalHold(*hold_);
}

void ArrivalHold::setReady(bool ready) {
  ready_ = ready;
  if (ready) release();
}

void ArrivalHold::release() {
  // Emptying `hold_` first means a repeated or re-entrant release finds nothing left to complete.
  if (auto hold = std::exchange(hold_, std::nullopt)) hold->complete(true);
}

}  // namespace orvia
