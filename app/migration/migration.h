#pragma once
// The start-up migration: reads the stored settings document, brings local data of an older
// layout to the current one (version 1), applies the settings upgrade steps the stored
// settings have not seen (up to step 4) and answers the settings the application starts with.
// It reaches the preferences and the database only through its store.

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "base/local_config_encryption.h"  // StateError
#include "migration/legacy_conversion.h"
#include "models/config.h"
#include "models/migration_data.h"

namespace veldra {

class Database;
class Preferences;

class MigrationStore {
 public:
  virtual ~MigrationStore() = default;
  virtual QCoro::Task<std::optional<Json>> getConfigMap() = 0;
  // Whether the document that getConfigMap last read held a secret in a clear form.
  virtual bool storedConfigHadClearSecrets() const = 0;
  virtual QCoro::Task<std::optional<Json>> getClashConfigMap() = 0;
  virtual QCoro::Task<qint64> getVersion() = 0;
  virtual QCoro::Task<void> setVersion(qint64 version) = 0;
  virtual QCoro::Task<qint64> getUpgradeVersion() = 0;
  virtual QCoro::Task<void> setUpgradeVersion(qint64 version) = 0;
  virtual QCoro::Task<bool> saveConfig(Config config) = 0;
  virtual QCoro::Task<void> clearClashConfig() = 0;
  virtual QCoro::Task<bool> isAvailable() = 0;
  // The new ids that an earlier, committed legacy restore gave old text ids.
  virtual QCoro::Task<LegacyIds> legacyIds() = 0;
  // Merges the data's rows into the database (never replacing), recording `ids` in the
  // same transaction.
  virtual QCoro::Task<void> restore(MigrationData data, LegacyIds ids) = 0;
};

// The store over the application's preferences and database.
class AppMigrationStore : public MigrationStore {
 public:
  AppMigrationStore(Preferences& preferences, Database& database) : preferences_(preferences), database_(database) {}

  QCoro::Task<std::optional<Json>> getConfigMap() override;
  bool storedConfigHadClearSecrets() const override;
  QCoro::Task<std::optional<Json>> getClashConfigMap() override;
  QCoro::Task<qint64> getVersion() override;
  QCoro::Task<void> setVersion(qint64 version) override;
  QCoro::Task<qint64> getUpgradeVersion() override;
  QCoro::Task<void> setUpgradeVersion(qint64 version) override;
  QCoro::Task<bool> saveConfig(Config config) override;
  QCoro::Task<void> clearClashConfig() override;
  QCoro::Task<bool> isAvailable() override;
  QCoro::Task<LegacyIds> legacyIds() override;
  QCoro::Task<void> restore(MigrationData data, LegacyIds ids) override;

 private:
  Preferences& preferences_;
  Database& database_;
};

class Migration {
 public:
  static constexpr qint64 currentVersion = 1;
  static constexpr qint64 upgradeSteps = 4;

  // Converts a version-0 document, reusing the recorded new ids of old ids.
  using Conversion = std::function<QCoro::Task<LegacyConversion>(Json configMap, LegacyIds knownIds)>;

  // `conversion` defaults to the legacy conversion over the application's data folder.
  explicit Migration(MigrationStore& store, Conversion conversion = {});

  // The settings to start with. Failures are StateError (newer data, unsaved settings) or
  // the failure of the conversion or the restore.
  QCoro::Task<Config> run();

  // A present document with a non-null "proxiesStyle".
  static bool isV0(const std::optional<Json>& document);
  // A non-empty "password" text of "davProps" (or of "dav" when that is absent or null).
  static std::optional<QString> getStoredDavPassword(const std::optional<Json>& document);

 private:
  QCoro::Task<Config> migrate(std::optional<Json> document);
  QCoro::Task<Config> migrateData(std::optional<Json> document, qint64 version);
  QCoro::Task<Config> upgrade(Config config, bool hadDocument);

  MigrationStore& store_;
  Conversion conversion_;
};

// The settings upgrade steps in their order; each changes only the theme settings.
Config resetThemeColors(Config config);
Config keepGlassLook(Config config);
Config followSystemColors(Config config);
Config turnOffSidebarBlur(Config config);

}  // namespace veldra
