#include <fstream>
#include <sstream>

#include "service/peer/owner_check.h"

namespace veldra::helper {

bool checkPeerOwner(const TcpEndpoint& peer, const TcpEndpoint& local, const std::string& ownerSid) {
  std::ifstream file("/proc/net/tcp");
  if (!file) return false;
  std::stringstream table;
  table << file.rdbuf();
  const auto uid = findClientUid(table.str(), peer, local);
  if (!uid) return false;
  return sidTextsMatch("S-1-22-1-" + std::to_string(*uid), ownerSid);
}

}  // namespace veldra::helper
