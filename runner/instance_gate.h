#pragma once
// One running instance per user. A start takes the startup lock (waiting for another start
// to get its window up), then looks for a running instance through its owner-only local
// socket: when one answers, this launch's arguments are handed to it and the start exits;
// when it is shutting down, the start waits for it to end and looks again; with none, this
// start becomes the instance (holding the instance lock for its whole life, which the OS
// drops even after a crash) and listens for later launches.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace veldra::runner {

enum class LaunchRoad { ownInstance, handedOff, failed };

struct LaunchDecision {
  LaunchRoad road = LaunchRoad::failed;
  int exitCode = 1;
};

// What the running instance answers a later launch.
enum class LaunchAnswer { activated, refused, exiting };

class InstanceGate : public QObject {
 public:
  // `folder` is the user's runtime folder (owner-only); the lock and socket files live there.
  explicit InstanceGate(QString folder, QObject* parent = nullptr);
  ~InstanceGate() override;

  // The per-user runtime folder the program uses.
  static QString defaultFolder();

  // Decides this start's road. Blocking: runs before the event loop.
  LaunchDecision claim(const QStringList& arguments, std::chrono::milliseconds replyLimit = std::chrono::seconds(5));
  // Own instance: accept later launches. False when the socket cannot be opened.
  bool listen();
  // Lets the next start look for this instance (after the window exists).
  void releaseStartupLock();
  // While set, later launches are told to wait for this instance to end.
  void setExiting(bool exiting) { exiting_ = exiting; }

  // Brings the window to the front for a later launch and takes its arguments; the answer
  // is `activated` only when the window came to the front. Without a handler: `refused`.
  std::function<LaunchAnswer(const QStringList& arguments)> onLaunch;

  QString socketPath() const;

 private:
  void acceptPending();
  bool takeStartupLock();
  bool tryInstanceLock();
  void waitForInstanceToEnd();

  QString folder_;
  int startupLock_ = -1;
  int instanceLock_ = -1;
  bool exiting_ = false;
  QLocalServer server_;
};

}  // namespace veldra::runner
