#include "database/custom_proxies_dao.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::FixedKey;
using test::runSync;

TEST(CustomProxyRows, EmptyOptionsAndOrderKeys) {
  DbFile file;
  Database db(file.path());
  CustomProxy proxy;
  proxy.id = 1;
  proxy.definition = Json::parse(R"({"name":"n","type":"socks5"})");
  Batch batch;
  runSync(db.customProxiesDao().putAllWithBatch(batch, {toCompanion(proxy), toCompanion(proxy, QString("a5"))}));
  runSync(db.execute(std::move(batch)));
  EXPECT_EQ(file.one("SELECT \"order\" || ' ' || empty_options FROM custom_proxies"), "a5 []");
  Batch again;
  runSync(db.customProxiesDao().putAllWithBatch(again, {toCompanion(proxy)}));
  runSync(db.execute(std::move(again)));
  EXPECT_EQ(file.one("SELECT ifnull(\"order\", 'NULL') FROM custom_proxies"), "NULL");

  file.raw({R"(INSERT INTO custom_proxies VALUES (2, '{"name":"m"}', 'b', '["password","noSuchField","password"]'))",
            R"(INSERT INTO custom_proxies VALUES (3, '{"name":"o"}', 'c', NULL))"});
  const auto rows = runSync(db.customProxiesDao().query().get());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(toCustomProxy(rows[0]).emptyOptions, QList<ProxyField>{ProxyField::password});
  EXPECT_TRUE(toCustomProxy(rows[1]).emptyOptions.isEmpty());
  EXPECT_EQ(toCustomProxy(rows[2]), proxy);
}

TEST(DatabaseCustomProxies, CredentialsAreSealedAndUnreadableRowsSkipped) {
  DbFile file;
  LocalConfigEncryption encryption(std::make_shared<FixedKey>());
  Database db(file.path(), &encryption);
  RawCustomProxy proxy;
  proxy.id = 1;
  proxy.definition = Json::parse(R"({"name":"n","type":"ss","password":"hunter2","plugin-opts":{"password":"inner"}})");
  proxy.order = "a";
  Batch batch;
  runSync(db.customProxiesDao().putAllWithBatch(batch, {proxy}));
  runSync(db.execute(std::move(batch)));
  const QString stored = file.one("SELECT definition FROM custom_proxies");
  EXPECT_FALSE(stored.contains("hunter2"));
  EXPECT_FALSE(stored.contains("inner"));
  EXPECT_TRUE(stored.contains("\"name\":\"n\""));
  EXPECT_EQ(file.one("SELECT empty_options FROM custom_proxies"), "[]");

  file.raw({"INSERT INTO custom_proxies (id, definition, \"order\") VALUES (2, '{\"name\":\"old\",\"password\":\"clear\"}', 'b')",
            "INSERT INTO custom_proxies (id, definition) VALUES (3, '[1]')"});
  test::LogCapture log;
  const auto rows = runSync(db.customProxiesDao().query().get());
  ASSERT_EQ(rows.size(), 2u);
  proxy.emptyOptions = QStringList{};
  EXPECT_EQ(rows[0], proxy);
  EXPECT_EQ(rows[1].definition["password"], "clear");
  EXPECT_TRUE(log.contains("Skipped unreadable custom_proxies row: definition: expected a JSON object"));
}

}  // namespace
}  // namespace veldra
