// Databases written by hand at older versions, following what each version's tables held.

#include <QFileInfo>

#include "database/rules_dao.h"
#include "database/schema.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::runSync;

// Gives the statements of today's schema without those for the named tables, so a test can write
// these tables by hand in an older shape and take the rest as they are now.
QStringList currentSchemaExcept(const QStringList& tables) {
  QStringList sql;
  // Tables and indexes are told apart by their text: a table statement has the quoted name after
  // EXISTS, an index statement has the bare name after ON. The closing quote or space keeps a name
  // from matching a longer one that starts the same. Both tests rely on the schema statements
  // being spelled this way.
  for (const auto& s : schema::allSchemaEntities()) {
    bool skip = false;
    for (const auto& t : tables)
      if (s.contains("EXISTS \"" + t + "\"") || s.contains(" ON " + t + " ")) skip = true;
    if (!skip) sql << s;
  }
  return sql;
}

// Version 16: profiles without type and with overwrite_type, rules placed through
// profile_rule_mapping, profile-owned custom proxies, proxy groups with option columns.
QStringList version16(bool brokenRule = false) {
  // Each row stands for one case of the upgrade. Rule 100 is global but disabled in profile 1, 101
  // is owned by profile 1, and 102 by profile 2, which is of the override kind. No mapping row
  // places 103, while 104 is placed both globally and in profile 1. Proxy 50 is shared and 51
  // belongs to a profile. The version number is set last, after all tables and rows exist.
  QStringList sql = {
      "CREATE TABLE profiles (id INTEGER NOT NULL, label TEXT NOT NULL, current_group_name TEXT, url TEXT NOT NULL, "
      "last_update_date INTEGER, overwrite_type TEXT NOT NULL, script_id INTEGER, match_target TEXT, "
      "auto_update_duration_millis INTEGER NOT NULL, subscription_info TEXT, auto_update INTEGER NOT NULL, "
      "selected_map TEXT NOT NULL, unfold_set TEXT NOT NULL, \"order\" INTEGER, PRIMARY KEY (id))",
      "INSERT INTO profiles VALUES (1, 'S', NULL, '', NULL, 'standard', NULL, NULL, 0, NULL, 0, '{}', '[]', 1)",
      "INSERT INTO profiles VALUES (2, 'X', NULL, 'http://x', NULL, 'override', NULL, 'Proxy', 0, NULL, 0, '{}', "
      "'[]', 2)",
      "CREATE TABLE scripts (id INTEGER NOT NULL, label TEXT NOT NULL, last_update_time INTEGER NOT NULL, url TEXT, "
      "\"order\" INTEGER, PRIMARY KEY (id))",
      "CREATE TABLE icon_records (url TEXT NOT NULL, last_accessed INTEGER NOT NULL, PRIMARY KEY (url))",
      "CREATE TABLE clash_providers (id INTEGER NOT NULL, kind TEXT NOT NULL, label TEXT NOT NULL, url TEXT NOT NULL, "
      "behavior TEXT, format TEXT, \"order\" INTEGER, PRIMARY KEY (id))",
      "CREATE TABLE custom_proxies (id INTEGER NOT NULL, profile_id INTEGER, definition TEXT NOT NULL, \"order\" "
      "TEXT, PRIMARY KEY (id))",
      "CREATE INDEX idx_custom_proxies_profile_order ON custom_proxies (profile_id, \"order\")",
      "INSERT INTO custom_proxies VALUES (50, NULL, '{\"name\":\"shared\"}', 'a')",
      "INSERT INTO custom_proxies VALUES (51, 1, '{\"name\":\"owned\"}', 'b')",
      "CREATE TABLE rules (id INTEGER NOT NULL, rule_action TEXT NOT NULL, content TEXT, rule_target TEXT, "
      "rule_provider TEXT, sub_rule TEXT, no_resolve INTEGER NOT NULL, src INTEGER NOT NULL, PRIMARY KEY (id))",
      "INSERT INTO rules VALUES (100, 'DOMAIN', 'g.com', 'G', NULL, NULL, 0, 0)",
      "INSERT INTO rules VALUES (101, 'IP_CIDR', '10.0.0.0/8', 'A', NULL, NULL, 1, 0)",
      "INSERT INTO rules VALUES (102, 'DOMAIN', 'x.com', 'XA', NULL, NULL, 0, 0)",
      "INSERT INTO rules VALUES (103, 'DOMAIN', 'lost.com', 'L', NULL, NULL, 0, 0)",
      "INSERT INTO rules VALUES (104, 'DOMAIN', 'both.com', 'B', NULL, NULL, 0, 0)",
      "CREATE TABLE profile_rule_mapping (id INTEGER NOT NULL, profile_id INTEGER, rule_id INTEGER NOT NULL, "
      "scene TEXT, \"order\" TEXT, PRIMARY KEY (id))",
      "INSERT INTO profile_rule_mapping VALUES (1, NULL, 100, NULL, 'a1')",
      "INSERT INTO profile_rule_mapping VALUES (2, 1, 101, 'added', 'a2')",
      "INSERT INTO profile_rule_mapping VALUES (3, 1, 100, 'disabled', NULL)",
      "INSERT INTO profile_rule_mapping VALUES (4, 2, 102, 'added', 'a3')",
      "INSERT INTO profile_rule_mapping VALUES (5, 1, 104, 'added', 'a0')",
      "INSERT INTO profile_rule_mapping VALUES (6, NULL, 104, NULL, 'a5')",
      "CREATE TABLE proxy_groups (id INTEGER NOT NULL, profile_id INTEGER NOT NULL, name TEXT NOT NULL, type TEXT "
      "NOT NULL, proxies TEXT, timeout INTEGER, \"order\" TEXT, PRIMARY KEY (id))",
      "INSERT INTO proxy_groups VALUES (7, 1, 'old', 'select', NULL, 5000, 'a')",
      "PRAGMA user_version = 16"};
  // With the NOT NULL constraint in place SQLite would refuse the UPDATE below, so the column
  // definition is loosened first.
  if (brokenRule) {
    // An older release let a NULL flag through; the upgrade cannot convert that row.
    for (auto& s : sql) s.replace("no_resolve INTEGER NOT NULL", "no_resolve INTEGER");
    sql.insert(sql.size() - 1, "UPDATE rules SET no_resolve = NULL WHERE id = 101");
  }
  return sql;
}

