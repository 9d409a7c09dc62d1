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

#include "support/x_server.h"

namespace veldra::test {

class TrayX11Session {
 public:
  ~TrayX11Session() {
    if (trayer_ && trayer_->state() != QProcess::NotRunning) {
      trayer_->terminate();
      if (!trayer_->waitForFinished(3000)) trayer_->kill();
      trayer_->waitForFinished(3000);
    }
  }

  // Empty on success, else what is missing.
  QString start(bool withTrayHost) {
    if (withTrayHost && QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
      return QStringLiteral("trayer is not installed");
    if (QString failed = x_.start(QSize(1024, 768)); !failed.isEmpty()) return failed;
    if (withTrayHost) {
      trayer_ = std::make_unique<QProcess>();
      trayer_->setProcessEnvironment(environment());
      trayer_->start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"),
                                                 QStringLiteral("--align"), QStringLiteral("right"),
                                                 QStringLiteral("--widthtype"), QStringLiteral("request")});
      if (!trayer_->waitForStarted(5000)) return QStringLiteral("trayer did not start");
      // The host owns the tray selection once xprop can read its window.
      // Up to 20 s: GTK's start-up alone takes seconds on a loaded two-core machine.
      for (int i = 0; i < 400 && !hostReady(); ++i) QThread::msleep(50);
      if (!hostReady()) return QStringLiteral("trayer took no tray selection");
    }
    return {};
  }

  QProcessEnvironment environment() const { return x_.environment(); }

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

  const QString& display() const { return x_.display(); }

 private:
  bool hostReady() const {
    QProcess xprop;
    xprop.setProcessEnvironment(environment());
    xprop.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")});
    xprop.waitForFinished(3000);
    return xprop.exitCode() == 0 && !xprop.readAllStandardOutput().trimmed().isEmpty();
  }

  PrivateXServer x_;  // stopped after the tray host
  std::unique_ptr<QProcess> trayer_;
};

// The role this run plays, when it was started as a child by a test above.
inline QString trayX11Role() { return qEnvironmentVariable("VELDRA_X11_TEST_ROLE"); }

}  // namespace veldra::test
