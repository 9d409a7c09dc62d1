#include "base/clock.h"
#include "database/ip_qualities_dao.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using namespace std::chrono_literals;
using test::DbFile;
using test::runSync;

IpQuality quality(QString ip) {
  IpQuality q;
  q.ip = std::move(ip);
  q.type = IpType::hosting;
  q.organization = "Org";
  q.asn = 64500;
  q.isVpn = true;
  return q;
}

const QDateTime kNoon = QDateTime::fromMSecsSinceEpoch(1767268800000);  // whole second

TEST(IpQualitiesDao, FreshnessWindowAndPurge) {
  DbFile file;
  FakeClock clock(kNoon);
  ScopedClock scoped(clock);
  Database db(file.path());
  auto& dao = db.ipQualitiesDao();
  runSync(dao.put(quality("1.1.1.1"), kNoon.addSecs(-(72 * 3600 - 60)), 72h));
  runSync(dao.put(quality("2.2.2.2"), kNoon.addSecs(-(72 * 3600 + 1)), 72h));
  runSync(dao.put(quality("3.3.3.3"), kNoon.addSecs(5), 72h));

  const auto one = runSync(dao.fresh("1.1.1.1", 72h));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->quality, quality("1.1.1.1"));
  EXPECT_EQ(one->checkedAt, kNoon.addSecs(-(72 * 3600 - 60)));
  EXPECT_FALSE(runSync(dao.fresh("2.2.2.2", 72h)));
  EXPECT_FALSE(runSync(dao.fresh("3.3.3.3", 72h)));  // dated after now

  runSync(dao.put(quality("4.4.4.4"), kNoon, 72h));
  EXPECT_EQ(file.column("SELECT ip FROM ip_qualities ORDER BY ip"), (QStringList{"1.1.1.1", "4.4.4.4"}));
}

TEST(IpQualitiesDao, ZeroMaxAgeIsFreshWithinTheSameSecondOnly) {
  DbFile file;
  FakeClock clock(kNoon.addMSecs(900));
  ScopedClock scoped(clock);
  Database db(file.path());
  runSync(db.ipQualitiesDao().put(quality("1.1.1.1"), kNoon.addMSecs(900), 0s));
  EXPECT_TRUE(runSync(db.ipQualitiesDao().fresh("1.1.1.1", 0s)));
  clock.setNow(kNoon.addMSecs(1000));
  EXPECT_FALSE(runSync(db.ipQualitiesDao().fresh("1.1.1.1", 0s)));
}

TEST(IpQualitiesDao, StoredQualityTextIsReadStrictlyWithDefaultFlags) {
  DbFile file;
  FakeClock clock(kNoon);
  ScopedClock scoped(clock);
  Database db(file.path());
  runSync(db.run([](Session&) {}));
  const qint64 at = kNoon.toSecsSinceEpoch();
  file.raw({QStringLiteral("INSERT INTO ip_qualities VALUES ('a', '{\"ip\":\"a\",\"source\":\"nowhere\",\"type\":\"mobile\"}', %1)").arg(at),
            QStringLiteral("INSERT INTO ip_qualities VALUES ('b', '{\"ip\":\"b\",\"source\":\"identMe\",\"type\":\"mobile\",\"asn\":12.7}', %1)")
                .arg(at)});
  test::LogCapture log;
  EXPECT_FALSE(runSync(db.ipQualitiesDao().fresh("a", 72h)));
  EXPECT_TRUE(log.lines().join("\n").contains("Skipped unreadable ip_qualities row: "));
  const auto b = runSync(db.ipQualitiesDao().fresh("b", 72h));
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->quality.isTor);
  EXPECT_EQ(b->quality.asn, 12);
  EXPECT_EQ(b->quality.type, IpType::mobile);
}

}  // namespace
}  // namespace veldra
