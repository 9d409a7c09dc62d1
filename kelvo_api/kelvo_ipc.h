#pragma once
// The native pipe server: bind, events, send, close (and drop a refused client).
// Where the library can (not on Windows) the server is polled: the calling thread watches
// it in its event loop and reads its events itself, so an answer wakes that thread once
// instead of waking the library's reader and then posting to it.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

#include "kelvo_api/kelvo_lib.h"

namespace kelvo {

enum class IpcEventKind { connected, message, disconnected, failed };

struct IpcEvent {
  IpcEventKind kind = IpcEventKind::message;
  std::optional<quint32> pid;
  QByteArray data;
  std::optional<QString> error;
  bool operator==(const IpcEvent& o) const {
    return kind == o.kind && pid == o.pid && data.constData() == o.data.constData() && error == o.error;
  }
};

class IpcServer {
 public:
  static QCoro::Task<IpcServer> bind(const QString& address);
  std::shared_ptr<KelvoStream<IpcEvent>> events();
  void send(const QByteArray& data);
  void dropClient();
  QCoro::Task<void> close();
  void dispose() { handle_.dispose(); }

 private:
  struct Polled;
  explicit IpcServer(KelvoHandle handle, std::shared_ptr<Polled> polled = nullptr)
      : handle_(std::move(handle)), polled_(std::move(polled)) {}
  KelvoHandle handle_;
  std::shared_ptr<Polled> polled_;  // null: the library's reader thread posts the events
};

}  // namespace kelvo
