#include "base/async.h"

#include <QThread>

#include <algorithm>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace veldra {

QThreadPool* backgroundPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();  // never deleted: jobs may still finish at exit
    p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    return p;
  }();
  return pool;
}

void lowerCurrentThreadPriority() {
#if defined(Q_OS_LINUX)
  // A nice value per thread (Linux's own); 10 leaves the work about a tenth of a core it
  // shares with a normal thread, and unlike the idle class it still moves on a busy machine.
  static thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
#else
  QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

}  // namespace veldra
