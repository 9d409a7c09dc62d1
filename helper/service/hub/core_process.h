#pragma once
// The operating-system side of the managed core: the core file held open from the digest
// check to the launch (so what was hashed is what runs), the confined core process and its
// standard-error pipe. Windows: share-read-only file, suspended start, job object with
// kill-on-close, then resume. Linux: fexecve of the hashed descriptor, own process group,
// parent-death signal and a guardian that kills the group when the helper goes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "helper_error.h"

namespace veldra::helper {

// "VELDRACore.exe" on Windows, "VELDRACore" elsewhere.
extern const char* const kCoreExecutableName;

class CoreFile {
 public:
  // Opens an existing file for reading; others may only read it while it is open.
  explicit CoreFile(const std::filesystem::path& path);
  ~CoreFile();
  CoreFile(const CoreFile&) = delete;
  CoreFile& operator=(const CoreFile&) = delete;

  // Up to `size` bytes; 0 at the end of the file.
  size_t read(char* buffer, size_t size);
  intptr_t native() const { return handle_; }

 private:
  intptr_t handle_;
};

class StderrPipe {
 public:
  explicit StderrPipe(intptr_t handle) : handle_(handle) {}
  ~StderrPipe();
  StderrPipe(const StderrPipe&) = delete;
  StderrPipe& operator=(const StderrPipe&) = delete;

  // Bytes read; 0 once the writing side has closed.
  size_t read(char* buffer, size_t size);

 private:
  intptr_t handle_;
};

class CoreProcess {
 public:
  // A failed launch; `confinement` tells a confinement failure from a start failure.
  struct LaunchFailure : HelperError {
    LaunchFailure(HelperError e, bool confinement) : HelperError(std::move(e)), confinement(confinement) {}
    bool confinement;
  };

  // Starts the core from the opened, verified file with `argument` as its only argument.
  // The process is confined before it runs any of its code; on a confinement failure it is
  // ended, never left running. Throws LaunchFailure.
  static std::unique_ptr<CoreProcess> launch(CoreFile& file, const std::filesystem::path& corePath,
                                             const std::filesystem::path& workDir, const std::string& argument,
                                             std::unique_ptr<StderrPipe>& stderrOut);
  // Closes the handles, the confinement last, which ends every process still in it.
  ~CoreProcess();

  uint32_t pid() const { return pid_; }
  // Ends the core (exit code 1 where the system allows); the result is not examined.
  void terminate();
  // The exit code once the core has exited; nothing while it runs. Throws HelperError.
  std::optional<uint32_t> poll();

 private:
  CoreProcess() = default;
  uint32_t pid_ = 0;
  std::optional<uint32_t> exitCode_;
#ifdef _WIN32
  void* process_ = nullptr;
  void* thread_ = nullptr;
  void* job_ = nullptr;
#else
  int guardianPid_ = -1;
  int guardianFd_ = -1;
#endif
};

}  // namespace veldra::helper
