#pragma once
// The native pipe server: bind, events, send, close (and drop a refused client).

#include <QByteArray>
#include <QString>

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
  explicit IpcServer(KelvoHandle handle) : handle_(std::move(handle)) {}
  KelvoHandle handle_;
};

}  // namespace kelvo
