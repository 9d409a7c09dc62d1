#pragma once
// Clearing the application's data: the preferences with the database and profiles.

#include <qcoro/qcorotask.h>

#include "base/app_path.h"

namespace veldra {

// Clears every prefixed preferences key (when the preferences are available), then the
// database and the profiles folder.
QCoro::Task<void> clearAppData(AppPath& paths, DatabaseCloser& database);

}  // namespace veldra
