#pragma once
// The web engine's process-wide set-up for the tests, made once before the application object.
// The engine runs in a private home folder, whose certificate store nothing fills: the view
// trusts the stand-in's authority only as one of the configuration's own. As root (CI) the
// engine needs its sandbox switch, set as `make run` sets it for the program (the program makes
// no engine without it, which the library's tests check).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

#include "panel/zavedo_support_rig.h"
#include "webview/support_web_engine.h"

namespace veldra::test {

struct EngineEnvironment {
  std::shared_ptr<TestCa> ca = std::make_shared<TestCa>("VELDRA Support Test CA");
  QTemporaryDir home;
  EngineEnvironment() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("HOME", home.path().toLocal8Bit());
    // A stand-in camera and microphone, so a page's request for them reaches the permission
    // answer instead of failing for want of a device.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags.isEmpty() ? flags : flags + ' ') + "--use-fake-device-for-media-stream");
  }
};

inline EngineEnvironment& engineEnvironment() {
  static EngineEnvironment e;
  return e;
}

// The engine with its pages watched, for what the client is not told: a chat frame that fails
// inside the host page (the page's own load succeeded) ends only by the client's time limit.
class WatchedSupportEngine : public WebEngineSupportEngine {
 public:
  std::shared_ptr<ZAvedoSupportView> createView(ZAvedoSupportPageSetup setup, ZAvedoSupportViewEvents events) override {
    auto view = WebEngineSupportEngine::createView(std::move(setup), std::move(events));
    QWebEnginePage* page = static_cast<WebEngineSupportView&>(*view).page();
    page_ = page;
    *committed_ = false;
    // Connected after the engine's own handler: the error has been answered when this runs.
    QObject::connect(page, &QWebEnginePage::certificateError, page,
                     [this](const QWebEngineCertificateError& e) { certificateErrors.push_back(e.url()); });
    return view;
  }
  // Whether the latest host page's chat frame has left its first blank document, which the host
  // page can read, for the service's page or an error page, which it cannot: the frame's request
  // has been answered or has failed. Each call asks the page again (answered by the event loop).
  bool frameCommitted() {
    if (page_ && !*asking_) {
      *asking_ = true;
      page_->runJavaScript(QStringLiteral("(function () { var f = document.querySelector('iframe');"
                                          " return !!f && f.contentDocument === null; })()"),
                           QWebEngineScript::MainWorld, [asking = asking_, committed = committed_](const QVariant& v) {
                             *asking = false;
                             *committed = v.toBool();
                           });
    }
    return *committed_;
  }
  // The addresses whose certificate the engine's own roots did not accept, in order.
  std::vector<QUrl> certificateErrors;

 private:
  QPointer<QWebEnginePage> page_;
  std::shared_ptr<bool> asking_ = std::make_shared<bool>(false);
  std::shared_ptr<bool> committed_ = std::make_shared<bool>(false);
};

}  // namespace veldra::test