// Opening is the only step taken on the old file; everything after it checks the outcome with raw
// SQL, so the result does not depend on how the access objects read rows.
TEST(DatabaseMigration, Version16BecomesCustomProfileModel) {
  DbFile file;
  file.raw(version16());
  {
    // The inner scope closes the database before the file is looked at from outside.
    Database db(file.path());
    runSync(db.open());
  }
  EXPECT_EQ(file.one("PRAGMA user_version"), "23");
  // The type comes from the address: profile 1 has an empty url and becomes file, profile 2 has
  // one and becomes url. The override kind of profile 2 turns into standard, and its match target
  // is cleared.
  EXPECT_EQ(file.column("SELECT id || ':' || type || ':' || extend_type || ':' || ifnull(match_target, 'NULL') FROM "
                        "profiles ORDER BY id"),
            (QStringList{"1:file:standard:NULL", "2:url:standard:NULL"}));
  // Global G and B (global placement wins), S's own A; X's own rule and the unplaced one are gone.
  EXPECT_EQ(file.column("SELECT id || ':' || ifnull(profile_id, 'NULL') || ':' || no_resolve FROM rules ORDER BY id"),
            (QStringList{"100:NULL:0", "101:1:1", "104:NULL:0"}));
  // 1:100 is the old 'disabled' mapping. Profile 2 gets a mark for both surviving global rules, so
  // moving it from override to standard does not bring global rules into it.
  EXPECT_EQ(file.column("SELECT profile_id || ':' || rule_id FROM disabled_rules ORDER BY profile_id, rule_id"),
            (QStringList{"1:100", "2:100", "2:104"}));
  EXPECT_EQ(file.one("SELECT count(*) FROM proxy_groups"), "0");
  // The table loses its owner column, so the proxy owned by profile 1 goes and the shared one
  // stays.
  EXPECT_EQ(file.column("SELECT id FROM custom_proxies"), QStringList{"50"});
  EXPECT_FALSE(file.column("PRAGMA table_info(custom_proxies)").isEmpty());
  // The old index covered profile_id and cannot outlive that column.
  EXPECT_TRUE(file.column("SELECT name FROM sqlite_master WHERE name = 'idx_custom_proxies_profile_order'").isEmpty());
  // These tables are missing from the version 16 file, so the upgrade must have created all three.
  EXPECT_EQ(file.one("SELECT count(*) FROM sqlite_master WHERE name IN ('ip_qualities', 'mitm_modules', 'icon_sets')"),
            "3");
  // The data-dropping upgrade left a copy of the old file beside it.
  const QString backup = backupPathFor(file.path(), 16);
  // Fatal on failure, because opening a missing file read-only would throw in the next statement.
  ASSERT_TRUE(QFileInfo::exists(backup));
  SQLite::Database old(backup.toStdString(), SQLite::OPEN_READONLY);
  // The old version number and all six mapping rows show that the copy was taken before any step
  // changed the file.
  EXPECT_EQ(old.execAndGet("PRAGMA user_version").getInt(), 16);
  EXPECT_EQ(old.execAndGet("SELECT count(*) FROM profile_rule_mapping").getInt(), 6);

  // The converted rows read through the access objects.
  Database db(file.path());
  // Profile 1 gets its own rule 101 and the global rule 104. Global rule 100 is absent because of
  // its disabled mark.
  const auto added = runSync(db.rulesDao().queryAddedRules(1).get());
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0].id, 101);
  EXPECT_EQ(added[1].id, 104);
}

