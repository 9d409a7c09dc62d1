#pragma once
// A private X server (Xvfb) for the tests that need a real X11 desktop: started on the first
// free display from a number, stopped with this object.

#include <QElapsedTimer>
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

  // Empty on success, else what went wrong. The server picks a free display itself and
  // names it once it accepts clients (`-displayfd`): tests started side by side never race
  // for one number or mistake another test's server for their own. `-noreset`: by default the
  // server resets when its last client leaves, and a client connecting during that reset is
  // refused (a tray host started beside a probe failed with "cannot open display").
  QString start(QSize screen) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return QStringLiteral("Xvfb is not installed");
    server_ = std::make_unique<QProcess>();
    server_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_->start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-noreset")});
    QByteArray named;
    QElapsedTimer waited;
    waited.start();
    while (!named.contains('\n') && server_->state() != QProcess::NotRunning && waited.elapsed() < 20000) {
      server_->waitForReadyRead(200);
      named += server_->readAllStandardOutput();
    }
    bool ok = false;
    const int number = named.trimmed().toInt(&ok);
    if (!named.contains('\n') || !ok || server_->state() == QProcess::NotRunning) {
      server_.reset();
      return QStringLiteral("Xvfb did not start");
    }
    display_ = QStringLiteral(":%1").arg(number);
    return {};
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
