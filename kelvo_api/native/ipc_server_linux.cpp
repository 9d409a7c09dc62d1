#include "kelvo_api/native/ipc_server.h"
#include "kelvo_api/native/frame_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "kelvo_api/native/pipe_address.h"

namespace kelvo::native {

namespace {
std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

namespace {

// An owner-only listening socket at `path`.
int listenAt(const std::string& path) {
  sockaddr_un addr{};
  if (path.size() >= sizeof(addr.sun_path)) throw std::runtime_error("pipe path is too long: " + path);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(errnoText("socket"));
  ::unlink(path.c_str());  // a stale socket of an earlier run in our own folder
  const mode_t old = ::umask(0177);
  const int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::umask(old);
  if (rc != 0 || ::listen(fd, 4) != 0) {
    const std::string e = errnoText("bind");
    ::close(fd);
    throw std::runtime_error(e);
  }
  ::chmod(path.c_str(), 0600);
  return fd;
}

std::optional<uint32_t> peerPid(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.pid > 0) return static_cast<uint32_t>(cred.pid);
  return std::nullopt;
}

void watch(int epoll, int fd, int op) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  ::epoll_ctl(epoll, op, fd, &ev);
}

}  // namespace

std::shared_ptr<IpcServer> IpcServer::bind(const std::string& address) {
  const std::string path = pipeSocketPath(address);
  const int fd = listenAt(path);
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    ::close(fd);
    throw std::runtime_error(errnoText("pipe"));
  }
  std::shared_ptr<IpcServer> server(new IpcServer());
  server->path_ = path;
  server->listenFd_ = fd;
  server->wakeRead_ = wake[0];
  server->wakeWrite_ = wake[1];
  server->thread_ = std::thread([s = server.get()] { s->run(); });
  return server;
}

// One epoll set holds the listening socket while no client is connected, then the client's
// socket alone (a waiting second client must not keep it readable).
std::shared_ptr<IpcServer> IpcServer::bindPolled(const std::string& address) {
  const std::string path = pipeSocketPath(address);
  const int fd = listenAt(path);
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll < 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
    const std::string e = errnoText("epoll");
    if (epoll >= 0) ::close(epoll);
    ::close(fd);
    ::unlink(path.c_str());
    throw std::runtime_error(e);
  }
  watch(epoll, fd, EPOLL_CTL_ADD);
  std::shared_ptr<IpcServer> server(new IpcServer());
  server->path_ = path;
  server->listenFd_ = fd;
  server->polled_ = true;
  server->pollFd_ = epoll;
  return server;
}

