/*
 * Checks that LatestCompute runs one computation at a time on a worker, drops results that a newer
 * request or a cancel has overtaken, and calls back on the thread that made it. The tests hold
 * workers at a Gate to fix the order of events and pump the Qt event loop while waiting. Failures
 * and destruction in mid-computation are covered as well.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <latch>
#include <mutex>
#include <semaphore>

#include "base/exceptions.h"
#include "base/latest_compute.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// Pumps the event loop until `done` holds; the workers are real threads.
template <typename F>
bool pumpUntil(F done) {
  // Ten seconds bounds a hang. The condition is evaluated once more on return, so a result that
  // arrives just at the deadline still counts.
  QDeadlineTimer deadline(10000);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return done();
}

// Computations block until the test lets each one through.
struct Gate {
  // Starts at zero, so each computation blocks until its own release.
  std::counting_semaphore<16> pass{0};
  // Guards started, which a worker appends to while the test thread polls its size.
  std::mutex mutex;
  QStringList started;
};

TEST(LatestCompute, DeliversOnlyTheLatestResultOneComputationAtATime) {
  auto gate = std::make_shared<Gate>();
  QStringList delivered;
  auto* ui = QThread::currentThread();
  bool callbackOnUi = true;
  LatestCompute<QString, QString> compute(
      [gate](const QString& in) {
        {
          // The lock must end before the wait on pass; holding it there would block startedCount
          // on the test thread, which would then never release the gate.
          std::lock_guard lock(gate->mutex);
          gate->started << in;
        }
        gate->pass.acquire();
        return in.toUpper();
      },
      [&](QString out) {
        callbackOnUi = callbackOnUi && QThread::currentThread() == ui;
        delivered << out;
      });

  compute.run("a");
  auto startedCount = [&] {
    std::lock_guard lock(gate->mutex);
    return gate->started.size();
  };
  ASSERT_TRUE(pumpUntil([&] { return startedCount() == 1; }));
  compute.run("b");  // while a runs: a's result is dropped
  compute.run("c");  // replaces b, which never starts
  gate->pass.release();
  ASSERT_TRUE(pumpUntil([&] { return startedCount() == 2; }));
  gate->pass.release();
  ASSERT_TRUE(pumpUntil([&] { return !compute.running(); }));
  EXPECT_EQ(gate->started, QStringList({"a", "c"}));
  EXPECT_EQ(delivered, QStringList({"C"}));
  EXPECT_TRUE(callbackOnUi);

  // A cancel during a computation: nothing delivered; usable again afterwards.
  compute.run("d");
  // Waits until d is really computing, so that the cancel hits a running computation and not a
  // queued one.
  ASSERT_TRUE(pumpUntil([&] { return startedCount() == 3; }));
  compute.cancel();
  gate->pass.release();
  ASSERT_TRUE(pumpUntil([&] { return !compute.running(); }));
  EXPECT_EQ(delivered, QStringList({"C"}));
  compute.run("e");
  // The release may come before e reaches the gate; the semaphore keeps the permit until then.
  gate->pass.release();
  ASSERT_TRUE(pumpUntil([&] { return delivered.size() == 2; }));
  EXPECT_EQ(delivered.last(), "E");
}

TEST(LatestCompute, FailuresAreLoggedAndLaterRequestsStillServed) {
  test::LogCapture capture;
  QList<int> delivered;
  LatestCompute<int, int> compute(
      [](const int& n) {
        if (n < 0) throw MessageException("negative input");
        return n * 2;
      },
      [&](int out) {
        if (out == 20) throw MessageException("callback failed");
        delivered << out;
      });
  compute.run(-1);
  // Each request is finished before the next is made. Otherwise the newer one would replace it and
  // its failure might never be logged.
  ASSERT_TRUE(pumpUntil([&] { return !compute.running(); }));
  compute.run(10);
  ASSERT_TRUE(pumpUntil([&] { return !compute.running(); }));
  compute.run(4);
  ASSERT_TRUE(pumpUntil([&] { return !delivered.isEmpty(); }));
  EXPECT_EQ(delivered, QList<int>({8}));
  EXPECT_EQ(capture.lines(LogLevel::warning),
            QStringList({"[APP] Background compute failed: negative input",
                         "[APP] Background compute failed: callback failed"}));
}

TEST(LatestCompute, DestroyedWhileComputingDeliversNothing) {
  auto gate = std::make_shared<Gate>();
  int delivered = 0;
  {
    LatestCompute<int, int> compute(
        [gate](const int& n) {
          gate->pass.acquire();
          return n;
        },
        [&](int) { ++delivered; });
    // The destructor has to return while this computation is still held, because the gate opens
    // only after the scope ends. A destructor that waited for the worker would hang.
    compute.run(1);
  }
  gate->pass.release();
  // The compute function (and its copy of the gate) goes away once the drain has ended.
  ASSERT_TRUE(pumpUntil([&] { return gate.use_count() == 1; }));
  EXPECT_EQ(delivered, 0);
}

}  // namespace
}  // namespace veldra
