#pragma once
// Operating-system side of the data folder's lock file and of files locked while they are
// written (the migration marker). Qt-free; paths are UTF-8.

#include <cstddef>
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

// Creates the file when missing (its folder must exist), opens it for appending (keeping what
// it holds) and takes an exclusive lock on it, waiting for another holder to let go.
FileLockResult lockFileForAppend(const std::string& path);
// The locked file's length, or -1 when it cannot be read.
std::int64_t lockedFileSize(std::intptr_t handle);
// Appends `size` bytes and flushes them to the disk; whether all of it was written.
bool appendToLockedFile(std::intptr_t handle, const char* data, std::size_t size);

}  // namespace veldra::platform
