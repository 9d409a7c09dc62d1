#include "database/restore.h"

#include "database/daos.h"

namespace veldra {

namespace {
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
  auto job = [batch = std::move(batch)](Session& s) {
    // Checked at commit, after the purge removed what lost its owner.
    s.exec("PRAGMA defer_foreign_keys = ON");
    batch.runIn(s);
    purgeOrphans(s);
  };
  co_await db.transaction(std::move(job));
}

}  // namespace veldra
