#include "database/custom_proxies_dao.h"
#include "database/profiles_dao.h"
#include "database/proxy_dialers_dao.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::profileRow;
using test::runSync;

TEST(DatabaseProxyDialers, DialersPerProfile) {
  DbFile file;
  Database db(file.path());
  for (int id : {1, 2}) runSync(db.profilesDao().put(profileRow(id)));
  Batch proxies;
  RawCustomProxy a, b;
  a.id = 10;
  b.id = 11;
  runSync(db.customProxiesDao().putAllWithBatch(proxies, {a, b}));
  runSync(db.execute(std::move(proxies)));
  Batch dialers;
  db.proxyDialersDao().setProfileDialersWithBatch(1, dialers, {{10, "A"}, {11, "A"}});
  db.proxyDialersDao().setProfileDialersWithBatch(2, dialers, {{10, "C"}});
  runSync(db.execute(std::move(dialers)));
  EXPECT_EQ(runSync(db.proxyDialersDao().targetsNaming({"A", "B"})),
            (std::map<std::int64_t, QSet<QString>>{{1, {"A"}}}));
  EXPECT_TRUE(runSync(db.proxyDialersDao().targetsNaming({})).empty());
  EXPECT_EQ(runSync(db.proxyDialersDao().renameTarget(1, "New", "A")), 2);
  runSync(db.proxyDialersDao().set(2, 11, QString("G")));
  runSync(db.proxyDialersDao().set(2, 11, QString("G")));
  runSync(db.proxyDialersDao().set(2, 10, std::nullopt));
  const auto rows = runSync(db.proxyDialersDao().query(2).get());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (RawProxyDialer{2, 11, "G"}));
  Batch clear;
  db.proxyDialersDao().setProfileDialersWithBatch(1, clear, {});
  runSync(db.execute(std::move(clear)));
  EXPECT_TRUE(runSync(db.proxyDialersDao().query(1).get()).empty());

  const ProxyDialer dialer{4, 2, "G"};
  EXPECT_EQ(toProxyDialer(toCompanion(dialer)), dialer);
}

}  // namespace
}  // namespace veldra
