/*
 * Serves one client at a time over a Unix stream socket, with length-prefixed frames in both
 * directions. A server from bind runs its own thread, which accepts, reads and emits events to the
 * sink; one from bindPolled does the same work inside pump on its owner's thread and returns the
 * events. In both modes send queues a frame and writes what the socket takes, and the reading side
 * flushes the rest later. sendMutex_ guards clientFd_ and the outbox, which senders share with the
 * reader. The reading side closes a client's descriptor when its connection ends, while dropClient
 * merely shuts the connection down.
 */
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
// Reads errno at the time of the call, so it has to run before any cleanup that could change
// errno.
std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Empties the wake pipe (non-blocking); the state it signals is read afterwards.
void drain(int fd) {
  char sink[64];
  while (::read(fd, sink, sizeof(sink)) > 0) {
  }
}

}  // namespace

namespace {

// An owner-only listening socket at `path`.
int listenAt(const std::string& path) {
  sockaddr_un addr{};
  // sun_path holds 108 bytes on Linux including the terminating zero, so 107 is the longest path
  // that fits.
  if (path.size() >= sizeof(addr.sun_path)) throw std::runtime_error("pipe path is too long: " + path);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(errnoText("socket"));
  ::unlink(path.c_str());  // a stale socket of an earlier run in our own folder
  // The socket file gets its mode at bind, so the mask has to be in place by then: 0777 without
  // 0177 leaves 0600, and other users cannot connect even for a moment.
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

// The kernel supplies these credentials, so the client cannot simply claim another process id. A
// failed query or an id of 0 counts as unknown.
std::optional<uint32_t> peerPid(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.pid > 0) return static_cast<uint32_t>(cred.pid);
  return std::nullopt;
}

void watch(int epoll, int fd, int op, uint32_t events = EPOLLIN) {
  epoll_event ev{};
  ev.events = events;
  ev.data.fd = fd;
  ::epoll_ctl(epoll, op, fd, &ev);
}

}  // namespace

std::shared_ptr<IpcServer> IpcServer::bind(const std::string& address) {
  const std::string path = pipeSocketPath(address);
  const int fd = listenAt(path);
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(fd);
    throw std::runtime_error(errnoText("pipe"));
  }
  std::shared_ptr<IpcServer> server(new IpcServer());
  server->path_ = path;
  server->listenFd_ = fd;
  server->wakeRead_ = wake[0];
  server->wakeWrite_ = wake[1];
  // The thread gets a plain pointer: a shared_ptr held by it would keep the server alive, and the
  // destructor that stops the thread would never run.
  server->thread_ = std::thread([s = server.get()] { s->run(); });
  return server;
}

