/*
 * Checks that storing an icon record stamps it with the current time and trims the table to the
 * 1000 most recently used. A fake clock makes the new stamp exact and later than the prepared
 * ones.
 */
#include "base/clock.h"
#include "database/icon_records_dao.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::runSync;

void fill(DbFile& file, int n) {
  QStringList sql{"BEGIN"};
  // Stamps rise with the number, so u0 is the oldest.
  for (int i = 0; i < n; ++i) sql << QStringLiteral("INSERT INTO icon_records VALUES ('u%1', %2)").arg(i).arg(1000 + i);
  sql << "COMMIT";
  file.raw(sql);
}

TEST(IconRecordsDao, KeepsTheThousandMostRecentlyUsed) {
  struct Case {
    int before;
    QString url;
    int expectedGone;  // the least recently used records removed
  };
  // With 1005 records plus a new one, 1006 exceed the limit by 6, so u0 to u5 go. Putting u0 again
  // only renews its stamp and removes nothing.
  for (const auto& c : {Case{1000, "new", 1}, Case{1005, "new", 6}, Case{1000, "u0", 0}}) {
    SCOPED_TRACE(c.before);
    DbFile file;
    FakeClock clock(QDateTime::fromMSecsSinceEpoch(1700000000123));
    ScopedClock scoped(clock);
    Database db(file.path());
    // An empty job opens the database, which creates the table the raw inserts need.
    runSync(db.run([](Session&) {}));
    fill(file, c.before);
    runSync(db.iconRecordsDao().put(c.url));
    const auto all = runSync(db.iconRecordsDao().query());
    EXPECT_EQ(all.size(), 1000u);
    EXPECT_EQ(all.front(), (IconRecord{c.url, 1700000000123}));
    EXPECT_EQ(file.one(QStringLiteral("SELECT COUNT(*) FROM icon_records WHERE last_accessed < %1")
                           .arg(1000 + c.expectedGone)),
              "0");
  }
}

TEST(IconRecordsDao, EmptyQueryAndDeleteCounts) {
  DbFile file;
  Database db(file.path());
  EXPECT_TRUE(runSync(db.iconRecordsDao().query()).empty());
  EXPECT_EQ(runSync(db.iconRecordsDao().del("none")), 0);
  runSync(db.iconRecordsDao().put("a"));
  EXPECT_EQ(runSync(db.iconRecordsDao().del("a")), 1);
  EXPECT_TRUE(runSync(db.iconRecordsDao().query()).empty());
}

}  // namespace
}  // namespace veldra
