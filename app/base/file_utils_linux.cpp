#include "base/file_utils_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace veldra::platform {
namespace {

FileOpResult failure(int code, const char* what, const std::string& path) {
  return {code, std::string(what) + " " + path + ": " + std::strerror(code)};
}

}  // namespace

FileOpResult writeFileFlushed(const std::string& path, const char* data, std::size_t size, bool ownerOnly) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnly ? 0600 : 0644);
  if (fd < 0) return failure(errno, "cannot open", path);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return failure(code, "cannot write", path);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int code = errno;
    ::close(fd);
    return failure(code, "cannot flush", path);
  }
  if (::close(fd) != 0) return failure(errno, "cannot close", path);
  return {};
}

FileOpResult replaceFile(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return failure(errno, "cannot rename onto", to);
  return {};
}

FileOpResult syncFolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure(errno, "cannot open folder", folder);
  int code = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // Some file systems cannot flush a folder at all; the rename is then as durable as they allow.
  if (code == EINVAL || code == ENOTSUP) code = 0;
  return code == 0 ? FileOpResult{} : failure(code, "cannot flush folder", folder);
}

long long currentProcessId() { return static_cast<long long>(::getpid()); }

bool processRuns(long long pid) {
  if (pid <= 0 || pid != static_cast<long long>(static_cast<pid_t>(pid))) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace veldra::platform
