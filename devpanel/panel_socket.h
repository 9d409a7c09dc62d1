#pragma once
// The panel's services socket: a secure WebSocket endpoint at "/ws" on loopback that records
// what clients send and can push messages to all of them. It lives on the Qt event loop of
// the thread that made it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWebSocketServer>

#include <vector>

class QWebSocket;

namespace veldra::devpanel {

class PanelSocket {
 public:
  // `certificatePem` / `keyPem`: the server's; `port` 0 takes any free port.
  PanelSocket(const QByteArray& certificatePem, const QByteArray& keyPem, quint16 port = 0);
  ~PanelSocket();
  bool listening() const { return server_.isListening(); }
  QString url() const { return QStringLiteral("wss://127.0.0.1:%1/ws").arg(port_); }
  // `frameBytes` splits a message into frames of that size (Qt's default otherwise).
  void sendToAll(const QString& text, quint64 frameBytes = 0);
  // Drops every open connection as a failing server would.
  void dropAll();
  int open() const { return int(clients_.size()); }
  void stopListening() { server_.close(); }
  void resumeListening() { server_.listen(QHostAddress::LocalHost, port_); }
  // Each received message is also handed here (the program prints identify messages).
  std::function<void(const QString&)> onMessage;

  int connections = 0;
  QStringList clientKeys;
  QStringList received;
  QList<int> closeCodes;  // of the connections the client closed or lost

 private:
  QWebSocketServer server_;
  quint16 port_ = 0;
  std::vector<QWebSocket*> clients_;
};

}  // namespace veldra::devpanel
