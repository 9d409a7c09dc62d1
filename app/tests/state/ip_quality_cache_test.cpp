// The IP-quality cache: database rows younger than three days answer without a lookup, a
// failed lookup is remembered five minutes; lookups go to local stand-in services.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>

#include "base/clock.h"
#include "database/ip_qualities_dao.h"
#include "net/net_test_support.h"
#include "state/collections/profiles.h"
#include "state/providers/ip_quality.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;
using test::spinUntil;

namespace {

// The JSON body the fixture's server sends and the log line the failure test expects spell this
// address out again, so changing it here means changing it there too.
const QString kQualityIp = QStringLiteral("203.0.113.7");

// Runs the event loop for real milliseconds, in turns of at most 5 ms, while the fake clock stands
// still. It serves where a test shows that nothing happens, so there is no condition for spinUntil
// to wait for.
void spinEvents(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Member order carries lifetimes: members are destroyed in reverse, so the container goes first,
// then the database it points to, and only then the directory with the file. The counters come
// before the server because its handler uses them, and they are atomic because httplib runs
// handlers on its own threads. Two lambdas capture this, so the fixture must stay where it was
// built.
struct QualityFixture {
  std::atomic<int> hits{0};
  std::atomic<bool> failing{false};
  test::LocalServer server;
  Request client;
  IpQualityEndpoints endpoints;
  // A fixed start makes row ages exact: the tests subtract hours from this instant and move on
  // only by advance().
  FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
  ScopedClock scoped{clock};
  QTemporaryDir dir;
  Database db{dir.filePath("database.sqlite")};
  std::unique_ptr<Container> c;

  QualityFixture() {
    // Only the first source answers; the others refuse, so each lookup is one counted hit.
    server.on().Get("/json", [this](const httplib::Request&, httplib::Response& res) {
      // Counted before the failure check, so a refused lookup is a hit as well.
      ++hits;
      if (failing) {
        res.status = 500;
        return;
      }
      // Says hosting where store() writes mobile, so the type of an answer tells whether it came
      // from a lookup or from the database.
      res.set_content(R"({"ip":"203.0.113.7","type":"hosting","aso":"Example Cloud","asn":"AS13335 Example"})",
                      "application/json");
    });
    server.start();
    // Every source is pointed at the one local server, where a path without a handler gets
    // httplib's 404.
    for (auto& b : endpoints.base) b = server.url(QString());
    auto lookup = std::make_shared<const IpQualityLookup>([this](QString ip, CancelToken cancel) {
      return lookupIpQuality(client.generalClient(), std::move(ip), std::move(cancel), endpoints);
    });
    c = std::make_unique<Container>(std::vector<Override>{databaseProvider.overrideWithValue(&db),
                                                          ipQualityLookupProvider.overrideWithValue(lookup)});
  }
  // Looks at the address until its outcome is there, then stops looking.
  AsyncValue<IpQuality> readOnce() {
    std::optional<AsyncValue<IpQuality>> value;
    // The closing true also hands over the value already held; a remembered failure does not
    // change while it is read, so without it the wait would see nothing. The subscription ends on
    // return, which leaves the provider unwatched between two calls.
    Subscription looking = c->listen(ipQualityProvider(kQualityIp), [&](const auto&, const auto& v) { value = v; }, true);
    spinUntil([&] { return value && !value->isLoading(); });
    return *value;
  }
  // Writes a mobile row checked at the given instant; 259200 seconds is 3 * 86400, the three days.
  void store(const QDateTime& at) {
    IpQuality q;
    q.ip = kQualityIp;
    q.type = IpType::mobile;
    test::runSync(IpQualitiesDao(db).put(q, at, std::chrono::seconds(259200)));
  }
};

TEST(IpQualityCache, FreshRowAnswersWithoutLookupAndExpiresOnTime) {
  QualityFixture f;
  // 71 of the 72 hours are used up, which leaves the row one hour.
  f.store(f.clock.now().addSecs(-71 * 3600));
  const auto value = f.readOnce();
  ASSERT_TRUE(value.hasValue());
  EXPECT_EQ(value.valueOrNull()->type, IpType::mobile);
  EXPECT_EQ(f.hits, 0);
  // Kept for the hour its row stays fresh, then looked up again by a watcher.
  std::vector<AsyncValue<IpQuality>> seen;
  Subscription watching = f.c->listen(ipQualityProvider(kQualityIp), [&](const auto&, const auto& v) { seen.push_back(v); });
  // One second short of that hour the row is 71:59:59 old and still serves; the next 1000 ms bring
  // it to exactly 72 hours.
  f.clock.advance(Millis(3600LL * 1000 - 1000));
  EXPECT_EQ(f.hits, 0);
  f.clock.advance(Millis(1000));
  // The server counts the hit before its answer has travelled back, so the count alone would let
  // the read below meet a provider that is still loading.
  ASSERT_TRUE(spinUntil([&] { return f.hits == 1 && !f.c->read(ipQualityProvider(kQualityIp)).isLoading(); }));
  EXPECT_EQ(f.c->read(ipQualityProvider(kQualityIp)).valueOrNull()->type, IpType::hosting);
}

TEST(IpQualityCache, StaleRowIsLookedUpReplacedAndOldRowsDropped) {
  QualityFixture f;
  // One hour past the limit.
  f.store(f.clock.now().addSecs(-73 * 3600));
  const auto value = f.readOnce();
  ASSERT_TRUE(value.hasValue());
  EXPECT_EQ(value.valueOrNull()->type, IpType::hosting);
  EXPECT_EQ(f.hits, 1);
  const auto row = test::runSync(IpQualitiesDao(f.db).fresh(kQualityIp, std::chrono::seconds(259200)));
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->quality.type, IpType::hosting);
  // Holds exactly because the fake clock does not move in this test.
  EXPECT_EQ(row->checkedAt, f.clock.now());
}

TEST(IpQualityCache, FailureIsRememberedFiveMinutesAndInvalidationAsksAtOnce) {
  QualityFixture f;
  f.failing = true;
  test::LogCapture logs;
  auto first = f.readOnce();
  EXPECT_TRUE(first.hasError());
  // How many requests one failed lookup makes is left open; later counts are taken relative to
  // this one.
  const int afterFirst = f.hits;
  EXPECT_GE(afterFirst, 1);
  spinEvents(50);
  // Nobody watched in between; the failure is still what a read gets.
  auto second = f.readOnce();
  EXPECT_TRUE(second.hasError());
  EXPECT_EQ(f.hits, afterFirst);
  EXPECT_TRUE(logs.lines().join("\n").contains("ip quality lookup failed for 203.0.113.7: ident.me")) << logs.lines().join("\n").toStdString();
  // Invalidated after the failure: looked up at once, the cache is not read.
  f.clock.advance(Millis(60 * 1000));
  // This row is brand new and says mobile, so a rebuild that read the database would answer mobile
  // without a hit. Only 60 of the 300 seconds have passed, so the remembered failure would still
  // hold without the invalidation.
  f.store(f.clock.now());
  f.failing = false;
  std::optional<AsyncValue<IpQuality>> latest;
  Subscription looking = f.c->listen(ipQualityProvider(kQualityIp), [&](const auto&, const auto& v) { latest = v; });
  f.c->invalidate(ipQualityProvider(kQualityIp));
  ASSERT_TRUE(spinUntil([&] { return latest && latest->hasValue() && !latest->isLoading(); }));
  EXPECT_EQ(latest->valueOrNull()->type, IpType::hosting) << "the looked-up answer, not the stored row";
  EXPECT_EQ(f.hits, afterFirst + 1);
}

TEST(IpQualityCache, FailureCooldownEndsAfterFiveMinutes) {
  QualityFixture f;
  f.failing = true;
  EXPECT_TRUE(f.readOnce().hasError());
  const int afterFirst = f.hits;
  // 299 seconds plus the 1 second below make the 300 of the cooldown, so both sides of the limit
  // are tried.
  f.clock.advance(Millis(299 * 1000));
  spinEvents(30);
  EXPECT_TRUE(f.readOnce().hasError());
  EXPECT_EQ(f.hits, afterFirst) << "still within the cooldown";
  f.clock.advance(Millis(1000));
  // The server still fails during this spin: a lookup started by the expiry itself, with nobody
  // watching, would add a hit and break the afterFirst + 1 below.
  spinEvents(50);
  f.failing = false;
  EXPECT_TRUE(f.readOnce().hasValue());
  EXPECT_EQ(f.hits, afterFirst + 1);
}

// Each case sets a flag against a type: Tor makes even a residential address risky, a VPN flag
// leaves hosting at normal, and a proxy flag does not take business below good.
TEST(IpQualityCache, LevelsFollowTheFlagsAndType) {
  IpQuality tor;
  tor.type = IpType::residential;
  tor.isTor = true;
  IpQuality vpnHosting;
  vpnHosting.type = IpType::hosting;
  vpnHosting.isVpn = true;
  IpQuality business;
  business.type = IpType::business;
  business.isProxy = true;
  EXPECT_EQ(ipQualityLevel(tor), IpQualityLevel::risky);
  EXPECT_EQ(ipQualityLevel(vpnHosting), IpQualityLevel::normal);
  EXPECT_EQ(ipQualityLevel(business), IpQualityLevel::good);
}

}  // namespace
