#pragma once
// Writes migrated legacy data into the database in one transaction, then purges the rows
// that data left without their owner. It adds and updates rows; it never replaces the file.

#include <vector>

#include <qcoro/qcorotask.h>

#include "database/clash_providers_dao.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"
#include "models/migration_data.h"

namespace veldra {

struct RestoreData {
  std::vector<RawProfile> profiles;
  std::vector<RawScript> scripts;
  std::vector<RawRule> rules;
  std::vector<RawDisabledRule> disabledRules;
  std::vector<RawProxyGroup> proxyGroups;
  std::vector<RawClashProvider> clashProviders;
  // Recorded in the same transaction as the rows (see restoredLegacyIds).
  LegacyIds legacyIds;
  bool empty() const {
    return profiles.empty() && scripts.empty() && rules.empty() && disabledRules.empty() && proxyGroups.empty() &&
           clashProviders.empty() && legacyIds.isEmpty();
  }
};

QCoro::Task<void> restore(Database& db, RestoreData data);

// The profiles, scripts, rules, disabled rules, proxy groups and providers of `data` (the
// other lists are not restored), with the ids its conversion gave old text ids.
QCoro::Task<void> restore(Database& db, MigrationData data, LegacyIds legacyIds = {});

// The old-id mapping of every committed legacy restore; empty when there was none.
QCoro::Task<LegacyIds> restoredLegacyIds(Database& db);

}  // namespace veldra
