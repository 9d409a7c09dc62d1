// The entry of the web engine's library, which the program loads on first use.
#include <QQuickWindow>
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
  // The view's render widget then draws into the window's own raster backing store. With an
  // OpenGL one, the first view turned the main window into an OpenGL window: Qt replaced its
  // X window with a new one (a resize sent meanwhile was lost, and the window blinked).
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QtWebEngineCore::initialize();
  return new veldra::WebEngineSupportEngine();
}
