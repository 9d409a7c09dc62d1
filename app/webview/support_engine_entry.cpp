// The entry of the web engine's library, which the program loads on first use.
#include <QCoreApplication>
#include <QQuickWindow>
#include <QStringList>
#include <QtGlobal>

#include "webview/engine_output.h"
#include "webview/support_engine_library.h"
#include "webview/support_web_engine.h"

namespace QtWebEngineCore {
// The engine's own set-up of the OpenGL context it shares with the application's windows,
// which it runs before the application is made when a program links it. Made here, it is
// made only once support is needed.
Q_DECL_IMPORT void initialize();
}  // namespace QtWebEngineCore

namespace {

// The engine's lines go to the program's log: its start-up report, the graphics back end it
// found wanting, the certificate its network layer refused before the page's own check took it.
// A newcomer read them in the terminal as failures.
struct EngineLines {
  std::function<void(QString)> toLog;
  int terminal = -1;
  QtMessageHandler previous = nullptr;
};
EngineLines& lines() {
  static EngineLines l;
  return l;
}

void post(const QString& text) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !lines().toLog) return;
  for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    QMetaObject::invokeMethod(app, [line] { lines().toLog(line.trimmed()); }, Qt::QueuedConnection);
  }
}

// What the engine says in Qt's plain category also later, as its scene graph first draws.
bool engineSays(const QString& message) {
  static const QLatin1String known[] = {QLatin1String("No suitable graphics backend found"),
                                        QLatin1String("Sandboxing disabled by user"),
                                        QLatin1String("Qt WebEngine seems to be initialized from a plugin"),
                                        QLatin1String("WebEngineContext used before QtWebEngineCore::initialize()")};
  for (const QLatin1String& line : known) {
    if (message.startsWith(line)) return true;
  }
  return false;
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const QLatin1String category(context.category ? context.category : "");
  const bool engine = category.startsWith(QLatin1String("qt.webengine")) || engineSays(message) ||
                      (veldra::platform::EngineSpeaking::now() && !message.startsWith(QLatin1String("[APP] ")));
  if (engine && type != QtFatalMsg) {
    post(message);
    return;
  }
  if (lines().terminal >= 0) {
    veldra::platform::writeToTerminal(lines().terminal, (qFormatLogMessage(type, context, message) + QLatin1Char('\n')).toLocal8Bit().toStdString());
  } else if (lines().previous) {
    lines().previous(type, context, message);
  }
}

}  // namespace

extern "C" Q_DECL_EXPORT veldra::ZAvedoSupportEngine* veldraCreateSupportEngine(const veldra::SupportEngineStart& start) {
  lines().toLog = start.engineLine;
  lines().terminal = veldra::platform::captureEngineOutput([](std::string line) { post(QString::fromStdString(line)); });
  lines().previous = qInstallMessageHandler(handleMessage);
  const veldra::platform::EngineSpeaking speaking;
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
  return new veldra::WebEngineSupportEngine(start.darkScheme);
}
