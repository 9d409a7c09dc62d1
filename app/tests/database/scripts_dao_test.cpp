/*
 * Stores scripts in a database file and checks the order in which they are listed, how optional
 * fields are written, and what happens to rows that cannot be read. Writes go in through a batch
 * or a list of rows, and the results are compared through queries, a watch on the list and raw
 * SQL.
 */
#include "database/scripts_dao.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::runSync;

Script script(qint64 id, std::optional<int> order, std::optional<QString> url = std::nullopt) {
  Script s;
  s.id = id;
  s.label = QStringLiteral("s%1").arg(id);
  // The 999 milliseconds are there to be lost: the column holds whole seconds, and rounding up
  // would give 1700000131.
  s.lastUpdateTime = QDateTime::fromMSecsSinceEpoch(1700000130999);
  s.url = std::move(url);
  s.order = order;
  return s;
}

std::vector<qint64> ids(const std::vector<Script>& scripts) {
  std::vector<qint64> out;
  for (const auto& s : scripts) out.push_back(s.id);
  return out;
}

TEST(ScriptsDao, OrdersByOrderWithNoneLastThenIdAndDropsMilliseconds) {
  DbFile file;
  Database db(file.path());
  Batch batch;
  db.scriptsDao().putAllWithBatch(batch, {script(5, std::nullopt), script(4, 1), script(3, std::nullopt),
                                          script(9, 0), script(2, 1)});
  runSync(db.execute(std::move(batch)));
  const auto all = runSync(db.scriptsDao().query().get());
  // 9 has order 0; 2 and 4 share order 1 and go by id; 3 and 5 have no order and come last, again
  // by id.
  EXPECT_EQ(ids(all), (std::vector<qint64>{9, 2, 4, 3, 5}));
  EXPECT_EQ(all.front().lastUpdateTime, QDateTime::fromSecsSinceEpoch(1700000130));
  EXPECT_EQ(file.one("SELECT last_update_time FROM scripts WHERE id = 9"), "1700000130");

  EXPECT_EQ(runSync(db.scriptsDao().get(4).get()).size(), 1u);
  EXPECT_TRUE(runSync(db.scriptsDao().get(77).get()).empty());
}

TEST(ScriptsDao, CompanionOrderAndClearedUrlAreWritten) {
  // A given order wins over the one in the script.
  EXPECT_EQ(toCompanion(script(1, 8), 3).order, 3);
  EXPECT_EQ(toCompanion(script(1, std::nullopt)).order, std::nullopt);

  DbFile file;
  Database db(file.path());
  std::vector<Script> seen;
  auto sub = db.scriptsDao().query().watch([&](std::vector<Script> s) { seen = std::move(s); });
  runSync(db.scriptsDao().putAll({toCompanion(script(1, 0, "http://a/s.js"))}));
  // The same id again, now without a url: the old address must be overwritten with NULL, not kept.
  runSync(db.scriptsDao().putAll({toCompanion(script(1, 0, std::nullopt), 3)}));
  runSync(db.scriptsDao().putAll({}));
  runSync(db.run([](Session&) {}));
  EXPECT_EQ(file.one("SELECT url FROM scripts WHERE id = 1"), "NULL");
  EXPECT_EQ(file.one("SELECT \"order\" FROM scripts WHERE id = 1"), "3");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].order, 3);
}

TEST(ScriptsDao, UnreadableRowsAreSkippedWithAWarning) {
  DbFile file;
  Database db(file.path());
  runSync(db.scriptsDao().putAll({toCompanion(script(1, 0))}));
  // SQLite keeps text that is not a number as text even in an INTEGER column, so the insert works
  // and only the reading fails.
  runSync(db.run([](Session& s) { s.exec("INSERT INTO scripts (id, label, last_update_time) VALUES (2, 'x', 'soon')"); }));
  test::LogCapture log;
  EXPECT_EQ(ids(runSync(db.scriptsDao().query().get())), (std::vector<qint64>{1}));
  EXPECT_TRUE(runSync(db.scriptsDao().get(2).get()).empty());
  EXPECT_TRUE(log.lines().join("\n").contains("Skipped unreadable scripts row: "));
}

}  // namespace
}  // namespace veldra
