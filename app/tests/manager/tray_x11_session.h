#pragma once
// A private X server (Xvfb) for the tests that need a real X11 desktop, an optional tray
// host (trayer) on it, and this test program run again as an X11 client of it.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

#include <memory>

namespace veldra::test {

class TrayX11Session {
 public:
  ~TrayX11Session() {
    for (auto* p : {trayer_.get(), server_.get()}) {
      if (p && p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(3000)) p->kill();
        p->waitForFinished(3000);
      }
    }
  }

  // Empty on success, else what is missing.
  QString start(bool withTrayHost) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return QStringLiteral("Xvfb is not installed");
    if (withTrayHost && QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
      return QStringLiteral("trayer is not installed");
    for (int n = 100 + int(::getpid() % 500), tries = 0; tries < 50; ++n, ++tries) {
      if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
        continue;
      display_ = QStringLiteral(":%1").arg(n);
      server_ = std::make_unique<QProcess>();
      server_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      server_->start(QStringLiteral("Xvfb"), {display_, QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
      for (int i = 0; i < 100 && !QFile::exists(socketPath()); ++i) {
        if (server_->state() == QProcess::NotRunning) break;
        QThread::msleep(50);
      }
      if (QFile::exists(socketPath())) break;
      server_.reset();
    }
    if (!server_) return QStringLiteral("Xvfb did not start");
    if (withTrayHost) {
      trayer_ = std::make_unique<QProcess>();
      trayer_->setProcessEnvironment(environment());
      trayer_->start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"),
                                                 QStringLiteral("--align"), QStringLiteral("right"),
                                                 QStringLiteral("--widthtype"), QStringLiteral("request")});
      if (!trayer_->waitForStarted(5000)) return QStringLiteral("trayer did not start");
      // The host owns the tray selection once xprop can read its window.
      for (int i = 0; i < 100 && !hostReady(); ++i) QThread::msleep(50);
      if (!hostReady()) return QStringLiteral("trayer took no tray selection");
    }
    return {};
  }

  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    return env;
  }

  // This program again as an X11 client, running only `filter`, with `role` for the child.
  std::unique_ptr<QProcess> startChild(const QString& filter, const QString& role) const {
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("VELDRA_X11_TEST_ROLE"), role);
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::MergedChannels);
    child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--gtest_filter=") + filter});
    return child;
  }

  // Runs a child to its end; its output on failure.
  QString runChild(const QString& filter, const QString& role, int timeoutMs = 60000) const {
    auto child = startChild(filter, role);
    if (!child->waitForFinished(timeoutMs)) {
      child->kill();
      child->waitForFinished();
      return QStringLiteral("child timed out:\n") + QString::fromLocal8Bit(child->readAll());
    }
    const QString out = QString::fromLocal8Bit(child->readAll());
    if (child->exitCode() != 0 || !out.contains(QLatin1String("[  PASSED  ] 1 test")))
      return QStringLiteral("child failed:\n") + out;
    return {};
  }

  const QString& display() const { return display_; }

 private:
  QString socketPath() const { return QStringLiteral("/tmp/.X11-unix/X") + display_.mid(1); }
  bool hostReady() const {
    QProcess xprop;
    xprop.setProcessEnvironment(environment());
    xprop.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")});
    xprop.waitForFinished(3000);
    return xprop.exitCode() == 0 && !xprop.readAllStandardOutput().trimmed().isEmpty();
  }

  QString display_;
  std::unique_ptr<QProcess> server_;
  std::unique_ptr<QProcess> trayer_;
};

// The role this run plays, when it was started as a child by a test above.
inline QString trayX11Role() { return qEnvironmentVariable("VELDRA_X11_TEST_ROLE"); }

}  // namespace veldra::test
