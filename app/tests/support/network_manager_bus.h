#pragma once
// A private message bus, and NetworkManager's stand-in (python3-dbusmock's template) on it when
// asked: Wi-Fi devices, access points and connections are added and removed through the
// stand-in's control interface, as the Wi-Fi name channel reads them from the real service.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace veldra::test {

struct NetworkManagerBus {
  QProcess daemon;
  QProcess mock;
  QString address;

  NetworkManagerBus() {
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!daemon.waitForStarted(5000)) return;
    spinUntil([&] { return daemon.canReadLine(); }, 5000);
    address = QString::fromUtf8(daemon.readLine()).trimmed();
  }
  ~NetworkManagerBus() {
    QDBusConnection::disconnectFromBus(controlName());
    for (QProcess* p : {&mock, &daemon}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(3000)) p->kill();
      p->waitForFinished(3000);
    }
  }
  static bool mockAvailable() {
    return QProcess::execute("/usr/bin/python3", {"-c", "import dbusmock.templates.networkmanager"}) == 0;
  }
  bool startNetworkManager() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    mock.setProcessEnvironment(env);
    mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock.start("/usr/bin/python3", {"-m", "dbusmock", "--session", "--template", "networkmanager"});
    return spinUntil([&] { return bus().interface()->isServiceRegistered("org.freedesktop.NetworkManager").value(); }, 10000);
  }
  // Calls a method of the stand-in's control interface and answers its text reply.
  QString control(const QString& method, const QList<QVariant>& args) {
    QDBusInterface iface("org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager", "org.freedesktop.DBus.Mock", bus());
    QDBusMessage reply = iface.callWithArgumentList(QDBus::Block, method, args);
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << method.toStdString() << ": " << reply.errorMessage().toStdString();
    return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
  }

  // A Wi-Fi device with one access point per network name; `join` makes one of them the active
  // connection (leaving the one joined before), `leave` drops it.
  struct Wifi {
    NetworkManagerBus& bus;
    QString device;
    int made = 0;
    QString active;
    explicit Wifi(NetworkManagerBus& b) : bus(b) { device = bus.control("AddWiFiDevice", {"wlan0dev", "wlan0", 100}); }
    void join(const QString& name) {
      leave();
      // Object names of the stand-in are ASCII path elements: numbered, whatever the network.
      const QString n = QString::number(++made);
      const QString ap = bus.control("AddAccessPoint", {device, "ap" + n, name, "00:11:22:33:44:55", 2u, 2437u, 54000u,
                                                        QVariant::fromValue(uchar(80)), 0u});
      const QString connection = bus.control("AddWiFiConnection", {device, "conn" + n, name, "wpa-psk"});
      active = bus.control("AddActiveConnection", {QStringList{device}, connection, ap, "active" + n, 2u});
    }
    void leave() {
      if (active.isEmpty()) return;
      bus.control("RemoveActiveConnection", {device, active});
      active.clear();
    }
  };

 private:
  // One control connection per bus: Qt keeps connections by name, so a fixed name would hand a
  // second bus the first one's (long gone) connection.
  QString controlName() const { return QStringLiteral("nm-test-control-") + address; }
  QDBusConnection bus() const { return QDBusConnection::connectToBus(address, controlName()); }
};

}  // namespace veldra::test
