#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "service/peer/owner_check.h"

namespace veldra::helper {

std::optional<uint32_t> diagClientUid(const TcpEndpoint& peer, const TcpEndpoint& local) {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  struct Request {
    nlmsghdr header;
    inet_diag_req_v2 body;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;  // one socket by its address pair, no table dump
  request.header.nlmsg_seq = 1;
  request.body.sdiag_family = AF_INET;
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = ~0u;
  // The client's socket: its own end is the peer we see, its remote end our side.
  request.body.id.idiag_src[0] = htonl(peer.address);
  request.body.id.idiag_sport = htons(peer.port);
  request.body.id.idiag_dst[0] = htonl(local.address);
  request.body.id.idiag_dport = htons(local.port);
  request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::optional<uint32_t> uid;
  if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
      static_cast<ssize_t>(sizeof request)) {
    alignas(nlmsghdr) char answer[8192];
    ssize_t n;
    do {
      n = ::recv(fd, answer, sizeof answer, 0);
    } while (n < 0 && errno == EINTR);
    for (auto* h = reinterpret_cast<nlmsghdr*>(answer); n > 0 && NLMSG_OK(h, static_cast<unsigned>(n));
         h = NLMSG_NEXT(h, n)) {
      if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) break;
      const auto* msg = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      // Only the exact connection counts (the kernel's lookup also considers listeners).
      if (msg->idiag_family == AF_INET && msg->id.idiag_src[0] == htonl(peer.address) &&
          msg->id.idiag_sport == htons(peer.port) && msg->id.idiag_dst[0] == htonl(local.address) &&
          msg->id.idiag_dport == htons(local.port)) {
        uid = msg->idiag_uid;
      }
      break;
    }
  }
  ::close(fd);
  return uid;
}

namespace {

std::optional<uint32_t> scanClientUid(const TcpEndpoint& peer, const TcpEndpoint& local) {
  std::ifstream file("/proc/net/tcp");
  if (!file) return std::nullopt;
  std::stringstream table;
  table << file.rdbuf();
  return findClientUid(table.str(), peer, local);
}

}  // namespace

bool checkPeerOwner(const TcpEndpoint& peer, const TcpEndpoint& local, const std::string& ownerSid) {
  // The table scan costs time in proportion to every TCP socket of the machine; it stays
  // for kernels without socket diagnostics.
  auto uid = diagClientUid(peer, local);
  if (!uid) uid = scanClientUid(peer, local);
  if (!uid) return false;
  return sidTextsMatch("S-1-22-1-" + std::to_string(*uid), ownerSid);
}

}  // namespace veldra::helper
