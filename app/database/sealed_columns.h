#pragma once
// Secrets in columns: sealed with the local configuration key and stored as base64 text.

#include <QByteArray>
#include <QString>

#include "base/local_config_encryption.h"
#include "database/database.h"

namespace veldra {

// True, with the sealed bytes, when `stored` is base64 of a sealed value; anything else is
// a value written in clear by an earlier version.
bool looksSealed(const QString& stored, QByteArray& bytes);
// The database's sealer; DatabaseException when the local key is not available.
LocalConfigEncryption& sealer(Database& db);

}  // namespace veldra
