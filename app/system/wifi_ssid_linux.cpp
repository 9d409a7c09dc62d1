/*
 * Reads the current Wi-Fi name from NetworkManager through D-Bus property calls. The search goes
 * from the list of active connections to the first activated wireless one with an access point,
 * and takes the name from there. Each reading opens a private connection and closes it again. A
 * property that cannot be read comes back as an invalid value and makes the search pass on instead
 * of failing.
 */
#include "system/wifi_ssid_platform.h"

#include <QAtomicInteger>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QVariant>

namespace veldra {
namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr unsigned kActivated = 2;

// An error reply becomes an invalid QVariant, which the callers' conversions turn into an empty
// text, 0 or an empty path.
QVariant property(QDBusConnection& bus, const QString& path, const QString& iface, const QString& name) {
  QDBusInterface props(kService, path, kProperties, bus);
  QDBusReply<QDBusVariant> reply = props.call(QStringLiteral("Get"), iface, name);
  return reply.isValid() ? reply.value().variant() : QVariant();
}

QList<QDBusObjectPath> paths(const QVariant& value) {
  QList<QDBusObjectPath> out;
  // QtDBus hands over an array inside a variant still undecoded, as a QDBusArgument to be streamed
  // out; a value already decoded takes the other branch.
  if (value.canConvert<QDBusArgument>()) {
    const QDBusArgument arg = value.value<QDBusArgument>();
    arg >> out;
  } else {
    out = value.value<QList<QDBusObjectPath>>();
  }
  return out;
}

}  // namespace

WifiSsidReading readCurrentWifiSsid(const std::string& busAddress) {
  WifiSsidReading reading;
  static QAtomicInteger<quint64> counter;
  // Connections are kept by name, and connectToBus with a name in use returns the existing one.
  // The counter gives each reading its own, so readings in different workers do not close each
  // other's.
  const QString name = QStringLiteral("veldra-wifi-%1").arg(counter.fetchAndAddRelaxed(1));
  {
    QDBusConnection bus = busAddress.empty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
                                             : QDBusConnection::connectToBus(QString::fromStdString(busAddress), name);
    if (!bus.isConnected()) {
      reading.problem = "no D-Bus connection: " + bus.lastError().message().toStdString();
    } else if (!bus.interface()->isServiceRegistered(kService).value()) {
      reading.problem = "NetworkManager is not running";
    } else {
      // Set before the search, so that finding no network reads as "not on Wi-Fi" rather than as a
      // missing service.
      reading.serviceAvailable = true;
      // The access point of an activated Wi-Fi connection names the network.
      const auto active = paths(property(bus, QStringLiteral("/org/freedesktop/NetworkManager"), kService,
                                         QStringLiteral("ActiveConnections")));
      const QString activeIface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
      for (const QDBusObjectPath& path : active) {
        if (property(bus, path.path(), activeIface, QStringLiteral("Type")).toString() !=
            QStringLiteral("802-11-wireless")) {
          continue;
        }
        if (property(bus, path.path(), activeIface, QStringLiteral("State")).toUInt() != kActivated) continue;
        const auto ap = property(bus, path.path(), activeIface, QStringLiteral("SpecificObject")).value<QDBusObjectPath>();
        // D-Bus has no null object path; "/" stands for no object.
        if (ap.path().isEmpty() || ap.path() == QStringLiteral("/")) continue;
        // An SSID is a row of bytes, not a D-Bus string, so it is read as a byte array.
        const QByteArray ssid = property(bus, ap.path(), QStringLiteral("org.freedesktop.NetworkManager.AccessPoint"),
                                         QStringLiteral("Ssid"))
                                    .toByteArray();
        if (!ssid.isEmpty()) {
          reading.ssid = ssid.toStdString();
          break;
        }
      }
    }
  }
  // Comes after the inner scope, where the last QDBusConnection object using this name has gone.
  QDBusConnection::disconnectFromBus(name);
  return reading;
}

// The name of a Wi-Fi network is no secret on Linux: no permission is needed.
int readWifiPermissionCode() { return 0; }
int requestWifiPermissionCode() { return 0; }

}  // namespace veldra
