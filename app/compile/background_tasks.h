#pragma once
// Profile-data work that runs in one-shot workers so the UI thread stays free: the proxies
// page's groups, a profile's parsed outline, a text file, a value written as YAML.

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "models/clash_config.h"
#include "models/compute_groups_state.h"
#include "models/group.h"

namespace veldra {

// The core's groups in its own order, members resolved and sorted.
Groups buildGroups(const ComputeGroupsState& state);
QCoro::Task<Groups> toGroupsTask(ComputeGroupsState state);

QCoro::Task<ClashConfig> clashConfigTask(Json config);

// Strict UTF-8; none when no file exists at the path.
std::optional<QString> readTextFile(const QString& path);
QCoro::Task<std::optional<QString>> readTextFileTask(QString path);

QCoro::Task<QString> encodeYamlTask(Json value);

}  // namespace veldra
