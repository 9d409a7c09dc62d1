#pragma once
// The mixed port: HTTP (absolute-form requests), CONNECT and SOCKS5 (no authentication,
// CONNECT only) with direct outbound. Every connection, its traffic and every DNS lookup
// is reported to the owner.

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

#include "core_json.h"

namespace veldra::devcore {

struct ProxyConnection {
  QString id;
  QString network = "tcp";
  QString type;  // HTTP, HTTPS, Socks5
  QString host;
  QString destinationIP;
  quint16 destinationPort = 0;
  QString sourceIP;
  quint16 sourcePort = 0;
  qint64 upload = 0;
  qint64 download = 0;
  QString start;
  QString rule = "MATCH";  // the matched rule's keyword and payload
  QString rulePayload;
  QStringList chains{"DIRECT"};  // the exit first
  Json toJson() const;
};

class MixedProxy : public QObject {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<void(const ProxyConnection&)> opened;
    std::function<void(const QString& id)> closed;
    std::function<void(const QString& domain, const QStringList& answers, qint64 ms, const QString& error)> dns;
    // The bytes of a plain-HTTP (forward proxy) connection, each way; `first` marks the
    // connection's first request.
    std::function<void(const QString& id, bool upstream, const QByteArray& bytes, bool first)> plainHttp;
    // Fills in the rule that routes a connection once its destination is known.
    std::function<void(ProxyConnection&)> route;
  };
  explicit MixedProxy(Hooks hooks, QObject* parent = nullptr);
  ~MixedProxy() override;
  // False with the reason when the port cannot be opened.
  bool start(quint16 port, QString* error);
  void stop();
  // Listens on another port; open connections stay.
  bool moveTo(quint16 port, QString* error);
  bool isListening() const { return server_.isListening(); }
  bool isOpen(const QString& id) const { return sessions_.contains(id); }
  quint16 port() const { return server_.serverPort(); }
  QList<ProxyConnection> connections() const { return connections_.values(); }
  bool closeConnection(const QString& id);
  void closeAll();
  qint64 totalUp() const { return totalUp_; }
  qint64 totalDown() const { return totalDown_; }

 private:
  struct Session;
  void accept();
  void handshake(Session* s);
  void handleHttp(Session* s);
  void handleSocks(Session* s);
  void dial(Session* s, const QString& host, quint16 port, std::function<void(bool)> done);
  void relay(Session* s);
  void finish(Session* s);

  Hooks hooks_;
  QTcpServer server_;
  QHash<QString, ProxyConnection> connections_;
  QHash<QString, Session*> sessions_;
  qint64 totalUp_ = 0;
  qint64 totalDown_ = 0;
  quint64 nextId_ = 0;
};

}  // namespace veldra::devcore
