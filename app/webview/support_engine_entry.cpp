// The entry of the web engine's library, which the program loads on first use.
#include <QQuickWindow>
#include <QtGlobal>

#include "webview/support_engine_library.h"
#include "webview/support_web_engine.h"

namespace QtWebEngineCore {
// The engine's own set-up of the OpenGL context it shares with the application's windows,
// which it runs before the application is made when a program links it. Made here, it is
// made only once support is needed.
Q_DECL_IMPORT void initialize();
}  // namespace QtWebEngineCore

extern "C" Q_DECL_EXPORT veldra::ZAvedoSupportEngine* veldraCreateSupportEngine(bool darkScheme) {
  // The engine's scene graph draws in software: the view's render widget draws into the
  // window's own raster backing store. With an OpenGL one, the first view turned the main
  // window into an OpenGL window: Qt replaced its X window with a new one (a resize sent
  // meanwhile was lost, and the window blinked).
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  // Nor does its shared context need the driver (on Xvfb Mesa's software rasteriser, some
  // 50 MiB): the window system's OpenGL is left out for it unless the glass panes already
  // brought it in (the system reads this once, at the first OpenGL use), or the user chose.
  // Not kept for the programs started later (a browser the user opens a link in).
  const bool chosen = qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION");
  if (!chosen) qputenv("QT_XCB_GL_INTEGRATION", "none");
  QtWebEngineCore::initialize();
  if (!chosen) qunsetenv("QT_XCB_GL_INTEGRATION");
  return new veldra::WebEngineSupportEngine(darkScheme);
}
