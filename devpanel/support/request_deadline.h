#pragma once
// A deadline for reading each request of an HTTPS server. The server library's read time-out
// counts each read, so a client that sends a byte now and then holds a worker for as long as it
// likes; this cuts its connection once one request (its TLS handshake included) has taken longer
// than the deadline to arrive. A request being answered (a live channel streaming, say) is not
// cut; the time of the next one starts when its answer is written.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace veldra::devpanel {

class RequestDeadline {
 public:
  explicit RequestDeadline(std::chrono::milliseconds limit);
  // After the servers it watches have stopped.
  ~RequestDeadline();
  RequestDeadline(const RequestDeadline&) = delete;
  RequestDeadline& operator=(const RequestDeadline&) = delete;

  // Before the server listens; takes the server's pre-routing handler and logger.
  void watch(httplib::SSLServer& server);

  // Connections cut so far.
  int cut() const;

 private:
  struct Connection {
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
  void run();

  const std::chrono::milliseconds limit_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<const void*, Connection> connections_;
  int cut_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace veldra::devpanel
