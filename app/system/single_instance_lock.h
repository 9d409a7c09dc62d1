#pragma once
// Only one running application owns the data folder: it holds an exclusive lock on the
// lock file for as long as it runs (the OS drops the lock when the process ends, also
// after a crash). A second owner is told so and start-up exits.

#include <QString>

#include <cstdint>
#include <functional>

#include <qcoro/qcorotask.h>

namespace veldra {

class SingleInstanceLock {
 public:
  SingleInstanceLock();
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  static SingleInstanceLock& instance();

  // Where the lock file is; the default is the data folder's lock file.
  std::function<QCoro::Task<QString>()> resolvePath;

  // True when this process now holds the lock; any failure logs a warning and answers false.
  QCoro::Task<bool> acquire();
  bool held() const { return handle_ != -1; }

 private:
  std::intptr_t handle_ = -1;
};

}  // namespace veldra