// One epoll set holds the listening socket while no client is connected, then the client's
// socket alone (a waiting second client must not keep it readable).
std::shared_ptr<IpcServer> IpcServer::bindPolled(const std::string& address) {
  const std::string path = pipeSocketPath(address);
  const int fd = listenAt(path);
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  // pump must not block, and a client may have gone again between the readiness report and the
  // accept.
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
      // Senders on other threads read clientFd_, hence the lock. polledClient_ is the pumping
      // side's own copy and still names the descriptor after dropClient has overwritten clientFd_.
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
  {
    std::lock_guard lock(sendMutex_);
    // Writes what an earlier send left queued, and also picks up a write error that send has
    // recorded. A dropped client is skipped.
    if (clientFd_ == cfd && !flushOutbox()) {
      reason = writeBroken_;
      end = true;
    }
  }
  size_t taken = 0;
  while (!end) {
    const ssize_t r = ::recv(cfd, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (r > 0) {
      frames.append(chunk, size_t(r));
      while (auto frame = frames.next()) out.push_back({IpcEventKind::message, std::nullopt, std::move(*frame), std::nullopt});
      if (frames.error()) {
        reason = frames.error();
        end = true;
        break;
      }
      // The budget is checked after whole chunks and can be overshot: with a budget of 100000, the
      // first full chunk gives 65536 and reading goes on, the second gives 131072 and it stops.
      // Bytes left in the socket keep the level-triggered set readable, so the next pump continues
      // there.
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
      // After a deliberate drop clientFd_ no longer equals cfd, and a read error that follows from
      // it is not reported.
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
      // Cleared under the lock before the descriptor is closed; otherwise a send could write to an
      // unrelated file that has been given the same number.
      clientFd_ = -1;
      resetOutbox();
    }
    ::epoll_ctl(epoll, EPOLL_CTL_DEL, cfd, nullptr);
    ::close(cfd);
    polledClient_ = -1;
    polledFrames_.reset();
    // Only now can a waiting client make the set readable again; the next pump accepts it.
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
    if (fds[1].revents != 0) {
      drain(wake);
      if (closing_) break;
      // A wake byte may be left over from a send to the previous client; with no connection
      // waiting, accept would block.
      if (fds[0].revents == 0) continue;
    }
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
    // Events are emitted without sendMutex_, so a sink can answer with send straight away.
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
      // Writability is asked for only while something is queued. An idle socket is nearly always
      // writable, and poll would return at once in an endless loop.
      short wanted = POLLIN;
      {
        std::lock_guard lock(sendMutex_);
        if (!outbox_.empty()) wanted |= POLLOUT;
      }
      pollfd fds[2] = {{cfd, wanted, 0}, {wake, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        reason = errnoText("poll");
        break;
      }
      // Woken by a send that left part of a frame queued, or by close.
      if (fds[1].revents != 0) {
        drain(wake);
        if (closing_) break;
      }
      if (fds[0].revents & POLLOUT) {
        std::lock_guard lock(sendMutex_);
        if (clientFd_ == cfd && !flushOutbox()) {
          reason = writeBroken_;
          break;
        }
      }
      // Hang-up and error also lead to recv, which then tells how the connection ended. A mere
      // wake-up or a finished flush goes round again.
      if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      // The accepted socket is a blocking one in this mode, so the flag keeps a needless wake-up
      // from stalling the thread and with it the outbox.
      const ssize_t r = ::recv(cfd, chunk, sizeof(chunk), MSG_DONTWAIT);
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
      // A client dropped on purpose is reported as disconnected without a reason.
      dropped = clientFd_ != cfd;
      clientFd_ = -1;
      resetOutbox();
    }
    ::close(cfd);
    // On close the sink gets just the end of the stream, with no disconnected event before it.
    if (closing_) break;
    emit({IpcEventKind::disconnected, std::nullopt, {}, dropped ? std::optional<std::string>() : reason});
  }
  // setSink takes the same lock, so a sink set later finds ended_ and still learns of the end.
  std::lock_guard lock(sinkMutex_);
  ended_ = true;
  if (sink_) sink_(nullptr);
}

void IpcServer::send(const std::string& data) {
  std::lock_guard lock(sendMutex_);
  if (clientFd_ < 0) throw std::runtime_error("no client is connected");
  if (writeBroken_) throw std::runtime_error(*writeBroken_);
  // The limit matches the one the reader applies and also keeps the size within the 32-bit length
  // field.
  if (data.size() > kMaxFrame) throw std::runtime_error("message is too large");
  const uint32_t n = static_cast<uint32_t>(data.size());
  std::string frame;
  frame.reserve(4 + data.size());
  // The length goes out in host byte order, as FrameReader expects: the message "hi" becomes a
  // frame of 6 bytes, 4 for the length 2 and then the text.
  frame.append(reinterpret_cast<const char*>(&n), 4);
  frame += data;
  outbox_.push_back(std::move(frame));
  if (!flushOutbox()) throw std::runtime_error(*writeBroken_);
}

// The caller must hold sendMutex_. Once a write has failed, the stored error makes later calls
// fail too until resetOutbox prepares for the next client.
bool IpcServer::flushOutbox() {
  if (writeBroken_) return false;
  const int fd = static_cast<int>(clientFd_);
  while (!outbox_.empty()) {
    const std::string& frame = outbox_.front();
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the program.
    const ssize_t w = ::send(fd, frame.data() + outboxSent_, frame.size() - outboxSent_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      writeBroken_ = errnoText("write");
      outbox_.clear();
      outboxSent_ = 0;
      watchWritable(false);
      return false;
    }
    // A short write keeps the frame at the front: if 4 of 6 bytes were taken, the next write
    // starts at offset 4 with 2 bytes left. No later frame can slip in between.
    outboxSent_ += static_cast<size_t>(w);
    if (outboxSent_ == frame.size()) {
      outbox_.pop_front();
      outboxSent_ = 0;
    }
  }
  watchWritable(!outbox_.empty());
  return true;
}

void IpcServer::watchWritable(bool on) {
  // Acts on a change only, which saves a system call for each frame that the socket takes whole.
  if (on == writeWatched_) return;
  writeWatched_ = on;
  if (polled_) {
    if (pollFd_ >= 0 && clientFd_ >= 0) {
      // Watching for writability with an empty queue would keep the epoll set readable and wake
      // the owner without end.
      watch(static_cast<int>(pollFd_), static_cast<int>(clientFd_), EPOLL_CTL_MOD, on ? EPOLLIN | EPOLLOUT : EPOLLIN);
    }
    return;
  }
  // The reader thread polls for writability while the queue holds something.
  if (on && wakeWrite_ >= 0) {
    const char b = 1;
    (void)!::write(static_cast<int>(wakeWrite_), &b, 1);
  }
}

// Brings the write state back to that of a fresh connection, so neither a half-sent frame nor an
// old error reaches the next client. writeWatched_ is false because a new client is first watched
// for input alone.
void IpcServer::resetOutbox() {
  outbox_.clear();
  outboxSent_ = 0;
  writeWatched_ = false;
  writeBroken_.reset();
}

void IpcServer::dropClient() {
  std::lock_guard lock(sendMutex_);
  // Shutting down without closing lets the reading side see the end of the connection and close
  // the descriptor itself, so its number cannot be reused while still being polled.
  if (clientFd_ >= 0) {
    ::shutdown(static_cast<int>(clientFd_), SHUT_RDWR);
    clientFd_ = -2;  // marks the connection as dropped on purpose
    outbox_.clear();
    outboxSent_ = 0;
  }
}

void IpcServer::close() {
  if (closing_) return;
  // Set before the wake byte is written, since the thread drains the pipe first and checks the
  // flag afterwards; the other way round it could miss the close and sleep on.
  closing_ = true;
  if (wakeWrite_ >= 0) {
    const char b = 1;
    (void)!::write(static_cast<int>(wakeWrite_), &b, 1);
  }
  {
    std::lock_guard lock(sendMutex_);
    if (clientFd_ >= 0) ::shutdown(static_cast<int>(clientFd_), SHUT_RDWR);
  }
  // The thread polls these descriptors, so it is joined before they are closed.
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
