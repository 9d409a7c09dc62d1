#pragma once
// The shutdown signal: a latest-value flag set by the stop request, waking its waiters.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace veldra::helper {

class ShutdownSignal {
 public:
  void set() {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    changed_.notify_all();
  }
  bool isSet() const {
    std::lock_guard lock(mutex_);
    return set_;
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

// The service manager's view of the service (Windows); a no-op elsewhere.
class ServiceStatusSink {
 public:
  virtual ~ServiceStatusSink() = default;
  // Each returns the system error code of a failed report, 0 on success.
  virtual int32_t reportRunning() = 0;
  virtual int32_t reportStopPending() = 0;
};

class NoServiceStatus : public ServiceStatusSink {
 public:
  int32_t reportRunning() override { return 0; }
  int32_t reportStopPending() override { return 0; }
};

}  // namespace veldra::helper
