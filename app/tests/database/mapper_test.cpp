#include <QThread>

#include "database/profiles_dao.h"
#include "database/rules_dao.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::LogCapture;
using test::runSync;

RawRule rule(std::int64_t id, QString target, std::optional<std::int64_t> profile = std::nullopt) {
  RawRule r;
  r.id = id;
  r.profileId = profile;
  r.ruleAction = RuleAction::DOMAIN;
  r.content = "example.com";
  r.ruleTarget = std::move(target);
  return r;
}

const char* kProfileSql =
    "INSERT INTO profiles (id, type, label, url, extend_type, auto_update_duration_millis, auto_update, "
    "selected_map, unfold_set, \"order\") VALUES (?, ?, 'p', '', 'standard', 0, 0, ?, '[]', ?)";

TEST(DatabaseMapper, WatchFiresOncePerCommitOnTheUiThread) {
  DbFile file;
  Database db(file.path());
  std::vector<std::size_t> sizes;
  QThread* deliveredOn = nullptr;
  auto sub = db.rulesDao().queryGlobalRules().watch([&](std::vector<RawRule> rows) {
    sizes.push_back(rows.size());
    deliveredOn = QThread::currentThread();
  });
  runSync(db.rulesDao().putRule(rule(1, "DIRECT")));
  Batch batch;
  db.rulesDao().putAllWithBatch(batch, {rule(2, "a"), rule(3, "b")}, {});
  runSync(db.execute(std::move(batch)));
  // A write to another table does not re-run the query.
  runSync(db.run([](Session& s) { s.put(schema::iconRecords(), {{"url", QString("u")}, {"last_accessed", std::int64_t(1)}}); }));
  // A failed transaction announces nothing.
  auto failing = [](Session& s) {
    s.put(schema::rules(), rule(4, "x").toColumns());
    throw DatabaseException("stop");
  };
  EXPECT_THROW(runSync(db.transaction(failing)), DatabaseException);
  runSync(db.run([](Session&) {}));  // drain the queue so every delivery has happened
  EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 1, 3}));
  EXPECT_EQ(deliveredOn, QThread::currentThread());
  sub.reset();
  runSync(db.rulesDao().putRule(rule(5, "y")));
  runSync(db.run([](Session&) {}));
  EXPECT_EQ(sizes.size(), 3u);
}

// The first query of a watch is still running when its handle goes: nothing arrives.
TEST(DatabaseMapper, WatchEndedWhileItsQueryRunsDeliversNothing) {
  DbFile file;
  Database db(file.path());
  int deliveries = 0;
  {
    auto sub = db.rulesDao().queryGlobalRules().watch([&](std::vector<RawRule>) { ++deliveries; });
  }
  runSync(db.rulesDao().putRule(rule(1, "DIRECT")));
  runSync(db.run([](Session&) {}));
  EXPECT_EQ(deliveries, 0);
}

TEST(DatabaseMapper, BadRowsAreSkippedWithAWarning) {
  DbFile file;
  Database db(file.path());
  auto arrange = [](Session& s) {
    s.exec(kProfileSql, {std::int64_t(1), QString("file"), QString("{}"), std::int64_t(1)});
    s.exec(kProfileSql, {std::int64_t(2), QString("nonsense"), QString("{}"), std::int64_t(2)});
    s.exec(kProfileSql, {std::int64_t(3), QString("url"), QString("not json"), std::int64_t(3)});
    s.put(schema::rules(), rule(10, "a").toColumns());
    s.exec("INSERT INTO rules (id, rule_action, rule_target) VALUES (11, 'NO_SUCH_TYPE', 'b')");
    s.put(schema::rules(), rule(12, "c").toColumns());
    s.exec("INSERT INTO rules (id, rule_action, content) VALUES (13, 'DOMAIN', X'00')");
  };
  runSync(db.run(arrange));
  LogCapture log;
  const auto profiles = runSync(db.profilesDao().query().get());
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[0].id, 1);
  EXPECT_EQ(profiles[1].id, 3);
  EXPECT_TRUE(profiles[1].selectedMap.empty());  // damaged map falls back, row kept
  EXPECT_TRUE(log.contains("Skipped unreadable profiles row: type: `nonsense` is not a known name"));
  EXPECT_TRUE(log.contains("Discarded damaged string map and restored defaults: "));
  const auto rules = runSync(db.rulesDao().queryGlobalRules().get());
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_TRUE(log.contains("Skipped unreadable rules row: rule_action: `NO_SUCH_TYPE` is not a known name"));
  EXPECT_TRUE(log.contains("Skipped unreadable rules row: content: expected text"));
}

}  // namespace
}  // namespace veldra
