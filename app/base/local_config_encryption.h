#pragma once
// Sealed files: the compiled core configuration and the panel's managed profiles are kept
// as "VELDRA-CONFIG" 0x01 | 12-byte nonce | ciphertext | 16-byte tag, AES-256-GCM under the
// local configuration key with the 14-byte header as additional data. The key comes from
// the runner's configuration-key channel through a `ConfigKeyLoader`; the cipher work runs
// in one-shot workers, and every copy of the key we hold is wiped when it is dropped.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/exceptions.h"
#include "base/completion.h"

namespace veldra {

// Bytes that do not have the expected form.
class FormatError : public AppException {
 public:
  using AppException::AppException;
};
// The authentication tag does not verify: wrong key or damaged bytes.
class SealAuthenticationError : public AppException {
 public:
  using AppException::AppException;
};

// The runner's "getOrCreate" on the configuration-key channel: the key bytes, absent when
// the channel answers nothing; a channel failure is raised as it is.
class ConfigKeyLoader {
 public:
  virtual ~ConfigKeyLoader() = default;
  virtual QCoro::Task<std::optional<QByteArray>> getOrCreate() = 0;
};

// 32 key bytes that are wiped when the holder goes away.
class LocalKey {
 public:
  static constexpr int kSize = 32;
  LocalKey() { bytes_.fill(0); }
  explicit LocalKey(const QByteArray& raw);
  LocalKey(const LocalKey& other) : bytes_(other.bytes_) {}
  LocalKey& operator=(const LocalKey& other) {
    bytes_ = other.bytes_;
    return *this;
  }
  ~LocalKey();
  const std::uint8_t* data() const { return bytes_.data(); }
  QByteArray toByteArray() const;

 private:
  std::array<std::uint8_t, kSize> bytes_;
};

namespace sealing {
inline constexpr char kMagic[] = "VELDRA-CONFIG";
inline constexpr int kMagicSize = 13;
inline constexpr std::uint8_t kVersion = 0x01;
inline constexpr int kHeaderSize = 14;
inline constexpr int kNonceSize = 12;
inline constexpr int kTagSize = 16;
inline constexpr int kOverhead = kHeaderSize + kNonceSize + kTagSize;

QByteArray header();
// The sealed form of `content` with a fresh random nonce (runs on the calling thread).
QByteArray sealBytes(const QByteArray& content, const LocalKey& key);
QByteArray sealText(const QString& text, const LocalKey& key);
// The content of sealed bytes; FormatError for a short or foreign-version input,
// SealAuthenticationError when the tag does not verify.
QByteArray openLocalConfig(const QByteArray& sealed, const LocalKey& key);

// Opens values sealed with one key, the cipher and key set up once: each value then costs
// its nonce and its bytes (a large read opens thousands). Opens and throws as openLocalConfig;
// a value that fails leaves it ready for the next.
class Opener {
 public:
  explicit Opener(const LocalKey& key);
  ~Opener();
  Opener(const Opener&) = delete;
  Opener& operator=(const Opener&) = delete;
  QByteArray open(const QByteArray& sealed);

 private:
  struct Context;
  std::unique_ptr<Context> c_;
};
}  // namespace sealing

class LocalConfigEncryption {
 public:
  static constexpr int overhead = sealing::kOverhead;

  explicit LocalConfigEncryption(std::shared_ptr<ConfigKeyLoader> loader);

  // The process-wide instance; its key loader is the runner's channel once installed.
  static LocalConfigEncryption& instance();
  static void installKeyLoader(std::shared_ptr<ConfigKeyLoader> loader);

  // The key (fetched on first use, and again after a failed fetch). The caller owns the copy.
  QCoro::Task<QByteArray> key();
  QCoro::Task<QByteArray> seal(QByteArray bytes);
  // Bytes without the magic come back unchanged, without asking for the key.
  QCoro::Task<QByteArray> open(QByteArray bytes);
  QCoro::Task<void> writeYaml(QString file, QString text);
  QCoro::Task<bool> hasEncryptedFile(QString file);
  static bool isEncrypted(const QByteArray& bytes);
  // Seals a file that still holds `bytes` in the clear; a file changed since is left alone.
  QCoro::Task<void> migratePlaintext(QString file, QByteArray bytes);

 private:
  QCoro::Task<LocalKey> localKey();
  QCoro::Task<LocalKey> fetchKey();

  std::shared_ptr<ConfigKeyLoader> loader_;
  ResolveOnce<LocalKey> keyCache_;
};

}  // namespace veldra
