#include "runner/instance_gate.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>

namespace veldra::runner {

namespace {

constexpr char kStartupLockName[] = "veldra.startup.lock";
constexpr char kInstanceLockName[] = "veldra.instance.lock";
constexpr char kSocketName[] = "veldra.instance";
constexpr int kMaxMessage = 64 * 1024;

int openLockFile(const QString& path) {
  return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

void unlockAndClose(int& fd) {
  if (fd < 0) return;
  ::flock(fd, LOCK_UN);
  ::close(fd);
  fd = -1;
}

QByteArray answerText(LaunchAnswer answer) {
  switch (answer) {
    case LaunchAnswer::activated: return "activated\n";
    case LaunchAnswer::exiting: return "exiting\n";
    case LaunchAnswer::refused: break;
  }
  return "refused\n";
}

// Only processes of this user may hand launches over.
bool peerIsThisUser(qintptr descriptor) {
  struct ucred cred {};
  socklen_t size = sizeof cred;
  if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
  return cred.uid == ::getuid();
}

}  // namespace

InstanceGate::InstanceGate(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.setMaxPendingConnections(16);
  connect(&server_, &QLocalServer::newConnection, this, &InstanceGate::acceptPending);
}

InstanceGate::~InstanceGate() {
  server_.close();
  unlockAndClose(startupLock_);
  unlockAndClose(instanceLock_);
}

QString InstanceGate::defaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString InstanceGate::socketPath() const { return QDir(folder_).filePath(QString::fromLatin1(kSocketName)); }

bool InstanceGate::takeStartupLock() {
  QDir().mkpath(folder_);
  startupLock_ = openLockFile(QDir(folder_).filePath(QString::fromLatin1(kStartupLockName)));
  if (startupLock_ < 0) return false;
  int rc;
  do {
    rc = ::flock(startupLock_, LOCK_EX);  // without a time limit
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) unlockAndClose(startupLock_);  // continue without it
  return startupLock_ >= 0;
}

bool InstanceGate::tryInstanceLock() {
  if (instanceLock_ >= 0) return true;
  const int fd = openLockFile(QDir(folder_).filePath(QString::fromLatin1(kInstanceLockName)));
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  instanceLock_ = fd;
  return true;
}

void InstanceGate::waitForInstanceToEnd() {
  const int fd = openLockFile(QDir(folder_).filePath(QString::fromLatin1(kInstanceLockName)));
  if (fd < 0) return;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

LaunchDecision InstanceGate::claim(const QStringList& arguments, std::chrono::milliseconds replyLimit) {
  takeStartupLock();
  const int limit = static_cast<int>(replyLimit.count());
  for (;;) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (socket.waitForConnected(limit)) {
      const QJsonObject message{{QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)}};
      socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
      socket.waitForBytesWritten(limit);
      QByteArray reply;
      while (!reply.contains('\n') && socket.waitForReadyRead(limit)) reply += socket.readAll();
      socket.abort();
      if (reply == "activated\n") return {LaunchRoad::handedOff, 0};
      if (reply != "exiting\n") return {LaunchRoad::failed, 1};
      waitForInstanceToEnd();
      continue;
    }
    // Nobody listens: a crashed instance left its socket file, or none ever ran, or one is
    // shutting down (its instance lock is still held).
    if (tryInstanceLock()) return {LaunchRoad::ownInstance, 0};
    QThread::msleep(50);
  }
}

bool InstanceGate::listen() {
  if (!tryInstanceLock()) return false;
  QLocalServer::removeServer(socketPath());  // a stale file of a crashed instance
  return server_.listen(socketPath());
}

void InstanceGate::releaseStartupLock() { unlockAndClose(startupLock_); }

void InstanceGate::acceptPending() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    if (!peerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessage) socket->abort();
        return;
      }
      const QByteArray line = socket->readLine(kMaxMessage);
      const QJsonObject message = QJsonDocument::fromJson(line).object();
      QStringList arguments;
      for (const auto& value : message.value(QStringLiteral("arguments")).toArray()) arguments << value.toString();
      LaunchAnswer answer = LaunchAnswer::refused;
      if (exiting_) {
        answer = LaunchAnswer::exiting;
      } else if (onLaunch) {
        answer = onLaunch(arguments);
      }
      socket->write(answerText(answer));
      socket->flush();
      socket->disconnectFromServer();
    });
  }
}

}  // namespace veldra::runner
