/*
 * Builds the helper's error texts; a failure without a cause ends after its context line, without
 * the blank line and "Caused by:" block.
 */
#include "helper_error.h"

namespace veldra::helper {

std::string osErrorText(int32_t code) {
  return osErrorMessage(code) + " (os error " + std::to_string(code) + ")";
}

std::string commandLineFailureText(const std::string& context, std::optional<int32_t> cause) {
  std::string out = "Error: " + context + "\n";
  if (cause) out += "\nCaused by:\n    " + osErrorText(*cause) + "\n";
  return out;
}

}  // namespace veldra::helper
