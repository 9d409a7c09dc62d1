#include "service/peer/owner_check.h"

#include <sstream>

namespace veldra::helper {

bool sidTextsMatch(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

namespace {

// "0100007F:1F90": the address as the kernel's 32-bit value in hex (network bytes read in
// host order), the port in host order.
std::optional<TcpEndpoint> parseProcEndpoint(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon != 8 || text.size() != 13) return std::nullopt;
  try {
    const uint32_t raw = static_cast<uint32_t>(std::stoul(text.substr(0, 8), nullptr, 16));
    const uint32_t port = static_cast<uint32_t>(std::stoul(text.substr(9), nullptr, 16));
    const auto* b = reinterpret_cast<const unsigned char*>(&raw);
    TcpEndpoint e;
    e.address = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    e.port = static_cast<uint16_t>(port);
    return e;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<uint32_t> findClientUid(const std::string& procNetTcp, const TcpEndpoint& peer, const TcpEndpoint& local) {
  std::istringstream lines(procNetTcp);
  std::string line;
  std::getline(lines, line);  // column titles
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string slot, localText, remoteText, state, queues, timer, retransmits, uid;
    if (!(f >> slot >> localText >> remoteText >> state >> queues >> timer >> retransmits >> uid)) continue;
    const auto l = parseProcEndpoint(localText);
    const auto r = parseProcEndpoint(remoteText);
    if (!l || !r) continue;
    if (l->address == peer.address && l->port == peer.port && r->address == local.address && r->port == local.port) {
      try {
        return static_cast<uint32_t>(std::stoul(uid));
      } catch (...) {
        return std::nullopt;
      }
    }
  }
  return std::nullopt;
}

}  // namespace veldra::helper
