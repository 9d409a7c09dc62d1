/*
 * Listens on the loopback address and joins each client to the server it asks for, speaking
 * SOCKS5, HTTP CONNECT or plain HTTP forwarding. A client passes from accept to handshake, which
 * picks the protocol, then to dial, which resolves and connects, and to relay, which copies bytes
 * both ways; finish ends it at any stage. A session enters sessions_ and connections_ in dial, so
 * a client still in its handshake is not listed. The hooks report routes, lookups, plain HTTP
 * bytes, opening and closing.
 */
#include "mixed_proxy.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QPointer>
#include <QUrl>
#include <QtEndian>

namespace veldra::devcore {

Json ProxyConnection::toJson() const {
  Json meta = Json::object();
  meta["network"] = network.toStdString();
  meta["type"] = type.toStdString();
  meta["sourceIP"] = sourceIP.toStdString();
  meta["sourcePort"] = QString::number(sourcePort).toStdString();
  meta["destinationIP"] = destinationIP.toStdString();
  meta["destinationPort"] = QString::number(destinationPort).toStdString();
  meta["host"] = host.toStdString();
  Json j = Json::object();
  j["id"] = id.toStdString();
  j["metadata"] = meta;
  j["upload"] = upload;
  j["download"] = download;
  j["start"] = start.toStdString();
  Json chainList = Json::array();
  for (const auto& name : chains) chainList.push_back(name.toStdString());
  j["chains"] = chainList;
  j["rule"] = rule.toStdString();
  j["rulePayload"] = rulePayload.toStdString();
  return j;
}

// The state of one client, from accept until finish, which also deletes it.
struct MixedProxy::Session {
  QString id;
  QTcpSocket* client = nullptr;
  // Null until dial has an address; from then on the handshake leaves the client's bytes alone.
  QTcpSocket* upstream = nullptr;
  // Handshake bytes, gathered until the request is complete.
  QByteArray buffer;
  bool done = false;
  // Set once the SOCKS greeting has been answered.
  bool counted = false;
  // Makes relay pass the bytes to the plainHttp hook as well.
  bool plainHttp = false;
};

MixedProxy::MixedProxy(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {
  connect(&server_, &QTcpServer::newConnection, this, &MixedProxy::accept);
}

MixedProxy::~MixedProxy() { stop(); }

bool MixedProxy::start(quint16 port, QString* error) {
  // A running listener counts as success whatever its port; moveTo is the way to change it.
  if (server_.isListening()) return true;
  if (!server_.listen(QHostAddress::LocalHost, port)) {
    if (error != nullptr) *error = server_.errorString();
    return false;
  }
  return true;
}

bool MixedProxy::moveTo(quint16 port, QString* error) {
  if (server_.isListening() && server_.serverPort() == port) return true;
  // Closing the listener does not end connections already accepted. If the new port cannot be
  // opened, nothing listens afterwards.
  server_.close();
  return start(port, error);
}

void MixedProxy::stop() {
  server_.close();
  closeAll();
}

bool MixedProxy::closeConnection(const QString& id) {
  auto* s = sessions_.value(id);
  if (s == nullptr) return false;
  finish(s);
  return true;
}

void MixedProxy::closeAll() {
  // Works on a copy, because finish removes entries from sessions_.
  const auto all = sessions_.values();
  for (auto* s : all) finish(s);
}

void MixedProxy::accept() {
  while (server_.hasPendingConnections()) {
    auto* s = new Session();
    s->id = QStringLiteral("conn-%1").arg(++nextId_);
    s->client = server_.nextPendingConnection();
    // Taken from the server, which would otherwise delete the socket along with itself; finish
    // disposes of it.
    s->client->setParent(nullptr);
    connect(s->client, &QTcpSocket::readyRead, this, [this, s] {
      if (!s->done && s->upstream == nullptr) handshake(s);
    });
    connect(s->client, &QTcpSocket::disconnected, this, [this, s] { finish(s); });
  }
}

void MixedProxy::handshake(Session* s) {
  s->buffer += s->client->readAll();
  if (s->buffer.isEmpty()) return;
  // 0x05 is the SOCKS version byte; an HTTP request starts with the letters of its method.
  if (static_cast<unsigned char>(s->buffer[0]) == 0x05) {
    handleSocks(s);
  } else {
    handleHttp(s);
  }
}

void MixedProxy::handleHttp(Session* s) {
  const int end = s->buffer.indexOf("\r\n\r\n");
  if (end < 0) {
    // Waits for the whole head, but for no more than 64 KiB.
    if (s->buffer.size() > 64 * 1024) finish(s);
    return;
  }
  const int lineEnd = s->buffer.indexOf("\r\n");
  const QList<QByteArray> parts = s->buffer.left(lineEnd).split(' ');
  if (parts.size() != 3) {
    s->client->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    finish(s);
    return;
  }
  const QByteArray method = parts[0];
  if (method == "CONNECT") {
    const QByteArray target = parts[1];
    // The last colon splits off the port, as an IPv6 host has colons itself: "[::1]:443" gives
    // "::1" and 443.
    const int colon = target.lastIndexOf(':');
    const QString host = QString::fromLatin1(target.left(colon)).remove('[').remove(']');
    const quint16 port = static_cast<quint16>(target.mid(colon + 1).toUInt());
    // Bytes the client sent right behind the head, without waiting for the answer, already belong
    // to the tunnel.
    const QByteArray rest = s->buffer.mid(end + 4);
    s->buffer.clear();
    dial(s, host, port, [this, s, rest, host](bool ok) {
      if (!ok) {
        s->client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        finish(s);
        return;
      }
      connections_[s->id].type = "HTTPS";
      s->client->write("HTTP/1.1 200 Connection established\r\n\r\n");
      if (!rest.isEmpty()) {
        s->upstream->write(rest);
        connections_[s->id].upload += rest.size();
        totalUp_ += rest.size();
      }
      relay(s);
    });
    return;
  }
  const QUrl url(QString::fromLatin1(parts[1]));
  if (!url.isValid() || url.scheme() != "http" || url.host().isEmpty()) {
    s->client->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    finish(s);
    return;
  }
  QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
  if (path.isEmpty()) path = "/";
  if (url.hasQuery()) path += "?" + url.query(QUrl::FullyEncoded).toLatin1();
  QByteArray request = method + " " + path + " " + parts[2] + s->buffer.mid(lineEnd);
  s->buffer.clear();
  dial(s, url.host(), static_cast<quint16>(url.port(80)), [this, s, request](bool ok) {
    if (!ok) {
      s->client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
      finish(s);
      return;
    }
    connections_[s->id].type = "HTTP";
    s->plainHttp = true;
    // The last argument marks the connection's first bytes; relay passes false for later ones.
    if (hooks_.plainHttp) hooks_.plainHttp(s->id, true, request, true);
    s->upstream->write(request);
    connections_[s->id].upload += request.size();
    totalUp_ += request.size();
    relay(s);
  });
}

// Parses the buffer from its start on every call and consumes nothing until the request is
// complete, so each early return just waits for more bytes.
void MixedProxy::handleSocks(Session* s) {
  QByteArray& b = s->buffer;
  // Greeting: VER NMETHODS METHODS...
  if (b.size() < 2 || b.size() < 2 + static_cast<unsigned char>(b[1])) return;
  // For example, 05 01 00 offers one method and is 3 bytes long; the request starts at offset 3.
  const int greeting = 2 + static_cast<unsigned char>(b[1]);
  if (b.size() < greeting + 4) {
    // The greeting stays in the buffer and is seen again, so the flag keeps the "no
    // authentication" answer from being sent twice.
    if (!s->counted) {
      s->counted = true;
      s->client->write(QByteArray("\x05\x00", 2));
    }
    return;
  }
  if (!s->counted) {
    s->counted = true;
    s->client->write(QByteArray("\x05\x00", 2));
  }
  const QByteArray req = b.mid(greeting);
  // CONNECT is the one command served; others get reply 7, "command not supported".
  if (req[0] != 0x05 || req[1] != 0x01) {
    // The length is given because the reply holds zero bytes, which would end a plain C string.
    s->client->write(QByteArray("\x05\x07\x00\x01\0\0\0\0\0\0", 10));
    finish(s);
    return;
  }
  QString host;
  int at = 4;
  const auto atyp = static_cast<unsigned char>(req[3]);
  if (atyp == 0x01) {
    // Four address bytes and two for the port.
    if (req.size() < at + 6) return;
    host = QHostAddress(qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(req.constData() + at))).toString();
    at += 4;
  } else if (atyp == 0x03) {
    if (req.size() < at + 1) return;
    const int len = static_cast<unsigned char>(req[at]);
    // The length byte, the name itself and two bytes of port.
    if (req.size() < at + 1 + len + 2) return;
    host = QString::fromLatin1(req.mid(at + 1, len));
    at += 1 + len;
  } else if (atyp == 0x04) {
    if (req.size() < at + 18) return;
    host = QHostAddress(reinterpret_cast<const quint8*>(req.constData() + at)).toString();
    at += 16;
  } else {
    finish(s);
    return;
  }
  // The port is in network byte order: 01 BB is 443.
  const quint16 port = qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(req.constData() + at));
  const QByteArray rest = req.mid(at + 2);
  b.clear();
  dial(s, host, port, [this, s, rest](bool ok) {
    if (!ok) {
      s->client->write(QByteArray("\x05\x05\x00\x01\0\0\0\0\0\0", 10));
      finish(s);
      return;
    }
    connections_[s->id].type = "Socks5";
    s->client->write(QByteArray("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x00", 10));
    if (!rest.isEmpty()) s->upstream->write(rest);
    relay(s);
  });
}