// Rule 101 has a NULL flag here, so the upgrade fails partway, after it has begun work on a file
// that holds real rows.
TEST(DatabaseMigration, FailingStepRollsBackAndLeavesTheFileAsItWas) {
  DbFile file;
  file.raw(version16(true));
  // The whole file is read before opening, so the later comparison covers every byte and not just
  // the tables a query would look at.
  const QByteArray before = file.bytes();
  {
    Database db(file.path());
    // The failure has to reach the caller of open; a database that opened quietly at the old
    // version would not pass.
    EXPECT_THROW(runSync(db.open()), std::exception);
  }
  EXPECT_EQ(file.bytes(), before);
  EXPECT_EQ(file.one("PRAGMA user_version"), "16");
  // The mapping table is still there with its rows, so the rollback covers the whole upgrade and
  // not just the step that failed.
  EXPECT_EQ(file.one("SELECT count(*) FROM profile_rule_mapping"), "6");
}

TEST(DatabaseMigration, Version17MovesGroupOptionsIntoTheDefinition) {
  DbFile file;
  // Three of the omitted tables are written by hand below in their version 17 shape. ip_qualities
  // and mitm_modules are not written at all, so the upgrade has to create them.
  QStringList sql = currentSchemaExcept({"proxy_groups", "ip_qualities", "mitm_modules", "profiles", "custom_proxies"});
  sql << "CREATE TABLE profiles (id INTEGER NOT NULL, type TEXT NOT NULL, label TEXT NOT NULL, current_group_name "
         "TEXT, url TEXT NOT NULL, last_update_date INTEGER, extend_type TEXT NOT NULL, script_id INTEGER, "
         "match_target TEXT, auto_update_duration_millis INTEGER NOT NULL, subscription_info TEXT, auto_update "
         "INTEGER NOT NULL, selected_map TEXT NOT NULL, unfold_set TEXT NOT NULL, \"order\" INTEGER, overrides TEXT, "
         "PRIMARY KEY (id))"
      << "INSERT INTO profiles VALUES (1, 'custom', 'C', NULL, '', NULL, 'standard', NULL, NULL, 0, NULL, 0, '{}', "
         "'[]', NULL, NULL)"
      << "CREATE TABLE custom_proxies (id INTEGER NOT NULL, definition TEXT NOT NULL, \"order\" TEXT, PRIMARY KEY (id))"
      << "CREATE TABLE proxy_groups (id INTEGER NOT NULL, profile_id INTEGER NOT NULL, name TEXT NOT NULL, type TEXT "
         "NOT NULL, proxies TEXT, use TEXT, url TEXT, interval INTEGER, timeout INTEGER, lazy INTEGER, hidden "
         "INTEGER, filter TEXT, \"order\" TEXT, PRIMARY KEY (id))"
      << "CREATE INDEX idx_proxy_groups_profile_order ON proxy_groups (profile_id, \"order\")"
      << "INSERT INTO proxy_groups VALUES (1, 1, 'G', 'select', '[\"a\"]', NULL, NULL, NULL, 5000, 1, 0, NULL, 'k')"
      << "INSERT INTO proxy_groups VALUES (2, 1, 'H', 'url-test', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'l')"
      << "PRAGMA user_version = 17";
  // Group 1 sets some options and leaves others NULL, while group 2 has none, which gives both a
  // filled and an empty definition.
  file.raw(sql);
  {
    Database db(file.path());
    runSync(db.open());
  }
  // Only options that hold a value move over: timeout 5000 stays a number, while lazy 1 and hidden
  // 0 become true and false. With every option NULL the definition is an empty object, not NULL.
  EXPECT_EQ(file.column("SELECT definition FROM proxy_groups ORDER BY id"),
            (QStringList{"{\"timeout\":5000,\"lazy\":true,\"hidden\":false}", "{}"}));
  // The member list is not an option: it keeps a column of its own and its text is unchanged.
  EXPECT_EQ(file.one("SELECT proxies FROM proxy_groups WHERE id = 1"), "[\"a\"]");
  // SQLite drops the indexes of a table together with the table, so a rebuild has to create this
  // one again.
  EXPECT_EQ(file.one("SELECT count(*) FROM sqlite_master WHERE name = 'idx_proxy_groups_profile_order'"), "1");
  // The hand-written table had 13 columns. The option columns gave way to the single definition,
  // which leaves 8.
  EXPECT_TRUE(file.column("PRAGMA table_info(proxy_groups)").size() == 8);
  // This column and the one checked next are absent from the tables written above, so they can
  // only come from the upgrade.
  EXPECT_EQ(file.one("SELECT count(*) FROM pragma_table_info('profiles') WHERE name = 'age_secret_key'"), "1");
  EXPECT_EQ(file.one("SELECT count(*) FROM pragma_table_info('custom_proxies') WHERE name = 'empty_options'"), "1");
  EXPECT_EQ(file.one("SELECT count(*) FROM sqlite_master WHERE name IN ('ip_qualities', 'mitm_modules')"), "2");
  // No copy is left here, unlike the upgrades from versions 16 and 1: the backup is tied to steps
  // that drop data.
  EXPECT_FALSE(QFileInfo::exists(backupPathFor(file.path(), 17)));
}

