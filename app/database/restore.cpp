#include "database/restore.h"

#include <chrono>
#include <set>

#include "database/clash_providers_dao.h"
#include "database/daos.h"
#include "database/scripts_dao.h"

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

std::optional<std::int64_t> wholeSeconds(const std::optional<QDateTime>& time) {
  if (!time) return std::nullopt;
  const qint64 ms = time->toMSecsSinceEpoch();
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

RawProfile profileRow(const Profile& p) {
  RawProfile row;
  row.id = p.id;
  row.type = p.type;
  row.label = p.label;
  row.currentGroupName = p.currentGroupName;
  row.url = p.url;
  if (!p.ageSecretKey.isEmpty()) row.ageSecretKey = p.ageSecretKey;
  row.lastUpdateDate = wholeSeconds(p.lastUpdateDate);
  row.extendType = p.extendType;
  row.scriptId = p.scriptId;
  row.matchTarget = p.matchTarget;
  row.autoUpdateDurationMillis = std::chrono::duration_cast<std::chrono::milliseconds>(p.autoUpdateDuration).count();
  if (p.subscriptionInfo) row.subscriptionInfo = dumpJsonText(p.subscriptionInfo->toJson());
  row.autoUpdate = p.autoUpdate;
  for (auto it = p.selectedMap.constBegin(); it != p.selectedMap.constEnd(); ++it)
    row.selectedMap.emplace_back(it.key(), it.value());
  row.unfoldSet = p.unfoldSet;
  row.order = p.order;
  if (!(p.overrides == ProfileOverrides())) row.overrides = dumpJsonText(p.overrides.toJson());
  return row;
}

RawRule ruleRow(const Rule& r) {
  RawRule row;
  row.id = r.id;
  row.profileId = r.profileId;
  row.ruleAction = r.ruleAction;
  row.content = r.content;
  row.ruleTarget = r.ruleTarget;
  row.ruleProvider = r.ruleProvider;
  row.subRule = r.subRule;
  row.noResolve = r.noResolve;
  row.src = r.src;
  row.order = r.order;
  return row;
}

RawProxyGroup groupRow(const ProxyGroup& g) {
  if (!g.profileId) throw DatabaseException(QStringLiteral("Proxy group %1 has no profile").arg(g.id));
  RawProxyGroup row;
  row.id = g.id;
  row.profileId = *g.profileId;
  row.name = g.name;
  row.type = wireNameQ(g.type);
  row.proxies = g.proxies;
  row.use = g.use;
  row.order = g.order;
  static const std::set<std::string> columns{"profileId", "id", "name", "type", "proxies", "use", "order"};
  const Json json = g.toJson();
  Json definition = Json::object();
  for (const auto& [key, value] : json.items()) {
    if (!value.is_null() && !columns.contains(key)) definition[key] = value;
  }
  row.definition = dumpJsonText(definition);
  return row;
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
  for (const auto& p : data.profiles) rows.profiles.push_back(profileRow(p));
  for (const auto& s : data.scripts) rows.scripts.push_back(toCompanion(s));
  for (const auto& r : data.rules) rows.rules.push_back(ruleRow(r));
  for (const auto& d : data.disabledRules) rows.disabledRules.push_back(RawDisabledRule{d.profileId, d.ruleId});
  for (const auto& g : data.proxyGroups) rows.proxyGroups.push_back(groupRow(g));
  for (const auto& p : data.clashProviders) rows.clashProviders.push_back(toCompanion(p));
  rows.legacyIds = std::move(legacyIds);
  auto task = restore(db, std::move(rows));
  co_await task;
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
