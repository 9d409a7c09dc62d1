#include <windows.h>

#include <stdexcept>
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
  // local clients are accepted.
  return CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                          1 << 20, 1 << 20, 0, security.attributes());
}
}  // namespace

std::shared_ptr<IpcServer> IpcServer::bind(const std::string& address) {
  const std::string path = pipeSocketPath(address);
  HANDLE pipe = createInstance(wide(path));
  if (pipe == INVALID_HANDLE_VALUE) throw std::runtime_error(lastError("CreateNamedPipe"));
  std::shared_ptr<IpcServer> server(new IpcServer());
  server->path_ = path;
  server->listenFd_ = reinterpret_cast<std::intptr_t>(pipe);
  server->thread_ = std::thread([s = server.get()] { s->run(); });
  return server;
}

void IpcServer::run() {
  platform_ = OpenThread(THREAD_TERMINATE, FALSE, GetCurrentThreadId());  // for CancelSynchronousIo
  HANDLE pipe = reinterpret_cast<HANDLE>(listenFd_);
  while (!closing_) {
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
      if (!closing_) emit({IpcEventKind::failed, std::nullopt, {}, lastError("ConnectNamedPipe")});
      break;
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
    char chunk[64 * 1024];
    for (;;) {
      DWORD got = 0;
      const BOOL ok = ReadFile(pipe, chunk, sizeof(chunk), &got, nullptr);
      if (!ok && GetLastError() == ERROR_MORE_DATA) {
        message.append(chunk, got);
        continue;
      }
      if (!ok) {
        const DWORD e = GetLastError();
        if (e != ERROR_BROKEN_PIPE && e != ERROR_OPERATION_ABORTED && !closing_) reason = lastError("ReadFile");
        break;
      }
      message.append(chunk, got);
      emit({IpcEventKind::message, std::nullopt, std::move(message), std::nullopt});
      message.clear();
    }
    bool dropped;
    {
      std::lock_guard lock(sendMutex_);
      dropped = clientFd_ == -2;
      clientFd_ = -1;
    }
    DisconnectNamedPipe(pipe);
    if (closing_) break;
    emit({IpcEventKind::disconnected, std::nullopt, {}, dropped ? std::optional<std::string>() : reason});
  }
  std::lock_guard lock(sinkMutex_);
  ended_ = true;
  if (sink_) sink_(nullptr);
}

void IpcServer::send(const std::string& data) {
  std::lock_guard lock(sendMutex_);
  if (clientFd_ < 0) throw std::runtime_error("no client is connected");
  DWORD written = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(clientFd_), data.data(), DWORD(data.size()), &written, nullptr) ||
      written != data.size()) {
    throw std::runtime_error(lastError("WriteFile"));
  }
}

void IpcServer::dropClient() {
  std::lock_guard lock(sendMutex_);
  if (clientFd_ >= 0) {
    if (platform_ != nullptr) CancelSynchronousIo(static_cast<HANDLE>(platform_));
    clientFd_ = -2;
  }
}

void IpcServer::close() {
  if (closing_.exchange(true)) return;
  if (thread_.joinable()) {
    // Wake a thread waiting for a client or a message.
    if (platform_ != nullptr) CancelSynchronousIo(static_cast<HANDLE>(platform_));
    HANDLE poke = CreateFileW(wide(path_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (poke != INVALID_HANDLE_VALUE) CloseHandle(poke);
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  if (listenFd_ != -1) CloseHandle(reinterpret_cast<HANDLE>(listenFd_));
  listenFd_ = -1;
  if (platform_ != nullptr) CloseHandle(static_cast<HANDLE>(platform_));
  platform_ = nullptr;
}

}  // namespace kelvo::native
