#include "kelvo_api/native/pipe_address.h"

#include <stdexcept>

namespace kelvo::native {

// Named pipes have no folder of their own.
std::string pipeRuntimeDir() { return "\\\\.\\pipe"; }

std::string pipeSocketPath(const std::string& address) {
  static const std::string prefix = "\\\\.\\pipe\\";
  if (address.rfind(prefix, 0) != 0 || address.size() == prefix.size()) {
    throw std::runtime_error("invalid pipe address: " + address);
  }
  return address;
}

}  // namespace kelvo::native
