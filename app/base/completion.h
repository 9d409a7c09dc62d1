#pragma once
// Small async building blocks of the core bridge: a one-shot Completion that coroutines
// await (optionally with a time limit on the injectable clock) and a synchronous
// Broadcast channel whose listeners come and go.

#include <QString>

#include <coroutine>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/exceptions.h"

namespace veldra {

template <typename T>
class Completion {
  struct State {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    std::vector<std::function<void()>> waiters;
  };

 public:
  Completion() : s_(std::make_shared<State>()) {}

  bool isDone() const { return s_->done; }
  bool complete(T value) {
    if (s_->done) return false;
    s_->value = std::move(value);
    finish();
    return true;
  }
  bool fail(std::exception_ptr error) {
    if (s_->done) return false;
    s_->error = std::move(error);
    finish();
    return true;
  }
  // Outcome once done: the value or the rethrown failure.
  T get() const {
    if (s_->error) std::rethrow_exception(s_->error);
    return *s_->value;
  }
  // Moves the outcome out (for the one consumer of the value).
  T take() {
    if (s_->error) std::rethrow_exception(s_->error);
    return std::move(*s_->value);
  }
  void onDone(std::function<void()> fn) {
    if (s_->done) {
      fn();
      return;
    }
    s_->waiters.push_back(std::move(fn));
  }

  // co_await c.wait(): the value, or the failure thrown.
  auto wait() const {
    struct Awaiter {
      std::shared_ptr<State> s;
      bool await_ready() const noexcept { return s->done; }
      void await_suspend(std::coroutine_handle<> h) { s->waiters.push_back([h] { h.resume(); }); }
      T await_resume() {
        if (s->error) std::rethrow_exception(s->error);
        return *s->value;
      }
    };
    return Awaiter{s_};
  }

  // co_await c.waitFor(clock, d): true when done within d (its outcome is then in get()).
  auto waitFor(Clock& clock, Millis d) const {
    struct Awaiter {
      std::shared_ptr<State> s;
      Clock* clock;
      Millis d;
      std::shared_ptr<bool> resumed = std::make_shared<bool>(false);
      TimerHandle timer;
      bool await_ready() const noexcept { return s->done || d.count() <= 0; }
      void await_suspend(std::coroutine_handle<> h) {
        auto flag = resumed;
        timer = clock->schedule(d, [flag, h] {
          if (*flag) return;
          *flag = true;
          h.resume();
        });
        auto t = timer;
        s->waiters.push_back([flag, h, t]() mutable {
          if (*flag) return;
          *flag = true;
          t.cancel();
          h.resume();
        });
      }
      bool await_resume() const noexcept { return s->done; }
    };
    return Awaiter{s_, &clock, d};
  }

 private:
  void finish() {
    s_->done = true;
    auto waiters = std::move(s_->waiters);
    s_->waiters.clear();
    for (auto& w : waiters) w();
  }
  std::shared_ptr<State> s_;
};

template <typename T>
class Broadcast {
 public:
  using OnItem = std::function<void(const T&)>;
  using OnError = std::function<void(std::exception_ptr)>;
  using OnDone = std::function<void()>;

  int subscribe(OnItem onItem, OnError onError = nullptr, OnDone onDone = nullptr) {
    if (closed_) {
      if (onDone) onDone();
      return 0;
    }
    const int id = ++next_;
    subs_.emplace(id, Sub{std::move(onItem), std::move(onError), std::move(onDone)});
    return id;
  }
  void unsubscribe(int id) { subs_.erase(id); }
  bool isClosed() const { return closed_; }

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
};

}  // namespace veldra
