#pragma once
// windowsPipeName() lives with the other identifiers.
#include "base/ids.h"
// The pipe server as the transport sees it: bind at an address, one stream of events,
// send one message, close. The default is the native library's server; tests put a fake.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"

namespace veldra {

enum class PipeEventKind { connected, message, disconnected, failed };

struct PipeEvent {
  PipeEventKind kind = PipeEventKind::message;
  std::optional<quint32> pid;
  QByteArray data;
  std::optional<QString> error;
};

class PipeServer {
 public:
  virtual ~PipeServer() = default;
  // Starts the event stream; items arrive on the caller's thread, in order, until the
  // returned handle goes.
  virtual Subscription listen(std::function<void(const PipeEvent&)> onEvent,
                              std::function<void(const QString&)> onError, std::function<void()> onEnd) = 0;
  // One call is one message; throws on failure.
  virtual void send(const QByteArray& data) = 0;
  // Ends the current client's connection; the server keeps listening.
  virtual void dropClient() = 0;
  virtual QCoro::Task<void> close() = 0;
};

using PipeBind = std::function<QCoro::Task<std::shared_ptr<PipeServer>>(const QString& address)>;

// The native library's pipe server (requires the bindings to be initialised).
PipeBind nativePipeBind();


}  // namespace veldra
