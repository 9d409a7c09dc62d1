#pragma once
// Optimistic writes: a collection shows its next value at once, writes it, and on a failed
// write goes back to the previous value unless something replaced the value since. Change
// events that arrive while a write is pending are held back; when the last write ends, the
// collection reads its query once and takes the result.

#include <QString>

#include <exception>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/common_print.h"

namespace veldra::state {

// Every collection's writes in flight, process-wide: the exit waits for them so that a
// change the user already sees is not lost with the process.
void writeStarted();
void writeEnded();
// Resumes once no write is in flight (at once when none is).
QCoro::Task<void> allWritesSettled();

// The write tracker of one collection instance.
class Writes {
 public:
  explicit Writes(std::function<void()> onSettled) : onSettled_(std::move(onSettled)) {}

  // Runs one persistence body counted as pending; rethrows its failure.
  QCoro::Task<void> track(std::function<QCoro::Task<void>()> body) {
    ++pending_;
    writeStarted();
    std::exception_ptr failure;
    try {
      auto task = body();
      co_await task;
    } catch (...) {
      failure = std::current_exception();
    }
    --pending_;
    writeEnded();
    if (pending_ == 0 && missedChange_) {
      missedChange_ = false;
      if (onSettled_) onSettled_();
    }
    if (failure) std::rethrow_exception(failure);
  }
  // True when nothing is pending; otherwise remembers a held-back change.
  bool admit() {
    if (pending_ > 0) {
      missedChange_ = true;
      return false;
    }
    return true;
  }
  int pending() const { return pending_; }

 private:
  std::function<void()> onSettled_;
  int pending_ = 0;
  bool missedChange_ = false;
};

// Where a failed optimistic write is shown (the banner "databaseWriteFailedTip"); logged always.
void reportOptimisticFailure(std::exception_ptr error);
void reportReread(std::exception_ptr error);
// Replaces the banner through the global state's dialogs (tests count the reports); empty
// gives that banner back.
void setOptimisticFailureBanner(std::function<void()> show);

}  // namespace veldra::state
