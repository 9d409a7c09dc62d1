#include "database/profiles_dao.h"
#include "database/proxy_groups_dao.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::profileRow;
using test::runSync;

RawProfile customProfile(std::int64_t id) {
  RawProfile p;
  p.id = id;
  p.type = ProfileType::custom;
  p.label = QStringLiteral("p%1").arg(id);
  return p;
}

ProxyGroup group(std::int64_t id, std::int64_t profileId, std::optional<QStringList> use) {
  ProxyGroup g;
  g.id = id;
  g.profileId = profileId;
  g.name = QStringLiteral("G%1").arg(id);
  g.proxies = QStringList{"a"};
  g.use = std::move(use);
  return g;
}

class ProxyGroupsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int id : {1, 2, 3}) runSync(db.profilesDao().put(customProfile(id)));
  }
  void store(const std::vector<ProxyGroup>& groups) {
    Batch batch;
    std::vector<RawProxyGroup> rows;
    for (const auto& g : groups) rows.push_back(toCompanion(g));
    batch.add([rows](Session& s) {
      for (const auto& r : rows) s.put(schema::proxyGroups(), r.toColumns());
    });
    runSync(db.execute(std::move(batch)));
  }
  QString definitionOf(std::int64_t id) { return file.one(QStringLiteral("SELECT definition FROM proxy_groups WHERE id = %1").arg(id)); }
  QString useOf(std::int64_t id) { return file.one(QStringLiteral("SELECT use FROM proxy_groups WHERE id = %1").arg(id)); }

  DbFile file;
  Database db{file.path()};
};

TEST_F(ProxyGroupsFixture, RenameUseRewritesListsAndPositionsOfTheGivenProfilesOnly) {
  ProxyGroup both = group(11, 1, QStringList{"P", "R", "P"});
  both.usePosition = UsePositions{};
  both.usePosition->insert("P", 0);
  both.usePosition->insert("R", 2);
  both.interval = 300;
  ProxyGroup onlyR = group(12, 1, QStringList{"R"});
  ProxyGroup noPositions = group(21, 2, QStringList{"P"});
  noPositions.usePosition = UsePositions{};
  noPositions.usePosition->insert("R", 1);
  ProxyGroup otherProfile = group(31, 3, QStringList{"P"});
  ProxyGroup noUse = group(22, 2, std::nullopt);
  store({both, onlyR, noPositions, otherProfile, noUse});
  EXPECT_EQ(definitionOf(11), R"({"use-position":{"P":0,"R":2},"interval":300})");
  const QString untouched12 = definitionOf(12), untouched21 = definitionOf(21);

  EXPECT_EQ(runSync(db.proxyGroupsDao().profileIdsUsing("P")), (QSet<std::int64_t>{1, 2, 3}));
  runSync(db.proxyGroupsDao().renameUse({}, "Q", "P"));
  EXPECT_EQ(useOf(11), R"(["P","R","P"])");

  runSync(db.proxyGroupsDao().renameUse({1, 2}, "Q", "P"));
  EXPECT_EQ(useOf(11), R"(["Q","R","Q"])");
  EXPECT_EQ(definitionOf(11), R"({"use-position":{"Q":0,"R":2},"interval":300})");
  EXPECT_EQ(useOf(12), R"(["R"])");
  EXPECT_EQ(definitionOf(12), untouched12);
  EXPECT_EQ(useOf(21), R"(["Q"])");
  EXPECT_EQ(definitionOf(21), untouched21);  // its positions do not name P
  EXPECT_EQ(useOf(31), R"(["P"])");
  EXPECT_EQ(runSync(db.proxyGroupsDao().profileIdsUsing("P")), QSet<std::int64_t>{3});
  EXPECT_EQ(runSync(db.proxyGroupsDao().profileIdsUsing("Q")), (QSet<std::int64_t>{1, 2}));

  const auto rows = runSync(db.proxyGroupsDao().query(1).get());
  ASSERT_EQ(rows.size(), 2u);
  const ProxyGroup read = toProxyGroup(rows[0].id == 11 ? rows[0] : rows[1]);
  EXPECT_EQ(read.usePosition->value("Q"), 0);
  EXPECT_EQ(read.interval, 300);
}

TEST_F(ProxyGroupsFixture, ARowWithAnUnknownTypeIsSkippedAndARenameGoesOn) {
  store({group(41, 1, QStringList{"P"}), group(42, 1, QStringList{"P"})});
  file.raw({"UPDATE proxy_groups SET type = 'no-such-type' WHERE id = 42"});
  test::LogCapture log;
  const auto rows = runSync(db.proxyGroupsDao().query(1).get());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(toProxyGroup(rows[0]).name, "G41");
  EXPECT_TRUE(log.contains("Skipped unreadable proxy_groups row: type: `no-such-type`"));

  auto job = [](Session& s) { ProxyGroupsDao::renameUse(s, {1}, "Q", "P"); };
  runSync(db.transaction(std::move(job)));
  EXPECT_EQ(useOf(41), R"(["Q"])");
  EXPECT_EQ(useOf(42), R"(["P"])");
}

