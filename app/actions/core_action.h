#pragma once
// Starts, restarts and initialises the core process for the rest of the application and
// keeps the observable core status in step; after a restart the current profile is set up
// again in the new process.

#include <optional>

#include <qcoro/qcorotask.h>

#include "base/completion.h"
#include "core/core_lifecycle.h"
#include "enum/core_status.h"
#include "actions/action_env.h"
#include "state/container/provider.h"

namespace veldra::actions {

class CoreAction : public Notifier<bool> {
 public:
  bool build() override { return false; }

  // Never fails: a failure ends in the disconnected status and an error banner.
  QCoro::Task<void> startCore();
  // False when the restart was overtaken; a failed step is raised.
  QCoro::Task<bool> restartCore();
  QCoro::Task<void> initCore();
  QCoro::Task<CoreLifecycleResult> startLifecycle();
  QCoro::Task<CoreLifecycleResult> restartLifecycle();
  QCoro::Task<void> reportNetworkChange();

 private:
  QCoro::Task<bool> applyLifecycleResult(CoreLifecycleResult result, bool statusFirst);
  QCoro::Task<bool> restartWorker();
  void setStatus(CoreStatus status);

  int restartRequests_ = 0;
  std::optional<Completion<bool>> restarting_;
};

extern const NotifierProvider<CoreAction> coreActionProvider;

}  // namespace veldra::actions
