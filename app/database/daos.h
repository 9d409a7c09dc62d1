#pragma once
// Access objects of the profiles, rules and disabled-rules tables.

#include <QSet>

#include "database/database.h"
#include "database/rows.h"
#include "database/selectable.h"
#include "models/custom_proxy.h"
#include "models/profile.h"
#include "models/proxy_group.h"
#include "models/rule.h"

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
  static bool compare(const Profile& a, const Profile& b);

 private:
  QCoro::Task<RawProfile> sealed(RawProfile profile);
  QCoro::Task<std::vector<RawProfile>> opened(std::vector<RawProfile> rows);
  Database& db_;
};

// A stored profile as a record: a NULL identity reads as empty text, damaged subscription
// information as none and NULL or damaged overrides as the defaults (each logged).
Profile toProfile(const RawProfile& row);
// All seventeen columns: an empty identity writes NULL, overrides equal to the defaults write
// NULL, the duration is stored in whole milliseconds and the date in whole seconds.
RawProfile toCompanion(const Profile& profile, std::optional<std::int64_t> order = std::nullopt);

class RulesDao {
 public:
  explicit RulesDao(Database& db) : db_(db) {}

  Selectable<RawRule> queryGlobalRules();
  Selectable<RawRule> queryProfileRules(std::int64_t profileId);
  Selectable<RawRule> queryAddedRules(std::int64_t profileId);
  // Watched again after every write to disabled_rules; no defined order.
  Selectable<std::int64_t> queryDisabledRuleIds(std::int64_t profileId);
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
  static int renameRuleTarget(Session& s, std::int64_t profileId, const QString& newName, const QString& oldName);
  QCoro::Task<std::map<std::int64_t, QSet<QString>>> targetsNaming(QSet<QString> names);
  // Renames a rule provider in the given profiles' RULE-SET rules and in the RULE-SET items
  // nested in their logic rules; the count of rules changed. The Session form runs inside
  // the caller's transaction.
  QCoro::Task<int> renameRuleProvider(std::vector<std::int64_t> profileIds, QString newName, QString oldName);
  static int renameRuleProvider(Session& s, const std::vector<std::int64_t>& profileIds, const QString& newName,
                                const QString& oldName);
  // Custom profiles whose own rules name the rule provider.
  QCoro::Task<QSet<std::int64_t>> profileIdsUsingRuleProvider(QString name);

 private:
  Selectable<RawRule> rulesWhere(QString where, std::vector<SqlValue> params, QSet<QString> tables);
  Database& db_;
};

class ProxyGroupsDao {
 public:
  explicit ProxyGroupsDao(Database& db) : db_(db) {}
  Selectable<RawProxyGroup> query(std::int64_t profileId);
  // One value: the number of the profile's groups.
  Selectable<std::int64_t> profileGroupsCount(std::int64_t profileId);
  QCoro::Task<QSet<QString>> names(std::optional<std::int64_t> except = std::nullopt);
  // Fresh ascending order keys across the whole list; each group keeps its own profile id.
  void putAllWithBatch(Batch& batch, std::vector<RawProxyGroup> groups);
  // The profile ends with exactly `groups`, which keep their order keys.
  void setProfileGroupsWithBatch(std::int64_t profileId, Batch& batch, std::vector<RawProxyGroup> groups);
  QCoro::Task<void> delAll(QSet<std::int64_t> ids);
  // Upsert of the whole group with that order key (the group's own profile id first).
  QCoro::Task<std::int64_t> order(std::int64_t profileId, QString orderKey, ProxyGroup group);
  // Writes `change(group)` over each group it changes (matched by the id passed in).
  using GroupChange = std::function<ProxyGroup(const ProxyGroup&)>;
  QCoro::Task<void> rewrite(std::vector<ProxyGroup> groups, GroupChange change);
  static void rewrite(Session& s, const std::vector<ProxyGroup>& groups, const GroupChange& change);
  // Renames a provider in the `use` lists (and use positions) of the given profiles' groups.
  QCoro::Task<void> renameUse(std::vector<std::int64_t> profileIds, QString newName, QString oldName);
  static void renameUse(Session& s, const std::vector<std::int64_t>& profileIds, const QString& newName,
                        const QString& oldName);
  // Profiles with a group whose `use` list names the provider.
  QCoro::Task<QSet<std::int64_t>> profileIdsUsing(QString name);

 private:
  Database& db_;
};

// A stored group as a record: the columns win over keys of the definition, values the
// group reader rejects are dropped with a warning.
ProxyGroup toProxyGroup(const RawProxyGroup& row);
// All eight columns. The group's own profile id wins over `profileId`; a group with neither
// cannot be stored (DatabaseException). `orderKey` wins over the group's own key.
RawProxyGroup toCompanion(const ProxyGroup& group, std::optional<std::int64_t> profileId = std::nullopt,
                          std::optional<QString> orderKey = std::nullopt);

Rule toRule(const RawRule& row);
// `profileId` when given, else the rule's own (none: a global rule).
RawRule toCompanion(const Rule& rule, std::optional<std::int64_t> profileId = std::nullopt);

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
  static int renameTarget(Session& s, std::int64_t profileId, const QString& newName, const QString& oldName);

 private:
  Database& db_;
};

// Stored empty-option names that name no proxy field are dropped; NULL reads as none.
CustomProxy toCustomProxy(const RawCustomProxy& row);
// `order` wins over the proxy's own key; no empty options are written as "[]".
RawCustomProxy toCompanion(const CustomProxy& proxy, std::optional<QString> order = std::nullopt);
ProxyDialer toProxyDialer(const RawProxyDialer& row);
RawProxyDialer toCompanion(const ProxyDialer& dialer);

// The definition keys whose values are credentials.
bool isCredentialKey(const std::string& key);

}  // namespace veldra