// Registers the connection, resolves the host if needed and connects; done gets true once the
// server is connected and false when the lookup or the connect fails. The callers send their
// protocol's own answer from done.
void MixedProxy::dial(Session* s, const QString& host, quint16 port, std::function<void(bool)> done) {
  ProxyConnection c;
  c.id = s->id;
  c.host = host;
  c.destinationPort = port;
  c.sourceIP = s->client->peerAddress().toString();
  c.sourcePort = s->client->peerPort();
  c.start = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  auto connectTo = [this, s, port, done](const QHostAddress& address) {
    connections_[s->id].destinationIP = address.toString();
    s->upstream = new QTcpSocket();
    connect(s->upstream, &QTcpSocket::connected, this, [this, s, done] {
      if (hooks_.route) hooks_.route(connections_[s->id]);
      if (hooks_.opened) hooks_.opened(connections_.value(s->id));
      done(true);
    });
    connect(s->upstream, &QTcpSocket::errorOccurred, this, [this, s, done](QAbstractSocket::SocketError) {
      if (s->upstream->state() != QAbstractSocket::ConnectedState && !s->done) {
        if (!sessions_.contains(s->id)) return;
        done(false);
      }
    });
    s->upstream->connectToHost(address, port);
  };
  // The record must exist before connectTo, which writes the address into it.
  connections_.insert(s->id, c);
  sessions_.insert(s->id, s);
  QHostAddress literal;
  // A literal address needs no lookup, so the dns hook is not called for it.
  if (literal.setAddress(host)) {
    connectTo(literal);
    return;
  }
  // Shared, because the lookup answers after dial has returned.
  auto timer = std::make_shared<QElapsedTimer>();
  timer->start();
  QHostInfo::lookupHost(host, this, [this, s, host, timer, connectTo, done](const QHostInfo& info) {
    QStringList answers;
    for (const auto& a : info.addresses()) answers << a.toString();
    if (hooks_.dns) hooks_.dns(host, answers, timer->elapsed(), info.error() == QHostInfo::NoError ? QString() : info.errorString());
    if (s->done) return;
    if (info.addresses().isEmpty()) {
      done(false);
      return;
    }
    connectTo(info.addresses().first());
  });
}

