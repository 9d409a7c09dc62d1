#pragma once
// The rules table and the disabled-rules marks it owns: row records, access object and
// conversions.

#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "database/database.h"
#include "database/selectable.h"
#include "enum/rule_action.h"
#include "models/rule.h"

namespace veldra {

struct RawRule {
  std::int64_t id = 0;
  std::optional<std::int64_t> profileId;
  RuleAction ruleAction = RuleAction::DOMAIN;  // stored by identifier name
  std::optional<QString> content, ruleTarget, ruleProvider, subRule;
  bool noResolve = false;
  bool src = false;
  std::optional<QString> order;
  bool operator==(const RawRule&) const = default;

  Columns toColumns() const;
};

struct RawDisabledRule {
  std::int64_t profileId = 0;
  std::int64_t ruleId = 0;
  bool operator==(const RawDisabledRule&) const = default;
};

class RulesDao {
 public:
  explicit RulesDao(Database& db) : db_(db) {}

  Selectable<RawRule> queryGlobalRules();
  Selectable<RawRule> queryProfileRules(std::int64_t profileId);
  Selectable<RawRule> queryAddedRules(std::int64_t profileId);
  // Watched again after every write to disabled_rules; no defined order.
  Selectable<std::int64_t> queryDisabledRuleIds(std::int64_t profileId);
  // Stores the rule under `profileId` when one is given, else under its own profile id.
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
  // Stores each row as given (owner and order key included), inside the caller's transaction.
  static void putRules(Session& s, const std::vector<RawRule>& rules);
  // Writes `rules` ahead of every other stored rule of the owner (none: the global rules),
  // keyed again when their keys do not sort before the stored ones: the caller's keys come
  // from the list it holds, which may not have been read yet.
  static void putRulesFirst(Session& s, std::optional<std::int64_t> owner, std::vector<RawRule> rules);
  // Deletes `removed` (and their switch-offs) and writes `rules`, in one session.
  static void replaceRules(Session& s, const std::vector<std::int64_t>& removed, const std::vector<RawRule>& rules);

 private:
  Selectable<RawRule> rulesWhere(QString where, std::vector<SqlValue> params, QSet<QString> tables);
  Database& db_;
};

Rule toRule(const RawRule& row);
// `profileId` when given, else the rule's own (none: a global rule).
RawRule toCompanion(const Rule& rule, std::optional<std::int64_t> profileId = std::nullopt);

}  // namespace veldra
