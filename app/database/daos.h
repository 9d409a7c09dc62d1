#pragma once
// Access objects of the profiles, rules and disabled-rules tables.

#include <QSet>

#include "database/database.h"
#include "database/rows.h"
#include "database/selectable.h"

namespace veldra {

class ProfilesDao {
 public:
  explicit ProfilesDao(Database& db) : db_(db) {}

  // Every profile, by order ascending (none last), then id; identities opened.
  Selectable<RawProfile> query();
  QCoro::Task<std::optional<RawProfile>> get(std::int64_t id);
  QCoro::Task<std::vector<std::int64_t>> customIds();
  QCoro::Task<std::int64_t> put(RawProfile profile);
  // Adds sealed upserts to `batch` (seal first: sealing needs the local key).
  QCoro::Task<void> putAllWithBatch(Batch& batch, std::vector<RawProfile> profiles);
  // Stores identities written in clear by earlier versions in sealed form.
  QCoro::Task<int> resealClearIdentities();
  static bool compare(const RawProfile& a, const RawProfile& b);

 private:
  QCoro::Task<RawProfile> sealed(RawProfile profile);
  QCoro::Task<std::vector<RawProfile>> opened(std::vector<RawProfile> rows);
  Database& db_;
};

class RulesDao {
 public:
  explicit RulesDao(Database& db) : db_(db) {}

  Selectable<RawRule> queryGlobalRules();
  Selectable<RawRule> queryProfileRules(std::int64_t profileId);
  Selectable<RawRule> queryAddedRules(std::int64_t profileId);
  QCoro::Task<QSet<std::int64_t>> queryDisabledRuleIds(std::int64_t profileId);
  QCoro::Task<std::int64_t> putRule(RawRule rule, std::optional<std::int64_t> profileId = std::nullopt);
  QCoro::Task<int> order(QString key, std::int64_t ruleId);
  QCoro::Task<void> delRules(QSet<std::int64_t> ids);
  QCoro::Task<std::int64_t> putDisabled(std::int64_t profileId, std::int64_t ruleId);
  QCoro::Task<int> delDisabled(std::int64_t profileId, std::int64_t ruleId);
  // The profile ends with exactly `rules`, in list order. Rules that stay are updated in
  // place, so their disabled marks survive; only removed rules are deleted.
  void setProfileRulesWithBatch(std::int64_t profileId, Batch& batch, std::vector<RawRule> rules);
  void putAllWithBatch(Batch& batch, std::vector<RawRule> rules, std::vector<RawDisabledRule> disabled);
  QCoro::Task<int> renameRuleTarget(std::int64_t profileId, QString newName, QString oldName);
  QCoro::Task<std::map<std::int64_t, QSet<QString>>> targetsNaming(QSet<QString> names);

 private:
  Selectable<RawRule> rulesWhere(QString where, std::vector<SqlValue> params, QSet<QString> tables);
  Database& db_;
};

class ProxyGroupsDao {
 public:
  explicit ProxyGroupsDao(Database& db) : db_(db) {}
  Selectable<RawProxyGroup> query(std::int64_t profileId);
  QCoro::Task<std::int64_t> profileGroupsCount(std::int64_t profileId);
  QCoro::Task<QSet<QString>> names(std::optional<std::int64_t> except = std::nullopt);
  // Fresh ascending order keys across the whole list; each group keeps its own profile id.
  void putAllWithBatch(Batch& batch, std::vector<RawProxyGroup> groups);
  // The profile ends with exactly `groups`, which keep their order keys.
  void setProfileGroupsWithBatch(std::int64_t profileId, Batch& batch, std::vector<RawProxyGroup> groups);
  QCoro::Task<void> delAll(QSet<std::int64_t> ids);

 private:
  Database& db_;
};

// Custom proxies: credential values inside the definition are stored sealed with the local
// configuration key; values written in clear by earlier versions are read as they are.
class CustomProxiesDao {
 public:
  explicit CustomProxiesDao(Database& db) : db_(db) {}
  Selectable<RawCustomProxy> query();
  QCoro::Task<void> putAllWithBatch(Batch& batch, std::vector<RawCustomProxy> proxies);

 private:
  Database& db_;
};

class ProxyDialersDao {
 public:
  explicit ProxyDialersDao(Database& db) : db_(db) {}
  Selectable<RawProxyDialer> query(std::int64_t profileId);
  void setProfileDialersWithBatch(std::int64_t profileId, Batch& batch,
                                  std::vector<std::pair<std::int64_t, QString>> dialers);
  QCoro::Task<void> set(std::int64_t profileId, std::int64_t proxyId, std::optional<QString> target);
  QCoro::Task<std::map<std::int64_t, QSet<QString>>> targetsNaming(QSet<QString> names);
  QCoro::Task<int> renameTarget(std::int64_t profileId, QString newName, QString oldName);

 private:
  Database& db_;
};

// The definition keys whose values are credentials.
bool isCredentialKey(const std::string& key);

}  // namespace veldra
