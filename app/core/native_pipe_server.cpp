#include "core/pipe_server.h"

#include "kelvo_api/kelvo_ipc.h"

namespace veldra {

namespace {

class NativePipeServer final : public PipeServer {
 public:
  explicit NativePipeServer(kelvo::IpcServer server) : server_(std::move(server)) {}

  void listen(std::function<void(const PipeEvent&)> onEvent, std::function<void(const QString&)> onError,
              std::function<void()> onEnd) override {
    stream_ = server_.events();
    stream_->listen(
        [onEvent](const kelvo::IpcEvent& e) {
          PipeEvent p;
          p.kind = static_cast<PipeEventKind>(static_cast<int>(e.kind));
          p.pid = e.pid;
          p.data = e.data;
          p.error = e.error;
          onEvent(p);
        },
        onError, onEnd);
  }
  void cancelListen() override {
    if (stream_) stream_->cancel();
  }
  void send(const QByteArray& data) override { server_.send(data); }
  void dropClient() override { server_.dropClient(); }
  QCoro::Task<void> close() override {
    auto task = server_.close();
    co_await task;
  }

 private:
  kelvo::IpcServer server_;
  std::shared_ptr<kelvo::KelvoStream<kelvo::IpcEvent>> stream_;
};

}  // namespace

PipeBind nativePipeBind() {
  return [](const QString& address) -> QCoro::Task<std::shared_ptr<PipeServer>> {
    auto aw4 = kelvo::IpcServer::bind(address);
    kelvo::IpcServer server = co_await aw4;
    co_return std::make_shared<NativePipeServer>(std::move(server));
  };
}

}  // namespace veldra
