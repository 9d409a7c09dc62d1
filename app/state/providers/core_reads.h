#pragma once
// The core's live figures that screens poll on their own schedule (the open connections, their
// count, the core's memory statistics), and the one way a screen logs a failed core call. Each
// read asks the core once and keeps nothing; a failure is raised for the screen to handle.

#include <QList>
#include <QString>

#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/core_messages.h"
#include "models/tracker_info.h"
#include "state/container/provider.h"

namespace veldra::state {

// Empty while the core is not connected or there is no core.
QCoro::Task<QList<TrackerInfo>> readConnections(Container& container);
// Raises when there is no core.
QCoro::Task<qint64> readConnectionCount(Container& container);
// None while the core is not connected; raises when there is no core.
QCoro::Task<std::optional<CoreMemoryStats>> readMemoryStats(Container& container);

// Logs `line` at the level the failure's kind asks for: debug for a time-out or an unreachable
// core, warning otherwise.
void logCoreFailure(const QString& line, std::exception_ptr error);

}  // namespace veldra::state
