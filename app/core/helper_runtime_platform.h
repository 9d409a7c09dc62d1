#pragma once
// Where the helper service leaves its traces, read without Qt: the port it published (the
// registry's volatile runtime key on Windows, a runtime file elsewhere) and the install
// locations the installer recorded (Windows only).

#include <cstdint>
#include <optional>
#include <string>

namespace veldra::platform {

// The published port as stored (the caller checks its range); nullopt when nothing is
// published. Throws std::runtime_error with the reason when the record cannot be read.
std::optional<std::int64_t> readHelperPortRecord();

// UTF-8 paths; each absent when not recorded.
struct HelperInstallRecord {
  std::optional<std::string> appPath;
  std::optional<std::string> helperPath;
};
HelperInstallRecord readHelperInstallRecord();

}  // namespace veldra::platform
