#include "database/rules_dao.h"

#include "base/order_keys.h"
#include "database/column_forms.h"
#include "models/references.h"

namespace veldra {

namespace {
// The rule types whose payload nests rules, as stored.
const QString kNestingActions = QStringLiteral("rule_action IN ('AND', 'OR', 'NOT', 'SUB_RULE')");
}  // namespace

Columns RawRule::toColumns() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("profile_id"), sqlInt(profileId)},
          {QStringLiteral("rule_action"), enumNameQ(ruleAction)},
          {QStringLiteral("content"), sqlText(content)},
          {QStringLiteral("rule_target"), sqlText(ruleTarget)},
          {QStringLiteral("rule_provider"), sqlText(ruleProvider)},
          {QStringLiteral("sub_rule"), sqlText(subRule)},
          {QStringLiteral("no_resolve"), sqlFlag(noResolve)},
          {QStringLiteral("src"), sqlFlag(src)},
          {QStringLiteral("order"), sqlText(order)}};
}

namespace {
// The rule columns' positions in a statement.
struct RuleColumns {
  explicit RuleColumns(const RawStatement& st)
      : id(st.index("id")),
        profileId(st.index("profile_id")),
        ruleAction(st.index("rule_action")),
        content(st.index("content")),
        ruleTarget(st.index("rule_target")),
        ruleProvider(st.index("rule_provider")),
        subRule(st.index("sub_rule")),
        noResolve(st.index("no_resolve")),
        src(st.index("src")),
        order(st.index("order")) {}
  int id, profileId, ruleAction, content, ruleTarget, ruleProvider, subRule, noResolve, src, order;
};

RawRule readRule(const RawStatement& st, const RuleColumns& c) {
  RawRule r;
  r.id = st.integer(c.id);
  r.profileId = st.integerOrNull(c.profileId);
  r.ruleAction = enumFromBytes<RuleAction>(st.textBytes(c.ruleAction), QStringLiteral("rule_action"));
  r.content = st.textOrNull(c.content);
  r.ruleTarget = st.textOrNull(c.ruleTarget);
  r.ruleProvider = st.textOrNull(c.ruleProvider);
  r.subRule = st.textOrNull(c.subRule);
  r.noResolve = st.flag(c.noResolve);
  r.src = st.flag(c.src);
  r.order = st.textOrNull(c.order);
  return r;
}

// The rules a statement selects; an unreadable row is skipped with a warning. A profile's
// rules are read at every start's first setup (100,000 and more), so on the raw handle.
std::vector<RawRule> readRules(Session& s, const QString& where, const std::vector<SqlValue>& params) {
  RawStatement st(s.db, schema::rules().selectAll() + " WHERE " + where, params);
  std::optional<RuleColumns> columns;
  std::vector<RawRule> rows;
  while (st.step()) {
    if (!columns) columns.emplace(st);
    try {
      rows.push_back(readRule(st, *columns));
    } catch (const std::exception& e) {
      s.skipRow(QStringLiteral("rules"), e);
    }
  }
  return rows;
}
}  // namespace

Rule toRule(const RawRule& row) {
  Rule r;
  r.id = row.id;
  r.profileId = row.profileId;
  r.ruleAction = row.ruleAction;
  r.content = row.content;
  r.ruleTarget = row.ruleTarget;
  r.ruleProvider = row.ruleProvider;
  r.subRule = row.subRule;
  r.noResolve = row.noResolve;
  r.src = row.src;
  r.order = row.order;
  return r;
}

RawRule toCompanion(const Rule& rule, std::optional<std::int64_t> profileId) {
  RawRule row;
  row.id = rule.id;
  row.profileId = rule.profileId;
  if (profileId) row.profileId = *profileId;
  row.ruleAction = rule.ruleAction;
  row.content = rule.content;
  row.ruleTarget = rule.ruleTarget;
  row.ruleProvider = rule.ruleProvider;
  row.subRule = rule.subRule;
  row.noResolve = rule.noResolve;
  row.src = rule.src;
  row.order = rule.order;
  return row;
}

Selectable<RawRule> RulesDao::rulesWhere(QString where, std::vector<SqlValue> params, QSet<QString> tables) {
  Database* db = &db_;
  return Selectable<RawRule>(db_, std::move(tables), [db, where, params]() -> QCoro::Task<std::vector<RawRule>> {
    auto job = [where, params](Session& s) {
      return readRules(s, where, params);
    };
    co_return co_await db->run(std::move(job));
  });
}

Selectable<RawRule> RulesDao::queryGlobalRules() {
  return rulesWhere("profile_id IS NULL" + kOrderKeyOrder, {}, {"rules"});
}

Selectable<RawRule> RulesDao::queryProfileRules(std::int64_t profileId) {
  return rulesWhere("profile_id = ?" + kOrderKeyOrder, {profileId}, {"rules"});
}

