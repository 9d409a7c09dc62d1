#pragma once
// What the program tests of the traffic and MITM screens share: the pictures' folder, a free
// port, the settings of a user who has signed in before, and a local HTTP origin that answers by
// path on kept-alive connections.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include "base/json.h"
#include "models/config.h"
#include "tests/shell/program_user.h"

namespace veldra::test {

// The build folder's tests/panel, where the program tests leave their pictures.
inline QString trafficProgramShots() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/panel");
  QDir().mkpath(dir);
  return dir;
}

inline quint16 trafficFreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Settings of a user who has signed in before: the theme, the proxy started with the program on
// `mixedPort`, the connection counters on the panel home, and MITM with capture on when asked.
inline void writeTrafficProgramSettings(const ProgramUser& user, ThemeMode mode, quint16 mixedPort, bool mitmCapture) {
  writeStoredConfig(
      user, mode, [](Config& config) { config.appSettingProps.autoRun = true; },
      [&](Json& json) {
        json["appSettingProps"]["zavedoDashboardWidgets"] = Json::array({"connectionStats", "outboundMode", "profiles"});
        json["patchClashConfig"]["mixed-port"] = mixedPort;
        if (mitmCapture) {
          json["patchClashConfig"]["mitm"]["enable"] = true;
          json["patchClashConfig"]["mitm"]["capture"] = true;
        }
      });
}

// Answers each request on a kept-alive connection: a path of `routes` with its header lines and
// body, "/big" with a download that never ends (until the client goes), anything else "ok".
class TrafficProgramOrigin {
 public:
  struct Route {
    QByteArray headers;
    QByteArray body;
  };
  TrafficProgramOrigin() {
    // Both families: "localhost" may resolve to either.
    server_.listen(QHostAddress::Any, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          *buffer += socket->readAll();
          for (qsizetype end = buffer->indexOf("\r\n\r\n"); end >= 0; end = buffer->indexOf("\r\n\r\n")) {
            QByteArray path = buffer->left(end).split(' ').value(1);
            if (path.startsWith("http://")) path = path.mid(path.indexOf('/', 7));
            buffer->remove(0, end + 4);
            answer(socket, path);
          }
        });
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }
  QHash<QByteArray, Route> routes;

 private:
  void answer(QTcpSocket* socket, const QByteArray& path) {
    if (const auto r = routes.constFind(path); r != routes.constEnd()) {
      socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(r->body.size()) + "\r\n" + r->headers +
                    "\r\n" + r->body);
    } else if (path == "/big") {
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 4000000000\r\n\r\n");
      auto* pump = new QTimer(socket);
      QObject::connect(pump, &QTimer::timeout, socket, [socket] {
        if (socket->bytesToWrite() < (1 << 20)) socket->write(QByteArray(128 << 10, 'x'));
      });
      pump->start(40);
    } else {
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok");
    }
  }
  QTcpServer server_;
};

}  // namespace veldra::test
