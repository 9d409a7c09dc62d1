// A start's first setup of a custom profile hands the core the sealed file the last build
// left only while nothing the build reads has changed; every kind of change builds again.

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <sqlite3.h>

#include "actions_test_support.h"
#include "database/custom_proxies_dao.h"
#include "database/icon_records_dao.h"
#include "database/proxy_dialers_dao.h"
#include "database/proxy_groups_dao.h"
#include "models/custom_proxy.h"
#include "models/proxy_group.h"
#include "models/rule.h"

using namespace veldra;
using namespace veldra::test;

namespace {

QString recordFile(ActionsRig& rig) {
  return rig.configFile() + ".inputs";
}

// A small custom profile: two proxies, a group of them and three rules.
qint64 seedProfile(ActionsRig& rig) {
  const Profile p = rig.addCustomProfile("mine");
  Database& db = *rig.db;
  std::vector<RawCustomProxy> proxies;
  for (int i = 0; i < 2; ++i) {
    CustomProxy proxy;
    proxy.id = snowflake().id();
    proxy.definition = {{"name", "Node " + std::to_string(i)},
                        {"type", "socks5"},
                        {"server", "10.0.0." + std::to_string(i + 1)},
                        {"port", 1080}};
    proxies.push_back(toCompanion(proxy));
  }
  ProxyGroup group;
  group.id = snowflake().id();
  group.name = QStringLiteral("Out");
  group.proxies = QStringList{QStringLiteral("Node 0"), QStringLiteral("Node 1")};
  std::vector<RawRule> rules;
  for (const char* line : {"DOMAIN-SUFFIX,a.example,Out", "DOMAIN-SUFFIX,b.example,DIRECT", "MATCH,Out"})
    rules.push_back(toCompanion(Rule::parse(QString::fromLatin1(line)), p.id));
  Batch batch;
  runSync(db.customProxiesDao().putAllWithBatch(batch, std::move(proxies)));
  db.proxyGroupsDao().setProfileGroupsWithBatch(p.id, batch, {toCompanion(group, p.id)});
  db.rulesDao().setProfileRulesWithBatch(p.id, batch, std::move(rules));
  runSync(db.execute(std::move(batch)));
  return p.id;
}

QByteArray openedConfig(ActionsRig& rig) {
  return runSync(rig.encryption->open(rig.configBytes()));
}

QString md5Of(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// A start over the folder: the stored profile is made current, then the forced setup of a start.
struct Start {
  explicit Start(const QString& folder, qint64 profileId) : rig({}, nullptr, folder) {
    spinUntil([&] { return !rig.c().read(profilesProvider).isEmpty(); });
    rig.c().notifier(currentProfileIdProvider).setState(profileId);
  }
  bool setup() { return runSync(rig.setup().applyProfile(false, true)); }
  // The record of the last build is written behind the setup.
  bool recorded() {
    return spinUntil([&] { return QFile::exists(recordFile(rig)); });
  }
  ActionsRig rig;
};

// One run of the program: its first setup, with what the core was handed.
struct FirstRun {
  QByteArray sealed;  // the file as the core was told to read it
  QString md5;        // of the configuration it holds
  QString applied;    // the digest the program holds as applied
  int coreSetups = 0;
};

FirstRun firstRun(const QString& folder, qint64 profileId, const std::function<void(ActionsRig&)>& before = {}) {
  Start start(folder, profileId);
  if (before) before(start.rig);
  EXPECT_TRUE(start.setup()) << start.rig.banners.join("; ").toStdString();
  FirstRun out{start.rig.configBytes(), md5Of(openedConfig(start.rig)),
               GlobalState::instance().appliedConfigMd5.value_or(QString()),
               start.rig.scripted.count(CoreMethod::configSetup)};
  start.recorded();
  return out;
}

void rawWrite(const QString& file, const char* sql) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &handle), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(handle);
}

}  // namespace

