#pragma once
// Shared pending values. `SharedTask` starts a task once and lets any number of awaiters
// wait for its one outcome (value or failure). `ResolveOnce` calls its opener on first
// use only; concurrent first uses share that call and its outcome is kept for good.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace veldra {

template <typename T>
class SharedTask {
 public:
  SharedTask() = default;
  explicit SharedTask(QCoro::Task<T> task) : state_(std::make_shared<State>()) { drive(state_, std::move(task)); }
  // A task that has already finished with `value`.
  static SharedTask ready(T value) {
    SharedTask t;
    t.state_ = std::make_shared<State>();
    t.state_->done = true;
    t.state_->value.emplace(std::move(value));
    return t;
  }

  bool valid() const { return state_ != nullptr; }
  bool isDone() const { return state_ && state_->done; }
  bool sameAs(const SharedTask& other) const { return state_ == other.state_; }

  // Waits for the outcome; a failure is rethrown to every awaiter.
  QCoro::Task<T> get() const {
    auto s = state_;
    if (!s->done) {
      Waiter waiter(s.get());  // named: GCC 12 destroys aggregate temporaries inside co_await twice
      co_await waiter;
    }
    if (s->error) std::rethrow_exception(s->error);
    // A copy: QCoro's co_return moves from any non-const lvalue it is given.
    T copy = *s->value;
    co_return copy;
  }

 private:
  struct State {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
  };
  struct Waiter {
    explicit Waiter(State* state) : s(state) {}
    State* s;
    bool await_ready() const noexcept { return s->done; }
    void await_suspend(std::coroutine_handle<> h) { s->waiters.push_back(h); }
    void await_resume() const noexcept {}
  };

  static QCoro::Task<void> drive(std::shared_ptr<State> s, QCoro::Task<T> task) {
    try {
      s->value.emplace(co_await std::move(task));
    } catch (...) {
      s->error = std::current_exception();
    }
    s->done = true;
    auto waiters = std::move(s->waiters);
    for (auto h : waiters) h.resume();
  }

  std::shared_ptr<State> state_;
};

template <typename T>
class ResolveOnce {
 public:
  explicit ResolveOnce(std::function<QCoro::Task<T>()> opener) : opener_(std::move(opener)) {}

  QCoro::Task<T> value() {
    if (!pending_.valid()) pending_ = SharedTask<T>(opener_());
    co_return co_await pending_.get();
  }
  bool started() const { return pending_.valid(); }

 private:
  std::function<QCoro::Task<T>()> opener_;
  SharedTask<T> pending_;
};

}  // namespace veldra
