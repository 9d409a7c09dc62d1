#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelvo_api/native/ipc_server.h"
#include "kelvo_api/native/pipe_address.h"

namespace kelvo::native {

namespace {
std::string lastError(const char* what) { return std::string(what) + " failed with error " + std::to_string(GetLastError()); }
std::wstring wide(const std::string& s) {
  std::wstring out(s.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), out.data(), int(out.size()));
  out.resize(size_t(n > 0 ? n : 0));
  return out;
}
// The pipe's security: a DACL that lets in only the account this process runs as, plus
// LocalSystem, the account under which the helper service starts the core. Everybody else
// (other users, anonymous, network logons) is refused at open, as the Linux socket is
// owner-only.
class OwnerOnlySecurity {
 public:
  OwnerOnlySecurity() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) throw std::runtime_error(lastError("OpenProcessToken"));
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(size);
    const BOOL ok = size > 0 && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
    const DWORD error = GetLastError();
    CloseHandle(token);
    if (!ok) {
      SetLastError(error);
      throw std::runtime_error(lastError("GetTokenInformation"));
    }
    PSID owner = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
    DWORD systemSize = SECURITY_MAX_SID_SIZE;
    system_.resize(systemSize);
    if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, system_.data(), &systemSize)) {
      throw std::runtime_error(lastError("CreateWellKnownSid"));
    }
    const DWORD aclSize = sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(owner) +
                          GetLengthSid(system_.data());
    acl_.resize(aclSize);
    auto* acl = reinterpret_cast<PACL>(acl_.data());
    if (!InitializeAcl(acl, aclSize, ACL_REVISION) || !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, owner) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, system_.data()) ||
        !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&descriptor_, owner, FALSE) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE)) {
      throw std::runtime_error(lastError("building the pipe's security descriptor"));
    }
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
  }
  OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
  OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  std::vector<unsigned char> user_;
  std::vector<unsigned char> system_;
  std::vector<unsigned char> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

HANDLE createInstance(const std::wstring& name) {
  OwnerOnlySecurity security;
  // Message mode keeps one write as one message; a single instance serves one client; only
  // local clients are accepted. Overlapped: Windows serialises synchronous I/O on one handle,
  // so a pending read would hold every send back until the client wrote.
  return CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                          1 << 20, 1 << 20, 0, security.attributes());
}

HANDLE newEvent(bool manualReset) {
  HANDLE e = CreateEventW(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr);
  if (e == nullptr) throw std::runtime_error(lastError("CreateEvent"));
  return e;
}

// A write handed to the system; its bytes and OVERLAPPED live until it completes.
struct PendingWrite {
  OVERLAPPED overlapped{};
  std::string data;
  ~PendingWrite() {
    if (overlapped.hEvent != nullptr) CloseHandle(overlapped.hEvent);
  }
};

struct WinState {
  HANDLE stop = nullptr;  // manual reset: the server closes
  HANDLE drop = nullptr;  // auto reset: the current client is dropped
  std::vector<std::unique_ptr<PendingWrite>> writes;  // guarded by the send mutex
};

WinState& stateOf(void* platform) { return *static_cast<WinState*>(platform); }

// Waits for an overlapped operation, or for `stop`/`drop`; false (operation cancelled and
// finished) when one of those came first.
bool awaitIo(HANDLE pipe, OVERLAPPED& ov, const WinState& state) {
  const HANDLE waits[] = {ov.hEvent, state.stop, state.drop};
  const DWORD which = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
  if (which == WAIT_OBJECT_0) return true;
  CancelIoEx(pipe, &ov);
  DWORD ignored = 0;
  GetOverlappedResult(pipe, &ov, &ignored, TRUE);
  return false;
}

// Finishes the writes that completed; with `cancel` all of them (the client is gone).
void reapWrites(HANDLE pipe, WinState& state, bool cancel) {
  auto& writes = state.writes;
  for (auto it = writes.begin(); it != writes.end();) {
    if (!cancel && !HasOverlappedIoCompleted(&(*it)->overlapped)) {
      ++it;
      continue;
    }
    if (cancel) CancelIoEx(pipe, &(*it)->overlapped);
    DWORD ignored = 0;
    GetOverlappedResult(pipe, &(*it)->overlapped, &ignored, TRUE);
    it = writes.erase(it);
  }
}
}  // namespace

std::shared_ptr<IpcServer> IpcServer::bindPolled(const std::string&) {
  throw std::runtime_error("polled pipe servers are not available on Windows");
}

std::vector<IpcEvent> IpcServer::pump(size_t, bool& ended) {
  ended = true;
  return {};
}

std::shared_ptr<IpcServer> IpcServer::bind(const std::string& address) {
  const std::string path = pipeSocketPath(address);
  HANDLE pipe = createInstance(wide(path));
  if (pipe == INVALID_HANDLE_VALUE) throw std::runtime_error(lastError("CreateNamedPipe"));
  std::shared_ptr<IpcServer> server(new IpcServer());
  auto state = std::make_unique<WinState>();
  try {
    state->stop = newEvent(true);
    state->drop = newEvent(false);
  } catch (...) {
    if (state->stop != nullptr) CloseHandle(state->stop);
    CloseHandle(pipe);
    throw;
  }
  server->path_ = path;
  server->listenFd_ = reinterpret_cast<std::intptr_t>(pipe);
  server->platform_ = state.release();
  server->thread_ = std::thread([s = server.get()] { s->run(); });
  return server;
}

