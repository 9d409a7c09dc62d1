#pragma once
// A pipe server in memory: the test plays the core.

#include <QByteArray>
#include <QList>

#include "core/pipe_server.h"

namespace veldra::test {

class FakePipeServer : public PipeServer {
 public:
  Subscription listen(std::function<void(const PipeEvent&)> onEvent, std::function<void(const QString&)>,
                      std::function<void()>) override {
    onEvent_ = std::move(onEvent);
    // The handle's action holds a raw this, so it must not run after the server is gone.
    return Subscription([this] { onEvent_ = nullptr; });
  }
  void send(const QByteArray& data) override { sent.push_back(data); }
  void dropClient() override { ++dropped; }
  QCoro::Task<void> close() override {
    closed = true;
    co_return;
  }
  void connect(quint32 pid) { fire({PipeEventKind::connected, pid, {}, std::nullopt}); }
  void disconnect() { fire({PipeEventKind::disconnected, std::nullopt, {}, std::nullopt}); }
  void message(const QByteArray& data) { fire({PipeEventKind::message, std::nullopt, data, std::nullopt}); }
  void fire(const PipeEvent& e) {
    if (onEvent_) onEvent_(e);
  }

  QList<QByteArray> sent;
  int dropped = 0;
  bool closed = false;

 private:
  std::function<void(const PipeEvent&)> onEvent_;
};

inline PipeBind fakeBind(std::shared_ptr<FakePipeServer> server) {
  return [server](const QString&) -> QCoro::Task<std::shared_ptr<PipeServer>> { co_return server; };
}

}  // namespace veldra::test
