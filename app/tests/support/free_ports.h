#pragma once
// Local ports for test servers: the development panel listens on a port and the next one (its
// services socket), so a free port alone is not enough.

#include <QHostAddress>
#include <QTcpServer>

namespace veldra::test {

// A local port whose next one is free too; 0 when none was found.
inline quint16 freePortPair() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    QTcpServer first;
    if (!first.listen(QHostAddress::LocalHost, 0)) continue;
    const quint16 port = first.serverPort();
    if (port >= 65535) continue;
    QTcpServer second;
    if (second.listen(QHostAddress::LocalHost, port + 1)) return port;
  }
  return 0;
}

}  // namespace veldra::test
