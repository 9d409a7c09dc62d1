#pragma once
// The web engine's process-wide set-up for the tests, made once before the application object.
// The engine trusts the stand-in's authority through a certificate store in a private home
// folder; as root (CI) its sandbox cannot start, so the test environment alone turns it off.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "panel/zavedo_support_rig.h"

namespace veldra::test {

struct EngineEnvironment {
  std::shared_ptr<TestCa> ca = std::make_shared<TestCa>("VELDRA Support Test CA");
  QTemporaryDir home;
  bool trusted = false;
  EngineEnvironment() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("HOME", home.path().toLocal8Bit());
    // A stand-in camera and microphone, so a page's request for them reaches the permission
    // answer instead of failing for want of a device.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags.isEmpty() ? flags : flags + ' ') + "--use-fake-device-for-media-stream");
    const QString db = home.filePath(QStringLiteral(".pki/nssdb"));
    QDir().mkpath(db);
    QFile pem(home.filePath(QStringLiteral("ca.pem")));
    pem.open(QIODevice::WriteOnly);
    pem.write(ca->caPem());
    pem.close();
    const std::string init = "certutil -N --empty-password -d sql:" + db.toStdString() + " >/dev/null 2>&1";
    const std::string add = "certutil -A -t C,, -n veldra-support-test -i " + pem.fileName().toStdString() + " -d sql:" +
                            db.toStdString() + " >/dev/null 2>&1";
    trusted = std::system(init.c_str()) == 0 && std::system(add.c_str()) == 0;
  }
};

inline EngineEnvironment& engineEnvironment() {
  static EngineEnvironment e;
  return e;
}

}  // namespace veldra::test
