/*
 * Picks one address of this machine to show. getLocalIpAddress takes the interface list from the
 * replaceable listNetworkInterfaces, orders it by preference and returns the preferred address of
 * the first interface that has any.
 */
#include "system/local_address.h"

#include <QNetworkInterface>

#include <algorithm>


namespace veldra {

bool NetworkInterfaceInfo::isWifi() const {
  const QString lower = name.toLower();
  // "wlan" and "wi-fi" may stand anywhere in the name, but the last two must be the whole name:
  // eth0 counts, eth1 does not.
  return lower.contains(QLatin1String("wlan")) || lower.contains(QLatin1String("wi-fi")) ||
         lower == QLatin1String("en0") || lower == QLatin1String("eth0");
}

bool NetworkInterfaceInfo::includesIPv4() const {
  return std::any_of(addresses.begin(), addresses.end(), [](const InterfaceAddress& a) { return a.ipv4; });
}

std::function<QList<NetworkInterfaceInfo>(bool)> listNetworkInterfaces = [](bool includeLoopback) {
  QList<NetworkInterfaceInfo> out;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    if (!includeLoopback && iface.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
    NetworkInterfaceInfo info{iface.name(), {}};
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
      const QHostAddress ip = entry.ip();
      // Loopback is filtered twice, by interface and by address, as a loopback address may sit on
      // another interface. One left without addresses is still listed.
      if (!includeLoopback && ip.isLoopback()) continue;
      info.addresses.push_back({ip.toString(), ip.protocol() == QAbstractSocket::IPv4Protocol});
    }
    out.push_back(std::move(info));
  }
  return out;
};

QCoro::Task<QString> getLocalIpAddress() {
  QList<NetworkInterfaceInfo> interfaces = listNetworkInterfaces(false);
  // The name outranks the address family: wlan0 with only IPv6 comes before eth1 with IPv4. The
  // stable sort keeps the system's order among equals.
  std::stable_sort(interfaces.begin(), interfaces.end(), [](const NetworkInterfaceInfo& a, const NetworkInterfaceInfo& b) {
    if (a.isWifi() != b.isWifi()) return a.isWifi();
    return a.includesIPv4() && !b.includesIPv4();
  });
  for (const NetworkInterfaceInfo& iface : interfaces) {
    if (iface.addresses.isEmpty()) continue;
    QList<InterfaceAddress> addresses = iface.addresses;
    std::stable_sort(addresses.begin(), addresses.end(),
                     [](const InterfaceAddress& a, const InterfaceAddress& b) { return a.ipv4 && !b.ipv4; });
    co_return addresses.front().text;
  }
  co_return QString();
}

}  // namespace veldra
