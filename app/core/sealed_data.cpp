/*
 * Puts a key-length check in front of the sealing helpers, so that a LocalKey is built only from
 * exactly kSize bytes.
 */
#include "core/sealed_data.h"

#include "base/local_config_encryption.h"

namespace veldra {

bool isSealedData(const QByteArray& bytes) { return LocalConfigEncryption::isEncrypted(bytes); }

QByteArray openSealedData(const QByteArray& bytes, const QByteArray& key) {
  // Tested before the key, so that plain bytes still open when the key is empty.
  if (!isSealedData(bytes)) return bytes;
  if (key.size() != LocalKey::kSize) throw StateError("Local configuration key unavailable");
  return sealing::openLocalConfig(bytes, LocalKey(key));
}

QByteArray sealData(const QByteArray& plain, const QByteArray& key) {
  if (key.size() != LocalKey::kSize) throw StateError("Local configuration key unavailable");
  return sealing::sealBytes(plain, LocalKey(key));
}

}  // namespace veldra
