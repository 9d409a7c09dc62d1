#pragma once
// The helper's failure value: a context text and, where a system call failed, the
// operating system's error code as its cause.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace veldra::helper {

// The system's message for an error code (platform unit), without the code.
std::string osErrorMessage(int32_t code);
// "<message> (os error <code>)".
std::string osErrorText(int32_t code);
// The calling thread's last system error code (errno / GetLastError).
int32_t lastOsError();

class HelperError : public std::runtime_error {
 public:
  explicit HelperError(std::string context, std::optional<int32_t> osError = std::nullopt)
      : std::runtime_error(context), context_(std::move(context)), osError_(osError) {}

  // A failure whose whole text is the system error's text.
  static HelperError fromOs(int32_t code) { return HelperError(osErrorText(code), code); }
  static HelperError lastOs() { return fromOs(lastOsError()); }

  const std::string& context() const { return context_; }
  const std::optional<int32_t>& osError() const { return osError_; }
  // Whether the context already is the system error's text (no separate cause line).
  bool isPlainOsError() const { return osError_ && context_ == osErrorText(*osError_); }

 private:
  std::string context_;
  std::optional<int32_t> osError_;
};

// The command-line failure form: "Error: <context>" then, with a cause, a blank line,
// "Caused by:" and the cause's text indented by four spaces.
std::string commandLineFailureText(const std::string& context, std::optional<int32_t> cause);

}  // namespace veldra::helper
