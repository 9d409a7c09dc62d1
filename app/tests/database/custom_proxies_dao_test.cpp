#include "database/custom_proxies_dao.h"
#include "db_fixture.h"

#include <algorithm>

#include "enum/proxy_field.h"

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

class OtherProxyKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x66'); }
};

RawCustomProxy credentialProxy(std::int64_t id, const char* definition, const char* order) {
  RawCustomProxy p;
  p.id = id;
  p.definition = Json::parse(definition);
  p.order = QString::fromLatin1(order);
  p.emptyOptions = QStringList{};
  return p;
}

TEST(DatabaseCustomProxies, ARowSealedUnderAnotherKeyIsSkippedAndTheRestListed) {
  DbFile file;
  {
    LocalConfigEncryption other(std::make_shared<OtherProxyKey>());
    Database db(file.path(), &other);
    Batch batch;
    runSync(db.customProxiesDao().putAllWithBatch(batch, {credentialProxy(1, R"({"name":"far","password":"p1"})", "a")}));
    runSync(db.execute(std::move(batch)));
  }
  const QString stored = file.one("SELECT definition FROM custom_proxies WHERE id = 1");
  LocalConfigEncryption encryption(std::make_shared<FixedKey>());
  Database db(file.path(), &encryption);
  const auto near = credentialProxy(2, R"({"name":"near","password":"p2"})", "b");
  Batch batch;
  runSync(db.customProxiesDao().putAllWithBatch(batch, {near}));
  runSync(db.execute(std::move(batch)));

  test::LogCapture log;
  const auto rows = runSync(db.customProxiesDao().query().get());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], near);
  EXPECT_TRUE(log.contains("Skipped unreadable custom_proxies row: 1: "));
  EXPECT_EQ(file.one("SELECT definition FROM custom_proxies WHERE id = 1"), stored);

  Database keyless(file.path());
  test::LogCapture keylessLog;
  EXPECT_TRUE(runSync(keyless.customProxiesDao().query().get()).empty());
  EXPECT_EQ(keylessLog.lines(LogLevel::warning).size(), 2);
}

TEST(DatabaseCustomProxies, EverySecretFieldOfTheTableIsSealedAndOpensWithItsType) {
  DbFile file;
  LocalConfigEncryption encryption(std::make_shared<FixedKey>());
  Database db(file.path(), &encryption);
  std::int64_t id = 0;
  for (const auto& [field, name] : EnumNames<ProxyField>::table) {
    if (proxyFieldKind(field) != ProxyFieldKind::secret) continue;
    SCOPED_TRACE(std::string(name));
    const auto path = proxyFieldKeyPath(field);
    for (const Json& value : {Json("clear-" + std::string(name) + "-value"), Json(987654321)}) {
      RawCustomProxy proxy;
      proxy.id = ++id;
      proxy.emptyOptions = QStringList{};
      proxy.definition = Json::object();
      proxy.definition["name"] = "n";
      Json* node = &proxy.definition;
      for (std::size_t i = 0; i + 1 < path.size(); ++i) node = &(*node)[std::string(path[i])];
      (*node)[std::string(path.back())] = value;
      Batch batch;
      runSync(db.customProxiesDao().putAllWithBatch(batch, {proxy}));
      runSync(db.execute(std::move(batch)));
      const QString stored = file.one(QStringLiteral("SELECT definition FROM custom_proxies WHERE id = %1").arg(id));
      EXPECT_FALSE(stored.contains(QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump())))
          << stored.toStdString();
      const auto rows = runSync(db.customProxiesDao().query().get());
      const auto it = std::find_if(rows.begin(), rows.end(), [&](const RawCustomProxy& r) { return r.id == id; });
      ASSERT_NE(it, rows.end());
      EXPECT_EQ(*it, proxy);
    }
  }
  EXPECT_GE(id, 20);
}

}  // namespace
}  // namespace veldra
