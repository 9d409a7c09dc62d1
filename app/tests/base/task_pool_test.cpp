/*
 * Checks how the pool limits running jobs, hands freed slots on and counts idle ones, all in fake
 * time. Jobs are coroutines that sleep on a FakeClock, so they finish only when a test advances it
 * and lets the event loop run. The start list, the results and the pool's counters are then
 * compared after each step.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "base/clock.h"
#include "base/exceptions.h"
#include "base/task_pool.h"

namespace veldra {
namespace {

// Advances fake time and lets queued resumptions run.
void advance(FakeClock& clock, int ms) {
  clock.advance(Millis(ms));
  // Moving the clock alone is not enough: the sleepers' resumptions wait in the event queue until
  // it is processed.
  QCoreApplication::processEvents();
}

TEST(TaskPool, RunsAtMostMaxConcurrentInArrivalOrder) {
  FakeClock clock;
  TaskPool pool(4);
  QStringList started;
  std::vector<QCoro::Task<int>> tasks;
  // Sized up front and never grown, since the collectors keep references to its elements while
  // they are suspended.
  std::vector<std::optional<int>> results(10);
  std::exception_ptr failure;
  auto collect = [](QCoro::Task<int> t, std::optional<int>& out, std::exception_ptr& err) -> QCoro::Task<void> {
    try {
      out = co_await std::move(t);
    } catch (...) {
      // Kept for the test body to rethrow, so that one failing job does not end the other
      // collectors.
      err = std::current_exception();
    }
  };
  std::vector<QCoro::Task<void>> collectors;
  for (int i = 0; i < 10; ++i) {
    // i is captured by value: a queued job starts after the loop has moved on and must still see
    // its own number.
    collectors.push_back(collect(pool.run<int>([&, i]() -> QCoro::Task<int> {
                                   started << QString::number(i);
                                   // Job i takes (10 - i) * 10 ms; job 2 fails.
                                   co_await clock.sleep(Millis((10 - i) * 10));
                                   if (i == 2) throw MessageException("job 2 failed");
                                   co_return i * i;
                                 }),
                                 results[i], failure));
  }
  // The first four start inside run itself, before the clock has moved.
  EXPECT_EQ(started, QStringList({"0", "1", "2", "3"}));
  EXPECT_EQ(pool.running(), 4);
  EXPECT_EQ(pool.idleSlots(), 0);

  advance(clock, 70);  // job 3 (70 ms) finishes: job 4 takes its slot
  EXPECT_EQ(started, QStringList({"0", "1", "2", "3", "4"}));
  EXPECT_EQ(results[3], 9);
  EXPECT_EQ(pool.running(), 4);

  advance(clock, 10);  // job 2 fails at 80 ms: its slot passes to job 5
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), MessageException);
  EXPECT_FALSE(results[2].has_value());
  EXPECT_EQ(started.size(), 6);
  EXPECT_EQ(started.last(), "5");

  // Jobs 4 to 7 start at 70, 80, 90 and 100 ms and all end at 130 ms, when 8 and 9 get their
  // slots. The bound of 20 steps makes a stuck pool fail below instead of looping forever.
  for (int i = 0; i < 20 && started.size() < 10; ++i) advance(clock, 10);
  EXPECT_EQ(started, QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  advance(clock, 200);
  EXPECT_EQ(pool.running(), 0);
  EXPECT_EQ(pool.idleSlots(), 4);
  EXPECT_EQ(results[9], 81);
  EXPECT_EQ(results[0], 0);
}

TEST(TaskPool, IdleSlotsCountFreeSlotsWhileNobodyWaits) {
  FakeClock clock;
  TaskPool pool(3);
  auto job = [&]() -> QCoro::Task<void> { co_await clock.sleep(Millis(5)); };
  auto a = pool.run<void>(job);
  EXPECT_EQ(pool.idleSlots(), 2);
  advance(clock, 5);
  EXPECT_EQ(pool.idleSlots(), 3);
  // A pool without slots could never run a job, so it is refused at construction.
  EXPECT_THROW(TaskPool(0), std::invalid_argument);
}

}  // namespace
}  // namespace veldra