TEST(DatabaseMigration, Version22OnlyRebuildsMitmModules) {
  DbFile file;
  // All other tables already have today's shape, so a step that wrongly ran again on them would
  // meet tables that are already converted.
  QStringList sql = currentSchemaExcept({"mitm_modules"});
  sql << "CREATE TABLE mitm_modules (id INTEGER NOT NULL, name TEXT NOT NULL, description TEXT NOT NULL, url TEXT, "
         "enabled INTEGER NOT NULL, \"order\" INTEGER, arguments TEXT NOT NULL, resources TEXT NOT NULL, system TEXT, "
         "scripts INTEGER NOT NULL, last_update_time INTEGER NOT NULL, PRIMARY KEY (id))"
      << "INSERT INTO mitm_modules VALUES (9, 'm', '', NULL, 1, 1, '{}', '{}', NULL, 2, 100)"
      << "PRAGMA user_version = 22";
  file.raw(sql);
  {
    Database db(file.path());
    runSync(db.open());
  }
  // The row must come through the rebuild with its values; a table that was dropped and created
  // anew would be empty.
  EXPECT_EQ(file.one("SELECT id || ':' || name || ':' || scripts FROM mitm_modules"), "9:m:2");
  // sqlite_master keeps the text the table was created with. The old statement had no defaults, so
  // finding one shows that the table was really rebuilt.
  EXPECT_TRUE(file.one("SELECT sql FROM sqlite_master WHERE name = 'mitm_modules'").contains("DEFAULT '{}'"));
  // A table left under the temporary copy name would mean that the rebuild did not finish with its
  // rename.
  EXPECT_TRUE(file.column("SELECT name FROM sqlite_master WHERE name LIKE 'tmp_for_copy_%'").isEmpty());
}

