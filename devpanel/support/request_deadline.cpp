#include "request_deadline.h"

#include <openssl/ssl.h>
#include <sys/socket.h>

namespace veldra::devpanel {

namespace {

// The watcher of a server's TLS context, and of each connection once its handshake started.
int contextIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

}  // namespace

RequestDeadline::RequestDeadline(std::chrono::milliseconds limit) : limit_(limit) {
  thread_ = std::thread([this] { run(); });
}

RequestDeadline::~RequestDeadline() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

int RequestDeadline::connectionIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &RequestDeadline::onFree);
  return index;
}

void RequestDeadline::watch(httplib::SSLServer& server) {
  SSL_CTX_set_ex_data(server.ssl_context(), contextIndex(), this);
  SSL_CTX_set_info_callback(server.ssl_context(), &RequestDeadline::onInfo);
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    answering(req.ssl, true);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Called once the answer is written: the next request's time starts.
  server.set_logger([this](const httplib::Request& req, const httplib::Response&) { answering(req.ssl, false); });
}

int RequestDeadline::cut() const {
  std::lock_guard lock(mutex_);
  return cut_;
}

void RequestDeadline::onInfo(const SSL* ssl, int, int) {
  SSL* s = const_cast<SSL*>(ssl);
  if (SSL_get_ex_data(s, connectionIndex())) return;
  auto* self = static_cast<RequestDeadline*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), contextIndex()));
  if (!self) return;
  SSL_set_ex_data(s, connectionIndex(), self);
  self->begin(ssl, SSL_get_fd(ssl));
}

// The connection's TLS state is freed before its socket is closed, so a cut never meets a
// socket number that another connection took meanwhile.
void RequestDeadline::onFree(void* parent, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
  if (ptr) static_cast<RequestDeadline*>(ptr)->end(parent);
}

void RequestDeadline::begin(const SSL* ssl, int socket) {
  std::lock_guard lock(mutex_);
  connections_[ssl] = Connection{.socket = socket, .due = std::chrono::steady_clock::now() + limit_};
}

void RequestDeadline::answering(const SSL* ssl, bool busy) {
  std::lock_guard lock(mutex_);
  const auto it = connections_.find(ssl);
  if (it == connections_.end()) return;
  it->second.answering = busy;
  if (!busy) it->second.due = std::chrono::steady_clock::now() + limit_;
}

void RequestDeadline::end(const void* ssl) {
  std::lock_guard lock(mutex_);
  connections_.erase(ssl);
}

void RequestDeadline::run() {
  std::unique_lock lock(mutex_);
  const auto tick = std::min(limit_ / 4, std::chrono::milliseconds(250));
  while (!stopping_) {
    wake_.wait_for(lock, tick);
    const auto now = std::chrono::steady_clock::now();
    for (auto& [ssl, c] : connections_) {
      if (c.answering || c.cut || now < c.due || c.socket < 0) continue;
      // The worker blocked in its read sees the end of the stream and lets the connection go.
      ::shutdown(c.socket, SHUT_RDWR);
      c.cut = true;
      ++cut_;
    }
  }
}

}  // namespace veldra::devpanel
