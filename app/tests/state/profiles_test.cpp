// The profiles collection over a real SQLite file: optimistic writes, rollback, read-back.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "database/profiles_dao.h"
#include "database/proxy_groups_dao.h"
#include "state/collections/profiles.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;

namespace {

Profile named(qint64 id, const QString& label) {
  Profile p;
  p.id = id;
  p.label = label;
  p.order = id;
  return p;
}

QList<qint64> idsOf(const ProfileList& list) {
  QList<qint64> out;
  for (const auto& p : list) out << p.id;
  return out;
}

struct Fixture {
  QTemporaryDir dir;
  Database db{dir.filePath("database.sqlite")};
  Container c{{databaseProvider.overrideWithValue(&db)}};
  int banners = 0;

  Fixture() {
    setOptimisticFailureBanner([this] { ++banners; });
    // The database refuses any profile labelled "refused".
    auto job = [](Session& s) {
      s.db.exec("CREATE TRIGGER refuse BEFORE INSERT ON profiles WHEN NEW.label = 'refused' "
                "BEGIN SELECT RAISE(ABORT, 'refused by the database'); END");
    };
    test::runSync(db.run(std::move(job)));
  }
  ~Fixture() { setOptimisticFailureBanner(nullptr); }
  ProfileList stored() {
    auto rows = test::runSync(db.profilesDao().query().get());
    ProfileList out;
    for (const auto& r : rows) out << toProfile(r);
    return out;
  }
  // Until no step is pending and the read-back (if any) has landed.
  void settle(Profiles& profiles) {
    test::spinUntil([&] { return profiles.pendingWrites() == 0; });
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 150) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
};

}  // namespace

TEST(ProfilesCollection, RefusedWriteRollsBackToTheDatabaseTruthAndReportsOnce) {
  Fixture f;
  auto& profiles = f.c.notifier(profilesProvider);
  std::vector<QList<qint64>> seen;
  auto sub = f.c.listen(profilesProvider, [&](const auto&, const ProfileList& l) { seen.push_back(idsOf(l)); });

  profiles.put(named(1, "one"));
  EXPECT_EQ(idsOf(f.c.read(profilesProvider)), QList<qint64>{1});  // shown before any write
  f.settle(profiles);

  const size_t before = seen.size();
  profiles.put(named(2, "refused"));
  // The next value is shown first (a refusal may already have rolled it back when the
  // database answered before put returned).
  ASSERT_GT(seen.size(), before);
  EXPECT_EQ(seen[before], (QList<qint64>{1, 2}));
  f.settle(profiles);
  EXPECT_EQ(f.banners, 1);
  EXPECT_EQ(idsOf(f.c.read(profilesProvider)), QList<qint64>{1});
  EXPECT_EQ(f.c.read(profilesProvider), f.stored());
  EXPECT_EQ(seen.back(), QList<qint64>{1});
}

TEST(ProfilesCollection, AfterTheLastStepTheCollectionEqualsTheDatabase) {
  Fixture f;
  auto& profiles = f.c.notifier(profilesProvider);
  profiles.put(named(1, "one"));
  profiles.put(named(2, "two"));
  profiles.put(named(3, "refused"));  // fails; later changes already sit on top of it
  profiles.updateProfile(1, [](const Profile& p) {
    Profile q = p;
    q.label = "uno";
    return q;
  });
  profiles.reorder({f.c.read(profilesProvider)[1], f.c.read(profilesProvider)[0], f.c.read(profilesProvider)[2]});
  f.settle(profiles);
  // The put of 3 fails, and so does the reorder's write of 3 (it is still shown: later
  // changes sat on top of it, so no rollback); the read-back then brings the truth.
  EXPECT_EQ(f.banners, 2);
  EXPECT_EQ(f.c.read(profilesProvider), f.stored());
  EXPECT_EQ(idsOf(f.stored()), (QList<qint64>{2, 1}));
  EXPECT_EQ(f.stored()[1].label, "uno");

  // A deletion the caller awaits; a second put of an equal label gets a counter.
  test::runSync(profiles.del(2));
  profiles.put(named(4, "uno"));
  f.settle(profiles);
  EXPECT_EQ(f.c.read(profilesProvider), f.stored());
  EXPECT_EQ(f.stored().last().label, "uno(1)");
}

// A subscription that custom profiles take proxies from is known there by its label: a rename
// reaches their provider keys and their groups' uses, in one transaction.
TEST(ProfilesCollection, ARenameReachesTheCustomProfilesThatUseTheSubscription) {
  Fixture f;
  auto& profiles = f.c.notifier(profilesProvider);
  Profile sub = Profile::normal(QStringLiteral("Sub"), QStringLiteral("https://example.com/sub"));
  Profile custom = Profile::custom(QStringLiteral("mine"));
  custom.overrides.proxyProviders.insert(QStringLiteral("Sub"), ProxyProviderOptions{});
  Profile other = Profile::custom(QStringLiteral("other"));
  for (const Profile& p : {sub, custom, other}) profiles.put(p);
  f.settle(profiles);
  RawProxyGroup group;
  group.profileId = custom.id;
  group.name = QStringLiteral("G");
  group.use = QStringList{"Sub", "Else"};
  auto store = [group](Session& s) { ProxyGroupsDao::put(s, group); };
  test::runSync(f.db.run(std::move(store)));
  const auto uses = [&] {
    const auto rows = test::runSync(f.db.proxyGroupsDao().query(custom.id).get());
    return rows.empty() ? QStringList() : rows[0].use.value_or(QStringList());
  };
  const auto keysOf = [](const std::optional<Profile>& p) {
    QStringList keys;
    if (p) for (const auto& [key, options] : p->overrides.proxyProviders) keys << key;
    return keys;
  };

  Profile renamed = sub;
  renamed.label = QStringLiteral("Renamed");
  profiles.put(renamed);
  EXPECT_EQ(keysOf(getProfile(f.c.read(profilesProvider), custom.id)), QStringList{"Renamed"}) << "shown at once";
  f.settle(profiles);
  EXPECT_EQ(keysOf(getProfile(f.stored(), custom.id)), QStringList{"Renamed"});
  EXPECT_EQ(uses(), (QStringList{"Renamed", "Else"}));
  EXPECT_EQ(f.c.read(profilesProvider), f.stored());

  // Refused, the whole transaction goes: the uses, the custom profile and the rename.
  auto refuse = [](Session& s) {
    s.db.exec("CREATE TRIGGER refuse_rename BEFORE UPDATE ON profiles WHEN NEW.label = 'refused' "
              "BEGIN SELECT RAISE(ABORT, 'refused by the database'); END");
  };
  test::runSync(f.db.run(std::move(refuse)));
  renamed.label = QStringLiteral("refused");
  profiles.put(renamed);
  f.settle(profiles);
  EXPECT_EQ(f.banners, 1);
  EXPECT_EQ(uses(), (QStringList{"Renamed", "Else"}));
  EXPECT_EQ(keysOf(getProfile(f.stored(), custom.id)), QStringList{"Renamed"});
  EXPECT_EQ(f.c.read(profilesProvider), f.stored());

  // A custom profile's own rename carries nothing over.
  Profile mine = *getProfile(f.c.read(profilesProvider), custom.id);
  mine.label = QStringLiteral("Sub");
  profiles.put(mine);
  f.settle(profiles);
  EXPECT_EQ(uses(), (QStringList{"Renamed", "Else"}));
}