// Covers the longest path, from the first version to the current one, with rules that are still
// whole text lines.
TEST(DatabaseMigration, Version1RuleLinesAreSplitIntoColumns) {
  DbFile file;
  // The mapping rows have no order, and scripts has neither url nor order, so the upgrade must
  // fill or add these as well.
  file.raw({"CREATE TABLE profiles (id INTEGER NOT NULL, label TEXT NOT NULL, current_group_name TEXT, url TEXT NOT "
            "NULL, last_update_date INTEGER, overwrite_type TEXT NOT NULL, script_id INTEGER, "
            "auto_update_duration_millis INTEGER NOT NULL, subscription_info TEXT, auto_update INTEGER NOT NULL, "
            "selected_map TEXT NOT NULL, unfold_set TEXT NOT NULL, \"order\" INTEGER, PRIMARY KEY (id))",
            "INSERT INTO profiles VALUES (1, 'P', NULL, 'http://p', NULL, 'standard', NULL, 0, NULL, 0, '{}', '[]', 1)",
            "CREATE TABLE scripts (id INTEGER NOT NULL, label TEXT NOT NULL, last_update_time INTEGER NOT NULL, "
            "PRIMARY KEY (id))",
            "INSERT INTO scripts VALUES (4, 's', 10)",
            "CREATE TABLE rules (id INTEGER NOT NULL, value TEXT NOT NULL, PRIMARY KEY (id))",
            "INSERT INTO rules VALUES (1, 'DOMAIN-SUFFIX,google.com,Proxy')",
            "INSERT INTO rules VALUES (2, 'IP-CIDR,10.0.0.0/8,DIRECT,no-resolve')",
            "INSERT INTO rules VALUES (3, 'MATCH,Final')",
            "CREATE TABLE profile_rule_mapping (id INTEGER NOT NULL, profile_id INTEGER, rule_id INTEGER NOT NULL, "
            "scene TEXT, \"order\" TEXT, PRIMARY KEY (id))",
            "INSERT INTO profile_rule_mapping VALUES (1, NULL, 1, NULL, NULL)",
            "INSERT INTO profile_rule_mapping VALUES (2, 1, 2, 'added', NULL)",
            "INSERT INTO profile_rule_mapping VALUES (3, NULL, 3, NULL, NULL)",
            // Lines the editors read too: a logic rule, a rule set, an empty line.
            "INSERT INTO rules VALUES (4, 'AND,((DOMAIN,a.com),(NETWORK,UDP)),REJECT')",
            "INSERT INTO rules VALUES (5, 'RULE-SET,ads,REJECT')",
            "INSERT INTO rules VALUES (6, '')",
            "INSERT INTO profile_rule_mapping VALUES (4, NULL, 4, NULL, NULL)",
            "INSERT INTO profile_rule_mapping VALUES (5, NULL, 5, NULL, NULL)",
            "INSERT INTO profile_rule_mapping VALUES (6, NULL, 6, NULL, NULL)",
            "PRAGMA user_version = 1"});
  {
    Database db(file.path());
    runSync(db.open());
  }
  EXPECT_EQ(file.column("SELECT id || '|' || ifnull(profile_id, '-') || '|' || rule_action || '|' || ifnull(content, "
                        "'-') || '|' || rule_target || '|' || no_resolve FROM rules ORDER BY id"),
            (QStringList{"1|-|DOMAIN_SUFFIX|google.com|Proxy|0", "2|1|IP_CIDR|10.0.0.0/8|DIRECT|1", "3|-|MATCH|-|Final|0",
                         "4|-|AND|((DOMAIN,a.com),(NETWORK,UDP))|REJECT|0", "5|-|RULE_SET|-|REJECT|0",
                         "6|-|DOMAIN|-|DIRECT|0"}));
  // The name of a rule set has its own column, which is why the content of rule 5 is NULL above.
  EXPECT_EQ(file.one("SELECT rule_provider FROM rules WHERE id = 5"), "ads");
  // Every mapping row had a NULL order, yet each converted rule must have one to sort by.
  EXPECT_EQ(file.one("SELECT count(*) FROM rules WHERE \"order\" IS NULL"), "0");
  // The profile has an address, so its type is url, by the same choice as in the version 16 test.
  EXPECT_EQ(file.one("SELECT type || ':' || extend_type FROM profiles"), "url:standard");
  // Both columns are new to this table, and the old script gets NULL in them, not made-up values.
  EXPECT_EQ(file.one("SELECT id || ':' || ifnull(url, '-') || ':' || ifnull(\"order\", '-') FROM scripts"), "4:-:-");
  EXPECT_EQ(file.one("SELECT count(*) FROM sqlite_master WHERE name IN ('icon_records', 'clash_providers', "
                     "'custom_proxies', 'icon_sets')"),
            "4");
  // Starting this far back also drops old data, so a copy is kept under the number of the starting
  // version.
  EXPECT_TRUE(QFileInfo::exists(backupPathFor(file.path(), 1)));
}

}  // namespace
}  // namespace veldra
