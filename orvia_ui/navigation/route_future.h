#pragma once
// A one-shot value that a route hands out: the result of a push, the answer of a pop guard, the
// end of a settle. Waiters run when it completes (at once when it already has); a coroutine may
// `co_await` it. Copies share one state. UI thread only.
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvia {

template <typename T>
class RouteFuture {
 public:
  RouteFuture() : state_(std::make_shared<State>()) {}
  static RouteFuture ready(T value) {
    RouteFuture f;
    f.complete(std::move(value));
    return f;
  }

  bool isDone() const { return state_->value.has_value(); }
  const T& value() const { return *state_->value; }

  // The first completion wins; later ones are ignored.
  void complete(T value) const {
    if (state_->value) return;
    state_->value = std::move(value);
    auto waiters = std::move(state_->waiters);
    state_->waiters.clear();
    for (auto& waiter : waiters) waiter(*state_->value);
  }
  void then(std::function<void(const T&)> waiter) const {
    if (state_->value) waiter(*state_->value);
    else state_->waiters.push_back(std::move(waiter));
  }

  bool await_ready() const { return isDone(); }
  void await_suspend(std::coroutine_handle<> handle) const {
    then([handle](const T&) { handle.resume(); });
  }
  T await_resume() const { return *state_->value; }

 private:
  struct State {
    std::optional<T> value;
    std::vector<std::function<void(const T&)>> waiters;
  };
  std::shared_ptr<State> state_;
};

// Completes when every future has completed (at once for none).
inline RouteFuture<bool> whenAll(const std::vector<RouteFuture<bool>>& futures) {
  RouteFuture<bool> all;
  auto left = std::make_shared<std::size_t>(futures.size());
  if (futures.empty()) all.complete(true);
  for (const auto& f : futures) {
    f.then([all, left](const bool&) {
      if (--*left == 0) all.complete(true);
    });
  }
  return all;
}

}  // namespace orvia
