#pragma once
// One-time import of an older installation's panel data ("com.tindle/clash" beside the current
// folders): the panel preferences, the runner's key file and the panel's secure entries. Existing
// current files always win, and credentials reach disk only protected again.

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include "base/local_config_encryption.h"

namespace veldra {

inline constexpr char kZAvedoMigrationMarker[] = ".client-migration-v1";
inline constexpr char kZAvedoLegacyKeyFile[] = ".veldra-config-key";

// The per-user protection of the legacy and the current secure files.
class ZAvedoLegacyProtector {
 public:
  virtual ~ZAvedoLegacyProtector() = default;
  // Fails with ZAvedoFormatError "Invalid legacy encrypted data" when the bytes do not open.
  virtual QCoro::Task<QByteArray> unprotect(QByteArray bytes) = 0;
  // Fails with "Could not secure migrated Windows credentials".
  virtual QCoro::Task<QByteArray> protect(QByteArray bytes) = 0;
};

// This platform's protection: files sealed with the local configuration key.
class ZAvedoSealingProtector : public ZAvedoLegacyProtector {
 public:
  explicit ZAvedoSealingProtector(LocalConfigEncryption& encryption) : encryption_(encryption) {}
  QCoro::Task<QByteArray> unprotect(QByteArray bytes) override;
  QCoro::Task<QByteArray> protect(QByteArray bytes) override;

 private:
  LocalConfigEncryption& encryption_;
};

// Runs once per user account (a marker beside `localDir` records completion); fails when a
// file step fails other than on a format error, leaving the marker empty for the next start.
QCoro::Task<void> migrateZAvedoLegacyData(QString homeDir, QString localDir, ZAvedoLegacyProtector& protector);

}  // namespace veldra
