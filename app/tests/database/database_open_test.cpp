/*
 * Covers the life of the database object on a real file: creating the schema, refusing or retrying
 * an open, cascading deletes, threading, lock waits, chunked deletion and page digests. Jobs are
 * passed as callables that receive a Session and run on the connection's own thread, with runSync
 * waiting for their result. Raw connections play the part of another program, both to prepare a
 * file and to look at what was left in it.
 */
#include <QThread>

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <thread>

#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::runSync;

TEST(DatabaseOpen, NewFileGetsTheWholeSchemaAtVersion23) {
  DbFile file;
  {
    // The inner scope closes the database before the file is inspected from outside.
    Database db(file.path());
    runSync(db.open());
  }
  EXPECT_EQ(file.one("PRAGMA user_version"), "23");
  // Sorting by rowid lists the tables in the order they were created, so that order is checked
  // along with the names.
  EXPECT_EQ(file.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
            (QStringList{"profiles", "scripts", "rules", "disabled_rules", "proxy_groups", "icon_records", "icon_sets",
                         "clash_providers", "custom_proxies", "proxy_dialers", "ip_qualities", "mitm_modules"}));
  // SQLite lists the indexes it makes for primary key and unique constraints with NULL as their
  // sql; the filter leaves just the declared ones.
  EXPECT_EQ(file.column("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid"),
            (QStringList{"CREATE INDEX idx_rule_target ON rules (rule_target)",
                         "CREATE INDEX idx_rules_profile_order ON rules (profile_id, \"order\")",
                         "CREATE INDEX idx_proxy_groups_profile_order ON proxy_groups (profile_id, \"order\")",
                         "CREATE INDEX last_accessed_url ON icon_records (last_accessed, url)"}));
}

TEST(DatabaseOpen, NewerVersionIsRefusedAndLeftUntouched) {
  DbFile file;
  file.raw({"CREATE TABLE profiles (id INTEGER)", "PRAGMA user_version = 30"});
  // Comparing the whole file byte for byte catches even a change in its header, which a query on
  // the tables would miss.
  const QByteArray before = file.bytes();
  Database db(file.path());
  try {
    runSync(db.open());
    // FAIL records a failure and returns instead of throwing, so the handler below cannot swallow
    // it.
    FAIL() << "opened a newer database";
  } catch (const DatabaseException& e) {
    EXPECT_TRUE(e.message().contains("schema version 30")) << e.message().toStdString();
  }
  EXPECT_EQ(file.bytes(), before);
}

TEST(DatabaseOpen, FailedCreationLeavesNothingBehindAndCanBeRetried) {
  DbFile file;
  // An index of that name already exists, so the schema's own index statement fails.
  file.raw({"CREATE TABLE other (a INTEGER)", "CREATE INDEX last_accessed_url ON other (a)"});
  {
    Database db(file.path());
    EXPECT_THROW(runSync(db.open()), std::exception);
  }
  // The creation is one unit: the tables made before the failing index are undone with it, and the
  // version stays 0.
  EXPECT_EQ(file.one("PRAGMA user_version"), "0");
  EXPECT_TRUE(file.column("SELECT name FROM sqlite_master WHERE name = 'profiles'").isEmpty());
  file.raw({"DROP INDEX last_accessed_url"});
  // With the conflicting index gone, the same file opens normally and receives the full schema.
  Database db(file.path());
  runSync(db.open());
  EXPECT_EQ(file.one("PRAGMA user_version"), "23");
}

