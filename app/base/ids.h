#pragma once
// Identifiers the application makes itself: 64-bit snowflake ids for the rows and records it
// creates, short unique texts for temporary names, the core pipe's random address and random
// secrets; plus the few shared constants that go with them.

#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include "base/clock.h"

namespace veldra {

// Snowflake layout: bits 0-11 sequence, 12-21 worker id, 22-63 ms since kSnowflakeEpochMs.
inline constexpr qint64 kSnowflakeEpochMs = 1704067200000;  // 2024-01-01T00:00:00Z
inline constexpr int kSnowflakeWorkerId = 1;

// Rows are upserted by id, so ids must never repeat within a process: there is exactly one
// generator (snowflake()), shared by the UI thread and every background worker, and it is
// guarded by a lock. A second generator with the same worker id could repeat ids.
class Snowflake {
 public:
  // `nowMs` reads the wall clock in ms since the Unix epoch; the process-wide generator
  // reads the system clock.
  explicit Snowflake(std::function<qint64()> nowMs);
  Snowflake(const Snowflake&) = delete;
  Snowflake& operator=(const Snowflake&) = delete;

  // A new id on every call. Throws std::invalid_argument when the clock went back.
  qint64 id();
  // The given id when present, else a new one.
  qint64 buildId(std::optional<qint64> given) { return given ? *given : id(); }

 private:
  std::function<qint64()> nowMs_;
  std::mutex mutex_;
  int sequence_ = 0;
  qint64 lastTime_ = -1;
};

// The process-wide generator, created on first use.
Snowflake& snowflake();

// Current time in microseconds since the Unix epoch, in decimal, followed by 8 lowercase letters.
QString uniqueId();

// 16 bytes from the system's secure random generator as 32 lowercase hexadecimal digits.
QString randomPipeId();

// "\\.\pipe\CorvaneCore_" followed by a pipe id; made once, the same for the whole process.
QString windowsPipeName();
inline constexpr auto kPipeNamePrefix = "\\\\.\\pipe\\CorvaneCore_";

// `length` characters drawn uniformly from kRandomSecretAlphabet with the secure generator.
inline constexpr auto kRandomSecretAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
QString generateRandomSecret(int length);

// Time budget of a probing core call: timeoutMs * budgetFactor plus 5 s.
inline Millis coreGuardFor(qint64 timeoutMs, int budgetFactor = 2) {
  return Millis(timeoutMs * budgetFactor + 5000);
}

// Height of the desktop frame's window header, in logical pixels.
inline constexpr double kHeaderHeight = 32.0;

}  // namespace veldra
