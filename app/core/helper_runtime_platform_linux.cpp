/*
 * Reads the helper's port from the first line of a runtime file and reports no install locations,
 * so the caller falls back to the helper beside the executable.
 */
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/helper_runtime_platform.h"

namespace veldra::platform {

std::optional<std::int64_t> readHelperPortRecord() {
  std::ifstream file("/run/VELDRAHelperService/port");
  if (!file) throw std::runtime_error(std::string("cannot read the helper's port: ") + std::strerror(errno));
  std::string text;
  std::getline(file, text);
  const auto first = text.find_first_not_of(" \t\r\n");
  const auto last = text.find_last_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  text = text.substr(first, last - first + 1);
  // Eighteen digits always fit in 64 bits, so stoll cannot overflow; a sign makes the text count
  // as no port.
  if (text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoll(text);
}

HelperInstallRecord readHelperInstallRecord() { return {}; }

}  // namespace veldra::platform
