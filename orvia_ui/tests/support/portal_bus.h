/*
 * Runs a dbus-daemon as a child process in a temporary directory, reads the address it prints and
 * connects to it, leaving the user's session bus alone. `start()` has to succeed first, since
 * everything else uses the address and connection it stores; `startPortal()` then puts the mock on
 * that bus, and the setters call the mock over the same connection. Failures come back as text,
 * empty meaning success, and START_PORTAL_BUS turns that text into a skip or a failed assertion. A
 * test using the macro includes gtest itself.
 */
#pragma once
// A private D-Bus of its own (no service activation) for tests of the desktop integration and,
// when asked, the desktop portal's stand-in on it (python3-dbusmock with
// scripts/portal_settings_mock.py) answering "color-scheme" (and, when given,
// "text-scaling-factor") and switching them as a desktop does.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvia::portaltest {

// Runs the event loop while waiting, so that process output and state changes can arrive. The
// condition is tested before the deadline: one that already holds returns at once, and one that
// comes true during the last wait still counts. The short sleep keeps the loop from taking a whole
// core.
inline bool spinUntil(const std::function<bool()>& done, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

// A bus of its own (no service activation) and, when asked, the portal stand-in on it.
class PortalBus {
 public:
  // Empty when it runs, else why not.
  QString start() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    // START_PORTAL_BUS looks for "not installed" in this text to skip the test; with other wording
    // the test would fail instead.
    if (daemon.isEmpty()) return QStringLiteral("dbus-daemon is not installed");
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) return QStringLiteral("no room for the bus configuration");
    // The daemon picks a socket name inside the temporary directory, so parallel test runs do not
    // collide. No service directory is listed, which is why nothing can be activated on this bus.
    f.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                           "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                .arg(dir_.path())
                .toUtf8());
    // Closing flushes the text to disk before the daemon reads it.
    f.close();
    // Standard output carries the address alone; warnings on the error channel must not mix into
    // the line read below.
    bus_.setProcessChannelMode(QProcess::SeparateChannels);
    // Without `--nofork` the daemon could leave this process, and the destructor would have
    // nothing to terminate. The 1 is the file descriptor of standard output.
    bus_.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus_.waitForStarted(5000)) return QStringLiteral("dbus-daemon did not start");
    if (!spinUntil([this] { return bus_.canReadLine(); }, 5000) && !bus_.waitForReadyRead(5000)) {
      return QStringLiteral("dbus-daemon printed no address");
    }
    // The line break would otherwise become part of the address.
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    // Connection names are shared by the whole process and the destructor disconnects by this same
    // name, so keep the two equal and only one bus alive at a time.
    connection_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, QStringLiteral("portal-test")));
    return connection_->isConnected() ? QString() : QStringLiteral("cannot connect to the private bus");
  }

  // Starts the stand-in answering `scheme` and, when given, `textScale`; empty on success.
  QString startPortal(uint scheme, std::optional<double> textScale = std::nullopt) {
    // The system's interpreter is tried first, because a python3 found earlier on the PATH, such
    // as a virtual environment's, may not see the system's dbusmock package.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty()) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the child's environment changes: its `--session` then means the private bus.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    portal_.setProcessEnvironment(env);
    portal_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The parameters are JSON: scheme 1 with scale 1.5 gives {"color-scheme": 1,
    // "text-scaling-factor": 1.5}. Without a scale the key is left out altogether.
    portal_.start(python, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"), QStringLiteral("-t"),
                           QStringLiteral(VELDRA_SOURCE_DIR "/scripts/portal_settings_mock.py"), QStringLiteral("-p"),
                           textScale ? QStringLiteral("{\"color-scheme\": %1, \"text-scaling-factor\": %2}").arg(scheme).arg(*textScale)
                                     : QStringLiteral("{\"color-scheme\": %1}").arg(scheme)});
    // An early exit of the mock ends the wait too, rather than using up the 15 seconds; the check
    // after it tells the two outcomes apart.
    const bool up = spinUntil([this] {
      return portal_.state() == QProcess::NotRunning ||
             connection_->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop"));
    }, 15000);
    if (!up || portal_.state() == QProcess::NotRunning) {
      return QStringLiteral("the portal stand-in did not start (python3-dbusmock, scripts/install-deps)");
    }
    return {};
  }

  // The desktop switches its preference, as the portal reports it.
  bool setScheme(uint scheme) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                    QStringLiteral("/org/freedesktop/portal/desktop"),
                                                    QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("SetColorScheme"));
    m << scheme;
    // Blocks for up to 5 seconds; an error reply or a timeout gives false. Signals for objects of
    // this thread are delivered once its event loop runs again, so a test spins before it expects
    // the change.
    return connection_->call(m, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
  }

  // The desktop's text scaling factor changes, as the portal reports it.
  bool setTextScalingFactor(double factor) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                    QStringLiteral("/org/freedesktop/portal/desktop"),
                                                    QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("SetTextScalingFactor"));
    // Must stay a double, as the argument's C++ type decides the type sent over D-Bus.
    m << factor;
    return connection_->call(m, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
  }

  std::string address() const { return address_.toStdString(); }
  QString busAddress() const { return address_; }

  // The mock goes before the bus it is connected to. Each process gets 3 seconds to end by itself
  // before it is killed, and the wait after the kill lets it be gone before its QProcess is
  // destroyed.
  ~PortalBus() {
    for (QProcess* p : {&portal_, &bus_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(3000)) p->kill();
      p->waitForFinished(3000);
    }
    if (connection_) QDBusConnection::disconnectFromBus(QStringLiteral("portal-test"));
  }

 private:
  // Declared first and so destroyed last: the directory holding the socket and the configuration
  // outlasts the processes.
  QTemporaryDir dir_;
  QProcess bus_;
  QProcess portal_;
  QString address_;
  // Null until `start()` has read an address, so the destructor disconnects only what was opened.
  std::unique_ptr<QDBusConnection> connection_;
};

}  // namespace orvia::portaltest

// Starts `bus` in a test; skips only where there is no dbus-daemon.
#define START_PORTAL_BUS(bus)                                                             \
  do {                                                                                    \
    const QString why = (bus).start();                                                    \
    if (why.contains(QStringLiteral("not installed"))) GTEST_SKIP() << why.toStdString(); \
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();                                      \
  } while (false)
