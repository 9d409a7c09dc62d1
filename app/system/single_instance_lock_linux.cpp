/*
 * Implements the file locks with flock; the handle callers receive is the open descriptor itself.
 * A successful lock call must be paired with releaseFileLock, while the failing paths close the
 * descriptor themselves and leave the handle at -1.
 */
#include "system/single_instance_lock_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veldra::platform {

FileLockResult lockFileExclusive(const std::string& path) {
  FileLockResult r;
  // O_CLOEXEC keeps programs started later from inheriting the descriptor, which could hold the
  // lock beyond this process's end.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    r.message = "cannot open " + path + ": " + std::strerror(errno);
    return r;
  }
  // flock belongs to this open file, so a second open in the same process is refused too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first because close() may overwrite errno.
    const int code = errno;
    ::close(fd);
    // With LOCK_NB this code means that someone else has the lock; other codes mean that the call
    // itself failed.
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

FileLockResult lockFileForAppend(const std::string& path) {
  FileLockResult r;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    r.message = "cannot open " + path + ": " + std::strerror(errno);
    return r;
  }
  int locked;
  do {
    // A signal can interrupt the wait, which is no failure, so the call is repeated.
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int code = errno;
    ::close(fd);
    r.message = "cannot lock " + path + ": " + std::strerror(code);
    return r;
  }
  r.handle = fd;
  return r;
}

std::int64_t lockedFileSize(std::intptr_t handle) {
  struct stat st {};
  if (handle < 0 || ::fstat(static_cast<int>(handle), &st) != 0) return -1;
  return st.st_size;
}

bool appendToLockedFile(std::intptr_t handle, const char* data, std::size_t size) {
  if (handle < 0) return false;
  const int fd = static_cast<int>(handle);
  std::size_t done = 0;
  while (done < size) {
    // A write may take less than asked: if 60 of 100 bytes go out, the next round starts at data +
    // 60 with 40 left.
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  // A size of zero skips the loop, and the flush alone decides the answer.
  return ::fsync(fd) == 0;
}

}  // namespace veldra::platform
