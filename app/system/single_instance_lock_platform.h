#pragma once
// Operating-system side of the data folder's lock file. Qt-free; paths are UTF-8.

#include <cstdint>
#include <string>

namespace veldra::platform {

struct FileLockResult {
  std::intptr_t handle = -1;  // valid when ok
  bool heldElsewhere = false;
  std::string message;
  bool ok() const { return message.empty(); }
};

// Creates the file when missing (its folder must exist), opens it for writing (emptying
// it) and takes an exclusive lock on it without waiting.
FileLockResult lockFileExclusive(const std::string& path);
// Releases the lock and closes the file.
void releaseFileLock(std::intptr_t handle);

}  // namespace veldra::platform
