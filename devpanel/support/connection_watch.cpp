#include "connection_watch.h"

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

ConnectionWatch::ConnectionWatch(std::chrono::milliseconds deadline) : deadline_(deadline) {
  thread_ = std::thread([this] { run(); });
}

ConnectionWatch::~ConnectionWatch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

int ConnectionWatch::connectionIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &ConnectionWatch::onFree);
  return index;
}

void ConnectionWatch::watch(httplib::SSLServer& server) {
  SSL_CTX_set_ex_data(server.ssl_context(), contextIndex(), this);
  SSL_CTX_set_info_callback(server.ssl_context(), &ConnectionWatch::onInfo);
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    answering(req.ssl, true);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Called once the answer is written: the next request's time starts.
  server.set_logger([this](const httplib::Request& req, const httplib::Response&) { answering(req.ssl, false); });
}

void ConnectionWatch::cutAll(httplib::SSLServer& server) {
  std::lock_guard lock(mutex_);
  stopped_.insert(server.ssl_context());
  for (auto& [ssl, c] : connections_) {
    if (c.server == server.ssl_context()) cut(c);
  }
}

void ConnectionWatch::onInfo(const SSL* ssl, int, int) {
  SSL* s = const_cast<SSL*>(ssl);
  if (SSL_get_ex_data(s, connectionIndex())) return;
  auto* self = static_cast<ConnectionWatch*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), contextIndex()));
  if (!self) return;
  SSL_set_ex_data(s, connectionIndex(), self);
  self->begin(ssl, SSL_get_fd(ssl));
}

// The connection's TLS state is freed before its socket is closed, so a cut never meets a
// socket number that another connection took meanwhile.
void ConnectionWatch::onFree(void* parent, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
  if (ptr) static_cast<ConnectionWatch*>(ptr)->end(parent);
}

void ConnectionWatch::begin(const SSL* ssl, int socket) {
  std::lock_guard lock(mutex_);
  Connection& c = connections_[ssl];
  c = Connection{.server = SSL_get_SSL_CTX(ssl), .socket = socket, .due = std::chrono::steady_clock::now() + deadline_};
  // Accepted before its server stopped and handed to a worker only now.
  if (stopped_.count(c.server)) cut(c);
}

void ConnectionWatch::answering(const SSL* ssl, bool busy) {
  std::lock_guard lock(mutex_);
  const auto it = connections_.find(ssl);
  if (it == connections_.end()) return;
  it->second.answering = busy;
  if (!busy) it->second.due = std::chrono::steady_clock::now() + deadline_;
}

void ConnectionWatch::end(const void* ssl) {
  std::lock_guard lock(mutex_);
  connections_.erase(ssl);
}

void ConnectionWatch::cut(Connection& c) {
  if (c.cut || c.socket < 0) return;
  // The worker blocked in its read sees the end of the stream and lets the connection go.
  ::shutdown(c.socket, SHUT_RDWR);
  c.cut = true;
}

void ConnectionWatch::run() {
  std::unique_lock lock(mutex_);
  const auto tick = std::min(deadline_ / 4, std::chrono::milliseconds(250));
  while (!stopping_) {
    wake_.wait_for(lock, tick);
    const auto now = std::chrono::steady_clock::now();
    for (auto& [ssl, c] : connections_) {
      if (!c.answering && now >= c.due) cut(c);
    }
  }
}

}  // namespace veldra::devpanel
