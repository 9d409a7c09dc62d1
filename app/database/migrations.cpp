// Upgrade steps from every older schema version to the current one. They run inside the
// caller's transaction with foreign keys off; any failure rolls the whole upgrade back.

#include <QJsonDocument>
#include <QSet>

#include <map>

#include "base/json.h"
#include "base/order_keys.h"
#include "database/database.h"
#include "database/schema.h"
#include "models/rule.h"

namespace veldra {

namespace {

QSet<QString> columnsOf(Session& s, const QString& table) {
  SQLite::Statement st(s.db, ("PRAGMA table_info(" + quoteName(table) + ")").toStdString());
  QSet<QString> names;
  while (st.executeStep()) names.insert(QString::fromStdString(st.getColumn("name").getString()));
  return names;
}

// Uses the current definition, not that of the version being upgraded, so a table made here
// already has the columns later steps would add. An existing table is left alone, whatever its
// columns.
bool createTableIfMissing(Session& s, const TableDef& table) {
  if (!columnsOf(s, table.name).isEmpty()) return false;
  s.exec(table.createSql());
  return true;
}

// Does nothing when an earlier step already made the table in its current form. SQLite refuses ADD
// COLUMN for PRIMARY KEY or UNIQUE columns and for NOT NULL without a non-null default; such
// columns need rebuild.
void addColumnIfMissing(Session& s, const TableDef& table, const QString& column) {
  if (columnsOf(s, table.name).contains(column)) return;
  s.exec("ALTER TABLE " + quoteName(table.name) + " ADD COLUMN " + quoteName(column) + ' ' +
         table.column(column).definition);
}

int pragmaInt(Session& s, const char* name) {
  SQLite::Statement st(s.db, std::string("PRAGMA ") + name);
  return st.executeStep() ? st.getColumn(0).getInt() : 0;
}

// Re-creates `table` with its current definition and copies the rows over.
void rebuild(Session& s, const TableDef& table, const std::map<QString, QString>& transformers = {},
             const QSet<QString>& newColumns = {}) {
  const bool foreignKeys = pragmaInt(s, "foreign_keys") != 0;
  if (foreignKeys) s.exec("PRAGMA foreign_keys = OFF;");
  // Nests in the caller's transaction. A failing statement throws past the RELEASE, and the
  // caller's rollback discards the savepoint with the rest.
  s.exec("SAVEPOINT rebuild_table");
  // DROP TABLE takes the indexes and triggers with it, so their SQL is kept and run again after
  // the rename. Indexes SQLite made itself for UNIQUE or PRIMARY KEY have NULL sql and come back
  // with the new definition.
  QStringList remembered;
  {
    SQLite::Statement st(s.db,
                         "SELECT sql FROM sqlite_master WHERE tbl_name = ? AND sql IS NOT NULL AND type IN "
                         "('index', 'trigger', 'view')");
    st.bind(1, table.name.toStdString());
    while (st.executeStep()) remembered << QString::fromStdString(st.getColumn(0).getString());
  }
  const QString copy = "tmp_for_copy_" + table.name;
  s.exec(table.createSqlNamed(copy));
  // A column with a transformer is filled from its SQL expression, one in newColumns is left out
  // and takes its default, and the others are copied by name, so they must exist in the old table.
  // Old columns that the definition lacks are lost.
  QStringList cols, exprs;
  for (const auto& c : table.columns) {
    if (auto t = transformers.find(c.name); t != transformers.end()) {
      cols << quoteName(c.name);
      exprs << t->second;
    } else if (!newColumns.contains(c.name)) {
      cols << quoteName(c.name);
      exprs << quoteName(c.name);
    }
  }
  s.exec("INSERT INTO " + quoteName(copy) + " (" + cols.join(", ") + ") SELECT " + exprs.join(", ") + " FROM " +
         quoteName(table.name));
  // Were foreign keys enforced, SQLite would delete the rows before dropping the table, which
  // could cascade into child tables.
  s.exec("DROP TABLE " + quoteName(table.name));
  // In legacy mode the rename does not check or rewrite triggers and views, so one that names the
  // table just dropped cannot make it fail. The mode is switched back only if it was off before.
  const bool legacyAlter = pragmaInt(s, "legacy_alter_table") != 0;
  if (!legacyAlter) s.exec("pragma legacy_alter_table = 1;");
  s.exec("ALTER TABLE " + quoteName(copy) + " RENAME TO " + quoteName(table.name));
  if (!legacyAlter) s.exec("pragma legacy_alter_table = 0;");
  for (const auto& sql : remembered) s.exec(sql);
  s.exec("RELEASE rebuild_table");
  if (foreignKeys) s.exec("PRAGMA foreign_keys = ON;");
}

// SQLite would read NULL as 0; throwing aborts the upgrade instead of storing an invented id or
// flag.
std::int64_t requireInt(SQLite::Statement& st, int index, const char* what) {
  auto c = st.getColumn(index);
  if (c.isNull()) throw DatabaseException(QStringLiteral("Upgrade found NULL in %1").arg(what));
  return c.getInt64();
}

std::optional<QString> textOrNull(SQLite::Statement& st, int index) {
  auto c = st.getColumn(index);
  if (c.isNull()) return std::nullopt;
  return QString::fromUtf8(c.getText(), c.getBytes());
}

// Splits the rule line in value into columns, then replaces the mapping orders with generated
// keys. Each half tests for what it needs, so a rules table without value or a missing mapping
// table skips only its own half.
void migrateV1Rules(Session& s) {
  if (columnsOf(s, "rules").contains("value")) {
    for (const char* sql : {"ALTER TABLE rules ADD COLUMN rule_action TEXT NOT NULL DEFAULT \"\"",
                            "ALTER TABLE rules ADD COLUMN content TEXT", "ALTER TABLE rules ADD COLUMN rule_target TEXT",
                            "ALTER TABLE rules ADD COLUMN rule_provider TEXT",
                            "ALTER TABLE rules ADD COLUMN sub_rule TEXT",
                            "ALTER TABLE rules ADD COLUMN no_resolve INTEGER NOT NULL DEFAULT 0",
                            "ALTER TABLE rules ADD COLUMN src INTEGER NOT NULL DEFAULT 0"})
      s.exec(sql);
    // Collected first, so the SELECT is finished before the same table is updated and altered.
    std::vector<std::pair<std::int64_t, QString>> rows;
    {
      SQLite::Statement st(s.db, "SELECT id, value FROM rules");
      while (st.executeStep()) {
        const auto id = requireInt(st, 0, "rules.id");
        const auto value = textOrNull(st, 1);
        if (!value) throw DatabaseException("Upgrade found NULL in rules.value");
        rows.emplace_back(id, *value);
      }
    }
    for (const auto& [id, value] : rows) {
      // The application's own rule parser, so stored lines read as the editors read them.
      const Rule r = Rule::parse(value, id);
      s.exec(
          "UPDATE rules SET rule_action = ?, content = ?, rule_target = ?, rule_provider = ?, sub_rule = ?, "
          "no_resolve = ?, src = ? WHERE id = ?",
          {enumNameQ(r.ruleAction), sqlText(r.content), sqlText(r.ruleTarget), sqlText(r.ruleProvider),
           sqlText(r.subRule), sqlFlag(r.noResolve), sqlFlag(r.src), id});
    }
    s.exec("ALTER TABLE rules DROP COLUMN value");
  }
  if (columnsOf(s, "profile_rule_mapping").isEmpty()) return;
  QStringList ids;
  {
    // The highest old order gets the first key: within a scene, orders 5 and 2 become the first
    // and second key. migrateToCustomProfiles later reads the keys in ascending order.
    SQLite::Statement st(s.db, "SELECT id FROM profile_rule_mapping ORDER BY scene ASC, \"order\" DESC, id DESC");
    while (st.executeStep()) ids << QString::fromStdString(st.getColumn(0).getString());
  }
  const QStringList keys = indexing().generateNKeys(int(ids.size()));
  for (int i = 0; i < ids.size(); ++i)
    s.exec("UPDATE profile_rule_mapping SET \"order\" = ? WHERE id = ?", {keys[i], ids[i]});
}

// Removes the proxies tied to a profile and keeps those with a NULL profile_id. A missing table,
// or one without that column, is left alone.
void dropProfileCustomProxies(Session& s) {
  const auto cols = columnsOf(s, "custom_proxies");
  if (!cols.contains("profile_id")) return;
  s.exec("DELETE FROM custom_proxies WHERE profile_id IS NOT NULL");
  // rebuild replays the SQL of the indexes it finds, and one over a column that the new definition
  // lacks would fail.
  s.exec("DROP INDEX IF EXISTS idx_custom_proxies_profile_order");
  QSet<QString> added;
  if (!cols.contains("empty_options")) added.insert("empty_options");
  rebuild(s, schema::customProxies(), {}, added);
}

// Moves rule ownership from the mapping table into rules: profile_id names the owner, NULL marks a
// global rule, and switched-off pairs go to disabled_rules. All of it is read into memory first,
// because the old tables are dropped before the new ones are filled. Needs extend_type and the
// split rule columns to exist.
void migrateToCustomProfiles(Session& s) {
  const auto c = columnsOf(s, "profiles");
  if (!c.contains("type")) {
    QSet<QString> added;
    for (const auto& name : schema::profiles().columnNames())
      if (!c.contains(name) && name != "type") added.insert(name);
    rebuild(s, schema::profiles(), {{"type", "CASE WHEN url = '' THEN 'file' ELSE 'url' END"}}, added);
  }
  // Must be collected before the UPDATE below, after which these profiles can't be told from other
  // 'standard' ones.
  QSet<std::int64_t> reset;
  {
    SQLite::Statement st(s.db, "SELECT id FROM profiles WHERE extend_type NOT IN ('standard', 'script')");
    while (st.executeStep()) reset.insert(st.getColumn(0).getInt64());
  }
  s.exec("UPDATE profiles SET extend_type = 'standard', match_target = NULL WHERE extend_type NOT IN "
         "('standard', 'script')");
  if (columnsOf(s, "profile_rule_mapping").isEmpty()) return;
  QSet<std::int64_t> profiles;
  {
    SQLite::Statement st(s.db, "SELECT id FROM profiles");
    while (st.executeStep()) profiles.insert(st.getColumn(0).getInt64());
  }
  struct Row {
    std::int64_t id;
    QString action;
    std::optional<QString> content, target, provider, subRule;
    std::int64_t noResolve, src;
  };
  std::vector<Row> oldRules;
  if (!columnsOf(s, "rules").isEmpty()) {
    SQLite::Statement st(
        s.db, "SELECT id, rule_action, content, rule_target, rule_provider, sub_rule, no_resolve, src FROM rules");
    while (st.executeStep()) {
      Row r;
      r.id = requireInt(st, 0, "rules.id");
      const auto action = textOrNull(st, 1);
      if (!action) throw DatabaseException("Upgrade found NULL in rules.rule_action");
      r.action = *action;
      r.content = textOrNull(st, 2);
      r.target = textOrNull(st, 3);
      r.provider = textOrNull(st, 4);
      r.subRule = textOrNull(st, 5);
      r.noResolve = requireInt(st, 6, "rules.no_resolve");
      r.src = requireInt(st, 7, "rules.src");
      oldRules.push_back(std::move(r));
    }
  }
  struct Placement {
    std::optional<std::int64_t> owner;
    std::optional<QString> order;
  };
  std::map<std::int64_t, Placement> placements;
  std::vector<std::pair<std::int64_t, std::int64_t>> disabled;
  {
    // Global rows sort first, then by ascending order, and try_emplace keeps the first entry of a
    // rule. Rule 7 mapped globally and also 'added' to profile 3 stays global; one added to two
    // profiles goes to the one with the lower order.
    SQLite::Statement st(s.db,
                         "SELECT profile_id, rule_id, scene, \"order\" FROM profile_rule_mapping ORDER BY profile_id "
                         "IS NOT NULL, \"order\"");
    while (st.executeStep()) {
      const bool global = st.getColumn(0).isNull();
      const std::int64_t profile = global ? 0 : st.getColumn(0).getInt64();
      const std::int64_t rule = requireInt(st, 1, "profile_rule_mapping.rule_id");
      const auto scene = textOrNull(st, 2);
      const auto order = textOrNull(st, 3);
      if (global) {
        if (!scene) placements.try_emplace(rule, Placement{std::nullopt, order});
        continue;
      }
      if (!profiles.contains(profile)) continue;
      if (scene == QStringLiteral("added")) {
        // A rule added only to reset profiles gets no placement and is not carried over.
        if (!reset.contains(profile)) placements.try_emplace(rule, Placement{profile, order});
      } else if (scene == QStringLiteral("disabled")) {
        disabled.emplace_back(profile, rule);
      }
    }
  }
  // Pairs each global rule with each reset profile: two rules and three profiles add six entries.
  for (const auto& [rule, placement] : placements)
    if (!placement.owner)
      for (auto profile : reset) disabled.emplace_back(profile, rule);
  // Groups and dialers are not read beforehand, so both tables start empty in their current form.
  for (const char* t : {"profile_rule_mapping", "rules", "proxy_dialers", "proxy_groups"})
    s.exec(QStringLiteral("DROP TABLE IF EXISTS ") + t);
  for (const auto* t : {&schema::rules(), &schema::disabledRules(), &schema::proxyGroups(), &schema::proxyDialers()})
    s.exec(t->createSql());
  s.exec(schema::idxRuleTarget);
  s.exec(schema::idxRulesProfileOrder);
  s.exec(schema::idxProxyGroupsProfileOrder);
  QSet<std::int64_t> inserted;
  for (const auto& r : oldRules) {
    auto p = placements.find(r.id);
    if (p == placements.end()) continue;
    s.exec(
        "INSERT INTO rules (id, profile_id, rule_action, content, rule_target, rule_provider, sub_rule, no_resolve, "
        "src, \"order\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {r.id, sqlInt(p->second.owner), r.action, sqlText(r.content), sqlText(r.target), sqlText(r.provider),
         sqlText(r.subRule), r.noResolve, r.src, sqlText(p->second.order)});
    inserted.insert(r.id);
  }
  QSet<QPair<std::int64_t, std::int64_t>> written;
  for (const auto& [profile, rule] : disabled) {
    // A pair can come twice, from a 'disabled' mapping and from the reset of the same profile, and
    // its rule may have been left behind; neither case may reach the table.
    if (!inserted.contains(rule) || written.contains({profile, rule})) continue;
    written.insert({profile, rule});
    s.exec("INSERT INTO disabled_rules (profile_id, rule_id) VALUES (?, ?)", {profile, rule});
  }
}

// Folds the option columns of proxy_groups into one JSON text per group. They are read before
// rebuild drops them and written back by id, which rebuild preserves. A missing table, or one that
// already has definition, is left alone.
void moveGroupOptionsToDefinition(Session& s) {
  const auto c = columnsOf(s, "proxy_groups");
  if (c.isEmpty() || c.contains("definition")) return;
  static const std::vector<std::pair<QString, QString>> plain = {
      {"url", "url"},
      {"interval", "interval"},
      {"timeout", "timeout"},
      {"max_failed_times", "max-failed-times"},
      {"filter", "filter"},
      {"exclude_filter", "exclude-filter"},
      {"exclude_type", "exclude-type"},
      {"expected_status", "expected-status"},
      {"tolerance", "tolerance"},
      {"strategy", "strategy"},
      {"hash_key", "hash-key"},
      {"default_selected", "default-selected"},
      {"empty_fallback", "empty-fallback"},
      {"icon", "icon"}};
  static const std::vector<std::pair<QString, QString>> flags = {{"lazy", "lazy"},
                                                                 {"disable_u_d_p", "disable-udp"},
                                                                 {"include_all", "include-all"},
                                                                 {"include_all_proxies", "include-all-proxies"},
                                                                 {"include_all_providers", "include-all-providers"},
                                                                 {"hidden", "hidden"}};
  std::vector<std::pair<std::int64_t, Json>> definitions;
  {
    SQLite::Statement st(s.db, "SELECT * FROM proxy_groups");
    while (st.executeStep()) {
      Json object = Json::object();
      for (const auto& [column, key] : plain) {
        if (!c.contains(column)) continue;
        auto v = st.getColumn(column.toUtf8().constData());
        if (v.isNull()) continue;
        // Follows the stored type, so an integer interval of 300 stays a number and a text url a
        // string.
        if (v.isInteger()) object[key.toStdString()] = v.getInt64();
        else if (v.isFloat()) object[key.toStdString()] = v.getDouble();
        else object[key.toStdString()] = v.getString();
      }
      for (const auto& [column, key] : flags) {
        if (!c.contains(column)) continue;
        auto v = st.getColumn(column.toUtf8().constData());
        // A stored 0 becomes false and other integers true; NULL leaves the key out, which keeps
        // unset apart from off.
        if (v.isInteger()) object[key.toStdString()] = v.getInt64() != 0;
      }
      definitions.emplace_back(st.getColumn("id").getInt64(), std::move(object));
    }
  }
  rebuild(s, schema::proxyGroups(), {}, {"definition"});
  for (const auto& [id, object] : definitions) {
    // A group without options keeps the default of the definition column.
    if (object.empty()) continue;
    s.exec("UPDATE proxy_groups SET definition = ? WHERE id = ?", {QString::fromStdString(object.dump()), id});
  }
}

}  // namespace