void IpcServer::run() {
  WinState& state = stateOf(platform_);
  HANDLE pipe = reinterpret_cast<HANDLE>(listenFd_);
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  while (!closing_ && ov.hEvent != nullptr) {
    ResetEvent(ov.hEvent);
    bool connected = ConnectNamedPipe(pipe, &ov) != 0;
    if (!connected) {
      const DWORD e = GetLastError();
      if (e == ERROR_PIPE_CONNECTED) {
        connected = true;
      } else if (e == ERROR_IO_PENDING) {
        DWORD ignored = 0;
        connected = awaitIo(pipe, ov, state) && GetOverlappedResult(pipe, &ov, &ignored, FALSE);
        if (!connected && closing_) break;
        if (!connected && WaitForSingleObject(state.stop, 0) != WAIT_OBJECT_0) continue;  // a drop before a client
      }
      if (!connected) {
        if (!closing_) emit({IpcEventKind::failed, std::nullopt, {}, lastError("ConnectNamedPipe")});
        break;
      }
    }
    ULONG pid = 0;
    std::optional<uint32_t> peer;
    if (GetNamedPipeClientProcessId(pipe, &pid)) peer = pid;
    {
      std::lock_guard lock(sendMutex_);
      clientFd_ = listenFd_;
    }
    emit({IpcEventKind::connected, peer, {}, std::nullopt});
    std::optional<std::string> reason;
    std::string message;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
      ResetEvent(ov.hEvent);
      DWORD got = 0;
      // The count always comes from the completion: a read that ends at once with
      // ERROR_MORE_DATA reports none through ReadFile on an overlapped handle.
      BOOL ok = ReadFile(pipe, chunk.data(), DWORD(chunk.size()), nullptr, &ov);
      DWORD error = ok ? ERROR_SUCCESS : GetLastError();
      if (ok || error == ERROR_IO_PENDING || error == ERROR_MORE_DATA) {
        if (error == ERROR_IO_PENDING && !awaitIo(pipe, ov, state)) break;  // closing or dropped
        ok = GetOverlappedResult(pipe, &ov, &got, FALSE);
        error = ok ? ERROR_SUCCESS : GetLastError();
      }
      if (!ok && error != ERROR_MORE_DATA) {
        if (error != ERROR_BROKEN_PIPE && error != ERROR_OPERATION_ABORTED && !closing_) {
          SetLastError(error);
          reason = lastError("ReadFile");
        }
        break;
      }
      message.append(chunk.data(), got);
      // The same bound as the Linux frames: a larger message ends the connection.
      if (message.size() > kMaxFrame) {
        reason = "message of more than " + std::to_string(kMaxFrame) + " bytes is too large";
        break;
      }
      if (!ok) continue;  // ERROR_MORE_DATA: the rest of the message follows
      emit({IpcEventKind::message, std::nullopt, std::move(message), std::nullopt});
      message.clear();
    }
    bool dropped;
    {
      std::lock_guard lock(sendMutex_);
      dropped = clientFd_ == -2;
      clientFd_ = -1;
      reapWrites(pipe, state, true);
    }
    DisconnectNamedPipe(pipe);
    if (closing_) break;
    emit({IpcEventKind::disconnected, std::nullopt, {}, dropped ? std::optional<std::string>() : reason});
  }
  if (ov.hEvent != nullptr) CloseHandle(ov.hEvent);
  std::lock_guard lock(sinkMutex_);
  ended_ = true;
  if (sink_) sink_(nullptr);
}

void IpcServer::send(const std::string& data) {
  std::lock_guard lock(sendMutex_);
  if (clientFd_ < 0) throw std::runtime_error("no client is connected");
  if (data.size() > kMaxFrame) throw std::runtime_error("message is too large");
  HANDLE pipe = reinterpret_cast<HANDLE>(clientFd_);
  WinState& state = stateOf(platform_);
  reapWrites(pipe, state, false);
  // The bytes are handed to the system; the client reads them when it will.
  auto write = std::make_unique<PendingWrite>();
  write->data = data;
  write->overlapped.hEvent = newEvent(true);
  DWORD written = 0;
  if (WriteFile(pipe, write->data.data(), DWORD(write->data.size()), nullptr, &write->overlapped)) {
    GetOverlappedResult(pipe, &write->overlapped, &written, FALSE);
    if (written != write->data.size()) throw std::runtime_error("WriteFile wrote a part of the message");
    return;
  }
  if (GetLastError() != ERROR_IO_PENDING) throw std::runtime_error(lastError("WriteFile"));
  state.writes.push_back(std::move(write));
}

void IpcServer::dropClient() {
  std::lock_guard lock(sendMutex_);
  if (clientFd_ >= 0) {
    SetEvent(stateOf(platform_).drop);
    clientFd_ = -2;
  }
}

void IpcServer::close() {
  if (closing_.exchange(true)) return;
  if (platform_ != nullptr) SetEvent(stateOf(platform_).stop);
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      // Closed from its own event: the loop still runs and ends on `stop`; its handles stay.
      thread_.detach();
      return;
    }
    thread_.join();
  }
  if (listenFd_ != -1) CloseHandle(reinterpret_cast<HANDLE>(listenFd_));
  listenFd_ = -1;
  if (platform_ != nullptr) {
    WinState* state = static_cast<WinState*>(platform_);
    CloseHandle(state->stop);
    CloseHandle(state->drop);
    delete state;
  }
  platform_ = nullptr;
}

}  // namespace kelvo::native