void MixedProxy::relay(Session* s) {
  auto pump = [this, s](QTcpSocket* from, QTcpSocket* to, bool up) {
    const QByteArray data = from->readAll();
    if (data.isEmpty()) return;
    to->write(data);
    if (s->plainHttp && hooks_.plainHttp) hooks_.plainHttp(s->id, up, data, false);
    auto it = connections_.find(s->id);
    // finish removes the record, and bytes are no longer counted after that.
    if (it == connections_.end()) return;
    if (up) {
      it->upload += data.size();
      totalUp_ += data.size();
    } else {
      it->download += data.size();
      totalDown_ += data.size();
    }
  };
  connect(s->client, &QTcpSocket::readyRead, this, [s, pump] { pump(s->client, s->upstream, true); });
  connect(s->upstream, &QTcpSocket::readyRead, this, [s, pump] { pump(s->upstream, s->client, false); });
  connect(s->upstream, &QTcpSocket::disconnected, this, [this, s] { finish(s); });
  // Bytes that came while dialling were left in the socket and raise no new signal, so they are
  // fetched once here.
  pump(s->client, s->upstream, true);
}

// Ends a session once, however many signals or callers ask for it.
void MixedProxy::finish(Session* s) {
  if (s->done) return;
  s->done = true;
  // A client that never reached dial was not announced, so no closed event is sent for it.
  const bool known = sessions_.remove(s->id) > 0;
  connections_.remove(s->id);
  if (known && hooks_.closed) hooks_.closed(s->id);
  if (s->upstream != nullptr) {
    // Cuts the signals to this object first, so that closing the socket does not call back into
    // the session.
    s->upstream->disconnect(this);
    if (s->upstream->bytesToWrite() > 0) s->upstream->flush();
    s->upstream->disconnectFromHost();
    s->upstream->deleteLater();
  }
  if (s->client != nullptr) {
    s->client->disconnect(this);
    // Pushes out a last answer, such as the 502, before the socket closes.
    if (s->client->bytesToWrite() > 0) s->client->flush();
    s->client->disconnectFromHost();
    s->client->deleteLater();
  }
  // Deleted from the event loop, since the handlers that called finish may still hold the session
  // on the stack.
  QMetaObject::invokeMethod(this, [s] { delete s; }, Qt::QueuedConnection);
}

}  // namespace veldra::devcore
