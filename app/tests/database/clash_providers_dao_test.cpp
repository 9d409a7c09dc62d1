#include "database/clash_providers_dao.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::runSync;

ClashProvider provider(qint64 id, std::optional<int> order) {
  ClashProvider p;
  p.id = id;
  p.label = QStringLiteral("p%1").arg(id);
  p.url = QStringLiteral("http://r/%1").arg(id);
  p.behavior = RuleProviderBehavior::domain;
  p.format = RuleProviderFormat::text;
  p.order = order;
  return p;
}

TEST(ClashProvidersDao, ReadsRuleProvidersInOrderWithDefaultsAndSkipsBadRows) {
  DbFile file;
  Database db(file.path());
  Batch batch;
  db.clashProvidersDao().putAllWithBatch(batch, {provider(5, std::nullopt), provider(4, 2), provider(3, 2)});
  runSync(db.execute(std::move(batch)));
  runSync(db.run([](Session& s) {
    s.exec("INSERT INTO clash_providers (id, kind, label, url) VALUES (1, 'rule', 'bare', 'u')");
    s.exec("INSERT INTO clash_providers (id, kind, label, url, \"order\") VALUES (2, 'proxy', 'px', 'u', 0)");
    s.exec("INSERT INTO clash_providers (id, kind, label, url, behavior) VALUES (6, 'rule', 'bad', 'u', 'weird')");
  }));
  EXPECT_EQ(file.one("SELECT behavior || '/' || format || '/' || kind FROM clash_providers WHERE id = 4"),
            "domain/text/rule");

  test::LogCapture log;
  const auto all = runSync(db.clashProvidersDao().query().get());
  std::vector<qint64> ids;
  for (const auto& p : all) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<qint64>{3, 4, 1, 5}));
  EXPECT_EQ(all[0], provider(3, 2));
  EXPECT_EQ(all[2].behavior, RuleProviderBehavior::classical);
  EXPECT_EQ(all[2].format, RuleProviderFormat::yaml);
  EXPECT_TRUE(log.lines().join("\n").contains("Skipped unreadable clash_providers row: "));
}

TEST(ClashProvidersDao, CompanionOrderAndUpsertOverAProxyRow) {
  EXPECT_EQ(toCompanion(provider(1, 8), 3).order, 3);
  EXPECT_EQ(toCompanion(provider(1, std::nullopt)).order, std::nullopt);

  DbFile file;
  Database db(file.path());
  runSync(db.run([](Session& s) {
    s.exec("INSERT INTO clash_providers (id, kind, label, url, \"order\") VALUES (7, 'proxy', 'px', 'u', 4)");
  }));
  runSync(db.run([](Session& s) { s.put(schema::clashProviders(), toCompanion(provider(7, std::nullopt)).toColumns()); }));
  EXPECT_EQ(file.one("SELECT kind || ':' || IFNULL(\"order\", 'NULL') FROM clash_providers WHERE id = 7"), "rule:NULL");
  EXPECT_EQ(runSync(db.clashProvidersDao().query().get()).size(), 1u);
}

}  // namespace
}  // namespace veldra
