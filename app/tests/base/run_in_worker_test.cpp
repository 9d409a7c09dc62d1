#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>

#include "base/async.h"
#include "support/test_support.h"

namespace veldra {
namespace {

std::atomic<int> live{0};
struct Counted {
  Counted() { ++live; }
  Counted(const Counted&) { ++live; }
  Counted(Counted&&) noexcept { ++live; }
  ~Counted() { --live; }
};

// GCC 12 destroyed the worker's closure twice when runInWorker built it as a temporary
// inside co_await; every copy made must be destroyed exactly once.
TEST(RunInWorker, DestroysEveryCopyOfTheJobExactlyOnce) {
  live = 0;
  auto outer = []() -> QCoro::Task<int> {
    Counted held;
    auto job = [held] { return 7; };
    auto voidJob = [held] {};
    co_await runInWorker(std::move(voidJob));
    co_return co_await runInWorker(std::move(job));
  };
  EXPECT_EQ(test::runSync(outer()), 7);
  // The pool drops its copy of a job on the worker thread, just after handing the result over.
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(live.load(), 0);
}

}  // namespace
}  // namespace veldra
