// Elevation through polkit's pkexec. A program started as root must lie in a tree that only
// root can change, or any local user could swap it first.
#include "system/elevation_platform.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace veldra::platform {
namespace {

std::string findPkexec() {
  for (const char* p : {"/usr/bin/pkexec", "/bin/pkexec", "/usr/local/bin/pkexec"}) {
    struct stat st {};
    if (::stat(p, &st) == 0 && S_ISREG(st.st_mode)) return p;
  }
  return {};
}

bool rootOnly(const struct stat& st) { return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0; }

}  // namespace

ElevationLaunch launchElevated(const std::string& file, const std::vector<std::string>& args,
                               const std::string& workingDirectory, bool) {
  const std::string pkexec = findPkexec();
  if (pkexec.empty()) return {false, "cannot elevate: pkexec (polkit) is not installed"};
  QStringList list{QString::fromStdString(file)};
  for (const auto& a : args) list << QString::fromStdString(a);
  const bool started = QProcess::startDetached(QString::fromStdString(pkexec), list,
                                               QString::fromStdString(workingDirectory));
  std::string line = "pkexec " + file;
  for (const auto& a : args) line += " " + a;
  return {started, line + (started ? " started" : " could not be started")};
}

std::optional<bool> protectedHelperLocation(const std::string& path) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return false;
  std::string current = resolved;
  struct stat st {};
  if (::stat(current.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !rootOnly(st)) return false;
  while (current != "/") {
    const auto slash = current.find_last_of('/');
    current = slash == 0 ? std::string("/") : current.substr(0, slash);
    if (::stat(current.c_str(), &st) != 0 || !rootOnly(st)) return false;
  }
  return true;
}

}  // namespace veldra::platform
