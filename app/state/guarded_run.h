/*
 * Runs jobs as coroutines whose failures are caught, reported and turned into an empty result. The
 * layers build on each other: batchRun hands one combined job to loadingRun, which adds the
 * loading callbacks and passes it to safeRun. Items in a batch catch their own failures, so
 * safeRun's reporting is left for what goes wrong around them.
 */
#pragma once
// The bodies of the state's guarded runners, kept apart so that only the units that run
// jobs through them parse the task pool and instantiate the coroutines.

#include "base/common_print.h"
#include "base/task_pool.h"
#include "state/global_state.h"

namespace veldra::state {

template <typename T>
QCoro::Task<std::optional<T>> GlobalState::safeRun(std::function<QCoro::Task<T>()> job, std::optional<QString> title,
                                                   std::function<void()> onStart, std::function<void()> onEnd,
                                                   bool silence) {
  std::exception_ptr failure;
  std::optional<T> result;
  try {
    // Inside the try, so a throwing onStart is reported like a failed job and onEnd still runs.
    if (onStart) onStart();
    auto task = job();
    result.emplace(co_await task);
  } catch (...) {
    failure = std::current_exception();
  }
  // onEnd is called outside the first try, so an exception from it is not reported as the job's
  // failure.
  if (!failure) {
    if (onEnd) onEnd();
    co_return result;
  }
  // If reporting throws, onEnd still runs before the exception goes on; otherwise a loading mark
  // would stay on.
  try {
    report(failure, title, silence);
  } catch (...) {
    if (onEnd) onEnd();
    throw;
  }
  if (onEnd) onEnd();
  co_return std::nullopt;
}

template <typename T>
QCoro::Task<std::optional<T>> GlobalState::loadingRun(std::function<QCoro::Task<T>()> job, std::optional<LoadingTag> tag,
                                                      bool silence, std::optional<QString> title) {
  std::function<void()> onStart, onEnd;
  // Without a tag both callbacks stay empty and safeRun skips them.
  if (tag) {
    onStart = [this, t = *tag] { startLoading(t); };
    onEnd = [this, t = *tag] { stopLoading(t); };
  }
  auto task = safeRun<T>(std::move(job), std::move(title), std::move(onStart), std::move(onEnd), silence);
  auto result = co_await task;
  co_return result;
}

template <typename Item>
QCoro::Task<void> GlobalState::batchRun(QList<Item> items, std::function<QCoro::Task<void>(Item)> run,
                                        std::function<QString(const Item&)> label, std::optional<LoadingTag> tag) {
  // One slot per item, written by index, keeps failures in item order: if item 2 fails before item
  // 0, item 0 is still listed first.
  auto failureSlots = std::make_shared<QList<std::optional<UpdatingMessage>>>(items.size());
  auto pool = std::make_shared<TaskPool>(4);
  std::function<QCoro::Task<bool>()> all = [this, items, run, label, failureSlots, pool]() -> QCoro::Task<bool> {
    std::vector<QCoro::Task<void>> jobs;
    for (qsizetype i = 0; i < items.size(); ++i) {
      std::function<QCoro::Task<void>()> one = [this, item = items[i], i, run, label, failureSlots]() -> QCoro::Task<void> {
        // Catching here keeps one failed item from ending the batch; the failure is logged at once
        // but shown only at the end.
        try {
          auto task = run(item);
          co_await task;
        } catch (...) {
          const auto failure = std::current_exception();
          logWarning(label(item) + " ===> " + compactError(failure));
          (*failureSlots)[i] = UpdatingMessage{label(item), userMessage(failure)};
        }
      };
      jobs.push_back(pool->run<void>(std::move(one)));
    }
    // Every job is awaited before the slots are read below.
    for (auto& job : jobs) co_await job;
    // The value carries no news; safeRun stores its result in an optional, which cannot hold void.
    co_return true;
  };
  auto task = loadingRun<bool>(std::move(all), tag, false, std::nullopt);
  co_await task;
  QList<UpdatingMessage> failures;
  for (const auto& slot : *failureSlots) {
    if (slot) failures << *slot;
  }
  // An empty list of items creates no jobs and ends here without a message.
  if (!failures.isEmpty()) showFailures(failures);
}

}  // namespace veldra::state
