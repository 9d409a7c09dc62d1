// Database work awaited from coroutines, the way the application calls it. Jobs that capture
// heap values must be named before the co_await (GCC 12 destroys a closure temporary of a
// co_await statement twice); these paths once corrupted the heap.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "base/clock.h"
#include "database/custom_proxies_dao.h"
#include "database/icon_records_dao.h"
#include "database/ip_qualities_dao.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using namespace std::chrono_literals;
using test::DbFile;
using test::FixedKey;
using test::runSync;

QString longUrl(int i) { return QStringLiteral("https://icons.example.org/sets/a-long-icon-name-%1.png").arg(i); }

QCoro::Task<QStringList> transactionsFromACoroutine(Database& db) {
  QStringList seen;
  for (int i = 0; i < 20; ++i) {
    const QString url = longUrl(i);
    auto write = [url](Session& s) {
      s.put(schema::iconRecords(), {{QStringLiteral("url"), url}, {QStringLiteral("last_accessed"), std::int64_t(1)}});
      return url + QStringLiteral("#committed");
    };
    auto task = db.transaction(std::move(write));
    seen << co_await task;
    auto failing = [url](Session& s) {
      s.exec("DELETE FROM icon_records WHERE url = ?", {url});
      throw DatabaseException("stop " + url);
    };
    try {
      auto failed = db.transaction(std::move(failing));
      co_await failed;
    } catch (const DatabaseException& e) {
      seen << e.message();
    }
    auto put = db.iconRecordsDao().put(url + QStringLiteral("?dao"));
    co_await put;
    auto del = db.iconRecordsDao().del(url + QStringLiteral("?dao"));
    seen << QString::number(co_await del);
  }
  co_return seen;
}

TEST(DatabaseCoroutineCallers, TransactionsCommitRollBackAndReturnValues) {
  DbFile file;
  Database db(file.path());
  const QStringList seen = runSync(transactionsFromACoroutine(db));
  ASSERT_EQ(seen.size(), 60);
  EXPECT_EQ(seen[0], longUrl(0) + "#committed");
  EXPECT_EQ(seen[1], "stop " + longUrl(0));
  EXPECT_EQ(seen[2], "1");
  EXPECT_EQ(file.one("SELECT COUNT(*) FROM icon_records"), "20");  // every failed delete rolled back
}

// What the watchers had heard when the caller resumed after each of: a committed write,
// a write that failed after touching the table, a read.
QCoro::Task<std::vector<int>> heardAfterEachJob(Database& db, const int& heard) {
  std::vector<int> seen;
  auto write = [](Session& s) {
    s.put(schema::iconRecords(), {{QStringLiteral("url"), longUrl(1)}, {QStringLiteral("last_accessed"), std::int64_t(1)}});
    return 7;
  };
  auto wrote = db.run(std::move(write));
  seen.push_back(co_await wrote);
  seen.push_back(heard);
  auto failing = [](Session& s) {
    s.put(schema::iconRecords(), {{QStringLiteral("url"), longUrl(2)}, {QStringLiteral("last_accessed"), std::int64_t(1)}});
    throw DatabaseException("stop");
  };
  try {
    auto failed = db.transaction(std::move(failing));
    co_await failed;
  } catch (const DatabaseException&) {
    seen.push_back(heard);
  }
  auto read = [](Session& s) { return s.count(schema::iconRecords()); };
  auto counted = db.run(std::move(read));
  seen.push_back(static_cast<int>(co_await counted));
  seen.push_back(heard);
  co_return seen;
}

TEST(DatabaseCoroutineCallers, WatchersHearOnlyCommittedWritesAndBeforeTheCallerResumes) {
  DbFile file;
  Database db(file.path());
  int heard = 0;
  const Subscription watching = db.onChange({QStringLiteral("icon_records")}, [&] { ++heard; });
  // result 7, heard once; the failed write is rolled back and unheard; the read sees one row.
  EXPECT_EQ(runSync(heardAfterEachJob(db, heard)), (std::vector<int>{7, 1, 1, 1, 1}));
}

QCoro::Task<std::size_t> readThroughATemporarySelectable(Database& db) {
  // The Selectable dies at the end of this statement, before the query resumes.
  auto task = db.customProxiesDao().query().get();
  const auto rows = co_await task;
  co_return rows.size();
}

// A query that uses its captures after its first suspension.
Selectable<QString> labelled(Database& db, QString label) {
  Database* where = &db;
  return Selectable<QString>(db, {"icon_records"}, [where, label]() -> QCoro::Task<std::vector<QString>> {
    auto job = [](Session& s) { return s.count(schema::iconRecords()); };
    const std::int64_t n = co_await where->run(std::move(job));
    std::vector<QString> out{label + QString::number(n)};
    co_return out;
  });
}

QCoro::Task<std::vector<QString>> readLabelled(Database& db) {
  auto task = labelled(db, QStringLiteral("a label long enough to live on the heap: ")).get();
  auto rows = co_await task;
  co_return rows;
}

QCoro::Task<std::optional<IpQualityRecord>> storeAndReadQuality(Database& db) {
  IpQuality quality;
  quality.ip = QStringLiteral("203.0.113.77");
  quality.organization = QStringLiteral("An organisation with a long enough name");
  auto put = db.ipQualitiesDao().put(quality, appClock().now(), 72h);
  co_await put;
  auto fresh = db.ipQualitiesDao().fresh(quality.ip, 72h);
  auto found = co_await fresh;
  co_return found;
}

TEST(DatabaseCoroutineCallers, QueriesOutliveTheirSelectableAndDaosAwaitCleanly) {
  DbFile file;
  LocalConfigEncryption encryption(std::make_shared<FixedKey>());
  Database db(file.path(), &encryption);
  RawCustomProxy proxy;
  proxy.id = 1;
  proxy.definition = Json::parse(R"({"name":"n","type":"ss","password":"sealed in the column"})");
  Batch batch;
  runSync(db.customProxiesDao().putAllWithBatch(batch, {proxy}));
  runSync(db.execute(std::move(batch)));
  EXPECT_EQ(runSync(readThroughATemporarySelectable(db)), 1u);
  EXPECT_EQ(runSync(readLabelled(db)), std::vector<QString>{"a label long enough to live on the heap: 0"});

  FakeClock clock(QDateTime::fromMSecsSinceEpoch(1767268800000));
  ScopedClock scoped(clock);
  const auto found = runSync(storeAndReadQuality(db));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->quality.organization, QString("An organisation with a long enough name"));
}

// The database goes (the application quits) while a write still runs on its worker: the write
// ends, its caller is told, and nobody is called back on the database that is gone.
TEST(DatabaseCoroutineCallers, ADatabaseGoneWhileAWriteRunsCallsNoWatcher) {
  DbFile file;
  auto db = std::make_unique<Database>(file.path());
  int heard = 0;
  const Subscription watching = db->onChange({QStringLiteral("icon_records")}, [&] { ++heard; });
  auto write = [](Session& s) {
    s.put(schema::iconRecords(), {{QStringLiteral("url"), QStringLiteral("https://a.example/i.png")},
                                  {QStringLiteral("last_accessed"), std::int64_t(1)}});
  };
  auto task = db->transaction(std::move(write));
  db.reset();  // waits for the worker; the caller resumes later, from the event loop
  const QDeadlineTimer limit(5000);
  while (!task.isReady() && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(task.isReady());
  EXPECT_EQ(heard, 0);
}

}  // namespace
}  // namespace veldra
