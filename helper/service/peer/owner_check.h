#pragma once
// The per-connection owner check: the account behind the client's end of a loopback TCP
// connection must be the owner's. Done before any byte of the connection is read.

#include <cstdint>
#include <optional>
#include <string>

namespace veldra::helper {

struct TcpEndpoint {
  uint32_t address = 0;  // IPv4, host order
  uint16_t port = 0;
};

// Same length and equal after mapping A-Z to lower case.
bool sidTextsMatch(const std::string& a, const std::string& b);

// Admit (true) or refuse; never fails otherwise.
bool checkPeerOwner(const TcpEndpoint& peer, const TcpEndpoint& local, const std::string& ownerSid);

// Linux: the uid of the client's socket of this connection, asked of the kernel's socket
// diagnostics by the address pair; none when the kernel cannot answer or has no such socket.
std::optional<uint32_t> diagClientUid(const TcpEndpoint& peer, const TcpEndpoint& local);

// Linux, the fallback: the uid of the row of /proc/net/tcp whose local end is `peer` and whose remote
// end is `local` (the client's side of this very connection).
std::optional<uint32_t> findClientUid(const std::string& procNetTcp, const TcpEndpoint& peer, const TcpEndpoint& local);

}  // namespace veldra::helper