// Each step tests the version the file started from: version 1 passes through all of them in
// order, version 21 runs only the last two. Steps build on the columns earlier ones left, so their
// order must stay. The new version number is not written here.
void upgradeSchema(Session& s, int from) {
  if (from < 2) {
    s.exec(schema::iconRecords().createSql());
    migrateV1Rules(s);
  }
  if (from < 3) addColumnIfMissing(s, schema::profiles(), "match_target");
  if (from < 4) addColumnIfMissing(s, schema::scripts(), "url");
  if (from < 5) addColumnIfMissing(s, schema::scripts(), "order");
  if (from < 6) createTableIfMissing(s, schema::clashProviders());
  // A table created by the step above passes through this too, with no rows to copy.
  if (from < 8) rebuild(s, schema::clashProviders());
  if (from < 10) createTableIfMissing(s, schema::customProxies());
  if (from < 17) {
    // Comes first because migrateToCustomProfiles queries extend_type.
    if (columnsOf(s, "profiles").contains("overwrite_type"))
      s.exec("ALTER TABLE profiles RENAME COLUMN overwrite_type TO extend_type");
    dropProfileCustomProxies(s);
    migrateToCustomProfiles(s);
    createTableIfMissing(s, schema::iconSets());
    // Serves a table that existed before; one just created already has the column.
    addColumnIfMissing(s, schema::iconSets(), "last_update_time");
    addColumnIfMissing(s, schema::profiles(), "overrides");
  }
  if (from < 18) moveGroupOptionsToDefinition(s);
  if (from < 19) addColumnIfMissing(s, schema::profiles(), "age_secret_key");
  if (from < 20) addColumnIfMissing(s, schema::customProxies(), "empty_options");
  if (from < 21) createTableIfMissing(s, schema::ipQualities());
  if (from < 22) createTableIfMissing(s, schema::mitmModules());
  if (from < 23) rebuild(s, schema::mitmModules());
}

}  // namespace veldra
