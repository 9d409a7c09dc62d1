// The native library's Windows pipe server exercised for real (run under Wine by
// scripts/cross-check-windows --wine): a client end over the named pipe, messages both ways
// at once, a send while the server's read is pending, and the message size cap.
// Prints "N passed, N failed".

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "kelvo_api/native/ipc_server.h"
#include "tests/windows/check_tally.h"

using namespace kelvo::native;
using namespace std::chrono_literals;

using veldra::wine_check::check;

namespace {

// The events the server hands to its sink, waited for in order.
class EventQueue {
 public:
  void push(const IpcEvent* e) {
    std::lock_guard lock(mutex_);
    if (e == nullptr) {
      ended_ = true;
    } else {
      events_.push_back(*e);
    }
    changed_.notify_all();
  }
  std::optional<IpcEvent> next(std::chrono::milliseconds within = 10s) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, within, [&] { return !events_.empty(); })) return std::nullopt;
    IpcEvent e = std::move(events_.front());
    events_.pop_front();
    return e;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<IpcEvent> events_;
  bool ended_ = false;
};

// The client end, overlapped so that its own reads and writes do not wait for each other.
class PipeClient {
 public:
  explicit PipeClient(const std::wstring& name) {
    handle_ = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                          nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return;
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(handle_, &mode, nullptr, nullptr);
  }
  ~PipeClient() { close(); }
  PipeClient(const PipeClient&) = delete;
  PipeClient& operator=(const PipeClient&) = delete;

