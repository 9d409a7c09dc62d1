// Elevation through polkit's pkexec. A program started as root must lie in a tree that only
// root can change, or any local user could swap it first; the program exports the same check.
#include "system/elevation_platform.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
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

constexpr int kProtectedTreeBudget = 4096;
// pkexec's own exit codes: the authentication dialog dismissed, or the request not authorised.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;
constexpr int kComplaintChars = 300;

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

QStringList elevatedArguments(const std::string& file, const std::vector<std::string>& args) {
  QStringList list{QString::fromStdString(file)};
  for (const auto& a : args) list << QString::fromStdString(a);
  return list;
}

std::string launchLine(const std::string& file, const std::vector<std::string>& args) {
  std::string line = "pkexec " + file;
  for (const auto& a : args) line += " " + a;
  return line;
}

}  // namespace

ElevationLaunch launchElevated(const std::string& file, const std::vector<std::string>& args,
                               const std::string& workingDirectory, bool) {
  const std::string pkexec = findPkexec();
  if (pkexec.empty()) return {false, "cannot elevate: pkexec (polkit) is not installed"};
  const bool started = QProcess::startDetached(QString::fromStdString(pkexec), elevatedArguments(file, args),
                                               QString::fromStdString(workingDirectory));
  return {started, launchLine(file, args) + (started ? " started" : " could not be started")};
}

ElevationLaunch launchElevatedAndWait(const std::string& file, const std::vector<std::string>& args,
                                      const std::string& workingDirectory, bool, const std::string& elevator) {
  const std::string pkexec = elevator.empty() ? findPkexec() : elevator;
  if (pkexec.empty()) return {false, "cannot elevate: pkexec (polkit) is not installed"};
  const std::string line = launchLine(file, args);
  QProcess process;
  process.setProgram(QString::fromStdString(pkexec));
  process.setArguments(elevatedArguments(file, args));
  process.setWorkingDirectory(QString::fromStdString(workingDirectory));
  process.setStandardInputFile(QProcess::nullDevice());  // polkit's agent asks, not a terminal
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForStarted()) return {false, line + " could not be started"};
  // The user may take as long as they like over the password.
  process.waitForFinished(-1);
  if (process.exitStatus() != QProcess::NormalExit) return {false, line + " ended abnormally"};
  const int code = process.exitCode();
  if (code == kPkexecDismissed || code == kPkexecNotAuthorized) {
    return {false, line + " was refused or dismissed (exit code " + std::to_string(code) + ")"};
  }
  std::string detail = line + " ended with exit code " + std::to_string(code);
  // The program's own complaint, if any, says why an installation did not happen.
  const QString complaint = QString::fromUtf8(process.readAllStandardError()).simplified().left(kComplaintChars);
  if (!complaint.isEmpty()) detail += ": " + complaint.toStdString();
  return {true, detail};
}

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
