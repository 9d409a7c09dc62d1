#pragma once
// The pipe server: one client at a time, one message per frame, the client's process id
// with every connection. Events go to one sink; events before the sink is set are kept.

#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelvo::native {

enum class IpcEventKind : int32_t { connected = 0, message = 1, disconnected = 2, failed = 3 };

struct IpcEvent {
  IpcEventKind kind = IpcEventKind::message;
  std::optional<uint32_t> pid;
  std::string data;
  std::optional<std::string> error;
};

class IpcServer {
 public:
  using Sink = std::function<void(const IpcEvent*)>;  // nullptr: the stream ended

  // Throws std::runtime_error with the reason.
  static std::shared_ptr<IpcServer> bind(const std::string& address);
  ~IpcServer();

  void setSink(Sink sink);
  // Throws when no client is connected or the write fails.
  void send(const std::string& data);
  // Drops the current client (a refused peer); the server keeps listening.
  void dropClient();
  void close();

  static constexpr uint32_t kMaxFrame = 256u * 1024u * 1024u;

 private:
  IpcServer() = default;
  void run();
  void emit(IpcEvent event);

  std::string path_;
  std::intptr_t listenFd_ = -1;
  std::intptr_t clientFd_ = -1;
  std::intptr_t wakeRead_ = -1;
  std::intptr_t wakeWrite_ = -1;
  std::mutex sendMutex_;
  std::mutex sinkMutex_;
  Sink sink_;
  std::vector<IpcEvent> early_;
  bool ended_ = false;
  std::atomic<bool> closing_{false};
  std::thread thread_;
  void* platform_ = nullptr;
};

}  // namespace kelvo::native
