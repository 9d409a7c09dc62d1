#pragma once
// Watches the connections of HTTPS servers. It gives each request a deadline: the server
// library's read time-out counts each read, so a client that sends a byte now and then holds a
// worker for as long as it likes; its connection is cut once one request (its TLS handshake
// included) has taken longer than the deadline to arrive. A request being answered (a live
// channel streaming, say) is not cut; the time of the next one starts when its answer is
// written. And it cuts every connection of a server that is stopped: stopping only closes the
// listening socket, and a connection accepted before would go on answering.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace veldra::devpanel {

class ConnectionWatch {
 public:
  explicit ConnectionWatch(std::chrono::milliseconds deadline);
  // After the servers it watches have stopped.
  ~ConnectionWatch();
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  // Before the server listens; takes the server's pre-routing handler and logger.
  void watch(httplib::SSLServer& server);
  // Cuts the server's connections, and every one it starts from now on.
  void cutAll(httplib::SSLServer& server);

 private:
  struct Connection {
    const SSL_CTX* server = nullptr;
    int socket = -1;
    std::chrono::steady_clock::time_point due;
    bool answering = false;
    bool cut = false;
  };
  static int connectionIndex();
  static void onInfo(const SSL* ssl, int where, int ret);
  static void onFree(void* parent, void* ptr, CRYPTO_EX_DATA* ad, int index, long argl, void* argp);
  void begin(const SSL* ssl, int socket);
  void answering(const SSL* ssl, bool busy);
  void end(const void* ssl);
  void cut(Connection& c);  // under the lock
  void run();

  const std::chrono::milliseconds deadline_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<const void*, Connection> connections_;
  std::set<const SSL_CTX*> stopped_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace veldra::devpanel
