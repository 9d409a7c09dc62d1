#pragma once
// The support page's own assets and the platform record over an engine. They live in the
// program, not in the web engine's library: a background preload reads the assets before it
// knows whether a page will load at all.

#include <memory>

#include <qcoro/qcorotask.h>

#include "panel/zavedo_support_client.h"

namespace veldra {

// The three page assets from the application's resources.
QCoro::Task<ZAvedoSupportAssets> loadSupportAssets();
// The platform pieces of live support on this engine (the URL opener and the save dialog are
// the caller's).
ZAvedoSupportPlatform webEngineSupportPlatform(std::shared_ptr<ZAvedoSupportEngine> engine);

}  // namespace veldra
