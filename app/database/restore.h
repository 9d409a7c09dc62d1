#pragma once
// Writes migrated legacy data into the database in one transaction, then purges the rows
// that data left without their owner. It adds and updates rows; it never replaces the file.

#include "database/database.h"
#include "database/rows.h"

namespace veldra {

struct RestoreData {
  std::vector<RawProfile> profiles;
  std::vector<RawScript> scripts;
  std::vector<RawRule> rules;
  std::vector<RawDisabledRule> disabledRules;
  std::vector<RawProxyGroup> proxyGroups;
  std::vector<RawClashProvider> clashProviders;
  bool empty() const {
    return profiles.empty() && scripts.empty() && rules.empty() && disabledRules.empty() && proxyGroups.empty() &&
           clashProviders.empty();
  }
};

QCoro::Task<void> restore(Database& db, RestoreData data);

}  // namespace veldra
