#pragma once
// The one promise of the application: a `Completion<T>` is a value that arrives once (or a
// failure), shared by every copy and awaited by any number of coroutines; `waitFor` waits
// with a time limit on the injectable clock. `Completion<T>::from(task)` shares a running
// task's outcome. `ResolveOnce` is the lazily opened pending value built on it, and
// `Broadcast` a synchronous channel whose listeners hold a `Subscription`.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "lifetime/lifetime.h"

namespace veldra {

template <typename T = void>
class Completion {
  // Completion<void> keeps an empty value.
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  struct State {
    std::optional<Stored> value;
    std::exception_ptr error;
    bool done = false;
    std::uint64_t nextWaiter = 0;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> waiters;
  };

 public:
  Completion() : s_(std::make_shared<State>()) {}

  // One that already holds `value`.
  static Completion ready(Stored value = {}) {
    Completion c;
    c.settle(std::move(value), nullptr);
    return c;
  }
  // Shares the outcome of a running task.
  static Completion from(QCoro::Task<T> task) {
    Completion c;
    drive(c, std::move(task));
    return c;
  }

  bool isDone() const { return s_->done; }
  bool failed() const { return s_->done && s_->error; }
  // Copies share one outcome; this tells whether two are the same.
  bool sameAs(const Completion& other) const { return s_ == other.s_; }

  // The first outcome wins; later calls answer false and change nothing.
  bool complete(Stored value)
    requires(!std::is_void_v<T>)
  {
    return settle(std::move(value), nullptr);
  }
  bool complete()
    requires std::is_void_v<T>
  {
    return settle(Stored{}, nullptr);
  }
  bool fail(std::exception_ptr error) { return settle(std::nullopt, std::move(error)); }

  // Outcome once done: the value or the rethrown failure.
  T get() const {
    if (s_->error) std::rethrow_exception(s_->error);
    if constexpr (std::is_void_v<T>) {
      return;
    } else {
      return *s_->value;
    }
  }
  // Moves the value out (for the one consumer of the value).
  T take() {
    if (s_->error) std::rethrow_exception(s_->error);
    if constexpr (std::is_void_v<T>) {
      return;
    } else {
      return std::move(*s_->value);
    }
  }
  // Runs `fn` once done (at once when already done).
  void onDone(std::function<void()> fn) const {
    if (s_->done) {
      fn();
      return;
    }
    s_->waiters.emplace_back(s_->nextWaiter++, std::move(fn));
  }

  // co_await c.wait(): the value, or the failure thrown.
  auto wait() const {
    struct Awaiter {
      std::shared_ptr<State> s;
      bool await_ready() const noexcept { return s->done; }
      void await_suspend(std::coroutine_handle<> h) { s->waiters.emplace_back(s->nextWaiter++, [h] { h.resume(); }); }
      T await_resume() const { return Completion(s).get(); }
    };
    return Awaiter{s_};
  }

  // co_await c.waitFor(clock, d): true when done within d (its outcome is then in get()).
  auto waitFor(Clock& clock, Millis d) const {
    struct Awaiter {
      std::shared_ptr<State> s;
      Clock* clock;
      Millis d;
      TimerHandle timer;
      bool await_ready() const noexcept { return s->done || d.count() <= 0; }
      void await_suspend(std::coroutine_handle<> h) {
        const std::uint64_t id = s->nextWaiter++;
        timer = clock->schedule(d, [st = s, id, h] {
          if (st->done) return;  // its waiter below resumes it
          std::erase_if(st->waiters, [id](const auto& w) { return w.first == id; });
          h.resume();
        });
        s->waiters.emplace_back(id, [t = timer, h]() mutable {
          t.cancel();
          h.resume();
        });
      }
      bool await_resume() const noexcept { return s->done; }
    };
    return Awaiter{s_, &clock, d};
  }

 private:
  template <typename>
  friend class Completion;
  explicit Completion(std::shared_ptr<State> s) : s_(std::move(s)) {}