  DWORD lastError = 0;
  size_t lastPartial = 0;
  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
  void close() {
    if (open()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

  // One message written whole; false on failure or when it takes longer than `within`.
  bool write(const std::string& data, DWORD within = 10000) {
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD done = 0;
    bool ok = WriteFile(handle_, data.data(), DWORD(data.size()), nullptr, &ov) != 0;
    if (ok || GetLastError() == ERROR_IO_PENDING) ok = finish(ov, done, ok ? 0 : within);
    CloseHandle(ov.hEvent);
    return ok && done == data.size();
  }

  // One message read whole; nullopt on failure or time-out.
  std::optional<std::string> read(DWORD within = 10000) {
    std::string message;
    // One read takes a whole test message: Wine does not complete a second read of the rest
    // of a message whose write is still pending.
    std::string chunk(4u << 20, '\0');
    for (;;) {
      OVERLAPPED ov{};
      ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      DWORD got = 0;
      // The count comes from the completion: an overlapped read that ends at once with
      // ERROR_MORE_DATA need not report it.
      BOOL ok = ReadFile(handle_, chunk.data(), DWORD(chunk.size()), nullptr, &ov);
      DWORD error = ok ? ERROR_SUCCESS : GetLastError();
      if (ok || error == ERROR_IO_PENDING || error == ERROR_MORE_DATA) {
        ok = finish(ov, got, error == ERROR_IO_PENDING ? within : 0);
        error = ok ? ERROR_SUCCESS : GetLastError();
      }
      CloseHandle(ov.hEvent);
      if (!ok && error != ERROR_MORE_DATA) {
        lastError = error;
        lastPartial = message.size();
        return std::nullopt;
      }
      message.append(chunk.data(), got);
      if (ok) return message;
    }
  }

 private:
  // Waits `within` for a pending operation (0: it already ended; an ending with
  // ERROR_MORE_DATA need not signal the event).
  bool finish(OVERLAPPED& ov, DWORD& done, DWORD within) {
    if (within > 0 && WaitForSingleObject(ov.hEvent, within) != WAIT_OBJECT_0) {
      CancelIoEx(handle_, &ov);
      GetOverlappedResult(handle_, &ov, &done, TRUE);
      SetLastError(ERROR_TIMEOUT);
      return false;
    }
    return GetOverlappedResult(handle_, &ov, &done, FALSE) != 0;
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

std::string pattern(size_t size, char seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = char(seed + char(i % 251));
  return s;
}

bool isKind(const std::optional<IpcEvent>& e, IpcEventKind kind) { return e && e->kind == kind; }

}  // namespace

int main() {
  const std::string address = "\\\\.\\pipe\\veldra-pipe-check-" + std::to_string(GetCurrentProcessId());
  const std::wstring name(address.begin(), address.end());
  std::shared_ptr<IpcServer> server;
  try {
    server = IpcServer::bind(address);
  } catch (const std::exception& e) {
    check(false, std::string("bind: ") + e.what());
    return veldra::wine_check::tally();
  }
  EventQueue events;
  server->setSink([&events](const IpcEvent* e) { events.push(e); });

  {
    PipeClient client(name);
    check(client.open(), "client opens the pipe");
    const auto connected = events.next();
    check(isKind(connected, IpcEventKind::connected) && connected->pid == GetCurrentProcessId(),
          "connection reported with the client's process id");
    PipeClient second(name);
    check(!second.open(), "a second client is refused while one is connected");

    // The server's read is pending now: the send must not wait until the client writes.
    auto sent = std::async(std::launch::async, [&] {
      try {
        server->send("first from the server");
        return true;
      } catch (...) {
        return false;
      }
    });
    const bool prompt = sent.wait_for(3s) == std::future_status::ready;
    check(prompt, "the first send returns while the server's read is pending");
    if (!prompt) client.write("unblock");  // lets a held-back send finish so the check can end
    check(sent.get(), "the first send succeeds");
    check(client.read() == std::string("first from the server"), "the client reads the first message");

    check(client.write("hello from the client"), "the client writes a message");
    const auto hello = events.next();
    check(isKind(hello, IpcEventKind::message) && hello->data == "hello from the client",
          "the server reads the client's message");

    // Both ways at once, each message larger than the pipe's buffer, so neither write can
    // complete before the other side reads; a few rounds.
    const std::string down = pattern(3u << 20, 'a'), up = pattern(3u << 20, 'k');
    int sendsOk = 0, writesOk = 0, downOk = 0, upOk = 0;
    std::string seen;
    for (int round = 0; round < 3; ++round) {
      // The client's read is pending first: under Wine a read started after a large write
      // went pending may not complete.
      auto clientReads = std::async(std::launch::async, [&] { return client.read(); });
      Sleep(200);
      auto serverSends = std::async(std::launch::async, [&] {
        try {
          server->send(down);
          return true;
        } catch (...) {
          return false;
        }
      });
      auto clientWrites = std::async(std::launch::async, [&] { return client.write(up); });
      const auto m = clientReads.get();
      downOk += m == down ? 1 : 0;
      const auto e = events.next();
      upOk += isKind(e, IpcEventKind::message) && e->data == up ? 1 : 0;
      sendsOk += serverSends.get() ? 1 : 0;
      writesOk += clientWrites.get() ? 1 : 0;
      seen += " " + (m ? std::to_string(m->size()) : "error " + std::to_string(client.lastError) + " after " + std::to_string(client.lastPartial)) + "/" +
              (e ? std::to_string(e->data.size()) : std::string("none"));
    }
    check(sendsOk == 3, "the server's large sends succeed");
    check(writesOk == 3, "the client's large writes succeed");
    check(downOk == 3, "the client reads the server's large messages whole");
    check(upOk == 3, "the server reads the client's large messages whole");
    if (downOk + upOk < 6) std::printf("rounds (client read/server read):%s\n", seen.c_str());

    // A message larger than the pipe's buffer is handed over without waiting for the client
    // to read it (a synchronous write would hold the send until then). The client leaves it
    // unread: under Wine a read started after such a write is pending may not complete.
    const std::string unread = pattern(3u << 20, 'u');
    auto handed = std::async(std::launch::async, [&] {
      try {
        server->send(unread);
        return true;
      } catch (...) {
        return false;
      }
    });
    const bool handedOver = handed.wait_for(3s) == std::future_status::ready;
    check(handedOver, "a send larger than the pipe's buffer returns before the client reads");
    if (!handedOver) client.read();  // lets a held-back send finish so the check can end
    check(handed.get(), "that send succeeds");

    // The size cap: a send beyond it is refused, a received message beyond it ends the connection.
    const std::string oversized(size_t(IpcServer::kMaxFrame) + 1, 'x');
    bool refused = false;
    try {
      server->send(oversized);
    } catch (const std::exception& e) {
      refused = std::string(e.what()) == "message is too large";
    }
    check(refused, "a send beyond the size cap is refused");
    client.write(oversized, 60000);
    const auto dropped = events.next(60s);
    check(isKind(dropped, IpcEventKind::disconnected) && dropped->error &&
              dropped->error->find("too large") != std::string::npos,
          "a received message beyond the size cap ends the connection with the reason");
  }

  // The server listens again after a client left.
  {
    std::unique_ptr<PipeClient> again;
    for (int i = 0; i < 50; ++i) {
      again = std::make_unique<PipeClient>(name);
      if (again->open()) break;
      Sleep(100);
    }
    check(again->open() && isKind(events.next(), IpcEventKind::connected), "a new client connects after the first left");
    bool sent = true;
    try {
      server->send("again");
    } catch (...) {
      sent = false;
    }
    check(sent && again->read() == std::string("again"), "the new client receives messages");
  }
  server->close();
  return veldra::wine_check::tally();
}
