#include "system/auto_launch.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include "base/async.h"
#include "system/auto_launch_platform.h"

namespace veldra {

namespace {
constexpr char kEntryName[] = "VELDRA";
}

AutoLaunch& AutoLaunch::instance() {
  static AutoLaunch launch;
  return launch;
}

QString AutoLaunch::exe() const { return executable ? executable() : QCoreApplication::applicationFilePath(); }

QString AutoLaunch::folder() const {
  if (autostartFolder) return autostartFolder();
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QCoro::Task<bool> AutoLaunch::isEnable() {
  const std::string f = folder().toStdString();
  const std::string path = exe().toStdString();
  co_return co_await runInWorker([f, path] {
    const platform::AutostartEntry entry = platform::readAutostart(f, kEntryName);
    return entry.present && entry.command == path && entry.approved;
  });
}

QCoro::Task<bool> AutoLaunch::enable() {
  const std::string f = folder().toStdString();
  const std::string path = exe().toStdString();
  co_await runInWorker([f, path] { platform::writeAutostart(f, kEntryName, path); });
  co_return true;
}

QCoro::Task<bool> AutoLaunch::disable() {
  const std::string f = folder().toStdString();
  co_await runInWorker([f] { platform::removeAutostart(f, kEntryName); });
  co_return true;
}

namespace {
// Started, not awaited: a failure of the change is not the caller's.
QCoro::Task<void> changeAutoLaunch(AutoLaunch* launch, bool on) {
  try {
    if (on) {
      co_await launch->enable();
    } else {
      co_await launch->disable();
    }
  } catch (...) {
  }
}
}  // namespace

QCoro::Task<void> AutoLaunch::updateStatus(bool wanted) {
  const bool enabled = co_await isEnable();
  if (enabled == wanted) co_return;
  changeAutoLaunch(this, wanted);  // runs on; the task frees itself when done
}

}  // namespace veldra
