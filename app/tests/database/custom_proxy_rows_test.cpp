/*
 * Checks how a custom proxy travels into its table row and back. Rows are queued in a Batch and
 * executed, then inspected as raw SQL values and decoded through toCustomProxy.
 */
#include "database/daos.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::runSync;

TEST(CustomProxyRows, EmptyOptionsAndOrderKeys) {
  DbFile file;
  Database db(file.path());
  CustomProxy proxy;
  proxy.id = 1;
  proxy.definition = Json::parse(R"({"name":"n","type":"socks5"})");
  Batch batch;
  // Both companions carry id 1, so the later one replaces the earlier and its order key a5 is what
  // remains.
  runSync(db.customProxiesDao().putAllWithBatch(batch, {toCompanion(proxy), toCompanion(proxy, QString("a5"))}));
  runSync(db.execute(std::move(batch)));
  EXPECT_EQ(file.one("SELECT \"order\" || ' ' || empty_options FROM custom_proxies"), "a5 []");
  Batch again;
  // Saving again without an order key clears a5 instead of keeping it.
  runSync(db.customProxiesDao().putAllWithBatch(again, {toCompanion(proxy)}));
  runSync(db.execute(std::move(again)));
  EXPECT_EQ(file.one("SELECT ifnull(\"order\", 'NULL') FROM custom_proxies"), "NULL");

  file.raw({R"(INSERT INTO custom_proxies VALUES (2, '{"name":"m"}', 'b', '["password","noSuchField","password"]'))",
            R"(INSERT INTO custom_proxies VALUES (3, '{"name":"o"}', 'c', NULL))"});
  const auto rows = runSync(db.customProxiesDao().query().get());
  ASSERT_EQ(rows.size(), 3u);
  // An unknown name and a repeat are dropped while decoding, so three stored names give one field.
  EXPECT_EQ(toCustomProxy(rows[0]).emptyOptions, QList<ProxyField>{ProxyField::password});
  EXPECT_TRUE(toCustomProxy(rows[1]).emptyOptions.isEmpty());
  EXPECT_EQ(toCustomProxy(rows[2]), proxy);

  const ProxyDialer dialer{4, 2, "G"};
  EXPECT_EQ(toProxyDialer(toCompanion(dialer)), dialer);
}

}  // namespace
}  // namespace veldra
