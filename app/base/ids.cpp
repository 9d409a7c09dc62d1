#include "base/ids.h"

#include <QRandomGenerator>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "contract/contract.h"

namespace veldra {

Snowflake::Snowflake(std::function<qint64()> nowMs) : nowMs_(std::move(nowMs)) {}

qint64 Snowflake::id() {
  std::lock_guard lock(mutex_);
  qint64 now = nowMs_();
  if (now < lastTime_) {
    throw std::invalid_argument(QStringLiteral("Clock moved backwards. Refusing to generate id for %1 milliseconds")
                                    .arg(lastTime_ - now)
                                    .toStdString());
  }
  if (now == lastTime_) {
    sequence_ = (sequence_ + 1) % 4096;
    if (sequence_ == 0) {
      // The millisecond is used up: wait for the next one.
      while ((now = nowMs_()) <= lastTime_) std::this_thread::yield();
    }
  } else {
    sequence_ = 0;
  }
  lastTime_ = now;
  return ((now - kSnowflakeEpochMs) << 22) | (qint64{kSnowflakeWorkerId} << 12) | sequence_;
}

Snowflake& snowflake() {
  // The real wall clock, not appClock(): a fake clock set in the past would make every id
  // after it fail as "clock moved backwards" for the rest of the process.
  static Snowflake generator([] { return systemClock().now().toMSecsSinceEpoch(); });
  return generator;
}

QString uniqueId() {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  QString out = QString::number(micros);
  auto* random = QRandomGenerator::global();
  for (int i = 0; i < 8; ++i) out += QChar(u'a' + static_cast<char16_t>(random->bounded(26)));
  return out;
}

QString randomPipeId() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QByteArray bytes(16, Qt::Uninitialized);
  std::memcpy(bytes.data(), words, 16);
  return QString::fromLatin1(bytes.toHex());
}

QString windowsPipeName() {
  static const QString name = QString::fromLatin1(kPipeNamePrefix) + randomPipeId();
  return name;
}

QString generateRandomSecret(int length) {
  contract::expects<std::invalid_argument>(length >= 0, [length] { return "Secret length must not be negative: " + std::to_string(length); });
  static const QString alphabet = QString::fromLatin1(kRandomSecretAlphabet);
  QString out;
  out.reserve(length);
  auto* random = QRandomGenerator::system();
  while (out.size() < length) {
    // Reject bytes at or above 248 (= 4 * 62) so every character is equally likely.
    const quint32 byte = random->generate() & 0xFF;
    if (byte >= 248) continue;
    out += alphabet[static_cast<qsizetype>(byte % 62)];
  }
  return out;
}

}  // namespace veldra
