#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <vector>

#include "helper_error.h"
#include "platform.h"
#include "service/peer/owner_check.h"

namespace veldra::helper {

bool checkPeerOwner(const TcpEndpoint& peer, const TcpEndpoint& local, const std::string& ownerSid) {
  std::vector<char> buffer;
  DWORD size = 0;
  DWORD result = ERROR_INSUFFICIENT_BUFFER;
  for (int call = 0; call < 5; ++call) {
    result = GetExtendedTcpTable(buffer.empty() ? nullptr : buffer.data(), &size, FALSE, AF_INET,
                                 TCP_TABLE_OWNER_PID_ALL, 0);
    if (result != ERROR_INSUFFICIENT_BUFFER) break;
    buffer.assign((size + 3) / 4 * 4, 0);
    size = static_cast<DWORD>(buffer.size());
  }
  if (result != NO_ERROR || buffer.empty()) return false;
  const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = table->table[i];
    if (ntohl(row.dwLocalAddr) == peer.address && ntohs(static_cast<u_short>(row.dwLocalPort)) == peer.port &&
        ntohl(row.dwRemoteAddr) == local.address && ntohs(static_cast<u_short>(row.dwRemotePort)) == local.port) {
      if (row.dwOwningPid == 0) return false;
      try {
        return sidTextsMatch(processAccountSid(row.dwOwningPid), ownerSid);
      } catch (const HelperError&) {
        return false;
      }
    }
  }
  return false;
}

}  // namespace veldra::helper
