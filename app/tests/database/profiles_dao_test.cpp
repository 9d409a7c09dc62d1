#include "database/profiles_dao.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::FixedKey;
using test::LogCapture;
using test::profileRow;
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

TEST(DatabaseProfiles, IdentityIsStoredSealedAndClearOnesAreResealed) {
  DbFile file;
  LocalConfigEncryption encryption(std::make_shared<FixedKey>());
  Database db(file.path(), &encryption);
  auto p = profileRow(1);
  p.ageSecretKey = "AGE-SECRET-KEY-1ABC";
  runSync(db.profilesDao().put(p));
  auto empty = profileRow(2);
  empty.ageSecretKey = "";
  runSync(db.profilesDao().put(empty));

  const QString stored = file.one("SELECT age_secret_key FROM profiles WHERE id = 1");
  EXPECT_FALSE(stored.contains("AGE-SECRET-KEY"));
  EXPECT_TRUE(LocalConfigEncryption::isEncrypted(QByteArray::fromBase64(stored.toLatin1())));
  EXPECT_EQ(file.one("SELECT age_secret_key FROM profiles WHERE id = 2"), "NULL");
  EXPECT_EQ(runSync(db.profilesDao().get(1))->ageSecretKey, p.ageSecretKey);

  // Written in clear by an earlier version: read as it is, sealed on request.
  runSync(db.run([](Session& s) { s.exec("UPDATE profiles SET age_secret_key = 'AGE-SECRET-KEY-1OLD' WHERE id = 2"); }));
  EXPECT_EQ(runSync(db.profilesDao().get(2))->ageSecretKey, QString("AGE-SECRET-KEY-1OLD"));
  EXPECT_EQ(runSync(db.profilesDao().resealClearIdentities()), 1);
  EXPECT_FALSE(file.one("SELECT age_secret_key FROM profiles WHERE id = 2").contains("AGE"));
  EXPECT_EQ(runSync(db.profilesDao().get(2))->ageSecretKey, QString("AGE-SECRET-KEY-1OLD"));
  EXPECT_EQ(runSync(db.profilesDao().resealClearIdentities()), 0);
  runSync(db.run([](Session& s) { s.exec("UPDATE profiles SET age_secret_key = 'AGE-SECRET-KEY-1AGAIN' WHERE id = 2"); }));
  {
    Database reopened(file.path(), &encryption);
    runSync(reopened.open());
  }
  EXPECT_FALSE(file.one("SELECT age_secret_key FROM profiles WHERE id = 2").contains("AGE"));

  // Without the local key an identity is refused rather than stored in clear.
  Database keyless(file.path());
  auto q = profileRow(3);
  q.ageSecretKey = "AGE-SECRET-KEY-1NEW";
  EXPECT_THROW(runSync(keyless.profilesDao().put(q)), DatabaseException);
  EXPECT_FALSE(runSync(keyless.profilesDao().get(3)).has_value());
}

class OtherProfileKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x55'); }
};

TEST(DatabaseProfiles, AnIdentityThatDoesNotOpenLeavesTheProfileListedWithoutItAndKeepsTheSealedText) {
  DbFile file;
  {
    LocalConfigEncryption other(std::make_shared<OtherProfileKey>());
    Database db(file.path(), &other);
    auto sealedElsewhere = profileRow(1, 1);
    sealedElsewhere.ageSecretKey = "AGE-SECRET-KEY-1ELSEWHERE";
    runSync(db.profilesDao().put(sealedElsewhere));
  }
  const QString storedText = file.one("SELECT age_secret_key FROM profiles WHERE id = 1");
  LocalConfigEncryption encryption(std::make_shared<FixedKey>());
  Database db(file.path(), &encryption);
  auto readable = profileRow(2, 2);
  readable.ageSecretKey = "AGE-SECRET-KEY-1HERE";
  runSync(db.profilesDao().put(readable));

  LogCapture log;
  const auto rows = runSync(db.profilesDao().query().get());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, 1);
  EXPECT_EQ(rows[0].label, "p1");
  EXPECT_FALSE(rows[0].ageSecretKey.has_value());
  EXPECT_EQ(rows[1].ageSecretKey, QString("AGE-SECRET-KEY-1HERE"));
  EXPECT_TRUE(log.contains("Could not open the age secret key of profile 1"));

  // Saving the listed profile again loses nothing: the right key still opens it.
  auto renamed = rows[0];
  renamed.label = "renamed";
  runSync(db.profilesDao().put(renamed));
  EXPECT_EQ(file.one("SELECT age_secret_key FROM profiles WHERE id = 1"), storedText);
  LocalConfigEncryption other(std::make_shared<OtherProfileKey>());
  Database original(file.path(), &other);
  const auto back = runSync(original.profilesDao().get(1));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->label, "renamed");
  EXPECT_EQ(back->ageSecretKey, QString("AGE-SECRET-KEY-1ELSEWHERE"));
}

TEST(DatabaseProfiles, ListOrderAndRoundTrip) {
  DbFile file;
  Database db(file.path());
  for (auto [id, order] : std::vector<std::pair<int, std::optional<std::int64_t>>>{{5, 2}, {3, std::nullopt}, {9, 1}, {1, std::nullopt}})
    runSync(db.profilesDao().put(profileRow(id, order)));
  auto rows = runSync(db.profilesDao().query().get());
  std::vector<std::int64_t> ids;
  for (const auto& r : rows) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{9, 5, 1, 3}));
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                             [](const RawProfile& a, const RawProfile& b) { return ProfilesDao::compare(a, b); }));
  std::vector<Profile> records;
  for (const auto& r : rows) records.push_back(toProfile(r));
  EXPECT_TRUE(std::is_sorted(records.begin(), records.end(),
                             [](const Profile& a, const Profile& b) { return ProfilesDao::compare(a, b); }));
  EXPECT_FALSE(ProfilesDao::compare(records[2], records[2]));
  EXPECT_EQ(rows[0], profileRow(9, 1));
  EXPECT_EQ(runSync(db.profilesDao().customIds()).size(), 4u);
}

}  // namespace
}  // namespace veldra
