/*
 * Pins down the id and secret helpers with fixed clocks where the result must be exact and with
 * patterns where it is random. The Snowflake tests pass the generator a time-reading lambda, so a
 * test decides which millisecond each read sees. The remaining tests check shape, repeatability
 * and rejected input.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <stdexcept>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/ids.h"

namespace veldra {
namespace {

const QDateTime kEpoch(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);

TEST(Snowflake, LayoutEpochAndWorkerBits) {
  FakeClock clock(kEpoch);
  ScopedClock scoped(clock);
  Snowflake generator([&] { return appClock().now().toMSecsSinceEpoch(); });
  // An id is milliseconds since the epoch shifted left by 22, the worker shifted by 12, and a
  // 12-bit sequence. At millisecond 0 with worker 1 and sequence 0 that gives 1 << 12 = 4096.
  EXPECT_EQ(generator.id(), 4096);  // worker bit only
  EXPECT_EQ(generator.id(), 4097);  // same millisecond: next sequence
  clock.advance(Millis(1234));
  const qint64 id = generator.id();
  EXPECT_EQ(id >> 22, 1234);
  EXPECT_EQ((id >> 12) & 0x3FF, 1);
  EXPECT_EQ(id & 0xFFF, 0);
  EXPECT_EQ(generator.buildId(77), 77);
  EXPECT_EQ(generator.buildId(std::nullopt) >> 22, 1234);
}

TEST(Snowflake, SequenceWrapsByWaitingForTheNextMillisecond) {
  // Reads after the 4096th id of a millisecond see the clock move on by one.
  qint64 reads = 0;
  const qint64 start = kSnowflakeEpochMs + 10;
  // The first 4099 reads return start and later ones start + 1. With one read per id, the 4097th
  // id finds the sequence used up and must read again until the time moves, which puts it at 10 +
  // 1 = 11.
  Snowflake generator([&] { return start + (reads++ < 4096 + 3 ? 0 : 1); });
  std::vector<qint64> ids;
  for (int i = 0; i < 4097; ++i) ids.push_back(generator.id());
  for (int i = 1; i < 4096; ++i) ASSERT_EQ(ids[i], ids[i - 1] + 1);
  EXPECT_EQ(ids[4095] & 0xFFF, 4095);
  EXPECT_EQ(ids[4096] >> 22, 11);
  EXPECT_EQ(ids[4096] & 0xFFF, 0);
  EXPECT_GT(ids[4096], ids[4095]);
}

TEST(Snowflake, ClockMovedBackwardsFailsUntilItCatchesUp) {
  FakeClock clock(kEpoch.addSecs(60));
  Snowflake generator([&] { return clock.now().toMSecsSinceEpoch(); });
  const qint64 first = generator.id();
  clock.setNow(kEpoch.addSecs(60).addMSecs(-5));
  try {
    generator.id();
    FAIL() << "expected a failure";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Clock moved backwards. Refusing to generate id for 5 milliseconds");
  }
  clock.advance(Millis(5));  // same millisecond as the first id again
  // The refused call must leave the last time and sequence untouched, or this id would repeat the
  // first or skip a number.
  EXPECT_EQ(generator.id(), first + 1);
}

TEST(Snowflake, OneProcessWideGeneratorIsUniqueAcrossThreads) {
  EXPECT_EQ(&snowflake(), &snowflake());
  constexpr int kThreads = 4;
  constexpr int kPerThread = 5000;
  std::vector<std::vector<qint64>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread appends only to its own made[t], so the vectors need no lock; they are read
    // after the joins.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) made[t].push_back(snowflake().id());
    });
  }
  for (auto& th : threads) th.join();
  QSet<qint64> all;
  for (const auto& list : made) {
    for (qint64 id : list) all.insert(id);
  }
  EXPECT_EQ(all.size(), kThreads * kPerThread);
}

TEST(Identifiers, UniqueIdPipeNameAndSecrets) {
  const QRegularExpression uniqueForm("^[0-9]{16,}[a-z]{8}$");
  const QString a = uniqueId();
  EXPECT_TRUE(uniqueForm.match(a).hasMatch()) << a.toStdString();
  EXPECT_NE(a, uniqueId());

  const QString pipeId = randomPipeId();
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(pipeId).hasMatch()) << pipeId.toStdString();
  EXPECT_NE(pipeId, randomPipeId());

  const QString pipe = windowsPipeName();
  // The prefix takes 21 characters, leaving 32. Unlike randomPipeId, a second call returns the
  // same name.
  EXPECT_EQ(pipe.size(), 53);
  EXPECT_TRUE(pipe.startsWith(QStringLiteral("\\\\.\\pipe\\CorvaneCore_")));
  EXPECT_EQ(windowsPipeName(), pipe);

  EXPECT_EQ(generateRandomSecret(0), QString());
  const QString secret = generateRandomSecret(4000);
  EXPECT_EQ(secret.size(), 4000);
  EXPECT_TRUE(QRegularExpression("^[a-zA-Z0-9]+$").match(secret).hasMatch());
  // Every character of the alphabet turns up in a long secret.
  EXPECT_EQ(QSet<QChar>(secret.begin(), secret.end()).size(), 62);
  EXPECT_THROW(generateRandomSecret(-1), std::invalid_argument);
}

TEST(Identifiers, CoreGuardDurations) {
  // Both results fit first × second + 5000 ms: 10000 × 2 + 5000 with the second argument left out,
  // and 3000 × 6 + 5000.
  EXPECT_EQ(coreGuardFor(10000), Millis(25000));
  EXPECT_EQ(coreGuardFor(3000, 6), Millis(23000));
  EXPECT_EQ(kHeaderHeight, 32.0);
}

}  // namespace
}  // namespace veldra
