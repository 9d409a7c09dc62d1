/*
 * Adapts kelvo's pipe server to the PipeServer interface. The bind function awaits a bound server
 * and moves it into the adapter, which forwards calls to it and turns each library event into a
 * PipeEvent for the listener.
 */
#include "core/pipe_server.h"

#include "kelvo_api/kelvo_ipc.h"

namespace veldra {

namespace {

class NativePipeServer final : public PipeServer {
 public:
  explicit NativePipeServer(kelvo::IpcServer server) : server_(std::move(server)) {}

  Subscription listen(std::function<void(const PipeEvent&)> onEvent, std::function<void(const QString&)> onError,
                      std::function<void()> onEnd) override {
    auto stream = server_.events();
    stream->listen(
        [onEvent](const kelvo::IpcEvent& e) {
          PipeEvent p;
          // The kind crosses by number, so both enums must keep the same order: 0 arrives as
          // connected, 3 as failed.
          p.kind = static_cast<PipeEventKind>(static_cast<int>(e.kind));
          p.pid = e.pid;
          p.data = e.data;
          p.error = e.error;
          onEvent(p);
        },
        onError, onEnd);
    // The closure keeps its own copy of stream, so it can be cancelled after listen has returned.
    return Subscription([stream] { stream->cancel(); });
  }
  void send(const QByteArray& data) override { server_.send(data); }
  void dropClient() override { server_.dropClient(); }
  QCoro::Task<void> close() override { co_await server_.close(); }

 private:
  kelvo::IpcServer server_;
};

}  // namespace

PipeBind nativePipeBind() {
  return [](const QString& address) -> QCoro::Task<std::shared_ptr<PipeServer>> {
    kelvo::IpcServer server = co_await kelvo::IpcServer::bind(address);
    co_return std::make_shared<NativePipeServer>(std::move(server));
  };
}

}  // namespace veldra
