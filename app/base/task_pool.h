#pragma once
// TaskPool runs asynchronous jobs with at most maxConcurrent at once, starting them in
// arrival order (32 for proxy delay tests, 4 for batch jobs). It limits jobs that wait on
// the core or the network, not threads: everything runs on the UI thread.

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <deque>
#include <functional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace veldra {

class TaskPool {
 public:
  explicit TaskPool(int maxConcurrent) : maxConcurrent_(maxConcurrent) {
    if (maxConcurrent < 1) throw std::invalid_argument("TaskPool needs at least one slot");
  }
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Waits for a slot, runs the job and returns its value or rethrows its failure unchanged.
  // A finished job hands its slot straight to the first waiter.
  template <typename T>
  QCoro::Task<T> run(std::function<QCoro::Task<T>()> job) {
    Slot slot{this};  // named: GCC 12 destroys an aggregate built inside co_await twice
    co_await slot;
    struct Release {
      TaskPool* pool;
      ~Release() { pool->release(); }
    } release{this};
    co_return co_await job();
  }

  // Free slots; 0 whenever a job waits.
  int idleSlots() const { return waiting_.empty() ? maxConcurrent_ - running_ : 0; }
  int running() const { return running_; }
  int maxConcurrent() const { return maxConcurrent_; }

 private:
  struct Slot {
    TaskPool* pool;
    bool await_ready() {
      if (pool->running_ < pool->maxConcurrent_ && pool->waiting_.empty()) {
        ++pool->running_;
        return true;
      }
      return false;
    }
    void await_suspend(std::coroutine_handle<> h) { pool->waiting_.push_back(h); }
    void await_resume() const noexcept {}
  };

  void release() {
    if (waiting_.empty()) {
      --running_;
      return;
    }
    // The slot passes on; the waiter resumes from the event loop, not inside this job's frame.
    auto next = waiting_.front();
    waiting_.pop_front();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [next]() { next.resume(); }, Qt::QueuedConnection);
  }

  int maxConcurrent_;
  int running_ = 0;
  std::deque<std::coroutine_handle<>> waiting_;
};

}  // namespace veldra
