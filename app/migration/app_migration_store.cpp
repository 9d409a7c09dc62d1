// The migration's store over the preferences and the database, apart from the migration
// itself so neither unit compiles the other's headers and coroutines.
#include "migration/migration.h"

#include "database/restore.h"
#include "settings/preferences.h"

namespace veldra {

QCoro::Task<std::optional<Json>> AppMigrationStore::getConfigMap() { co_return co_await preferences_.getConfigMap(); }

// Returns a plain value, unlike its neighbours, so it can be asked without co_await.
bool AppMigrationStore::storedConfigHadClearSecrets() const { return preferences_.storedConfigHadClearSecrets(); }

QCoro::Task<std::optional<Json>> AppMigrationStore::getClashConfigMap() {
  co_return co_await preferences_.getClashConfigMap();
}

QCoro::Task<qint64> AppMigrationStore::getVersion() { co_return co_await preferences_.getVersion(); }

QCoro::Task<void> AppMigrationStore::setVersion(qint64 version) { co_await preferences_.setVersion(version); }

// Kept apart from getVersion(): the two pairs reach different preferences methods but share the
// type qint64, so a mix-up would still compile.
QCoro::Task<qint64> AppMigrationStore::getUpgradeVersion() { co_return co_await preferences_.getUpgradeVersion(); }

QCoro::Task<void> AppMigrationStore::setUpgradeVersion(qint64 version) {
  co_await preferences_.setUpgradeVersion(version);
}

// Taken by value, so the coroutine owns the config while it waits and can move it on.
QCoro::Task<bool> AppMigrationStore::saveConfig(Config config) {
  co_return co_await preferences_.saveConfig(std::move(config));
}

QCoro::Task<void> AppMigrationStore::clearClashConfig() { co_await preferences_.clearClashConfig(); }

QCoro::Task<bool> AppMigrationStore::isAvailable() { co_return co_await preferences_.isInit(); }

QCoro::Task<LegacyIds> AppMigrationStore::legacyIds() { co_return co_await restoredLegacyIds(database_); }

QCoro::Task<void> AppMigrationStore::restore(MigrationData data, LegacyIds ids) {
  // The namespace has to be spelled out: inside this class a plain `restore` finds the member
  // function, not the one that takes the database.
  co_await veldra::restore(database_, std::move(data), std::move(ids));
}

}  // namespace veldra
