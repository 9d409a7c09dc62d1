#pragma once
// The pipe server: one client at a time, one message per frame, the client's process id
// with every connection. Events go to one sink; events before the sink is set are kept.
// A polled server has no thread of its own: its owner watches `pollFd` and calls `pump`
// on its own thread, so an answer wakes that thread once instead of a reader and then it.

#include <cstdint>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kelvo_api/native/frame_reader.h"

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
  // Not on Windows (throws there).
  static std::shared_ptr<IpcServer> bindPolled(const std::string& address);
  ~IpcServer();

  // Polled servers: readable when `pump` has something to do; stable for the server's life.
  int pollFd() const { return static_cast<int>(pollFd_); }
  // Accepts or reads what is ready without blocking, at most about `budget` bytes, and
  // returns the events in order. `ended` is set once the server is closed.
  std::vector<IpcEvent> pump(size_t budget, bool& ended);

  void setSink(Sink sink);
  // Hands one frame over without waiting for the client to read it: what the socket does not
  // take at once is queued and written as it becomes writable, behind any earlier frame.
  // Throws when no client is connected or the connection broke.
  void send(const std::string& data);
  // Drops the current client (a refused peer); the server keeps listening.
  void dropClient();
  void close();

  static constexpr uint32_t kMaxFrame = 256u * 1024u * 1024u;

 private:
  IpcServer() = default;
  void run();
  void emit(IpcEvent event);
  // Linux, under sendMutex_: writes queued frames as far as the socket takes them; false
  // once the connection broke. The writable watch follows the queue.
  bool flushOutbox();
  void watchWritable(bool on);
  void resetOutbox();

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
  // Polled mode.
  bool polled_ = false;
  bool polledEnded_ = false;
  std::intptr_t pollFd_ = -1;
  std::intptr_t polledClient_ = -1;
  std::unique_ptr<FrameReader> polledFrames_;
  // Linux: frames (or the rest of one) the client's socket has not taken yet.
  std::deque<std::string> outbox_;
  size_t outboxSent_ = 0;  // of the first frame
  bool writeWatched_ = false;
  std::optional<std::string> writeBroken_;
};

}  // namespace kelvo::native