std::vector<IpcEvent> IpcServer::pump(size_t budget, bool& ended) {
  std::vector<IpcEvent> out;
  ended = closing_ || polledEnded_;
  if (!polled_ || ended) return out;
  const int epoll = static_cast<int>(pollFd_);
  const int lfd = static_cast<int>(listenFd_);
  if (polledClient_ < 0) {
    const int cfd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (cfd < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return out;
      // As the threaded server: the failure, then the end of the stream.
      out.push_back({IpcEventKind::failed, std::nullopt, {}, errnoText("accept")});
      ::epoll_ctl(epoll, EPOLL_CTL_DEL, lfd, nullptr);
      polledEnded_ = true;
      ended = true;
      return out;
    }
    {
      std::lock_guard lock(sendMutex_);
      clientFd_ = cfd;
    }
    polledClient_ = cfd;
    polledFrames_ = std::make_unique<FrameReader>(kMaxFrame);
    ::epoll_ctl(epoll, EPOLL_CTL_DEL, lfd, nullptr);
    watch(epoll, cfd, EPOLL_CTL_ADD);
    out.push_back({IpcEventKind::connected, peerPid(cfd), {}, std::nullopt});
  }
  const int cfd = static_cast<int>(polledClient_);
  FrameReader& frames = *polledFrames_;
  static thread_local char chunk[64 * 1024];
  std::optional<std::string> reason;
  bool end = false;
  size_t taken = 0;
  for (;;) {
    const ssize_t r = ::recv(cfd, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (r > 0) {
      frames.append(chunk, size_t(r));
      while (auto frame = frames.next()) out.push_back({IpcEventKind::message, std::nullopt, std::move(*frame), std::nullopt});
      if (frames.error()) {
        reason = frames.error();
        end = true;
        break;
      }
      taken += size_t(r);
      // A short read emptied the socket; what comes later makes the set readable again.
      if (size_t(r) < sizeof(chunk) || taken >= budget) break;
      continue;
    }
    if (r == 0) {
      if (frames.midFrame()) reason = "connection ended inside a frame";
      end = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    {
      std::lock_guard lock(sendMutex_);
      if (clientFd_ == cfd) reason = errnoText("read");
    }
    end = true;
    break;
  }
  if (end) {
    bool dropped;
    {
      std::lock_guard lock(sendMutex_);
      dropped = clientFd_ != cfd;
      clientFd_ = -1;
    }
    ::epoll_ctl(epoll, EPOLL_CTL_DEL, cfd, nullptr);
    ::close(cfd);
    polledClient_ = -1;
    polledFrames_.reset();
    watch(epoll, lfd, EPOLL_CTL_ADD);
    out.push_back({IpcEventKind::disconnected, std::nullopt, {}, dropped ? std::optional<std::string>() : reason});
  }
  return out;
}

void IpcServer::run() {
  const int lfd = static_cast<int>(listenFd_);
  const int wake = static_cast<int>(wakeRead_);
  for (;;) {
    pollfd fds[2] = {{lfd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      emit({IpcEventKind::failed, std::nullopt, {}, errnoText("poll")});
      break;
    }
    if (fds[1].revents != 0) break;
    const int cfd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (cfd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      emit({IpcEventKind::failed, std::nullopt, {}, errnoText("accept")});
      break;
    }
    const std::optional<uint32_t> pid = peerPid(cfd);
    {
      std::lock_guard lock(sendMutex_);
      clientFd_ = cfd;
    }
    emit({IpcEventKind::connected, pid, {}, std::nullopt});
    std::optional<std::string> reason;
    // Buffered reading: one receive may carry many frames.
    FrameReader frames(kMaxFrame);
    static thread_local char chunk[64 * 1024];
    for (;;) {
      while (auto frame = frames.next()) emit({IpcEventKind::message, std::nullopt, std::move(*frame), std::nullopt});
      if (frames.error()) {
        reason = frames.error();
        break;
      }
      pollfd fds[2] = {{cfd, POLLIN, 0}, {wake, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        reason = errnoText("poll");
        break;
      }
      if (fds[1].revents != 0) break;
      const ssize_t r = ::recv(cfd, chunk, sizeof(chunk), 0);
      if (r == 0) {
        if (frames.midFrame()) reason = "connection ended inside a frame";
        break;
      }
      if (r < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        if (!closing_) {
          std::lock_guard lock(sendMutex_);
          if (clientFd_ == cfd) reason = errnoText("read");
        }
        break;
      }
      frames.append(chunk, size_t(r));
    }
    bool dropped;
    {
      std::lock_guard lock(sendMutex_);
      dropped = clientFd_ != cfd;
      clientFd_ = -1;
    }
    ::close(cfd);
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
  if (data.size() > kMaxFrame) throw std::runtime_error("message is too large");
  const uint32_t n = static_cast<uint32_t>(data.size());
  std::string frame(reinterpret_cast<const char*>(&n), 4);
  frame += data;
  if (!writeAll(static_cast<int>(clientFd_), frame.data(), frame.size())) throw std::runtime_error(errnoText("write"));
}

void IpcServer::dropClient() {
  std::lock_guard lock(sendMutex_);
  if (clientFd_ >= 0) {
    ::shutdown(static_cast<int>(clientFd_), SHUT_RDWR);
    clientFd_ = -2;  // marks the connection as dropped on purpose
  }
}

void IpcServer::close() {
  if (closing_) return;
  closing_ = true;
  if (wakeWrite_ >= 0) {
    const char b = 1;
    (void)!::write(static_cast<int>(wakeWrite_), &b, 1);
  }
  {
    std::lock_guard lock(sendMutex_);
    if (clientFd_ >= 0) ::shutdown(static_cast<int>(clientFd_), SHUT_RDWR);
  }
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  if (polledClient_ >= 0) ::close(static_cast<int>(polledClient_));
  if (pollFd_ >= 0) ::close(static_cast<int>(pollFd_));
  polledClient_ = pollFd_ = -1;
  if (listenFd_ >= 0) ::close(static_cast<int>(listenFd_));
  if (wakeRead_ >= 0) ::close(static_cast<int>(wakeRead_));
  if (wakeWrite_ >= 0) ::close(static_cast<int>(wakeWrite_));
  listenFd_ = wakeRead_ = wakeWrite_ = -1;
  ::unlink(path_.c_str());
}

}  // namespace kelvo::native