  bool settle(std::optional<Stored> value, std::exception_ptr error) {
    if (s_->done) return false;
    s_->value = std::move(value);
    s_->error = std::move(error);
    s_->done = true;
    auto waiters = std::move(s_->waiters);
    s_->waiters.clear();
    for (auto& [id, resume] : waiters) resume();
    return true;
  }

  static QCoro::Task<void> drive(Completion c, QCoro::Task<T> task) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        c.complete();
      } else {
        c.complete(co_await std::move(task));
      }
    } catch (...) {
      c.fail(std::current_exception());
    }
  }

  std::shared_ptr<State> s_;
};

// A value opened on first use: concurrent first uses share the one call of the opener.
// A value is kept for good; a failure too, unless `Failure::retry` lets the next use
// call the opener again.
template <typename T>
class ResolveOnce {
 public:
  enum class Failure { keep, retry };
  explicit ResolveOnce(std::function<QCoro::Task<T>()> opener, Failure onFailure = Failure::keep)
      : opener_(std::move(opener)), onFailure_(onFailure) {}
  ResolveOnce(const ResolveOnce&) = delete;
  ResolveOnce& operator=(const ResolveOnce&) = delete;

  QCoro::Task<T> value() {
    if (!pending_) pending_ = Completion<T>::from(opener_());
    const Completion<T> mine = *pending_;
    const LifeWatch owner = lifetime_.watch();
    std::exception_ptr failure;
    try {
      co_return co_await mine.wait();
    } catch (...) {
      failure = std::current_exception();
    }
    if (owner && onFailure_ == Failure::retry && pending_ && pending_->sameAs(mine)) pending_.reset();
    std::rethrow_exception(failure);
  }
  bool started() const { return pending_.has_value(); }

 private:
  std::function<QCoro::Task<T>()> opener_;
  Failure onFailure_;
  std::optional<Completion<T>> pending_;
  Lifetime lifetime_;
};

// Listeners are called synchronously in subscription order; one that unsubscribes while a
// publish runs is not called afterwards. `close` ends the channel and tells every listener.
template <typename T>
class Broadcast {
 public:
  using OnItem = std::function<void(const T&)>;
  using OnError = std::function<void(std::exception_ptr)>;
  using OnDone = std::function<void()>;

  Broadcast() = default;
  Broadcast(const Broadcast&) = delete;
  Broadcast& operator=(const Broadcast&) = delete;

  Subscription subscribe(OnItem onItem, OnError onError = nullptr, OnDone onDone = nullptr) {
    if (closed_) {
      if (onDone) onDone();
      return {};
    }
    const int id = ++next_;
    subs_.emplace(id, Sub{std::move(onItem), std::move(onError), std::move(onDone)});
    return Subscription([this, id, channel = lifetime_.watch()] {
      if (channel) subs_.erase(id);
    });
  }
  bool isClosed() const { return closed_; }
  std::size_t listeners() const { return subs_.size(); }

  void publish(const T& item) {
    if (closed_) return;
    for (const auto& [id, sub] : snapshot()) {
      if (subs_.count(id) && sub.onItem) sub.onItem(item);
    }
  }
  void publishError(std::exception_ptr error) {
    if (closed_) return;
    for (const auto& [id, sub] : snapshot()) {
      if (subs_.count(id) && sub.onError) sub.onError(error);
    }
  }
  void close() {
    if (closed_) return;
    closed_ = true;
    auto subs = std::move(subs_);
    subs_.clear();
    for (auto& [id, sub] : subs) {
      if (sub.onDone) sub.onDone();
    }
  }

 private:
  struct Sub {
    OnItem onItem;
    OnError onError;
    OnDone onDone;
  };
  std::vector<std::pair<int, Sub>> snapshot() const { return {subs_.begin(), subs_.end()}; }
  std::map<int, Sub> subs_;
  int next_ = 0;
  bool closed_ = false;
  Lifetime lifetime_;
};

}  // namespace veldra
