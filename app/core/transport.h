#pragma once
// The pipe transport: the native pipe server wrapped into explicit states and typed
// events, a binding that keeps one pair of channels while transports are replaced, and
// the one-shot connection waiter armed before the core is launched.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "base/completion.h"
#include "core/core_method.h"
#include "core/pipe_server.h"

namespace veldra {

enum class DesktopTransportState { idle, starting, ready, connected, failed, closed };

struct TransportReady {};
struct TransportConnected {
  std::optional<qint64> pid;
  int generation = 0;
};
struct TransportDisconnected {
  int generation = 0;
  std::exception_ptr error;  // StateError "IPC error: <reason>" when a reason was given
};
struct TransportFailed {
  std::exception_ptr error;
  QString stackTrace;
};
using DesktopTransportEvent = std::variant<TransportReady, TransportConnected, TransportDisconnected, TransportFailed>;

class IpcCoreTransport {
 public:
  explicit IpcCoreTransport(QString address, PipeBind bind = nativePipeBind(), Clock* clock = nullptr);
  ~IpcCoreTransport();
  IpcCoreTransport(const IpcCoreTransport&) = delete;
  IpcCoreTransport& operator=(const IpcCoreTransport&) = delete;

  Broadcast<DesktopTransportEvent>& events() { return events_; }
  Broadcast<QByteArray>& frames() { return frames_; }
  DesktopTransportState state() const { return state_; }
  const QString& address() const { return address_; }

  QCoro::Task<void> open();
  void send(const QByteArray& bytes);
  QCoro::Task<TransportConnected> waitUntilConnected(Millis timeout);
  QCoro::Task<void> close();
  // Only a client with this process id counts as connected; any other is dropped at once,
  // before anything is sent to it, and the server keeps waiting for the right one.
  void setExpectedPeerPid(std::optional<qint64> pid) { expectedPid_ = pid; }

 private:
  QCoro::Task<void> openSequence();
  QCoro::Task<void> closeSequence();
  void onNative(const PipeEvent& event);
  void fail(std::exception_ptr error, const QString& stack = {});
  Clock& clock() const { return clock_ != nullptr ? *clock_ : appClock(); }

  QString address_;
  PipeBind bind_;
  Clock* clock_;
  Broadcast<DesktopTransportEvent> events_;
  Broadcast<QByteArray> frames_;
  std::shared_ptr<PipeServer> server_;
  Subscription serverEvents_;
  std::optional<Completion<>> opening_;
  std::optional<Completion<>> closing_;
  DesktopTransportState state_ = DesktopTransportState::idle;
  std::optional<TransportConnected> connection_;
  std::optional<TransportFailed> failure_;
  int counter_ = 0;
  std::optional<qint64> expectedPid_;
  bool refusedPeer_ = false;
  // Callbacks and detached work check it: the transport may go while they are pending.
  Lifetime lifetime_;
};

class DesktopCoreTransportBinding {
 public:
  explicit DesktopCoreTransportBinding(std::unique_ptr<IpcCoreTransport> transport);
  ~DesktopCoreTransportBinding();

  Broadcast<DesktopTransportEvent>& events() { return events_; }
  Broadcast<QByteArray>& frames() { return frames_; }
  DesktopTransportState state() const { return transport_->state(); }
  IpcCoreTransport& transport() { return *transport_; }
  void setExpectedPeerPid(std::optional<qint64> pid) { transport_->setExpectedPeerPid(pid); }

  QCoro::Task<void> open() { return transport_->open(); }
  void send(const QByteArray& bytes) { transport_->send(bytes); }
  QCoro::Task<TransportConnected> waitUntilConnected(Millis timeout) { return transport_->waitUntilConnected(timeout); }
  QCoro::Task<void> replace(std::unique_ptr<IpcCoreTransport> next);
  QCoro::Task<void> close();

 private:
  void bindCurrent();
  void unbindCurrent();

  std::unique_ptr<IpcCoreTransport> transport_;
  Broadcast<DesktopTransportEvent> events_;
  Broadcast<QByteArray> frames_;
  Subscription currentEvents_;
  Subscription currentFrames_;
  std::optional<Completion<>> closing_;
};

// Armed on the binding's event channel before the core is launched; ends by connection,
// failure, end of channel or its own 10-second limit.
class TransportConnectionWaiter {
 public:
  explicit TransportConnectionWaiter(Broadcast<DesktopTransportEvent>& events, Clock* clock = nullptr,
                                     Millis limit = Millis(10000));
  ~TransportConnectionWaiter();
  QCoro::Task<TransportConnected> future();
  void cancel();

 private:
  void finish();
  Subscription events_;
  TimerHandle timer_;
  Completion<> done_;
  std::optional<TransportConnected> connected_;
  std::exception_ptr error_;
};

}  // namespace veldra
