#pragma once
// Async building blocks. All application state lives on the UI thread; waiting work is a
// QCoro::Task. Heavy work goes to runInWorker, which takes its inputs by copy, touches no
// shared state and hands back its result (or its typed exception) to the awaiting side.
// Chains that must not overlap run through one SerialQueue.

#include <QCoreApplication>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace veldra {

// Runs `fn` in a one-shot background worker; exceptions keep their type.
template <typename F>
auto runInWorker(F fn) -> QCoro::Task<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    // The worker job and its future are named locals, not temporaries of the co_await
    // expression: GCC 12 destroys such temporaries twice (harmless only for trivial captures).
    auto job = [fn = std::move(fn)]() mutable -> std::exception_ptr {
      try {
        fn();
        return nullptr;
      } catch (...) {
        return std::current_exception();
      }
    };
    auto future = QtConcurrent::run(std::move(job));
    std::exception_ptr failure = co_await future;
    if (failure) std::rethrow_exception(failure);
  } else {
    struct Outcome {
      std::optional<R> value;
      std::exception_ptr failure;
    };
    auto job = [fn = std::move(fn)]() mutable -> Outcome {
      try {
        return Outcome{std::optional<R>(fn()), nullptr};
      } catch (...) {
        return Outcome{std::nullopt, std::current_exception()};
      }
    };
    auto future = QtConcurrent::run(std::move(job));
    Outcome outcome = co_await future;
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.value);
  }
}

// Runs jobs one after another in call order; a failed job does not stop the next.
class SerialQueue {
 public:
  template <typename T>
  QCoro::Task<T> run(std::function<QCoro::Task<T>()> job) {
    Turn turn{this};  // named: GCC 12 destroys an aggregate built inside co_await twice
    co_await turn;
    struct Release {
      SerialQueue* q;
      ~Release() { q->release(); }
    } release{this};
    QCoro::Task<T> task = job();
    co_return co_await task;
  }

  bool busy() const { return busy_; }
  std::size_t waiting() const { return waiters_.size(); }

 private:
  struct Turn {
    SerialQueue* q;
    bool await_ready() {
      if (q->busy_) return false;
      q->busy_ = true;
      return true;
    }
    void await_suspend(std::coroutine_handle<> h) { q->waiters_.push_back(h); }
    void await_resume() const noexcept {}
  };

  void release() {
    if (waiters_.empty()) {
      busy_ = false;
      return;
    }
    auto next = waiters_.front();
    waiters_.pop_front();
    // Resume from the event loop, not from inside the finishing job's frame.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [next]() { next.resume(); }, Qt::QueuedConnection);
  }

  bool busy_ = false;
  std::deque<std::coroutine_handle<>> waiters_;
};

}  // namespace veldra
