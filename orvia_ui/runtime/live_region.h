#pragma once
// Live regions: text that assistive technology reads out when it appears or changes, without
// the focus moving to it (a status, an error, a completed payment).
#include <functional>

class QWidget;

namespace orvia {

// Sends an alert event for `widget`. The observer, when set, sees every announcement (tests:
// headless platforms have no accessibility bridge that would pass the event on).
void announceLiveRegion(QWidget* widget);
void setLiveRegionObserver(std::function<void(QWidget*)> observer);

}  // namespace orvia
