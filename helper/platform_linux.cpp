#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "helper_error.h"
#include "platform.h"

namespace veldra::helper {

std::filesystem::path currentExecutablePath() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw HelperError::fromOs(ec.value());
  return path;
}

std::string processAccountSid(uint32_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  if (!status) throw HelperError::fromOs(ESRCH);
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Uid:", 0) == 0) {
      std::istringstream fields(line.substr(4));
      unsigned long uid = 0;
      if (fields >> uid) return "S-1-22-1-" + std::to_string(uid);
    }
  }
  throw HelperError::fromOs(EIO);
}

namespace {

// Owned by root, not writable by group or others, not a symbolic link.
bool isAdminOnly(const std::filesystem::path& path, bool wantDirectory) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) return false;
  if (wantDirectory && !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool isProtectedHelperLocation(const std::filesystem::path& path) {
  if (!path.is_absolute()) return false;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto folder = path.parent_path();
  for (auto p = folder;; p = p.parent_path()) {
    if (!isAdminOnly(p, true)) return false;
    if (p == p.parent_path()) break;
  }
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!isAdminOnly(it->path(), false)) return false;
  }
  return !ec;
}

}  // namespace veldra::helper
