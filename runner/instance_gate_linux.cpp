#include "runner/instance_gate.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>

namespace veldra::runner {

namespace {

constexpr char kStartupLockName[] = "veldra.startup.lock";
constexpr char kInstanceLockName[] = "veldra.instance.lock";
constexpr char kSocketName[] = "veldra.instance";
constexpr int kLockPoll = 50;  // ms between looks at a held lock

int openLockFile(const QString& path) {
  return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

void unlockAndClose(int& fd) {
  if (fd < 0) return;
  ::flock(fd, LOCK_UN);
  ::close(fd);
  fd = -1;
}

// Only processes of this user may hand launches over.
bool peerIsThisUser(qintptr descriptor) {
  struct ucred cred {};
  socklen_t size = sizeof cred;
  if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
  return cred.uid == ::getuid();
}

// Takes the lock file's exclusive lock, trying until `limit` has passed.
bool lockWithin(int fd, std::chrono::milliseconds limit) {
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waited.elapsed() >= limit.count()) return false;
    QThread::msleep(kLockPoll);
  }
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

bool InstanceGate::takeStartupLock(std::chrono::milliseconds limit) {
  QDir().mkpath(folder_);
  startupLock_ = openLockFile(QDir(folder_).filePath(QString::fromLatin1(kStartupLockName)));
  if (startupLock_ < 0) return false;
  // A start that holds it too long (stuck before its window) is not waited for any longer.
  if (!lockWithin(startupLock_, limit)) unlockAndClose(startupLock_);  // continue without it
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

bool InstanceGate::waitForInstanceToEnd(std::chrono::milliseconds limit) {
  const int fd = openLockFile(QDir(folder_).filePath(QString::fromLatin1(kInstanceLockName)));
  if (fd < 0) return false;
  const bool ended = lockWithin(fd, limit);
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return ended;
}

LaunchDecision InstanceGate::claim(const QStringList& arguments, std::chrono::milliseconds replyLimit,
                                   std::chrono::milliseconds waitLimit) {
  QElapsedTimer waited;
  waited.start();
  const auto left = [&] { return std::chrono::milliseconds(std::max<qint64>(0, waitLimit.count() - waited.elapsed())); };
  const QString seconds = QString::number(std::max<qint64>(1, waitLimit.count() / 1000));
  takeStartupLock(waitLimit);
  const int limit = static_cast<int>(replyLimit.count());
  for (;;) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (socket.waitForConnected(limit)) {
      socket.write(handoffMessage(arguments));
      socket.waitForBytesWritten(limit);
      QByteArray reply;
      while (!reply.contains('\n') && socket.waitForReadyRead(limit)) reply += socket.readAll();
      socket.abort();
      const auto answer = launchAnswerOf(reply);
      if (answer == LaunchAnswer::activated) return {LaunchRoad::handedOff, 0};
      if (answer != LaunchAnswer::exiting) return {LaunchRoad::failed, 1};
      if (!waitForInstanceToEnd(left())) {
        return {LaunchRoad::failed, 1,
                QStringLiteral("the running instance is shutting down and did not end within %1 s; start again later")
                    .arg(seconds)};
      }
      continue;
    }
    // Nobody listens: a crashed instance left its socket file, or none ever ran, or one is
    // shutting down (its instance lock is still held).
    if (tryInstanceLock()) return {LaunchRoad::ownInstance, 0};
    if (left().count() == 0) {
      return {LaunchRoad::failed, 1,
              QStringLiteral("another instance holds %1 but has not answered on %2 for %3 s")
                  .arg(QDir(folder_).filePath(QString::fromLatin1(kInstanceLockName)), socketPath(), seconds)};
    }
    QThread::msleep(kLockPoll);
  }
}

bool InstanceGate::listen() {
  listenError_.clear();
  if (!tryInstanceLock()) {
    listenError_ = QStringLiteral("another instance holds ") + QDir(folder_).filePath(QString::fromLatin1(kInstanceLockName));
    return false;
  }
  QLocalServer::removeServer(socketPath());  // a stale file of a crashed instance
  if (server_.listen(socketPath())) return true;
  listenError_ = QStringLiteral("cannot open the instance socket %1: %2").arg(socketPath(), server_.errorString());
  return false;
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
        if (socket->bytesAvailable() > kMaxHandoffMessage) socket->abort();
        return;
      }
      const QByteArray line = socket->readLine(kMaxHandoffMessage);
      const QStringList arguments = handedOffArguments(line);
      LaunchAnswer answer = LaunchAnswer::refused;
      if (exiting_) {
        answer = LaunchAnswer::exiting;
      } else if (onLaunch) {
        answer = onLaunch(arguments);
      }
      socket->write(launchAnswerText(answer));
      socket->flush();
      socket->disconnectFromServer();
    });
  }
}

}  // namespace veldra::runner
