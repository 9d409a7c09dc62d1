#pragma once
// Runs this test binary again, on one test, against an Xvfb server of its own: for cases that
// need a real X display while the kit's tests run offscreen. Without Xvfb the caller skips.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <functional>

namespace orvia::xvfbtest {

struct XvfbRun {
  bool started = false;
  int exitCode = -1;
  QString output;
  QString reason;  // why the child did not run, else empty
};

// `args` follow the filter on the child's command line; `env` is added to the child's
// environment; `ready` runs with the display's name (":N") before the child starts.
inline XvfbRun runUnderXvfb(const QString& filter, const QStringList& args, const QProcessEnvironment& env = {},
                            const std::function<void(const QString& display)>& ready = {}) {
  XvfbRun run;
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (xvfb.isEmpty()) {
    run.reason = QStringLiteral("Xvfb is not installed (package xvfb)");
    return run;
  }
  // The server picks a free display and names it once it accepts clients: runs side by side
  // never share one number. No reset when the last client leaves: a client connecting during
  // the reset is refused, and what `ready` left on the server stays.
  QProcess server;
  server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("640x480x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                      QStringLiteral("-noreset")});
  if (!server.waitForStarted(5000)) {
    run.reason = QStringLiteral("Xvfb did not start");
    return run;
  }
  QByteArray named;
  QElapsedTimer waited;
  waited.start();
  while (!named.contains('\n') && server.state() != QProcess::NotRunning && waited.elapsed() < 20000) {
    server.waitForReadyRead(200);
    named += server.readAllStandardOutput();
  }
  bool ok = false;
  const int display = named.trimmed().toInt(&ok);
  if (!named.contains('\n') || !ok) {
    run.reason = QStringLiteral("Xvfb named no display");
    return run;
  }
  const QString name = QStringLiteral(":%1").arg(display);
  if (ready) ready(name);
  QProcess child;
  QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
  childEnv.insert(QStringLiteral("DISPLAY"), name);
  childEnv.insert(env);
  // Under the address sanitizer: a GL driver keeps a little state for the life of the process
  // and is unloaded before the leak check can name it. The child is about what it draws; the
  // kit's own leaks are checked in this process.
  const QString asan = childEnv.value(QStringLiteral("ASAN_OPTIONS"));
  childEnv.insert(QStringLiteral("ASAN_OPTIONS"), asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
  child.setProcessEnvironment(childEnv);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--gtest_filter=") + filter} + args);
  run.started = child.waitForFinished(120000);
  run.exitCode = child.exitCode();
  run.output = QString::fromUtf8(child.readAll());
  server.terminate();
  server.waitForFinished(5000);
  return run;
}

}  // namespace orvia::xvfbtest
