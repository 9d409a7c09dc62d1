#include "system/single_instance_lock_platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veldra::platform {

FileLockResult lockFileExclusive(const std::string& path) {
  FileLockResult r;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    r.message = "cannot open " + path + ": " + std::strerror(errno);
    return r;
  }
  // flock belongs to this open file, so a second open in the same process is refused too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    ::close(fd);
    r.heldElsewhere = code == EWOULDBLOCK;
    r.message = r.heldElsewhere ? "the lock file " + path + " is held by another instance"
                                : "cannot lock " + path + ": " + std::strerror(code);
    return r;
  }
  r.handle = fd;
  return r;
}

void releaseFileLock(std::intptr_t handle) {
  if (handle < 0) return;
  const int fd = static_cast<int>(handle);
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

}  // namespace veldra::platform
