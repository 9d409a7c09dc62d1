#pragma once
// TaskPool runs asynchronous jobs with at most maxConcurrent at once, starting them in
// arrival order (32 for proxy delay tests, 4 for batch jobs). It limits jobs that wait on
// the core or the network, not threads: everything runs on the UI thread.

#include <QCoreApplication>
#include <QMetaObject>

#include <deque>
#include <functional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "base/completion.h"
#include "contract/contract.h"

namespace veldra {

class TaskPool {
 public:
  explicit TaskPool(int maxConcurrent) : maxConcurrent_(maxConcurrent) {
    contract::expects<std::invalid_argument>(maxConcurrent >= 1, "TaskPool needs at least one slot");
  }
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Waits for a slot, runs the job and returns its value or rethrows its failure unchanged.
  // A finished job hands its slot straight to the first waiter.
  template <typename T>
  QCoro::Task<T> run(std::function<QCoro::Task<T>()> job) {
    if (running_ < maxConcurrent_ && waiting_.empty()) {
      ++running_;
    } else {
      Completion<> slot;  // a finishing job hands its slot over; running_ stays as it is
      waiting_.push_back(slot);
      co_await slot.wait();
    }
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
  void release() {
    if (waiting_.empty()) {
      --running_;
      return;
    }
    // The slot passes on; the waiter resumes from the event loop, not inside this job's frame.
    Completion<> next = waiting_.front();
    waiting_.pop_front();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next]() mutable { next.complete(); }, Qt::QueuedConnection);
  }

  int maxConcurrent_;
  int running_ = 0;
  std::deque<Completion<>> waiting_;
};

}  // namespace veldra
