/*
 * Raises a Qt accessibility alert for a widget, after handing the widget to a single replaceable
 * observer if one is set.
 */
#include "orvia_ui/runtime/live_region.h"

#include <QAccessible>
#include <QWidget>

namespace orvia {

namespace {
std::function<void(QWidget*)>& liveRegionObserver() {
  static std::function<void(QWidget*)> observer;
  return observer;
}
}  // namespace

void announceLiveRegion(QWidget* widget) {
  if (!widget) return;
  if (liveRegionObserver()) liveRegionObserver()(widget);
  QAccessibleEvent announce(widget, QAccessible::Alert);
  QAccessible::updateAccessibility(&announce);
}

// Passing an empty function removes the observer, because announceLiveRegion tests it before
// calling.
void setLiveRegionObserver(std::function<void(QWidget*)> observer) { liveRegionObserver() = std::move(observer); }

}  // namespace orvia