TEST_F(ProxyGroupsFixture, RewriteWritesOnlyChangedGroupsAndOrderUpserts) {
  store({group(11, 1, std::nullopt), group(12, 1, std::nullopt)});
  int notified = 0;
  auto sub = db.onChange({"proxy_groups"}, [&] { ++notified; });
  const auto stored = runSync(db.proxyGroupsDao().query(1).get());
  std::vector<ProxyGroup> groups;
  for (const auto& row : stored) groups.push_back(toProxyGroup(row));

  runSync(db.proxyGroupsDao().rewrite(groups, [](const ProxyGroup& g) { return g; }));
  EXPECT_EQ(notified, 0);
  runSync(db.proxyGroupsDao().rewrite(groups, [](const ProxyGroup& g) {
    return g.id == 12 ? g.renamedProxies({{"a", "b"}}) : g;
  }));
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(file.column("SELECT proxies FROM proxy_groups ORDER BY id"), (QStringList{R"(["a"])", R"(["b"])"}));

  ProxyGroup fresh = group(13, 0, std::nullopt);
  fresh.profileId.reset();  // takes the profile id given
  runSync(db.proxyGroupsDao().order(2, "a5", fresh));
  EXPECT_EQ(file.one("SELECT profile_id || ' ' || \"order\" FROM proxy_groups WHERE id = 13"), "2 a5");
  fresh.profileId.reset();
  EXPECT_THROW(toCompanion(fresh), DatabaseException);
  EXPECT_THROW(runSync(db.proxyGroupsDao().rewrite({fresh}, [](const ProxyGroup& g) {
                 ProxyGroup c = g;
                 c.name = "changed";
                 return c;
               })),
               DatabaseException);
}

TEST(ProxyGroupRows, ColumnsWinOverTheDefinitionAndEmptyOptionsAreAnEmptyObject) {
  RawProxyGroup row;
  row.id = 4;
  row.profileId = 1;
  row.name = "Column";
  row.type = "url-test";
  row.definition = R"({"name":"Inside","timeout":"soon","tolerance":50})";
  test::LogCapture log;
  const ProxyGroup g = toProxyGroup(row);
  EXPECT_EQ(g.name, QString("Column"));
  EXPECT_EQ(g.type, GroupType::URLTest);
  EXPECT_FALSE(g.timeout);  // rejected value dropped with a warning
  EXPECT_EQ(g.tolerance, 50);
  EXPECT_TRUE(log.contains("Discarded damaged proxy group options values"));

  ProxyGroup bare;
  bare.id = 5;
  bare.name = "B";
  const RawProxyGroup c = toCompanion(bare, 7, QString("k"));
  EXPECT_EQ(c.definition, "{}");
  EXPECT_EQ(c.profileId, 7);
  EXPECT_EQ(c.order, QString("k"));
  EXPECT_EQ(c.type, "select");
  EXPECT_EQ(toProxyGroup(c).order, QString("k"));
}

TEST(DatabaseProxyGroups, ListsKeepNullAndDamagedOptionsFallBack) {
  DbFile file;
  Database db(file.path());
  for (int id : {1, 2}) runSync(db.profilesDao().put(profileRow(id)));
  RawProxyGroup g;
  g.id = 5;
  g.name = "G";
  g.proxies = QStringList{"a", "b"};
  g.definition = R"({"timeout":5000})";
  g.order = "b";
  RawProxyGroup h = g;
  h.id = 6;
  h.name = "H";
  h.proxies.reset();
  h.order.reset();
  Batch batch;
  db.proxyGroupsDao().setProfileGroupsWithBatch(1, batch, {h, g});
  runSync(db.execute(std::move(batch)));
  EXPECT_EQ(file.one("SELECT ifnull(proxies, 'NULL') FROM proxy_groups WHERE id = 6"), "NULL");
  file.raw({"INSERT INTO proxy_groups (id, profile_id, name, type, use, definition) VALUES (7, 2, 'X', 'select', "
            "'oops', 'oops')"});
  test::LogCapture log;
  auto rows = runSync(db.proxyGroupsDao().query(1).get());
  ASSERT_EQ(rows.size(), 2u);
  g.profileId = 1;
  EXPECT_EQ(rows[0], g);  // keyed groups first, NULL keys last
  EXPECT_EQ(rows[1].id, 6);
  rows = runSync(db.proxyGroupsDao().query(2).get());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].use, QStringList{});
  EXPECT_EQ(rows[0].definition, "{}");
  EXPECT_TRUE(log.contains("Discarded damaged proxy group options and restored defaults: "));
  EXPECT_EQ(runSync(db.proxyGroupsDao().names(1)), QSet<QString>{"X"});
  EXPECT_EQ(runSync(db.proxyGroupsDao().profileGroupsCount(1).get()), std::vector<std::int64_t>{2});
  runSync(db.proxyGroupsDao().delAll({5, 7}));
  EXPECT_EQ(runSync(db.proxyGroupsDao().names()), QSet<QString>{"H"});
}

}  // namespace
}  // namespace veldra