TEST(SetupReuse, AnUnchangedStartHandsTheCoreTheSameSealedBytes) {
  QTemporaryDir folder;
  qint64 id = 0;
  QByteArray built;
  QString builtMd5;
  {
    ActionsRig rig({}, nullptr, folder.path());
    id = seedProfile(rig);
    // Updated in this run: held to the millisecond here, read back in whole seconds next time.
    Profile updated = rig.c().read(profilesProvider).first();
    updated.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1767000000123);
    rig.c().notifier(profilesProvider).put(updated);
    ASSERT_TRUE(spinUntil([&] { return rig.c().notifier(profilesProvider).pendingWrites() == 0; }));
    ASSERT_TRUE(runSync(rig.setup().applyProfile(false, true)));
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(recordFile(rig)); }));
    built = rig.configBytes();
    builtMd5 = md5Of(openedConfig(rig));
  }
  {
    // A run that only picks a proxy and caches an icon: nothing the build reads.
    Start between(folder.path(), id);
    Profile picked = between.rig.c().read(profilesProvider).first();
    picked.selectedMap.insert(QStringLiteral("Out"), QStringLiteral("Node 1"));
    between.rig.c().notifier(profilesProvider).put(picked);
    ASSERT_TRUE(spinUntil([&] { return between.rig.c().notifier(profilesProvider).pendingWrites() == 0; }));
    runSync(between.rig.db->iconRecordsDao().put(QStringLiteral("https://icons.example/a.png")));
  }
  Start start(folder.path(), id);
  ASSERT_TRUE(start.setup());
  EXPECT_EQ(start.rig.scripted.count(CoreMethod::configSetup), 1);
  // Same nonce, same bytes: the file was handed over as it was, not sealed again.
  EXPECT_EQ(start.rig.configBytes(), built);
  EXPECT_EQ(GlobalState::instance().appliedConfigMd5, std::optional<QString>(builtMd5));
  ASSERT_TRUE(GlobalState::instance().appliedCounts.has_value());
  EXPECT_EQ(GlobalState::instance().appliedCounts->rules, 3);
  EXPECT_EQ(GlobalState::instance().appliedCounts->proxies, 2);
  // The start of the listeners asks this before it applies again; a change after the reuse
  // is seen by the same question.
  EXPECT_TRUE(runSync(start.rig.setup().inputsApplied()));
  runSync(start.rig.db->rulesDao().putRule(toCompanion(Rule::parse("DOMAIN,c.example,DIRECT"), id), id));
  EXPECT_FALSE(runSync(start.rig.setup().inputsApplied()));
}

