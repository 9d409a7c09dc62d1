#include "database/mitm_modules_dao.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::runSync;

MitmModule module(qint64 id, std::optional<int> order) {
  MitmModule m;
  m.id = id;
  m.name = QStringLiteral("m%1").arg(id);
  m.description = "d";
  m.url = QStringLiteral("http://m/%1").arg(id);
  m.enabled = false;
  m.order = order;
  m.arguments = {{"a", "1"}};
  m.resources = {{"http://r/x.js", "x.js"}};
  m.system = "ios";
  m.scripts = 2;
  m.lastUpdateTime = QDateTime::fromMSecsSinceEpoch(1700000400750);
  return m;
}

TEST(MitmModulesDao, RoundTripsInOrderAndDropsMilliseconds) {
  DbFile file;
  Database db(file.path());
  runSync(db.mitmModulesDao().putAll({toCompanion(module(5, std::nullopt)), toCompanion(module(4, 1)),
                                      toCompanion(module(3, std::nullopt)), toCompanion(module(2, 1), 0),
                                      toCompanion(module(1, 1))}));
  runSync(db.mitmModulesDao().putAll({}));
  const auto all = runSync(db.mitmModulesDao().query().get());
  std::vector<qint64> ids;
  for (const auto& m : all) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<qint64>{2, 1, 4, 3, 5}));
  auto expected = module(4, 1);
  expected.lastUpdateTime = QDateTime::fromSecsSinceEpoch(1700000400);
  EXPECT_EQ(all[2], expected);
  EXPECT_EQ(toCompanion(module(1, std::nullopt)).order, std::nullopt);
}

TEST(MitmModulesDao, ClearedValuesAreWrittenAndDamagedMapsReadEmpty) {
  DbFile file;
  Database db(file.path());
  runSync(db.mitmModulesDao().putAll({toCompanion(module(1, 0))}));
  auto cleared = module(1, 0);
  cleared.url.reset();
  cleared.system.reset();
  runSync(db.mitmModulesDao().putAll({toCompanion(cleared)}));
  EXPECT_EQ(file.one("SELECT IFNULL(url, 'NULL') || IFNULL(system, 'NULL') FROM mitm_modules"), "NULLNULL");

  runSync(db.run([](Session& s) {
    s.exec("INSERT INTO mitm_modules (id, name, last_update_time, arguments) VALUES (2, 'x', 1, '[]')");
    s.exec("INSERT INTO mitm_modules (id, name, last_update_time, arguments) VALUES (3, 'y', 1, 'not json')");
    s.exec("INSERT INTO mitm_modules (id, name, last_update_time) VALUES (4, 'z', 'soon')");
  }));
  test::LogCapture log;
  const auto all = runSync(db.mitmModulesDao().query().get());
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(all[1].arguments.empty());
  EXPECT_TRUE(all[2].arguments.empty());
  EXPECT_TRUE(all[1].enabled);
  const QString lines = log.lines().join("\n");
  EXPECT_EQ(lines.count("Discarded damaged string map and restored defaults: "), 2);
  EXPECT_TRUE(lines.contains("Skipped unreadable mitm_modules row: "));
}

}  // namespace
}  // namespace veldra
