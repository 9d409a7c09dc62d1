#pragma once
// Updating a script from its address.

#include <qcoro/qcorotask.h>

#include "base/app_path.h"
#include "models/script.h"

namespace veldra {

// Downloads the script's url as text and saves it; fails before any download without a url.
QCoro::Task<Script> updateScript(Script script, AppPath& paths = appPath());

}  // namespace veldra
