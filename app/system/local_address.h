#pragma once
// The machine's own LAN address for the dashboard: Wi-Fi interfaces first, then those with
// an IPv4 address, the first address of the first interface that has one, IPv4 first.

#include <QList>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

namespace veldra {

struct InterfaceAddress {
  QString text;
  bool ipv4 = false;
};

struct NetworkInterfaceInfo {
  QString name;
  QList<InterfaceAddress> addresses;
  bool isWifi() const;
  bool includesIPv4() const;
};

// Replaceable listing of the interfaces (the default asks the system).
extern std::function<QList<NetworkInterfaceInfo>(bool includeLoopback)> listNetworkInterfaces;

// The preferred local address, or "" when no interface has one.
QCoro::Task<QString> getLocalIpAddress();

}  // namespace veldra
