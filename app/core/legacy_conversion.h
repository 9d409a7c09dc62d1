#pragma once
// Conversion of the single settings document of the first data layout (profiles, rules and
// scripts inside it, profile files named by text ids) into the current settings and rows.

#include <QString>

#include <qcoro/qcorotask.h>

#include "common/app_path.h"
#include "common/json.h"
#include "models/migration_data.h"

namespace veldra {

// Blocking: call it inside a worker. Reads profile files from `sourcePath`, writes script
// and profile files into `targetPath`, and changes `configMap` in place. A legacy entry of
// the wrong form or a failed file operation throws; files written before stay.
MigrationData migrateLegacyConfig(Json configMap, const QString& sourcePath, const QString& targetPath);

// The conversion in a one-shot worker, with the data folder as source and target.
QCoro::Task<MigrationData> oldToNowTask(Json configMap, AppPath& paths = appPath());

}  // namespace veldra
