/*
 * Passes single requests from screens to the core, with the connection status and the controller
 * looked up in the container on each call. The reads differ in what they check first, and so in
 * whether a missing core gives an empty answer or an exception.
 */
#include "state/providers/core_reads.h"

#include <stdexcept>

#include "base/common_print.h"
#include "core/core_controller.h"
#include "core/core_method.h"
#include "state/providers/route_tracker.h"
#include "state/providers/runtime_providers.h"

namespace veldra::state {

namespace {

bool connected(Container& container) { return container.read(coreStatusProvider) == CoreStatus::connected; }

CoreHandlerInterface& coreOf(Container& container) {
  CoreController* controller = container.read(coreHandlerProvider);
  if (controller == nullptr) throw std::runtime_error("core unavailable");
  return controller->core();
}

}  // namespace

QCoro::Task<QList<TrackerInfo>> readConnections(Container& container) {
  // The null test comes before coreOf, which would throw; here a missing controller means an empty
  // list.
  if (!connected(container) || container.read(coreHandlerProvider) == nullptr) co_return QList<TrackerInfo>{};
  co_return co_await coreOf(container).getConnections();
}

QCoro::Task<qint64> readConnectionCount(Container& container) {
  // The connection status is not consulted, so the core is asked even while it is not connected.
  co_return co_await coreOf(container).getConnectionCount();
}

QCoro::Task<std::optional<CoreMemoryStats>> readMemoryStats(Container& container) {
  if (!connected(container)) co_return std::nullopt;
  co_return co_await coreOf(container).getMemoryStats();
}

void logCoreFailure(const QString& line, std::exception_ptr error) { commonPrint().log(line, coreFailureLogLevel(error)); }

}  // namespace veldra::state
