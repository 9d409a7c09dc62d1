#pragma once
// Shared test helpers: run a task to completion on the test's event loop, capture log
// lines, make a scratch folder.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "base/common_print.h"

namespace veldra::test {

// Runs the task on a nested event loop until it finishes; its failure is rethrown here.
template <typename T>
T runSync(QCoro::Task<T> task) {
  std::exception_ptr failure;
  std::optional<T> result;
  auto wrapper = [](QCoro::Task<T> t, std::optional<T>& out, std::exception_ptr& err) -> QCoro::Task<void> {
    try {
      out.emplace(co_await std::move(t));
    } catch (...) {
      err = std::current_exception();
    }
  };
  QCoro::waitFor(wrapper(std::move(task), result, failure));
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}
inline void runSync(QCoro::Task<void> task) {
  std::exception_ptr failure;
  auto wrapper = [](QCoro::Task<void> t, std::exception_ptr& err) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      err = std::current_exception();
    }
  };
  QCoro::waitFor(wrapper(std::move(task), failure));
  if (failure) std::rethrow_exception(failure);
}

// Spins the event loop until `done` holds or the (real) time bound passes. With nothing to
// process it sleeps until an event comes or a short poll passes (some conditions, such as a
// child's file, raise no event here): spinning idle took a core from the programs and servers
// the test waits for (a 41 s program test used 40 CPU-seconds, 16 without the spin).
inline bool spinUntil(const std::function<bool()>& done, int boundMs = 8000) {
  QElapsedTimer t;
  t.start();
  const bool loop = QAbstractEventDispatcher::instance() != nullptr;
  QTimer poll;
  if (loop) poll.start(2);
  while (!done()) {
    if (t.elapsed() > boundMs) return false;
    if (loop) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } else {
      QThread::msleep(1);
    }
  }
  return true;
}

// Collects every logged line (from any thread) while alive.
class LogCapture {
 public:
  LogCapture() {
    previous_ = commonPrint().setDebugSink([this](LogLevel level, const QString& line) {
      std::lock_guard lock(mutex_);
      entries_.push_back({level, line});
    });
  }
  ~LogCapture() { commonPrint().setDebugSink(std::move(previous_)); }

  QStringList lines() const {
    std::lock_guard lock(mutex_);
    QStringList out;
    for (const auto& e : entries_) out.push_back(e.second);
    return out;
  }
  QStringList lines(LogLevel level) const {
    std::lock_guard lock(mutex_);
    QStringList out;
    for (const auto& e : entries_) {
      if (e.first == level) out.push_back(e.second);
    }
    return out;
  }
  bool contains(const QString& fragment) const {
    const auto all = lines();
    for (const auto& l : all) {
      if (l.contains(fragment)) return true;
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<LogLevel, QString>> entries_;
  CommonPrint::DebugSink previous_;
};

}  // namespace veldra::test
