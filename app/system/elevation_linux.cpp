// Elevation through polkit's pkexec. A program started as root must lie in a tree that only
// root can change, or any local user could swap it first (protected_tree_linux.cpp).
#include "system/elevation_platform.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <string>

#include "childenv/childenv_qt.h"

namespace veldra::platform {
namespace {

std::string findPkexec() {
  for (const char* p : {"/usr/bin/pkexec", "/bin/pkexec", "/usr/local/bin/pkexec"}) {
    struct stat st {};
    if (::stat(p, &st) == 0 && S_ISREG(st.st_mode)) return p;
  }
  return {};
}

// pkexec's own exit codes: the authentication dialog dismissed, or the request not authorised.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;
constexpr int kComplaintChars = 300;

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

bool helperServiceInstallable() { return false; }

ElevationLaunch launchElevated(const std::string& file, const std::vector<std::string>& args,
                               const std::string& workingDirectory, bool) {
  const std::string pkexec = findPkexec();
  if (pkexec.empty()) return {false, "cannot elevate: pkexec (polkit) is not installed"};
  QProcess process;
  process.setProgram(QString::fromStdString(pkexec));
  process.setArguments(elevatedArguments(file, args));
  process.setWorkingDirectory(QString::fromStdString(workingDirectory));
  process.setProcessEnvironment(childenv::processEnvironment());
  const bool started = process.startDetached();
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
  process.setProcessEnvironment(childenv::processEnvironment());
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

}  // namespace veldra::platform
