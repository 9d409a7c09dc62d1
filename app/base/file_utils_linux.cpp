/*
 * Carries out the steps of a crash-safe replacement with POSIX calls: the bytes are written and
 * flushed, a rename puts them in place, and a folder flush makes the rename last. Errors come back
 * as results holding errno, so the caller decides whether to retry. No state is kept between
 * calls.
 */
#include "base/file_utils_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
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
  // Also when the file was there already (a temporary name of a dead writer, say).
  if (ownerOnly && ::fchmod(fd, 0600) != 0) {
    // Saved first, because close may overwrite errno.
    const int code = errno;
    ::close(fd);
    return failure(code, "cannot change the mode of", path);
  }
  std::size_t done = 0;
  while (done < size) {
    // A write may take fewer bytes than asked: if 10 of 25 go out, the next call starts at offset
    // 10 and asks for 15.
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      // A signal arrived before any byte was written, so the same range is tried again.
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return failure(code, "cannot write", path);
    }
    done += static_cast<std::size_t>(n);
  }
  // Must succeed before the caller renames the file; otherwise a power loss could leave the new
  // name on incomplete content.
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
  // "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure(errno, "cannot open folder", folder);
  int code = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // Some file systems cannot flush a folder at all; the rename is then as durable as they allow.
  if (code == EINVAL || code == ENOTSUP) code = 0;
  return code == 0 ? FileOpResult{} : failure(code, "cannot flush folder", folder);
}

OwnerOnlyResult makeOwnerOnly(const std::string& path) {
  struct stat seen {};
  if (::lstat(path.c_str(), &seen) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {OwnerOnly::missing, {}};
    return {OwnerOnly::failed, failure(errno, "cannot look at", path).message};
  }
  if (S_ISLNK(seen.st_mode)) return {OwnerOnly::link, {}};
  if (!S_ISREG(seen.st_mode) && !S_ISDIR(seen.st_mode)) return {OwnerOnly::already, {}};
  if (seen.st_uid != ::geteuid()) return {OwnerOnly::notOwned, {}};
  // Mode 0640 leaves 040 under this mask and goes on; 0700 leaves 0 and stops here.
  if ((seen.st_mode & 077) == 0) return {OwnerOnly::already, {}};
  // Changed through a descriptor of what was looked at: never through a link put in its place.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (S_ISDIR(seen.st_mode) ? O_DIRECTORY : 0));
  if (fd < 0) {
    if (errno == ELOOP) return {OwnerOnly::link, {}};
    return {OwnerOnly::failed, failure(errno, "cannot open", path).message};
  }
  // The entry may have been swapped between lstat and open, so owner and mode are checked again on
  // the descriptor.
  struct stat opened {};
  // Stands unless a branch below replaces it; the mask 07700 turns 0755 into 0700.
  OwnerOnlyResult result{OwnerOnly::tightened, {}};
  if (::fstat(fd, &opened) != 0) {
    result = {OwnerOnly::failed, failure(errno, "cannot look at", path).message};
  } else if (opened.st_uid != ::geteuid()) {
    result = {OwnerOnly::notOwned, {}};
  } else if ((opened.st_mode & 077) == 0) {
    result = {OwnerOnly::already, {}};
  } else if (::fchmod(fd, opened.st_mode & 07700) != 0) {
    result = {OwnerOnly::failed, failure(errno, "cannot change the mode of", path).message};
  }
  ::close(fd);
  return result;
}

long long currentProcessId() { return static_cast<long long>(::getpid()); }

bool processRuns(long long pid) {
  // Zero and negative ids would address process groups, and an id too wide for pid_t would be cut
  // to another process's id.
  if (pid <= 0 || pid != static_cast<long long>(static_cast<pid_t>(pid))) return false;
  // Signal 0 only probes; EPERM means the process exists but belongs to someone else.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace veldra::platform
