#include "base/file_utils_platform.h"

#include <fcntl.h>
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

FileOpResult writeFileFlushed(const std::string& path, const char* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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

long long currentProcessId() { return static_cast<long long>(::getpid()); }

}  // namespace veldra::platform
