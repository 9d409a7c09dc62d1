#pragma once
// Async building blocks. All application state lives on the UI thread; waiting work is a
// QCoro::Task. Heavy work goes to runInWorker, which takes its inputs by copy, touches no
// shared state and hands back its result (or its typed exception) to the awaiting side.
// Chains that must not overlap run through one SerialQueue.

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "base/completion.h"
#include "base/crypto_exit.h"

namespace veldra {

// The pool of `runInBackground`: its threads run below normal priority.
QThreadPool* backgroundPool();
// Lowers the calling thread's priority for good (on Linux its nice value; raising it back
// would need a privilege): only the background pool's own threads call it.
void lowerCurrentThreadPriority();

// Runs `fn` on `pool` (the global one when null); exceptions keep their type.
template <typename F>
auto runInPool(QThreadPool* pool, F fn) -> QCoro::Task<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  QThreadPool* target = pool != nullptr ? pool : QThreadPool::globalInstance();
  const bool lower = pool == backgroundPool();
  if constexpr (std::is_void_v<R>) {
    std::exception_ptr failure = co_await QtConcurrent::run(target, [fn = std::move(fn), lower]() mutable -> std::exception_ptr {
      if (lower) lowerCurrentThreadPriority();
      std::exception_ptr failure;
      try {
        fn();
      } catch (...) {
        failure = std::current_exception();
      }
      platform::releaseThreadCryptoState();
      return failure;
    });
    if (failure) std::rethrow_exception(failure);
  } else {
    struct Outcome {
      std::optional<R> value;
      std::exception_ptr failure;
    };
    Outcome outcome = co_await QtConcurrent::run(target, [fn = std::move(fn), lower]() mutable -> Outcome {
      if (lower) lowerCurrentThreadPriority();
      Outcome outcome;
      try {
        outcome.value.emplace(fn());
      } catch (...) {
        outcome.failure = std::current_exception();
      }
      platform::releaseThreadCryptoState();
      return outcome;
    });
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.value);
  }
}

// Runs `fn` in a one-shot background worker; exceptions keep their type.
template <typename F>
auto runInWorker(F fn) -> QCoro::Task<std::invoke_result_t<F&>> {
  return runInPool(nullptr, std::move(fn));
}

// As runInWorker, below normal priority: for long work on what the user opened (a large
// body's decode), which on a shared core must leave the UI thread its turns.
template <typename F>
auto runInBackground(F fn) -> QCoro::Task<std::invoke_result_t<F&>> {
  return runInPool(backgroundPool(), std::move(fn));
}

// Runs jobs one after another in call order; a failed job does not stop the next.
class SerialQueue {
 public:
  template <typename T>
  QCoro::Task<T> run(std::function<QCoro::Task<T>()> job) {
    if (busy_) {
      Completion<> turn;  // the finishing job hands its turn over; busy_ stays set
      waiters_.push_back(turn);
      co_await turn.wait();
    } else {
      busy_ = true;
    }
    struct Release {
      SerialQueue* q;
      ~Release() { q->release(); }
    } release{this};
    co_return co_await job();
  }

  bool busy() const { return busy_; }
  std::size_t waiting() const { return waiters_.size(); }

 private:
  void release() {
    if (waiters_.empty()) {
      busy_ = false;
      return;
    }
    Completion<> next = waiters_.front();
    waiters_.pop_front();
    // Resume from the event loop, not from inside the finishing job's frame.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next]() mutable { next.complete(); }, Qt::QueuedConnection);
  }

  bool busy_ = false;
  std::deque<Completion<>> waiters_;
};

}  // namespace veldra
