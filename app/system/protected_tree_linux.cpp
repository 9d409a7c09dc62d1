// The one check of an administrator-protected location: the program asks it before it starts
// the helper elevated, and the helper asks it of itself before it serves. Qt-free.
#include "system/protected_tree_platform.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace veldra::platform {
namespace {

constexpr int kProtectedTreeBudget = 4096;

// Owned by root and writable by nobody else. Above the helper's folder a sticky folder of
// root's may let others create entries (they cannot remove or rename root's). Inside the
// helper's folder a symbolic link owned by root is kept as it is (never followed).
bool trustedEntry(const std::string& path, bool ancestor) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || st.st_uid != 0) return false;
  if (S_ISLNK(st.st_mode)) return !ancestor;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  return ancestor && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && st.st_gid == 0;
}

// The helper's folder and everything below it, at most 4096 entries.
bool trustedTree(const std::string& folder, int& budget) {
  if (folder.size() + 2 >= PATH_MAX || !trustedEntry(folder, false)) return false;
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
    if (S_ISDIR(st.st_mode) ? !trustedTree(child, budget) : !trustedEntry(child, false)) return false;
  }
  return true;
}

}  // namespace

std::optional<bool> protectedHelperLocation(const std::string& path) {
  // The path pkexec will run must be the canonical one: no link anywhere can be swapped.
  if (path.empty() || path[0] != '/' || path.size() >= PATH_MAX) return false;
  std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  if (!real || path != real.get()) return false;
  const std::size_t slash = path.find_last_of('/');
  if (slash == 0) return false;  // directly in "/"
  for (std::size_t at = 0; at < slash;) {
    if (!trustedEntry(at == 0 ? std::string("/") : path.substr(0, at), true)) return false;
    at = path.find('/', at + 1);
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  int budget = kProtectedTreeBudget;
  return trustedTree(path.substr(0, slash), budget);
}

}  // namespace veldra::platform
