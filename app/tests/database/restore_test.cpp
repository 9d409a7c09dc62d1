#include "database/restore.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::runSync;

RawProfile profile(std::int64_t id, QString label = "p") {
  RawProfile p;
  p.id = id;
  p.type = ProfileType::custom;
  p.label = std::move(label);
  return p;
}

RawRule rule(std::int64_t id, std::optional<std::int64_t> owner) {
  RawRule r;
  r.id = id;
  r.profileId = owner;
  r.ruleAction = RuleAction::MATCH;
  r.ruleTarget = "DIRECT";
  return r;
}

QString counts(Database& db) {
  auto job = [](Session& s) {
    QStringList n;
    for (const char* t : {"profiles", "scripts", "rules", "disabled_rules", "proxy_groups", "clash_providers", "proxy_dialers"})
      n << QString::number(s.count(*schema::tableNamed(t)));
    return n.join(',');
  };
  return runSync(db.run(job));
}

TEST(DatabaseRestore, WritesAllListsAndPurgesWhatLostItsOwner) {
  DbFile file;
  Database db(file.path());
  runSync(db.profilesDao().put(profile(1, "old")));
  runSync(db.rulesDao().putRule(rule(5, std::nullopt), 1));

  RestoreData data;
  data.profiles = {profile(1, "new"), profile(2)};
  data.scripts = {RawScript{7, "s", 100, std::nullopt, 1}};
  data.rules = {rule(10, 2), rule(11, 99), rule(12, std::nullopt)};
  data.disabledRules = {{2, 12}, {99, 11}};
  RawProxyGroup kept;
  kept.id = 20;
  kept.profileId = 2;
  kept.name = "G";
  RawProxyGroup orphan = kept;
  orphan.id = 21;
  orphan.profileId = 98;
  data.proxyGroups = {kept, orphan};
  data.clashProviders = {RawClashProvider{30, "rule", "rp", "http://r", "domain", "yaml", 1}};
  int notified = 0;
  auto sub = db.onChange({"rules"}, [&] { ++notified; });
  runSync(restore(db, data));

  EXPECT_EQ(counts(db), "2,1,3,1,1,1,0");
  EXPECT_EQ(file.column("SELECT id FROM rules ORDER BY id"), (QStringList{"5", "10", "12"}));
  EXPECT_EQ(file.one("SELECT profile_id || ':' || rule_id FROM disabled_rules"), "2:12");
  EXPECT_EQ(file.one("SELECT label FROM profiles WHERE id = 1"), "new");  // updated in place, rule 5 kept
  EXPECT_EQ(file.one("SELECT id FROM proxy_groups"), "20");
  EXPECT_EQ(notified, 1);

  // Nothing to restore: nothing written, nothing purged, nobody notified.
  runSync(restore(db, RestoreData{}));
  EXPECT_EQ(notified, 1);
}

TEST(DatabaseRestore, PurgesStoredDialersWithoutTheirProxy) {
  DbFile file;
  {
    Database db(file.path());
    runSync(db.profilesDao().put(profile(1)));
  }
  // An older file holding a dialer whose custom proxy is gone.
  file.raw({"INSERT INTO proxy_dialers (profile_id, proxy_id, target) VALUES (1, 77, 'x')"});
  Database db(file.path());
  RestoreData data;
  data.scripts = {RawScript{7, "s", 100, std::nullopt, std::nullopt}};
  runSync(restore(db, data));
  EXPECT_EQ(file.one("SELECT count(*) FROM proxy_dialers"), "0");
}

