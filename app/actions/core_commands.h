#pragma once
// The core's one-off commands and checks that screens ask for: clearing the DNS cache, a
// garbage collection, closing connections, the group-filter check and a rule set's text. A
// command's failure is raised for the screen to report its own way.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "actions/action_env.h"

namespace veldra::actions {

// Raise "core unavailable" when there is no core.
QCoro::Task<void> clearDnsCache(Container& container);
QCoro::Task<void> forceGc(Container& container);
// Without a core there is nothing to close.
QCoro::Task<void> closeConnections(Container& container);
QCoro::Task<void> closeConnection(Container& container, QString id);

// Index → message for each filter the core refuses; empty when all are fine (the core is not
// asked when every filter is empty), none when the check could not run. Only a connected core
// is asked: one stopped or still starting cannot answer, so the filters then block nothing and
// a save never waits on it.
QCoro::Task<std::optional<QMap<int, QString>>> checkFilters(Container& container, QStringList filters);
// The rule set file's rules as the core reads them; empty without a core.
QCoro::Task<QString> dumpRuleSet(Container& container, QString path);

}  // namespace veldra::actions
