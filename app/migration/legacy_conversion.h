#pragma once
// Conversion of the single settings document of the first data layout (profiles, rules and
// scripts inside it, profile files named by text ids) into the current settings and rows.

#include <QString>

#include <qcoro/qcorotask.h>

#include "base/app_path.h"
#include "base/json.h"
#include "models/migration_data.h"

namespace veldra {

// Blocking: call it inside a worker. Reads profile files from `sourcePath`, writes script
// and profile files into `targetPath`, and changes `configMap` in place. A legacy entry of
// the wrong form or a failed file operation throws; files written before stay.
// With `ids`, old ids found there keep their recorded new id, and on return it holds every
// old id the conversion used.
MigrationData migrateLegacyConfig(Json configMap, const QString& sourcePath, const QString& targetPath,
                                  LegacyIds* ids = nullptr);

// The conversion in a one-shot worker, with the data folder as source and target.
QCoro::Task<MigrationData> oldToNowTask(Json configMap, AppPath& paths = appPath());

struct LegacyConversion {
  MigrationData data;
  LegacyIds ids;  // every old id the conversion used, with its new id
};
// The same, reusing the new ids that `knownIds` records for old ids.
QCoro::Task<LegacyConversion> convertLegacyData(Json configMap, LegacyIds knownIds, AppPath& paths = appPath());

}  // namespace veldra