TEST(DatabaseOpen, ForeignKeysCascadeOnDeleteProfile) {
  DbFile file;
  Database db(file.path());
  runSync(db.open());
  // Parents go in before their children, since foreign keys are enforced: the profile, then its
  // rule, then the mark on that rule.
  auto arrange = [](Session& s) {
    s.exec("INSERT INTO profiles (id, type, label, url, extend_type, auto_update_duration_millis, auto_update, "
           "selected_map, unfold_set) VALUES (1, 'custom', 'p', '', 'standard', 0, 0, '{}', '[]')");
    s.exec("INSERT INTO rules (id, profile_id, rule_action) VALUES (10, 1, 'MATCH')");
    s.exec("INSERT INTO disabled_rules (profile_id, rule_id) VALUES (1, 10)");
    s.exec("INSERT INTO proxy_groups (id, profile_id, name, type) VALUES (20, 1, 'g', 'select')");
    s.exec("INSERT INTO custom_proxies (id, definition) VALUES (30, '{}')");
    s.exec("INSERT INTO proxy_dialers (profile_id, proxy_id, target) VALUES (1, 30, 'g')");
  };
  runSync(db.run(arrange));
  // The count is of profiles deleted; rows removed by the cascade are not included.
  EXPECT_EQ(runSync(db.deleteProfile(1)), 1);
  auto counts = [](Session& s) {
    QStringList n;
    for (const char* t : {"rules", "disabled_rules", "proxy_groups", "proxy_dialers", "custom_proxies"})
      n << QString::number(s.count(*schema::tableNamed(t)));
    return n.join(',');
  };
  // The custom proxy survives because it belongs to no profile; only the dialer linking it to
  // profile 1 goes.
  EXPECT_EQ(runSync(db.run(counts)), "0,0,0,0,1");
  // A rule of a missing profile is refused.
  auto orphan = [](Session& s) { s.exec("INSERT INTO rules (id, profile_id, rule_action) VALUES (11, 99, 'MATCH')"); };
  EXPECT_THROW(runSync(db.run(orphan)), std::exception);
}

TEST(DatabaseOpen, StatementsRunOffTheUiThreadOnOneConnectionThread) {
  DbFile file;
  Database db(file.path());
  QSet<QThread*> threads;
  for (int i = 0; i < 3; ++i) {
    // The job returns the thread it ran on. Three jobs must give one thread, and not the caller's.
    auto where = [](Session&) { return QThread::currentThread(); };
    threads.insert(runSync(db.run(where)));
  }
  EXPECT_EQ(threads.size(), 1);
  EXPECT_FALSE(threads.contains(QThread::currentThread()));
}

TEST(DatabaseOpen, AnOutsideReadersLockDelaysAWriteInsteadOfFailingIt) {
  DbFile file;
  Database db(file.path());
  runSync(db.open());
  // Another program reads the file inside a transaction: its shared lock keeps our commit out.
  SQLite::Database outside(file.path().toStdString(), SQLite::OPEN_READONLY);
  outside.exec("BEGIN");
  SQLite::Statement look(outside, "SELECT count(*) FROM profiles");
  // A plain BEGIN takes no lock in SQLite. Stepping the SELECT is what acquires the shared lock,
  // so it must happen before the write starts.
  ASSERT_TRUE(look.executeStep());
  std::thread release([&outside, &look] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The statement is reset before COMMIT, because a read still in progress would hold the shared
    // lock beyond it.
    look.reset();
    outside.exec("COMMIT");
  });
  auto insert = [](Session& s) {
    s.exec(QStringLiteral("INSERT INTO scripts (id, label, last_update_time) VALUES (1, 'busy', 0)"));
  };
  // The commit has to wait about 300 ms for the reader; giving up at once with a busy error would
  // throw here.
  EXPECT_NO_THROW(runSync(db.transaction(insert)));
  // The thread uses the outside connection and its statement, so it must end before they are
  // destroyed. Destroying a std::thread that is still joinable would also terminate the program.
  release.join();
  EXPECT_EQ(file.one("SELECT label FROM scripts WHERE id = 1"), "busy");
}

