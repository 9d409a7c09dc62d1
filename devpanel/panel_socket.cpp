/*
 * Runs a TLS WebSocket server on loopback and reacts through Qt signals. The constructor sets up
 * the certificate, starts listening and connects the handlers that record keys, messages and close
 * codes. Sending and dropping walk the same client list that the disconnect handler shrinks.
 */
#include "panel_socket.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QWebSocket>

#include <algorithm>

namespace veldra::devpanel {

PanelSocket::PanelSocket(const QByteArray& certificatePem, const QByteArray& keyPem, quint16 port)
    : server_(QStringLiteral("panel"), QWebSocketServer::SecureMode) {
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  ssl.setLocalCertificate(QSslCertificate(certificatePem));
  // The key's algorithm comes from its PEM header; the build's and the tests' keys are EC.
  ssl.setPrivateKey(QSslKey(keyPem, keyPem.contains("RSA") ? QSsl::Rsa : QSsl::Ec));
  ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
  server_.setSslConfiguration(ssl);
  server_.listen(QHostAddress::LocalHost, port);
  // With port 0 the system picks one, so the real number is read back for url() and for listening
  // again on the same port.
  port_ = server_.serverPort();
  QObject::connect(&server_, &QWebSocketServer::newConnection, &server_, [this] {
    while (QWebSocket* c = server_.nextPendingConnection()) {
      ++connections;
      clientKeys << QString::fromLatin1(c->request().rawHeader("X-Client-Key"));
      clients_.push_back(c);
      QObject::connect(c, &QWebSocket::textMessageReceived, c, [this](const QString& t) {
        received << t;
        if (onMessage) onMessage(t);
      });
      QObject::connect(c, &QWebSocket::disconnected, c, [this, c] {
        closeCodes << int(c->closeCode());
        std::erase(clients_, c);
        c->deleteLater();
      });
    }
  });
}

PanelSocket::~PanelSocket() { server_.close(); }

void PanelSocket::sendToAll(const QString& text, quint64 frameBytes) {
  for (QWebSocket* c : clients_) {
    if (frameBytes) c->setOutgoingFrameSize(frameBytes);
    c->sendTextMessage(text);
  }
}

void PanelSocket::dropAll() {
  // The list is emptied before any abort(), because abort() can emit `disconnected` at once and
  // its handler erases from `clients_`, which would invalidate a loop over it.
  const std::vector<QWebSocket*> dropped = std::move(clients_);
  clients_.clear();
  for (QWebSocket* c : dropped) {
    c->abort();
    c->deleteLater();
  }
}

}  // namespace veldra::devpanel