// Every kind of writer, and a change outside the database: the next start builds again, and
// hands the core what a build now gives.
TEST(SetupReuse, AnyChangeSinceTheLastBuildBuildsAgain) {
  struct Case {
    const char* name;
    std::function<void(ActionsRig&, qint64 id)> change;  // in a run between the two starts
    std::function<void(ActionsRig&)> atStart;            // in the start itself, before its setup
  };
  auto rules = [](ActionsRig& r) {
    return runSync(r.db->rulesDao().queryProfileRules(r.c().read(currentProfileIdProvider).value()).get());
  };
  const std::vector<Case> cases = {
      {"rule inserted",
       [](ActionsRig& r, qint64 id) {
         runSync(r.db->rulesDao().putRule(toCompanion(Rule::parse("DOMAIN,c.example,DIRECT"), id), id));
       },
       {}},
      {"rule updated",
       [&](ActionsRig& r, qint64 id) {
         RawRule row = rules(r).front();
         Rule rule = toRule(row);
         rule.ruleTarget = QStringLiteral("REJECT");
         runSync(r.db->rulesDao().putRule(toCompanion(rule, id), id));
       },
       {}},
      {"rule deleted", [&](ActionsRig& r, qint64) { runSync(r.db->rulesDao().delRules({rules(r).front().id})); }, {}},
      {"group changed",
       [](ActionsRig& r, qint64 id) {
         ProxyGroup group = toProxyGroup(runSync(r.db->proxyGroupsDao().query(id).get()).front());
         group.proxies = QStringList{QStringLiteral("Node 1")};
         Batch batch;
         r.db->proxyGroupsDao().setProfileGroupsWithBatch(id, batch, {toCompanion(group, id)});
         runSync(r.db->execute(std::move(batch)));
       },
       {}},
      {"proxy changed",
       [](ActionsRig& r, qint64) {
         CustomProxy proxy = toCustomProxy(runSync(r.db->customProxiesDao().query().get()).front());
         proxy.definition["port"] = 1081;
         Batch batch;
         runSync(r.db->customProxiesDao().putAllWithBatch(batch, {toCompanion(proxy)}));
         runSync(r.db->execute(std::move(batch)));
       },
       {}},
      {"dialer set",
       [](ActionsRig& r, qint64 id) {
         const auto proxies = runSync(r.db->customProxiesDao().query().get());
         runSync(r.db->proxyDialersDao().set(id, toCustomProxy(proxies.front()).id, QStringLiteral("Node 1")));
       },
       {}},
      {"another profile deleted with its rules (cascade)",
       [](ActionsRig& r, qint64) {
         const Profile other = Profile::custom("other");
         runSync(r.db->profilesDao().put(toCompanion(other)));
         runSync(r.db->rulesDao().putRule(toCompanion(Rule::parse("MATCH,DIRECT"), other.id), other.id));
         r.db->proxyGroupsDao();
         runSync(r.db->deleteProfile(other.id));
       },
       {}},
      {"raw write from outside the program",
       [](ActionsRig& r, qint64) {
         rawWrite(r.db->path(), "UPDATE rules SET rule_target = 'REJECT' WHERE content = 'a.example'");
       },
       {}},
      {"upgrade from the previous schema version",
       [](ActionsRig& r, qint64) {
         runSync(r.db->close());
         rawWrite(r.db->path(), "PRAGMA user_version = 22");
       },
       {}},
      {"setting changed",
       {},
       [](ActionsRig& r) {
         PatchClashConfig patch = r.c().read(patchClashConfigProvider);
         patch.mixedPort = 7999;
         r.c().notifier(patchClashConfigProvider).setState(patch);
       }},
      {"configuration file replaced by a plain one",
       {},
       [](ActionsRig& r) {
         QFile plain(r.configFile());
         ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
         plain.write("mixed-port: 7890\n");
       }},
      {"configuration file sealed again with other content",
       {},
       [](ActionsRig& r) {
         const QByteArray other = runSync(r.encryption->seal("mixed-port: 7890\n"));
         QFile file(r.configFile());
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write(other);
       }},
      {"record removed", {}, [](ActionsRig& r) { QFile::remove(recordFile(r)); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QTemporaryDir folder;
    qint64 id = 0;
    {
      ActionsRig rig({}, nullptr, folder.path());
      id = seedProfile(rig);
      ASSERT_TRUE(runSync(rig.setup().applyProfile(false, true)));
      ASSERT_TRUE(spinUntil([&] { return QFile::exists(recordFile(rig)); }));
    }
    const FirstRun before = firstRun(folder.path(), id);
    if (k.change) {
      Start between(folder.path(), id);
      k.change(between.rig, id);
    }
    const FirstRun after = firstRun(folder.path(), id, k.atStart);
    EXPECT_EQ(after.coreSetups, 1);
    EXPECT_NE(after.sealed, before.sealed) << "the sealed file was reused";
    EXPECT_EQ(after.applied, after.md5);
    // A build now, from scratch, gives what the start handed the core.
    Start again(folder.path(), id);
    if (k.atStart) k.atStart(again.rig);
    QFile::remove(recordFile(again.rig));
    ASSERT_TRUE(again.setup());
    EXPECT_EQ(md5Of(openedConfig(again.rig)), after.md5);
  }
}

// A copy of the database taken earlier and put back: the file is older than the record.
TEST(SetupReuse, ARestoredOlderDatabaseBuildsItsOwnConfiguration) {
  QTemporaryDir folder;
  qint64 id = 0;
  const QString copy = folder.filePath("copy.sqlite");
  QString oldMd5;
  {
    ActionsRig rig({}, nullptr, folder.path());
    id = seedProfile(rig);
    ASSERT_TRUE(runSync(rig.setup().applyProfile(false, true)));
    oldMd5 = md5Of(openedConfig(rig));
    runSync(rig.db->close());
    ASSERT_TRUE(QFile::copy(rig.db->path(), copy));
  }
  QString dbPath;
  {
    Start later(folder.path(), id);
    runSync(later.rig.db->rulesDao().putRule(toCompanion(Rule::parse("DOMAIN,c.example,DIRECT"), id), id));
    ASSERT_TRUE(later.setup());
    ASSERT_TRUE(later.recorded());
    EXPECT_NE(md5Of(openedConfig(later.rig)), oldMd5);
    dbPath = later.rig.db->path();
  }
  ASSERT_TRUE(QFile::remove(dbPath));
  ASSERT_TRUE(QFile::copy(copy, dbPath));
  const FirstRun restored = firstRun(folder.path(), id);
  EXPECT_EQ(restored.md5, oldMd5);
  EXPECT_EQ(restored.applied, oldMd5);
}

// Another program wrote the database while this one ran: what this run keeps in memory may be
// older than the file, so none of its builds may be recorded as built from the file.
TEST(SetupReuse, AWriteByAnotherProgramDuringARunIsNeverRecorded) {
  QTemporaryDir folder;
  qint64 id = 0;
  {
    ActionsRig rig({}, nullptr, folder.path());
    id = seedProfile(rig);
    ASSERT_TRUE(runSync(rig.setup().applyProfile(false, true)));
    rawWrite(rig.db->path(), "UPDATE rules SET rule_target = 'REJECT' WHERE content = 'a.example'");
    // A write of this run that no setup reads, then a setup served from what was read before.
    runSync(rig.db->iconRecordsDao().put(QStringLiteral("https://icons.example/a.png")));
    ASSERT_TRUE(runSync(rig.setup().applyProfile(false, true)));
  }
  const FirstRun next = firstRun(folder.path(), id);
  Start again(folder.path(), id);
  QFile::remove(recordFile(again.rig));
  ASSERT_TRUE(again.setup());
  EXPECT_EQ(next.md5, md5Of(openedConfig(again.rig)));
  EXPECT_TRUE(openedConfig(again.rig).contains("a.example,REJECT"));
}
