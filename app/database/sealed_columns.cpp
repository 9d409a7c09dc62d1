/*
 * Tells sealed column text from clear text by strict base64 decoding and a check of the bytes, and
 * hands out the database's sealer.
 */
#include "database/sealed_columns.h"

namespace veldra {

bool looksSealed(const QString& stored, QByteArray& bytes) {
  auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || !LocalConfigEncryption::isEncrypted(*decoded) ||
      (*decoded).size() < LocalConfigEncryption::overhead)
    return false;
  // Set only on success; otherwise the caller's `bytes` stay unchanged.
  bytes = *decoded;
  return true;
}

LocalConfigEncryption& sealer(Database& db) {
  if (!db.encryption()) throw DatabaseException("The local configuration key is not available to seal secrets");
  return *db.encryption();
}

}  // namespace veldra