TEST(DatabaseRestore, AFailureRollsEverythingBack) {
  DbFile file;
  Database db(file.path());
  RestoreData data;
  data.profiles = {profile(1)};
  auto bad = rule(10, 1);
  bad.content = "x";
  data.rules = {bad};
  data.disabledRules = {{1, 10}};
  RawProxyGroup group;
  group.id = 20;
  group.profileId = 1;
  group.name = "G";
  group.definition = "{}";
  data.proxyGroups = {group};
  data.clashProviders = {RawClashProvider{30, "rule", "rp", "u", std::nullopt, std::nullopt, std::nullopt}};
  // The last write of the restore fails.
  runSync(db.run([](Session& s) { s.exec("CREATE TRIGGER fail BEFORE INSERT ON clash_providers BEGIN SELECT RAISE(ABORT, 'disk full'); END"); }));
  data.legacyIds = {{"old-profile", 1}, {"old-rule", 10}};
  EXPECT_THROW(runSync(restore(db, data)), std::exception);
  EXPECT_EQ(counts(db), "0,0,0,0,0,0,0");
  EXPECT_TRUE(runSync(restoredLegacyIds(db)).isEmpty());

  // Without the failing write, the ids are recorded with the rows.
  runSync(db.run([](Session& s) { s.exec("DROP TRIGGER fail"); }));
  runSync(restore(db, data));
  EXPECT_EQ(counts(db), "1,0,1,1,1,1,0");
  EXPECT_EQ(runSync(restoredLegacyIds(db)), (LegacyIds{{"old-profile", 1}, {"old-rule", 10}}));
}

TEST(DatabaseRestore, MigrationDataIsStoredFieldByField) {
  DbFile file;
  Database db(file.path());
  MigrationData data;
  Profile p;
  p.id = 1;
  p.label = "Sub";
  p.url = "https://sub.example";
  p.type = ProfileType::url;
  p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1700000000999);
  p.autoUpdateDuration = Micros(90500);
  p.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
  p.selectedMap = {{"G", "a"}};
  Profile tuned = p;
  tuned.id = 2;
  tuned.overrides.tunOverrideKeys.insert(TunOverrideKey::mtu);
  data.profiles = {p, tuned};
  Script script;
  script.id = 7;
  script.label = "s";
  script.lastUpdateTime = QDateTime::fromSecsSinceEpoch(100);
  data.scripts = {script};
  Rule rule = Rule::parse("DOMAIN,a.com,G", 10);
  rule.profileId = 1;
  data.rules = {rule, Rule::parse("MATCH,DIRECT", 11)};
  data.disabledRules = {DisabledRule{1, 11}};
  ProxyGroup group;
  group.profileId = 1;
  group.id = 20;
  group.name = "G";
  group.proxies = QStringList{"a"};
  group.interval = 300;
  data.proxyGroups = {group};
  ClashProvider provider;
  provider.id = 30;
  provider.label = "rp";
  provider.url = "https://r";
  data.clashProviders = {provider};
  runSync(restore(db, data));

  EXPECT_EQ(file.column("SELECT id || '|' || type || '|' || last_update_date || '|' || auto_update_duration_millis || "
                        "'|' || subscription_info || '|' || selected_map || '|' || ifnull(overrides, 'NULL') FROM "
                        "profiles ORDER BY id")
                .first(),
            "1|url|1700000000|90|{\"upload\":1,\"download\":2,\"total\":3,\"expire\":4}|{\"G\":\"a\"}|NULL");
  EXPECT_NE(file.one("SELECT overrides FROM profiles WHERE id = 2"), "NULL");
  EXPECT_EQ(file.one("SELECT id || ':' || last_update_time FROM scripts"), "7:100");
  EXPECT_EQ(file.column("SELECT id || ':' || ifnull(profile_id, '-') || ':' || rule_action FROM rules ORDER BY \"order\""),
            (QStringList{"10:1:DOMAIN", "11:-:MATCH"}));
  EXPECT_EQ(file.one("SELECT profile_id || ':' || rule_id FROM disabled_rules"), "1:11");
  EXPECT_EQ(file.one("SELECT profile_id || ':' || name || ':' || type || ':' || proxies || ':' || definition FROM proxy_groups"),
            "1:G:select:[\"a\"]:{\"interval\":300}");
  EXPECT_EQ(file.one("SELECT id || ':' || label FROM clash_providers"), "30:rp");

  // A group without a profile cannot be stored; nothing of that restore is written.
  MigrationData orphan;
  orphan.scripts = {script};
  orphan.scripts[0].id = 8;
  orphan.proxyGroups = {group};
  orphan.proxyGroups[0].profileId.reset();
  EXPECT_THROW(runSync(restore(db, orphan)), DatabaseException);
  EXPECT_EQ(file.one("SELECT count(*) FROM scripts"), "1");
}

}  // namespace
}  // namespace veldra
