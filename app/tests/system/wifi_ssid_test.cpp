// The Wi-Fi name channel: permission codes, and the Linux side against a NetworkManager
// stand-in (python3-dbusmock's template) on a private D-Bus that the test starts.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QProcessEnvironment>

#include "support/test_support.h"
#include "system/wifi_ssid.h"
#include "system/wifi_ssid_platform.h"

using namespace veldra;
using test::spinUntil;

namespace {

class ReplyChannel : public WifiSsidChannel {
 public:
  explicit ReplyChannel(Json reply) : reply_(std::move(reply)) {}
  QCoro::Task<Json> invoke(QString) override { co_return reply_; }

 private:
  Json reply_;
};

WifiSsidPermission permissionFor(Json reply) {
  WifiSsidManager manager(std::make_shared<ReplyChannel>(std::move(reply)));
  return test::runSync(manager.checkPermission());
}

TEST(WifiSsidManager, PermissionCodesDecodeAndUnknownCodesFail) {
  EXPECT_EQ(permissionFor(0), WifiSsidPermission::granted);
  EXPECT_EQ(permissionFor(1), WifiSsidPermission::denied);
  EXPECT_EQ(permissionFor(Json()), WifiSsidPermission::denied);
  EXPECT_EQ(permissionFor(2), WifiSsidPermission::permanentlyDenied);
  for (const Json& bad : {Json(3), Json("0"), Json(-1)}) {
    try {
      permissionFor(bad);
      ADD_FAILURE() << bad.dump();
    } catch (const PlatformChannelException& e) {
      EXPECT_EQ(e.code(), "INVALID_PERMISSION_STATE");
      EXPECT_EQ(e.details(), bad);
      EXPECT_TRUE(e.message().contains("Native wifi_ssid returned an invalid permission state."));
    }
  }
  WifiSsidManager none(std::make_shared<ReplyChannel>(Json()));
  EXPECT_EQ(test::runSync(none.getSsid()), std::nullopt);
}

// A private message bus, and NetworkManager's stand-in on it when asked.
struct PrivateBus {
  QProcess daemon;
  QProcess mock;
  QString address;

  PrivateBus() {
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!daemon.waitForStarted(5000)) return;
    spinUntil([&] { return daemon.canReadLine(); }, 5000);
    address = QString::fromUtf8(daemon.readLine()).trimmed();
  }
  ~PrivateBus() {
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
    QDBusConnection bus = QDBusConnection::connectToBus(address, "wifi-test-control");
    return spinUntil([&] { return bus.interface()->isServiceRegistered("org.freedesktop.NetworkManager").value(); }, 10000);
  }
  // Calls a method of the stand-in's control interface and answers its text reply.
  QString control(const QString& method, const QList<QVariant>& args) {
    QDBusConnection bus = QDBusConnection::connectToBus(address, "wifi-test-control");
    QDBusInterface iface("org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
                         "org.freedesktop.DBus.Mock", bus);
    QDBusMessage reply = iface.callWithArgumentList(QDBus::Block, method, args);
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << method.toStdString() << ": " << reply.errorMessage().toStdString();
    return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
  }
};

TEST(WifiSsidLinux, ReadsTheConnectedNetworkFromNetworkManager) {
  if (!PrivateBus::mockAvailable()) GTEST_SKIP() << "python3-dbusmock is not installed (scripts/packages.txt)";
  PrivateBus bus;
  ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
  WifiSsidManager manager(std::make_shared<PlatformWifiSsidChannel>(bus.address));

  // No NetworkManager on the bus: no name, and no failure for the caller.
  const WifiSsidReading absent = readCurrentWifiSsid(bus.address.toStdString());
  EXPECT_FALSE(absent.serviceAvailable);
  EXPECT_FALSE(absent.problem.empty());
  EXPECT_EQ(test::runSync(manager.getSsid()), std::nullopt);

  ASSERT_TRUE(bus.startNetworkManager()) << "the NetworkManager stand-in did not come up";
  const QString device = bus.control("AddWiFiDevice", {"wlan0dev", "wlan0", 100});
  const QString ap = bus.control("AddAccessPoint", {device, "ap1", "Café Net", "00:11:22:33:44:55", 2u, 2437u, 54000u,
                                                    QVariant::fromValue(uchar(80)), 0u});
  EXPECT_EQ(test::runSync(manager.getSsid()), std::nullopt) << "not connected yet";
  const QString connection = bus.control("AddWiFiConnection", {device, "conn1", "Café Net", "wpa-psk"});
  const QString active = bus.control("AddActiveConnection", {QStringList{device}, connection, ap, "active1", 2u});
  EXPECT_EQ(test::runSync(manager.getSsid()), QStringLiteral("Café Net"));
  EXPECT_EQ(test::runSync(manager.checkPermission()), WifiSsidPermission::granted) << "no permission needed here";

  bus.control("RemoveActiveConnection", {device, active});
  EXPECT_EQ(test::runSync(manager.getSsid()), std::nullopt) << "disconnected";
}

}  // namespace
