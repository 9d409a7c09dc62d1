// The setup inputs of a profile, read from a real SQLite file.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include "base/completion.h"
#include "database/profiles_dao.h"
#include "state/collections/profiles.h"
#include "database/rules_dao.h"
#include "state/providers/setup_inputs.h"
#include "state/providers/settings.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;

namespace {

// The provider answers asynchronously, so the listener skips loading and error values, keeps the
// latest data and waits for the first one. On a timeout the expectation fails, and the caller goes
// on with a default SetupState instead of reading an empty optional.
SetupState readSetupOnce(Container& c, std::optional<qint64> id) {
  std::optional<SetupState> out;
  auto sub = c.listen(setupStateProvider(id), [&](const auto&, const AsyncValue<SetupState>& v) {
    if (v.kind() == AsyncValue<SetupState>::Kind::data) out = *v.valueOrNull();
  }, true);
  EXPECT_TRUE(test::spinUntil([&] { return out.has_value(); }));
  return out.value_or(SetupState{});
}

}  // namespace

TEST(SetupInputs, ProfilesOfEachKindReadOnlyTheirParts) {
  QTemporaryDir dir;
  Database db(dir.filePath("database.sqlite"));
  Profile custom = Profile::custom("mine");
  Profile normal = Profile::normal(QString("sub"), "https://example.com/a");
  normal.matchTarget = QStringLiteral("Proxy");
  test::runSync(db.profilesDao().put(toCompanion(custom)));
  test::runSync(db.profilesDao().put(toCompanion(normal)));
  (void)test::runSync(db.rulesDao().putRule(toCompanion(Rule::parse("DOMAIN,global.example,DIRECT"))));
  (void)test::runSync(db.rulesDao().putRule(toCompanion(Rule::parse("DOMAIN,own.example,REJECT")), custom.id));

  PatchClashConfig patch;
  // Two override keys go in, but the normal profile's setup is expected to carry only nameserver;
  // fakeIpRange is dropped on the way.
  patch.dnsOverrideKeys = {DnsOverrideKey::fakeIpRange, DnsOverrideKey::nameserver};
  Container c({databaseProvider.overrideWithValue(&db), profilesProvider.overrideWithValue({custom, normal}),
               patchClashConfigProvider.overrideWithValue(patch)});

  // Without an id the setup falls back to a standard file profile and takes no rules, although the
  // database holds two by now.
  const SetupState none = readSetupOnce(c, std::nullopt);
  EXPECT_EQ(none.profileType, ProfileType::file);
  EXPECT_EQ(none.extendType, ExtendType::standard);
  EXPECT_TRUE(none.rules.isEmpty() && none.addedRules.isEmpty() && none.proxyDialers.empty());
  EXPECT_FALSE(none.script || none.matchTarget);

  // The rule stored without a profile id reaches a normal profile as an added rule. The rule
  // stored under custom.id must not show up here.
  const SetupState sub = readSetupOnce(c, normal.id);
  ASSERT_EQ(sub.addedRules.size(), 1);
  EXPECT_EQ(sub.addedRules[0].content, std::optional<QString>("global.example"));
  EXPECT_EQ(sub.matchTarget, std::optional<QString>("Proxy"));
  EXPECT_TRUE(sub.rules.isEmpty() && sub.proxyGroups.isEmpty() && sub.proxyDialers.empty());
  EXPECT_EQ(sub.overrides.dnsOverrideKeys, (KeySet<DnsOverrideKey>{DnsOverrideKey::nameserver}));

  // The custom profile is the mirror case: its own rule fills rules, while the global one stays
  // out of addedRules.
  const SetupState own = readSetupOnce(c, custom.id);
  ASSERT_EQ(own.rules.size(), 1);
  EXPECT_EQ(own.rules[0].content, std::optional<QString>("own.example"));
  EXPECT_TRUE(own.addedRules.isEmpty());
  EXPECT_FALSE(own.matchTarget);
  EXPECT_TRUE(own.proxyDialers.empty() && own.appProxies.isEmpty());
  EXPECT_NE(own.profileProviders.find(normal.realLabel()), nullptr);
}

// A setup reads the database as it is at that moment: a write already handed to the database
// (queued behind a slow job) is seen, not the rows a cache kept from before it.
TEST(SetupInputs, AWriteQueuedBeforeTheReadIsSeen) {
  QTemporaryDir dir;
  Database db(dir.filePath("database.sqlite"));
  Profile normal = Profile::normal(QString("sub"), "https://example.com/a");
  test::runSync(db.profilesDao().put(toCompanion(normal)));
  (void)test::runSync(db.rulesDao().putRule(toCompanion(Rule::parse("DOMAIN,one.example,DIRECT"))));
  Container c({databaseProvider.overrideWithValue(&db), profilesProvider.overrideWithValue({normal})});
  // This first read makes the setup known with one rule, so an answer reused from it would give 1
  // again below instead of 2.
  ASSERT_EQ(readSetupOnce(c, normal.id).addedRules.size(), 1);

  // The job holds the database for 300 ms, so the insert after it is still waiting when the second
  // read starts.
  auto slow = [](Session&) { QThread::msleep(300); };
  const Completion<> held = Completion<>::from(db.run(std::move(slow)));
  const auto put = Completion<std::int64_t>::from(db.rulesDao().putRule(toCompanion(Rule::parse("DOMAIN,two.example,DIRECT"))));
  EXPECT_EQ(readSetupOnce(c, normal.id).addedRules.size(), 2);
  // Both jobs must end before the container, the database and its directory go out of scope.
  EXPECT_TRUE(test::spinUntil([&] { return held.isDone() && put.isDone(); }));
}
