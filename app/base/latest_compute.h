#pragma once
// LatestCompute runs one computation at a time in a one-shot background worker and delivers
// only the result of the latest request: inputs that arrive while a computation runs
// collapse into the newest one, and a generation counter (not a lock) drops stale results.
// Inputs and results cross to the worker by copy; the callback runs on the UI thread.
// Destroying it is a cancel: nothing is delivered afterwards.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/async.h"
#include "base/common_print.h"
#include "lifetime/lifetime.h"

namespace veldra {

template <typename Q, typename R>
class LatestCompute {
 public:
  LatestCompute(std::function<R(const Q&)> compute, std::function<void(R)> onResult)
      : state_(std::make_shared<State>()) {
    state_->compute = std::move(compute);
    state_->onResult = std::move(onResult);
  }
  ~LatestCompute() { cancel(); }
  LatestCompute(const LatestCompute&) = delete;
  LatestCompute& operator=(const LatestCompute&) = delete;

  void run(Q input) {
    ++state_->generation;
    state_->pending = std::move(input);
    if (!state_->running) drain(state_, lifetime_.watch());  // runs on by itself; the task frees itself
  }

  // Neither a queued input nor a computation in flight is delivered. Usable again after.
  void cancel() {
    ++state_->generation;
    state_->pending.reset();
  }

  bool running() const { return state_->running; }

 private:
  struct State {
    std::function<R(const Q&)> compute;
    std::function<void(R)> onResult;
    std::optional<Q> pending;
    bool running = false;
    quint64 generation = 0;
  };

  static QCoro::Task<void> drain(std::shared_ptr<State> state, LifeWatch owner) {
    state->running = true;
    struct ClearRunning {
      State* s;
      ~ClearRunning() { s->running = false; }
    } clear{state.get()};
    while (state->pending) {
      Q input = std::move(*state->pending);
      state->pending.reset();
      const quint64 noted = state->generation;
      try {
        R result =
            co_await runInWorker([compute = state->compute, input = std::move(input)] { return compute(input); });
        if (owner && state->generation == noted) state->onResult(std::move(result));
      } catch (...) {
        logWarning(QStringLiteral("Background compute failed: ") + compactError(std::current_exception()));
      }
    }
  }

  std::shared_ptr<State> state_;
  Lifetime lifetime_;
};

}  // namespace veldra
