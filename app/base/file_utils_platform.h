#pragma once
// Operating-system side of the crash-safe file writes. Qt-free; paths are UTF-8.

#include <cstddef>
#include <string>

namespace veldra::platform {

// errorCode 0 means success; otherwise the OS error number and its text.
struct FileOpResult {
  int errorCode = 0;
  std::string message;
  bool ok() const { return errorCode == 0; }
};

// Creates or truncates `path`, writes all bytes and flushes them to the disk before closing.
// With `ownerOnly`, a file it creates is readable by its owner alone (0600; on Windows the
// per-user data folder already is).
FileOpResult writeFileFlushed(const std::string& path, const char* data, std::size_t size, bool ownerOnly = false);

// Renames `from` onto `to`, replacing an existing `to` in one step.
FileOpResult replaceFile(const std::string& from, const std::string& to);

// Flushes the folder holding `path` so that a rename inside it survives a power loss.
FileOpResult syncFolderOf(const std::string& path);

// What `makeOwnerOnly` found and did.
enum class OwnerOnly { already, tightened, missing, link, notOwned, failed };
struct OwnerOnlyResult {
  OwnerOnly outcome = OwnerOnly::already;
  std::string message;  // for failed
};

// Takes every access of the group and of others away from the file or folder `path`, which
// must be this user's own; a symbolic link is left as it is, and so is what it points to. On
// Windows the per-user data folder's own protection applies: nothing to do.
OwnerOnlyResult makeOwnerOnly(const std::string& path);

// The decimal id of this process.
long long currentProcessId();

// False only when no process with this id runs (an unknown answer counts as running).
bool processRuns(long long pid);

}  // namespace veldra::platform
