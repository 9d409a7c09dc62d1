/*
 * Describes each table as one TableDef, built on the first call of its function and handed out by
 * reference from then on. The column texts are raw SQL that TableDef puts after the quoted column
 * name, so defaults, checks and foreign keys are written inside them. The same definitions serve
 * to create the tables and, in the access objects, to build the select, upsert and delete
 * statements. allSchemaEntities turns them into the statements for a new file, and tableNamed
 * finds one by its name.
 */
#include "database/schema.h"

namespace veldra::schema {

namespace {
// Puts `rest` ahead of a check that admits only 0 and 1: flag("auto_update") gives INTEGER NOT
// NULL CHECK ("auto_update" IN (0, 1)). The column name must be passed again because the check
// refers to it.
QString flag(const QString& column, const QString& rest = QStringLiteral("INTEGER NOT NULL")) {
  return rest + " CHECK (\"" + column + "\" IN (0, 1))";
}
// Begins with a space because it is appended straight to a column type. SQLite acts on the cascade
// only while foreign key enforcement is on for the connection. As a global object it may not yet
// be built when another file's static initialiser runs, so the table functions must not be called
// from there.
const QString kCascadeProfiles = QStringLiteral(" REFERENCES profiles (id) ON DELETE CASCADE");
}  // namespace

// Session::put compares tables by address, so callers must pass this reference on and not a copy,
// or its cached statement is not found. An `id` typed exactly INTEGER as the sole primary key is
// SQLite's own row id, here and in the other tables keyed that way.
const TableDef& profiles() {
  static const TableDef t{"profiles",
                          {{"id", "INTEGER NOT NULL"},
                           {"type", "TEXT NOT NULL"},
                           {"label", "TEXT NOT NULL"},
                           {"current_group_name", "TEXT NULL"},
                           {"url", "TEXT NOT NULL"},
                           {"age_secret_key", "TEXT NULL"},
                           {"last_update_date", "INTEGER NULL"},
                           {"extend_type", "TEXT NOT NULL"},
                           {"script_id", "INTEGER NULL"},
                           {"match_target", "TEXT NULL"},
                           {"auto_update_duration_millis", "INTEGER NOT NULL"},
                           {"subscription_info", "TEXT NULL"},
                           {"auto_update", flag("auto_update")},
                           {"selected_map", "TEXT NOT NULL"},
                           {"unfold_set", "TEXT NOT NULL"},
                           {"order", "INTEGER NULL"},
                           {"overrides", "TEXT NULL"}},
                          {"id"}};
  return t;
}

// `order` may be NULL, which ScriptsDao::query sorts after all numbered scripts.
const TableDef& scripts() {
  static const TableDef t{"scripts",
                          {{"id", "INTEGER NOT NULL"},
                           {"label", "TEXT NOT NULL"},
                           {"last_update_time", "INTEGER NOT NULL"},
                           {"url", "TEXT NULL"},
                           {"order", "INTEGER NULL"}},
                          {"id"}};
  return t;
}

// A NULL profile_id marks a global rule: the foreign key lets NULL pass, and no profile's deletion
// removes it. `order` is TEXT here, so keys compare character by character: "10" sorts before "9".
const TableDef& rules() {
  static const TableDef t{"rules",
                          {{"id", "INTEGER NOT NULL"},
                           {"profile_id", "INTEGER NULL" + kCascadeProfiles},
                           {"rule_action", "TEXT NOT NULL"},
                           {"content", "TEXT NULL"},
                           {"rule_target", "TEXT NULL"},
                           {"rule_provider", "TEXT NULL"},
                           {"sub_rule", "TEXT NULL"},
                           {"no_resolve", flag("no_resolve", "INTEGER NOT NULL DEFAULT 0")},
                           {"src", flag("src", "INTEGER NOT NULL DEFAULT 0")},
                           {"order", "TEXT NULL"}},
                          {"id"}};
  return t;
}

// The pair is the key, so a rule has at most one mark per profile, and marking it twice leaves one
// row. Deleting either the profile or the rule takes the mark along, so a rule must be updated in
// place to keep its marks.
const TableDef& disabledRules() {
  static const TableDef t{"disabled_rules",
                          {{"profile_id", "INTEGER NOT NULL" + kCascadeProfiles},
                           {"rule_id", "INTEGER NOT NULL REFERENCES rules (id) ON DELETE CASCADE"}},
                          {"profile_id", "rule_id"}};
  return t;
}

// The '{}' default applies only when an insert leaves `definition` out; binding NULL to it fails
// on NOT NULL.
const TableDef& proxyGroups() {
  static const TableDef t{"proxy_groups",
                          {{"id", "INTEGER NOT NULL"},
                           {"profile_id", "INTEGER NOT NULL" + kCascadeProfiles},
                           {"name", "TEXT NOT NULL"},
                           {"type", "TEXT NOT NULL"},
                           {"proxies", "TEXT NULL"},
                           {"use", "TEXT NULL"},
                           {"definition", "TEXT NOT NULL DEFAULT '{}'"},
                           {"order", "TEXT NULL"}},
                          {"id"}};
  return t;
}

// Keyed by the address text itself, so storing the same url again replaces its last_accessed.
const TableDef& iconRecords() {
  static const TableDef t{
      "icon_records", {{"url", "TEXT NOT NULL"}, {"last_accessed", "INTEGER NOT NULL"}}, {"url"}};
  return t;
}

const TableDef& iconSets() {
  static const TableDef t{"icon_sets",
                          {{"id", "INTEGER NOT NULL"},
                           {"name", "TEXT NOT NULL"},
                           {"url", "TEXT NOT NULL"},
                           {"icons", "TEXT NOT NULL"},
                           {"last_update_time", "INTEGER NULL"},
                           {"order", "INTEGER NULL"}},
                          {"id"}};
  return t;
}

const TableDef& clashProviders() {
  static const TableDef t{"clash_providers",
                          {{"id", "INTEGER NOT NULL"},
                           {"kind", "TEXT NOT NULL"},
                           {"label", "TEXT NOT NULL"},
                           {"url", "TEXT NOT NULL"},
                           {"behavior", "TEXT NULL"},
                           {"format", "TEXT NULL"},
                           {"order", "INTEGER NULL"}},
                          {"id"}};
  return t;
}

// There is no profile column: a row belongs to no single profile, and proxy_dialers ties it to
// profiles.
const TableDef& customProxies() {
  static const TableDef t{"custom_proxies",
                          {{"id", "INTEGER NOT NULL"},
                           {"definition", "TEXT NOT NULL"},
                           {"order", "TEXT NULL"},
                           {"empty_options", "TEXT NULL"}},
                          {"id"}};
  return t;
}

// Holds one target for each profile and proxy together, so a second put for the same pair replaces
// the target. Deleting either parent removes the row.
const TableDef& proxyDialers() {
  static const TableDef t{"proxy_dialers",
                          {{"profile_id", "INTEGER NOT NULL" + kCascadeProfiles},
                           {"proxy_id", "INTEGER NOT NULL REFERENCES custom_proxies (id) ON DELETE CASCADE"},
                           {"target", "TEXT NOT NULL"}},
                          {"profile_id", "proxy_id"}};
  return t;
}

// The key is compared as text, so two spellings of one address make two rows.
const TableDef& ipQualities() {
  static const TableDef t{"ip_qualities",
                          {{"ip", "TEXT NOT NULL"}, {"quality", "TEXT NOT NULL"}, {"checked_at", "INTEGER NOT NULL"}},
                          {"ip"}};
  return t;
}

// The defaults fill only columns that an insert omits; a new row without `enabled` starts at 1.
const TableDef& mitmModules() {
  static const TableDef t{"mitm_modules",
                          {{"id", "INTEGER NOT NULL"},
                           {"name", "TEXT NOT NULL"},
                           {"description", "TEXT NOT NULL DEFAULT ''"},
                           {"url", "TEXT NULL"},
                           {"enabled", flag("enabled", "INTEGER NOT NULL DEFAULT 1")},
                           {"order", "INTEGER NULL"},
                           {"arguments", "TEXT NOT NULL DEFAULT '{}'"},
                           {"resources", "TEXT NOT NULL DEFAULT '{}'"},
                           {"system", "TEXT NULL"},
                           {"scripts", "INTEGER NOT NULL DEFAULT 0"},
                           {"last_update_time", "INTEGER NOT NULL"}},
                          {"id"}};
  return t;
}

namespace {
// Tables that others refer to come before those that refer to them: profiles before rules, rules
// before disabled_rules. A table missing from this list is neither created by allSchemaEntities
// nor found by tableNamed.
std::vector<const TableDef*> allTables() {
  return {&profiles(),   &scripts(),        &rules(),         &disabledRules(),
          &proxyGroups(), &iconRecords(),   &iconSets(),      &clashProviders(),
          &customProxies(), &proxyDialers(), &ipQualities(),   &mitmModules()};
}
}  // namespace

QStringList allSchemaEntities() {
  QStringList sql;
  for (const auto* t : allTables()) sql << t->createSql();
  // The indices follow the tables because SQLite can't index a table that does not exist yet. They
  // lack the IF NOT EXISTS that createSql writes, so running the list on a file that already has
  // them fails.
  sql << idxRuleTarget << idxRulesProfileOrder << idxProxyGroupsProfileOrder << lastAccessedUrl;
  return sql;
}

// The comparison is case-sensitive, unlike SQLite's own table names: "rules" is found, "Rules"
// gives null. Index names give null too, so the result must be tested before use.
const TableDef* tableNamed(const QString& name) {
  for (const auto* t : allTables())
    if (t->name == name) return t;
  return nullptr;
}

}  // namespace veldra::schema
