// The entry of the web engine's library, which the program loads on first use.
#include <QtGlobal>

#include "webview/support_engine_library.h"
#include "webview/support_web_engine.h"

extern "C" Q_DECL_EXPORT veldra::ZAvedoSupportEngine* veldraCreateSupportEngine() {
  return new veldra::WebEngineSupportEngine();
}
