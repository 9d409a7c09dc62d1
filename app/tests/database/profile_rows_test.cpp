#include "database/daos.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::LogCapture;
using test::runSync;

Profile sample() {
  Profile p;
  p.id = 42;
  p.type = ProfileType::url;
  p.label = "Sub";
  p.currentGroupName = "Proxy";
  p.url = "https://example.com/sub";
  p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1767268800999);
  p.autoUpdateDuration = std::chrono::microseconds(90500);
  p.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
  p.autoUpdate = false;
  p.selectedMap = {{"Proxy", "a"}, {"Auto", "b"}};
  p.unfoldSet = {"Proxy"};
  p.extendType = ExtendType::script;
  p.scriptId = 7;
  p.matchTarget = "DIRECT";
  p.order = 3;
  return p;
}

TEST(ProfileRows, StoredFormsAndRoundTrip) {
  DbFile file;
  Database db(file.path());
  Profile p = sample();
  runSync(db.profilesDao().put(toCompanion(p)));
  EXPECT_EQ(file.one("SELECT ifnull(age_secret_key, 'NULL') || ' ' || auto_update_duration_millis || ' ' || "
                     "last_update_date || ' ' || ifnull(overrides, 'NULL') FROM profiles"),
            "NULL 90 1767268800 NULL");
  EXPECT_EQ(file.one("SELECT subscription_info FROM profiles"), R"({"upload":1,"download":2,"total":3,"expire":4})");

  const auto rows = runSync(db.profilesDao().query().get());
  ASSERT_EQ(rows.size(), 1u);
  Profile expected = p;
  expected.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1767268800000);
  expected.autoUpdateDuration = std::chrono::milliseconds(90);
  EXPECT_EQ(toProfile(rows[0]), expected);
  EXPECT_EQ(toProfile(rows[0]).ageSecretKey, QString());

  // Overrides that differ from the defaults are kept; the given order wins.
  p.overrides.tunOverrideKeys.insert(TunOverrideKey::mtu);
  const RawProfile row = toCompanion(p, 9);
  ASSERT_TRUE(row.overrides);
  EXPECT_EQ(row.order, 9);
  EXPECT_EQ(toProfile(row).overrides, p.overrides);
}

TEST(ProfileRows, DamagedJsonFallsBackWithWarnings) {
  struct Case {
    QString subscriptionInfo;
    QString overrides;
    std::optional<SubscriptionInfo> info;
    QString warning;
  };
  const std::vector<Case> cases = {
      {R"({"upload":"x","total":5})", R"({"dns":5})", SubscriptionInfo{0, 0, 5, 0},
       "Discarded damaged profile overrides values dns"},
      {"not json", "[1]", std::nullopt, "Discarded damaged subscription info and restored defaults: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subscriptionInfo.toStdString());
    DbFile file;
    Database db(file.path());
    runSync(db.profilesDao().put(toCompanion(sample())));
    auto damage = [c](Session& s) {
      s.exec("UPDATE profiles SET subscription_info = ?, overrides = ?", {c.subscriptionInfo, c.overrides});
    };
    runSync(db.run(damage));
    LogCapture log;
    const auto rows = runSync(db.profilesDao().query().get());
    ASSERT_EQ(rows.size(), 1u);
    const Profile read = toProfile(rows[0]);
    EXPECT_EQ(read.subscriptionInfo, c.info);
    EXPECT_EQ(read.overrides, ProfileOverrides{});
    EXPECT_TRUE(log.contains(c.warning)) << log.lines().join("\n").toStdString();
  }
}

}  // namespace
}  // namespace veldra
