#include <cerrno>
#include <cstring>

#include "helper_error.h"

namespace veldra::helper {

std::string osErrorMessage(int32_t code) {
  char buf[256];
  // GNU strerror_r returns the text it chose (maybe not buf).
  const char* text = strerror_r(code, buf, sizeof buf);
  return text ? std::string(text) : std::string("Unknown error");
}

int32_t lastOsError() { return errno; }

}  // namespace veldra::helper
