#pragma once
// A private X server (Xvfb) for the tests that need a real X11 desktop: started on the first
// free display from a number, stopped with this object.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <memory>

namespace veldra::test {

class PrivateXServer {
 public:
  ~PrivateXServer() {
    if (server_ && server_->state() != QProcess::NotRunning) {
      server_->terminate();
      if (!server_->waitForFinished(3000)) server_->kill();
      server_->waitForFinished(3000);
    }
  }

  // Empty on success, else what went wrong. Displays are tried from `firstDisplay` on.
  QString start(QSize screen, int firstDisplay) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return QStringLiteral("Xvfb is not installed");
    for (int n = firstDisplay, tries = 0; tries < 50; ++n, ++tries) {
      if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
        continue;
      display_ = QStringLiteral(":%1").arg(n);
      server_ = std::make_unique<QProcess>();
      server_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      server_->start(QStringLiteral("Xvfb"),
                     {display_, QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
      const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display_.mid(1);
      for (int i = 0; i < 100 && !QFile::exists(socket) && server_->state() != QProcess::NotRunning; ++i) QThread::msleep(50);
      if (QFile::exists(socket)) return {};
      server_.reset();
    }
    return QStringLiteral("Xvfb did not start");
  }

  const QString& display() const { return display_; }

  // `env` pointed at this server alone.
  QProcessEnvironment environment(QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) const {
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    return env;
  }

 private:
  QString display_;
  std::unique_ptr<QProcess> server_;
};

}  // namespace veldra::test