TEST(DatabaseOpen, DeleteInChunksCutsAt900Keys) {
  std::vector<std::int64_t> keys;
  // 1801 is two full chunks plus one key, so it tests both the cut and a short last chunk.
  for (int i = 1; i <= 1801; ++i) keys.push_back(i);
  const auto chunks = chunkKeys(keys);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].size(), 900u);
  EXPECT_EQ(chunks[1].size(), 900u);
  EXPECT_EQ(chunks[2], std::vector<std::int64_t>{1801});
  EXPECT_TRUE(chunkKeys({}).empty());

  DbFile file;
  Database db(file.path());
  auto job = [keys](Session& s) {
    for (auto k : keys) s.exec("INSERT INTO icon_sets (id, name, url, icons) VALUES (?, 'n', 'u', '[]')", {k});
    // Key 5000 is not in the list, so this row must be the one left after all three chunks are
    // deleted.
    s.exec("INSERT INTO icon_sets (id, name, url, icons) VALUES (5000, 'n', 'u', '[]')");
    s.deleteInChunks(schema::iconSets(), keys, "id");
    return s.count(schema::iconSets());
  };
  EXPECT_EQ(runSync(db.transaction(job)), 1);
}

// The digest of a table's pages names its rows only while nothing can be ahead of it: a
// write of this connection since the caller looked, another program's write since the open,
// or pages kept in a write-ahead log beside the file all answer none.
TEST(DatabaseOpen, PagesDigestFollowsItsTablesOnly) {
  DbFile file;
  Database db(file.path());
  runSync(db.open());
  const QStringList rules{QStringLiteral("rules")};
  // Each call is a separate job on the database's own connection, so it counts among that
  // connection's writes.
  auto exec = [&db](const char* sql) {
    auto job = [sql](Session& s) { s.exec(QString::fromLatin1(sql)); };
    runSync(db.run(job));
  };
  exec("INSERT INTO profiles (id, type, label, url, extend_type, auto_update_duration_millis, auto_update, "
       "selected_map, unfold_set) VALUES (1, 'custom', 'p', '', 'standard', 0, 0, '{}', '[]')");
  exec("INSERT INTO rules (id, profile_id, rule_action) VALUES (10, 1, 'MATCH')");
  // The count is taken before the digest: it states up to which write the caller knows the rows.
  const quint64 seen = db.writesCommitted();
  const auto first = runSync(db.pagesDigest(rules, seen));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(runSync(db.pagesDigest(rules, seen)), first);  // reading writes nothing

  // Another table's rows: a write, but not of these pages.
  exec("UPDATE profiles SET selected_map = '{\"g\":\"a\"}'");
  // The count is now out of date, so there is no answer, although the rules pages did not change.
  // With a fresh count the digest equals the first one.
  EXPECT_EQ(runSync(db.pagesDigest(rules, seen)), std::nullopt);
  EXPECT_EQ(runSync(db.pagesDigest(rules, db.writesCommitted())), first);

  exec("UPDATE rules SET rule_action = 'DOMAIN', content = 'a.example'");
  // Without a count, an earlier write on this connection does not prevent an answer.
  const auto second = runSync(db.pagesDigest(rules));
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(second, first);
  // A column added with a default changes what every row reads as, not their pages.
  exec("ALTER TABLE rules ADD COLUMN extra INTEGER NOT NULL DEFAULT 1");
  EXPECT_NE(runSync(db.pagesDigest(rules)), second);

  // This uses a connection of its own and so counts as another program. Even a change to a
  // different table withholds the digest.
  file.raw({"UPDATE profiles SET label = 'q'"});
  EXPECT_EQ(runSync(db.pagesDigest(rules)), std::nullopt);

  DbFile logged;
  // SQLite records WAL mode in the file itself, so it is still in force when the next connection
  // opens.
  logged.raw({"PRAGMA journal_mode = WAL", "CREATE TABLE t (x)"});
  Database other(logged.path());
  runSync(other.open());
  EXPECT_EQ(runSync(other.pagesDigest(rules)), std::nullopt);
}

}  // namespace
}  // namespace veldra
