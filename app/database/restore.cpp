#include "database/restore.h"

namespace veldra {

namespace {

// The old text ids of legacy data and the ids their rows got. Created by the first legacy
// restore only; a start that fails after the restore converts again with these ids.
const TableDef& legacyIdsTable() {
  static const TableDef t{"legacy_ids", {{"legacy_id", "TEXT NOT NULL"}, {"id", "INTEGER NOT NULL"}}, {"legacy_id"}};
  return t;
}

void purgeOrphans(Session& s) {
  s.remove(schema::rules(), "profile_id IS NOT NULL AND profile_id NOT IN (SELECT id FROM profiles)");
  s.remove(schema::disabledRules(),
           "profile_id NOT IN (SELECT id FROM profiles) OR rule_id NOT IN (SELECT id FROM rules)");
  s.remove(schema::proxyGroups(), "profile_id NOT IN (SELECT id FROM profiles)");
  s.remove(schema::proxyDialers(),
           "profile_id NOT IN (SELECT id FROM profiles) OR proxy_id NOT IN (SELECT id FROM custom_proxies)");
}

}  // namespace

QCoro::Task<void> restore(Database& db, RestoreData data) {
  if (data.empty()) co_return;
  Batch batch;
  // Identities are sealed before the transaction: sealing waits for the local key.
  co_await db.profilesDao().putAllWithBatch(batch, std::move(data.profiles));
  batch.add([scripts = std::move(data.scripts)](Session& s) {
    for (const auto& script : scripts) s.put(schema::scripts(), script.toColumns());
  });
  db.rulesDao().putAllWithBatch(batch, std::move(data.rules), std::move(data.disabledRules));
  db.proxyGroupsDao().putAllWithBatch(batch, std::move(data.proxyGroups));
  batch.add([providers = std::move(data.clashProviders)](Session& s) {
    for (const auto& p : providers) s.put(schema::clashProviders(), p.toColumns());
  });
  if (!data.legacyIds.isEmpty()) {
    batch.add([ids = std::move(data.legacyIds)](Session& s) {
      s.exec(legacyIdsTable().createSql());
      for (auto it = ids.constBegin(); it != ids.constEnd(); ++it)
        s.put(legacyIdsTable(), {{QStringLiteral("legacy_id"), it.key()}, {QStringLiteral("id"), it.value()}});
    });
  }
  auto job = [batch = std::move(batch)](Session& s) {
    // Checked at commit, after the purge removed what lost its owner.
    s.exec("PRAGMA defer_foreign_keys = ON");
    batch.runIn(s);
    purgeOrphans(s);
  };
  co_await db.transaction(std::move(job));
}

QCoro::Task<void> restore(Database& db, MigrationData data, LegacyIds legacyIds) {
  RestoreData rows;
  for (const auto& p : data.profiles) rows.profiles.push_back(toCompanion(p));
  for (const auto& s : data.scripts) rows.scripts.push_back(toCompanion(s));
  for (const auto& r : data.rules) rows.rules.push_back(toCompanion(r));
  for (const auto& d : data.disabledRules) rows.disabledRules.push_back(RawDisabledRule{d.profileId, d.ruleId});
  for (const auto& g : data.proxyGroups) rows.proxyGroups.push_back(toCompanion(g));
  for (const auto& p : data.clashProviders) rows.clashProviders.push_back(toCompanion(p));
  rows.legacyIds = std::move(legacyIds);
  co_await restore(db, std::move(rows));
}

QCoro::Task<LegacyIds> restoredLegacyIds(Database& db) {
  auto job = [](Session& s) {
    LegacyIds ids;
    SQLite::Statement exists(s.db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'legacy_ids'");
    if (!exists.executeStep()) return ids;
    SQLite::Statement st(s.db, "SELECT legacy_id, id FROM legacy_ids");
    while (st.executeStep()) ids.insert(readText(st, "legacy_id"), readInt(st, "id"));
    return ids;
  };
  co_return co_await db.run(std::move(job));
}

}  // namespace veldra
