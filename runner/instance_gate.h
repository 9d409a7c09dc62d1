#pragma once
// One running instance per user. A start takes the startup lock (waiting for another start
// to get its window up), then looks for a running instance through its owner-only local
// socket: when one answers, this launch's arguments are handed to it and the start exits;
// when it is shutting down, the start waits for it to end and looks again; with none, this
// start becomes the instance (holding the instance lock for its whole life, which the OS
// drops even after a crash) and listens for later launches. Every wait has a limit: a start
// never hangs behind an instance that holds the lock but does not answer.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

#include "runner/handoff_message.h"

namespace veldra::runner {

enum class LaunchRoad { ownInstance, handedOff, failed };

struct LaunchDecision {
  LaunchRoad road = LaunchRoad::failed;
  int exitCode = 1;
  // Why a start failed, for the terminal; empty when the reason is the running instance's answer.
  QString message;
};

class InstanceGate : public QObject {
 public:
  // `folder` is the user's runtime folder (owner-only); the lock and socket files live there.
  explicit InstanceGate(QString folder, QObject* parent = nullptr);
  ~InstanceGate() override;

  // The per-user runtime folder the program uses.
  static QString defaultFolder();

  // Decides this start's road. Blocking: runs before the event loop. `waitLimit` bounds the
  // waits for the startup lock, for an instance to end and for a silent instance to answer.
  LaunchDecision claim(const QStringList& arguments, std::chrono::milliseconds replyLimit = std::chrono::seconds(5),
                       std::chrono::milliseconds waitLimit = kWaitLimit);
  // Own instance: accept later launches. False when the socket cannot be opened; listenError()
  // then says why.
  bool listen();
  const QString& listenError() const { return listenError_; }

  static constexpr std::chrono::milliseconds kWaitLimit{15000};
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
  bool takeStartupLock(std::chrono::milliseconds limit);
  bool tryInstanceLock();
  bool waitForInstanceToEnd(std::chrono::milliseconds limit);

  QString folder_;
  int startupLock_ = -1;
  int instanceLock_ = -1;
  bool exiting_ = false;
  QString listenError_;
  QLocalServer server_;
};

}  // namespace veldra::runner
