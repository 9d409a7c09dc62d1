/*
 * Stores icon sets through their companions and reads them back in list order, with one planted
 * row whose icons cannot be read.
 */
#include "database/icon_sets_dao.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::runSync;

IconSet set(qint64 id, std::optional<qint64> order, std::vector<IconSetIcon> icons = {}) {
  IconSet s;
  s.id = id;
  s.name = QStringLiteral("set%1").arg(id);
  s.url = "http://i/set.json";
  s.icons = std::move(icons);
  s.order = order;
  return s;
}

TEST(IconSetsDao, OrderedRoundTripAndUnreadableIcons) {
  DbFile file;
  Database db(file.path());
  auto full = set(4, 1, {{"a.png", "http://i/a.png"}, {"b.png", "http://i/b.png"}});
  full.lastUpdateTime = QDateTime::fromMSecsSinceEpoch(1700000000900);
  runSync(db.run([&](Session& s) {
    for (const auto& row : {toCompanion(set(5, std::nullopt)), toCompanion(full), toCompanion(set(3, std::nullopt)),
                            toCompanion(set(2, 9), 1)})
      s.put(schema::iconSets(), row.toColumns());
    // An object where a list is expected makes the row unreadable, so it is skipped and logged.
    s.exec("INSERT INTO icon_sets (id, name, url, icons) VALUES (6, 'bad', 'u', '{}')");
  }));
  EXPECT_EQ(file.one("SELECT icons FROM icon_sets WHERE id = 5"), "[]");
  EXPECT_EQ(file.one("SELECT IFNULL(last_update_time, 'NULL') FROM icon_sets WHERE id = 5"), "NULL");

  test::LogCapture log;
  const auto all = runSync(db.iconSetsDao().query().get());
  std::vector<qint64> ids;
  for (const auto& s : all) ids.push_back(s.id);
  // Sets 2 and 4 share order 1 and are separated by id; those without an order follow, also by id.
  EXPECT_EQ(ids, (std::vector<qint64>{2, 4, 3, 5}));
  // Times are stored in whole seconds, so the 900 ms are lost.
  full.lastUpdateTime = QDateTime::fromSecsSinceEpoch(1700000000);
  EXPECT_EQ(all[1], full);
  EXPECT_TRUE(all[3].icons.empty());
  EXPECT_TRUE(log.lines().join("\n").contains("Skipped unreadable icon_sets row: "));
}

}  // namespace
}  // namespace veldra
