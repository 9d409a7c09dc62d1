#pragma once
// Small actions of the run control, the tray and the hot keys: the run toggle, the mode
// cycle and the traffic reading for the dashboard.

#include <functional>

#include <qcoro/qcorotask.h>

#include "actions/action_env.h"
#include "state/container/provider.h"

namespace veldra::actions {

class CommonAction : public Notifier<bool> {
 public:
  bool build() override { return false; }

  QCoro::Task<void> toggleRunning();
  // The toggle as a callback for menus and hot keys.
  std::function<void()> toggleRunningCallback();
  void updateMode();
  QCoro::Task<void> updateTraffic();
  bool trafficReadInProgress() const { return readingTraffic_; }

 private:
  bool readingTraffic_ = false;
};

extern const NotifierProvider<CommonAction> commonActionProvider;

}  // namespace veldra::actions