Selectable<RawRule> RulesDao::queryAddedRules(std::int64_t profileId) {
  return rulesWhere(
      "(profile_id IS NULL OR profile_id = ?) AND id NOT IN (SELECT rule_id FROM disabled_rules WHERE profile_id = "
      "?) ORDER BY profile_id IS NULL ASC, \"order\" ASC NULLS LAST",
      {profileId, profileId}, {"rules", "disabled_rules"});
}

Selectable<std::int64_t> RulesDao::queryDisabledRuleIds(std::int64_t profileId) {
  Database* db = &db_;
  return Selectable<std::int64_t>(db_, {"disabled_rules"}, [db, profileId]() -> QCoro::Task<std::vector<std::int64_t>> {
    auto job = [profileId](Session& s) {
      std::vector<std::int64_t> ids;
      SQLite::Statement st(s.db, "SELECT rule_id FROM disabled_rules WHERE profile_id = ?");
      st.bind(1, static_cast<std::int64_t>(profileId));
      while (st.executeStep()) ids.push_back(st.getColumn(0).getInt64());
      return ids;
    };
    auto ids = co_await db->run(std::move(job));
    co_return ids;
  });
}

QCoro::Task<std::int64_t> RulesDao::putRule(RawRule rule, std::optional<std::int64_t> profileId) {
  // Without a profile id given the rule keeps its own (a profile's rule stays the profile's).
  if (profileId) rule.profileId = profileId;
  auto job = [rule](Session& s) { return s.put(schema::rules(), rule.toColumns()); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<int> RulesDao::order(QString key, std::int64_t ruleId) {
  auto job = [key, ruleId](Session& s) {
    s.touch("rules");
    return s.exec("UPDATE rules SET \"order\" = ? WHERE id = ?", {key, ruleId});
  };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<void> RulesDao::delRules(QSet<std::int64_t> ids) {
  std::vector<std::int64_t> keys(ids.begin(), ids.end());
  Batch batch;
  batch.add([keys](Session& s) {
    s.deleteInChunks(schema::rules(), keys, "id");
    if (!keys.empty()) s.touch("disabled_rules");  // cascades
  });
  co_await db_.execute(std::move(batch));
}

QCoro::Task<std::int64_t> RulesDao::putDisabled(std::int64_t profileId, std::int64_t ruleId) {
  auto job = [profileId, ruleId](Session& s) {
    return s.put(schema::disabledRules(), {{"profile_id", profileId}, {"rule_id", ruleId}});
  };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<int> RulesDao::delDisabled(std::int64_t profileId, std::int64_t ruleId) {
  auto job = [profileId, ruleId](Session& s) {
    return s.remove(schema::disabledRules(), "profile_id = ? AND rule_id = ?", {profileId, ruleId});
  };
  co_return co_await db_.run(std::move(job));
}

void RulesDao::setProfileRulesWithBatch(std::int64_t profileId, Batch& batch, std::vector<RawRule> rules) {
  const QStringList keys = indexing().generateNKeys(int(rules.size()));
  for (std::size_t i = 0; i < rules.size(); ++i) {
    rules[i].order = keys[int(i)];
    rules[i].profileId = profileId;
  }
  batch.add([profileId, rules](Session& s) {
    QSet<std::int64_t> kept;
    for (const auto& r : rules) kept.insert(r.id);
    std::vector<std::int64_t> removed;
    SQLite::Statement st(s.db, "SELECT id FROM rules WHERE profile_id = ?");
    st.bind(1, static_cast<std::int64_t>(profileId));
    while (st.executeStep())
      if (!kept.contains(st.getColumn(0).getInt64())) removed.push_back(st.getColumn(0).getInt64());
    s.deleteInChunks(schema::rules(), removed, "id");
    if (!removed.empty()) s.touch("disabled_rules");
    s.touch("rules");
    for (const auto& r : rules) s.put(schema::rules(), r.toColumns());
  });
}

void RulesDao::putRules(Session& s, const std::vector<RawRule>& rules) {
  for (const auto& r : rules) s.put(schema::rules(), r.toColumns());
}

void RulesDao::putRulesFirst(Session& s, std::optional<std::int64_t> owner, std::vector<RawRule> rules) {
  if (rules.empty()) return;
  QSet<std::int64_t> own;
  for (const auto& r : rules) own.insert(r.id);
  std::optional<QString> first;
  SQLite::Statement st(s.db, owner ? "SELECT id, \"order\" FROM rules WHERE profile_id = ?"
                                   : "SELECT id, \"order\" FROM rules WHERE profile_id IS NULL");
  if (owner) st.bind(1, static_cast<std::int64_t>(*owner));
  while (st.executeStep()) {
    if (own.contains(st.getColumn(0).getInt64()) || st.getColumn(1).isNull()) continue;
    const QString key = QString::fromStdString(st.getColumn(1).getString());
    if (!first || key < *first) first = key;
  }
  bool fits = true;
  for (std::size_t i = 0; i < rules.size() && fits; ++i) {
    const auto& key = rules[i].order;
    fits = key && !key->isEmpty() && (i == 0 || *rules[i - 1].order < *key) && (!first || *key < *first);
  }
  if (!fits) {
    const QStringList keys = indexing().generateNKeysBetween(std::nullopt, first, int(rules.size()));
    for (std::size_t i = 0; i < rules.size(); ++i) rules[i].order = keys[int(i)];
  }
  putRules(s, rules);
}

void RulesDao::replaceRules(Session& s, const std::vector<std::int64_t>& removed, const std::vector<RawRule>& rules) {
  s.deleteInChunks(schema::rules(), removed, "id");
  if (!removed.empty()) s.touch("disabled_rules");  // cascades
  s.touch("rules");
  putRules(s, rules);
}

void RulesDao::putAllWithBatch(Batch& batch, std::vector<RawRule> rules, std::vector<RawDisabledRule> disabled) {
  const QStringList keys = indexing().generateNKeys(int(rules.size()));
  for (std::size_t i = 0; i < rules.size(); ++i) rules[i].order = keys[int(i)];
  batch.add([rules = std::move(rules), disabled = std::move(disabled)](Session& s) {
    for (const auto& r : rules) s.put(schema::rules(), r.toColumns());
    for (const auto& d : disabled)
      s.put(schema::disabledRules(), {{"profile_id", d.profileId}, {"rule_id", d.ruleId}});
  });
}

int RulesDao::renameRuleTarget(Session& s, std::int64_t profileId, const QString& newName, const QString& oldName) {
  return renameInProfile(s, schema::rules(), QStringLiteral("rule_target"), profileId, newName, oldName);
}

QCoro::Task<int> RulesDao::renameRuleTarget(std::int64_t profileId, QString newName, QString oldName) {
  auto job = [=](Session& s) { return renameRuleTarget(s, profileId, newName, oldName); };
  const int changed = co_await db_.run(std::move(job));
  co_return changed;
}

QCoro::Task<std::map<std::int64_t, QSet<QString>>> RulesDao::targetsNaming(QSet<QString> names) {
  auto job = [names](Session& s) { return profilesNaming(s, schema::rules(), QStringLiteral("rule_target"), names); };
  co_return co_await db_.run(std::move(job));
}

int RulesDao::renameRuleProvider(Session& s, const std::vector<std::int64_t>& profileIds, const QString& newName,
                                 const QString& oldName) {
  int changed = 0;
  const Renames renames{{oldName, newName}};
  for (const auto& chunk : chunkKeys(profileIds)) {
    const QString owners = "profile_id IN (" + sqlMarks(chunk.size()) + ")";
    std::vector<SqlValue> params{newName};
    params.insert(params.end(), chunk.begin(), chunk.end());
    params.push_back(oldName);
    changed += s.exec("UPDATE rules SET rule_provider = ? WHERE " + owners +
                          " AND rule_action = 'RULE_SET' AND rule_provider = ?",
                      params);
    std::vector<SqlValue> candidates(chunk.begin(), chunk.end());
    candidates.push_back("%" + oldName + "%");
    const auto rows = readRules(s, owners + " AND " + kNestingActions + " AND content LIKE ?", candidates);
    for (const auto& row : rows) {
      const Rule rule = toRule(row);
      if (!ruleSetsOf(rule).contains(oldName)) continue;
      const Rule renamed = renamedRuleSets(rule, renames);
      s.exec("UPDATE rules SET content = ? WHERE id = ?", {sqlText(renamed.content), row.id});
      ++changed;
    }
  }
  if (changed > 0) s.touch(schema::rules().name);
  return changed;
}

QCoro::Task<int> RulesDao::renameRuleProvider(std::vector<std::int64_t> profileIds, QString newName, QString oldName) {
  auto job = [profileIds = std::move(profileIds), newName, oldName](Session& s) {
    return renameRuleProvider(s, profileIds, newName, oldName);
  };
  const int changed = co_await db_.run(std::move(job));
  co_return changed;
}

QCoro::Task<QSet<std::int64_t>> RulesDao::profileIdsUsingRuleProvider(QString name) {
  auto job = [name](Session& s) {
    QSet<std::int64_t> ids;
    SQLite::Statement st(s.db, ("SELECT DISTINCT rules.profile_id, rule_action, content, rule_provider FROM rules "
                                "INNER JOIN profiles ON profiles.id = rules.profile_id WHERE profiles.type = 'custom' "
                                "AND ((rule_action = 'RULE_SET' AND rule_provider = ?) OR (" +
                                kNestingActions + " AND content LIKE ?))")
                                   .toStdString());
    bindAll(st, {name, "%" + name + "%"});
    while (st.executeStep()) {
      Rule rule;
      const auto action = enumFromName<RuleAction>(QString::fromStdString(st.getColumn(1).getString()));
      if (!action) continue;
      rule.ruleAction = *action;
      rule.content = readTextOrNull(st, "content");
      rule.ruleProvider = readTextOrNull(st, "rule_provider");
      if (ruleSetsOf(rule).contains(name)) ids.insert(st.getColumn(0).getInt64());
    }
    return ids;
  };
  auto ids = co_await db_.run(std::move(job));
  co_return ids;
}

}  // namespace veldra
