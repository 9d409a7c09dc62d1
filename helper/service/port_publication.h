#pragma once
// Where the owner's application finds the helper's port. Windows: the volatile registry
// value "Port" under the service's Runtime key. Linux: a runtime file (on tmpfs, so it does
// not survive a restart either).

#include <cstdint>
#include <filesystem>
#include <memory>

namespace veldra::helper {

class PortPublisher {
 public:
  virtual ~PortPublisher() = default;
  // Throws HelperError with the system error.
  virtual void publish(uint16_t port) = 0;
  // deleteRuntimeKey: the result is ignored.
  virtual void remove() = 0;
};

// The platform's publisher. `runtimeFile` is used on Linux only.
std::unique_ptr<PortPublisher> makePortPublisher(const std::filesystem::path& runtimeFile);

#ifndef _WIN32
inline const char* kDefaultRuntimePortFile = "/run/VELDRAHelperService/port";
#endif

}  // namespace veldra::helper
