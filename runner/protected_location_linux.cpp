#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "runner/protected_location.h"

namespace veldra::runner {

namespace {

bool trustedObject(const std::string& path, bool ancestor) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  if (st.st_uid != 0) return false;
  const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (!othersWrite) return true;
  // Anyone may create entries in a sticky folder, but nobody may remove or rename another's.
  return ancestor && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && st.st_gid == 0;
}

bool trustedTree(const std::string& folder, int& budget) {
  if (folder.size() + 2 >= PATH_MAX || !trustedObject(folder, false)) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (budget == 0) return false;
    --budget;
    const std::string child = folder + "/" + entry->d_name;
    if (child.size() >= PATH_MAX) return false;
    struct stat st {};
    if (::lstat(child.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode) ? !trustedTree(child, budget) : !trustedObject(child, false)) return false;
  }
  return true;
}

}  // namespace

bool isProtectedHelperLocation(const std::string& path) {
  if (path.empty() || path[0] != '/' || path.size() >= PATH_MAX) return false;
  std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  if (!real || path != real.get()) return false;  // relative, indirect or through a link
  const std::size_t slash = path.find_last_of('/');
  if (slash == 0) return false;  // directly in "/"
  const std::string folder = path.substr(0, slash);
  // Every folder from the root down to the helper's folder (exclusive).
  for (std::size_t at = 0; at != std::string::npos && at < slash;) {
    const std::string ancestor = at == 0 ? std::string("/") : path.substr(0, at);
    if (!trustedObject(ancestor, true)) return false;
    at = path.find('/', at + 1);
    if (at == slash) break;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  int budget = kProtectedEntryBudget;
  return trustedTree(folder, budget);
}

}  // namespace veldra::runner

// Looked up by name in the program's own process before the helper service is installed.
extern "C" __attribute__((visibility("default"))) int veldra_protected_helper_location(const char* path) {
  return path && veldra::runner::isProtectedHelperLocation(path) ? 1 : 0;
}
