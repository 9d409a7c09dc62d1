#pragma once
// Shared pieces of the helper's tests: the stand-in core bundle, addresses that pick the
// stand-in's behaviour, a raw loopback HTTP client and polling with a bound.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "service/hub/sha256.h"

namespace veldra::helper::test {

inline std::filesystem::path bundleDir() { return HELPER_BUNDLE_DIR; }
inline std::filesystem::path bundleHelper() { return bundleDir() / "VELDRAHelperService"; }

inline std::string fileSha256(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return sha256Hex(s.str());
}

inline std::string fakeCoreSha256() { return fileSha256(bundleDir() / "VELDRACore"); }

// A valid core address whose first digit picks the stand-in core's behaviour.
inline std::string coreAddress(char mode, char fill = '0') {
  return std::string("\\\\.\\pipe\\CorvaneCore_") + mode + std::string(31, fill);
}

inline std::string ownSid() { return "S-1-22-1-" + std::to_string(getuid()); }

// Polls `done` every 10 ms until it holds or `limit` passes.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

inline bool processGone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string all;
  std::getline(stat, all);
  const auto close = all.rfind(')');
  return close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'Z';
}

// One raw TCP connection to 127.0.0.1.
class RawClient {
 public:
  explicit RawClient(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() {
    if (fd_ >= 0) close(fd_);
  }
  bool connected() const { return connected_; }
  void send(const std::string& bytes) { (void)::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

  // Reads until the peer closes or `limit` passes; returns what arrived.
  std::string readAll(std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + limit;
    char buf[8192];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

  // Reads one reply whose body length is given by Content-Length.
  std::string readReply(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    char buf[8192];
    for (;;) {
      const size_t headEnd = pending_.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        size_t length = 0;
        std::string lower = pending_.substr(0, headEnd);
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = lower.find("content-length:");
        if (at != std::string::npos) length = std::stoul(lower.substr(at + 15));
        if (pending_.size() >= headEnd + 4 + length) {
          std::string reply = pending_.substr(0, headEnd + 4 + length);
          pending_.erase(0, headEnd + 4 + length);
          return reply;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        return {};
      }
      pending_.append(buf, static_cast<size_t>(n));
    }
  }

  // Whether the peer has closed (waits up to `limit` for it).
  bool closedByPeer(std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    if (closed_) return true;
    readAll(limit);
    return closed_;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  std::string pending_;
};

struct ParsedReply {
  int status = 0;
  std::string head;  // lower-cased header block
  std::string body;
  bool has(const std::string& lowerHeaderLine) const { return head.find(lowerHeaderLine) != std::string::npos; }
};

inline ParsedReply parseReply(const std::string& raw) {
  ParsedReply r;
  const size_t headEnd = raw.find("\r\n\r\n");
  if (raw.size() < 12 || headEnd == std::string::npos) return r;
  r.status = std::stoi(raw.substr(9, 3));
  r.head = raw.substr(0, headEnd);
  for (auto& c : r.head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  r.body = raw.substr(headEnd + 4);
  return r;
}

}  // namespace veldra::helper::test
