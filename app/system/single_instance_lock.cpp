/*
 * Takes the application's lock through the platform layer and keeps the handle in one process-wide
 * object, whose destructor gives it back. A refused lock and an exception both end as one logged
 * warning and false.
 */
#include "system/single_instance_lock.h"

#include <QDir>

#include "base/app_path.h"
#include "base/exceptions.h"
#include "base/common_print.h"
#include "system/single_instance_lock_platform.h"

namespace veldra {

SingleInstanceLock::SingleInstanceLock() : resolvePath([] { return appPath().lockFilePath(); }) {}

// A lock that was never taken leaves handle_ at -1, which releaseFileLock ignores.
SingleInstanceLock::~SingleInstanceLock() { platform::releaseFileLock(handle_); }

SingleInstanceLock& SingleInstanceLock::instance() {
  static SingleInstanceLock lock;
  return lock;
}

QCoro::Task<bool> SingleInstanceLock::acquire() {
  QString failure;
  try {
    // The path is asked for only here, so resolvePath can be replaced until acquire() is called.
    const QString path = co_await resolvePath();
    const auto result = platform::lockFileExclusive(QDir::toNativeSeparators(path).toStdString());
    if (result.ok()) {
      handle_ = result.handle;
      co_return true;
    }
    failure = QString::fromStdString(result.message);
  } catch (...) {
    failure = compactError(std::current_exception());
  }
  logWarning("single instance lock acquire failed " + failure);
  co_return false;
}

}  // namespace veldra
