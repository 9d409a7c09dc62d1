// The entry of the web engine's library, which the program loads on first use.
#include <QtGlobal>

#include "webview/support_engine_library.h"
#include "webview/support_web_engine.h"

namespace QtWebEngineCore {
// The engine's own set-up of the OpenGL context it shares with the application's windows,
// which it runs before the application is made when a program links it. Made here, it is
// made (and the driver mapped) only once support is needed.
Q_DECL_IMPORT void initialize();
}  // namespace QtWebEngineCore

extern "C" Q_DECL_EXPORT veldra::ZAvedoSupportEngine* veldraCreateSupportEngine() {
  QtWebEngineCore::initialize();
  return new veldra::WebEngineSupportEngine();
}
