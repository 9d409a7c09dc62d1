// The rules, proxy-group, dialer and resource collections over a real SQLite file:
// refused writes roll back once, each collection ends equal to the database, renames reach
// every place of the profile in one transaction.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "database/custom_proxies_dao.h"
#include "database/profiles_dao.h"
#include "database/proxy_dialers_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/resources.h"
#include "state/collections/rules.h"
#include "l10n/app_localizations.h"
#include "state/global_state.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;

namespace {

// Drives the collection notifiers against a temporary SQLite file and compares what they show with
// the rows read back through the DAOs. The fixture owns the database and a container that uses it,
// counts the failure banners, and installs triggers that make chosen rows fail. A test subscribes
// to a provider, changes it through its notifier, checks what is shown at once, then settles
// before it looks at the database. Settling matters because a change is shown before its write has
// finished.
struct CollectionsDbFixture {
  QTemporaryDir dir;
  Database db{dir.filePath("database.sqlite")};
  Container c{{databaseProvider.overrideWithValue(&db)}};
  int banners = 0;
  qint64 profileId = 0;

  CollectionsDbFixture() {
    // The hook lives outside the fixture and captures it by pointer, so the destructor has to take
    // it out again; a later refusal would otherwise count into a destroyed object.
    setOptimisticFailureBanner([this] { ++banners; });
    // The database refuses these rows, as a constraint would.
    auto job = [](Session& s) {
      // RAISE(ABORT) undoes only the failing statement. Rows written earlier in the same batch go
      // away only if the whole batch runs in a transaction that is rolled back, which is what the
      // batch tests rely on.
      s.db.exec("CREATE TRIGGER refuse_rule BEFORE INSERT ON rules WHEN NEW.rule_target = 'refused' "
                "BEGIN SELECT RAISE(ABORT, 'refused rule'); END");
      // SQLite does not fire an insert trigger for an UPDATE statement, so giving a rule that is
      // already stored the refused target needs a trigger of its own.
      s.db.exec("CREATE TRIGGER refuse_rule_update BEFORE UPDATE ON rules WHEN NEW.rule_target = 'refused' "
                "BEGIN SELECT RAISE(ABORT, 'refused rule'); END");
      s.db.exec("CREATE TRIGGER refuse_group BEFORE INSERT ON proxy_groups WHEN NEW.name = 'refused' "
                "BEGIN SELECT RAISE(ABORT, 'refused group'); END");
      s.db.exec("CREATE TRIGGER refuse_script BEFORE INSERT ON scripts WHEN NEW.label = 'refused' "
                "BEGIN SELECT RAISE(ABORT, 'refused script'); END");
    };
    // Waits for the triggers to exist before a test can write its first row.
    test::runSync(db.run(std::move(job)));
    Profile p = Profile::custom("mine");
    profileId = p.id;
    test::runSync(db.profilesDao().put(toCompanion(p)));
  }
  ~CollectionsDbFixture() { setOptimisticFailureBanner(nullptr); }

  // Waits for the profile list's writes as well as the collection's own, since renaming a group
  // also changes the profile. The extra 150 ms of event handling lets late results arrive, such as
  // the database's read-back or a second banner that a test would have to notice.
  template <typename N>
  void settle(N& collection) {
    test::spinUntil([&] { return collection.pendingWrites() == 0 && c.notifier(profilesProvider).pendingWrites() == 0; });
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 150) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Reads through the DAO and not the collection, so comparing the two shows whether the shown
  // list, its order and its keys really match the rows.
  RuleList storedRules() {
    RuleList out;
    for (const auto& r : test::runSync(db.rulesDao().queryProfileRules(profileId).get())) out << toRule(r);
    return out;
  }
  ProxyGroupList storedGroups() {
    ProxyGroupList out;
    for (const auto& g : test::runSync(db.proxyGroupsDao().query(profileId).get())) out << toProxyGroup(g);
    return out;
  }
  DialerMap storedDialers() {
    DialerMap out;
    for (const auto& d : test::runSync(db.proxyDialersDao().query(profileId).get())) out.insert(d.proxyId, d.target);
    return out;
  }
  // Pool proxies without credentials (nothing to seal), so dial links can name them.
  void storeProxies(const QList<qint64>& ids) {
    std::vector<RawCustomProxy> rows;
    for (qint64 id : ids) {
      RawCustomProxy row;
      row.id = id;
      row.definition = Json::object({{"name", "P" + std::to_string(id)}, {"type", "http"}, {"server", "h"}, {"port", 1}});
      rows.push_back(row);
    }
    Batch batch;
    test::runSync(db.customProxiesDao().putAllWithBatch(batch, rows));
    test::runSync(db.execute(std::move(batch)));
  }
  // Dereferences the lookup without a check: the constructor has already stored the profile under
  // this id.
  Profile storedProfile() { return toProfile(*test::runSync(db.profilesDao().get(profileId))); }
};

// Clears the order so that the keys the tests see are those the collection assigns.
Rule matchRule(qint64 id, const QString& target) {
  Rule r = Rule::parse("MATCH," + target, id);
  r.order.reset();
  return r;
}

ProxyGroup groupNamed(qint64 id, const QString& name, QStringList members) {
  ProxyGroup g;
  g.id = id;
  g.name = name;
  g.proxies = std::move(members);
  return g;
}

// A rule without a key becomes "-", so a missing key fails the comparison and does not drop out of
// the list.
QStringList keysOfRules(const RuleList& rules) {
  QStringList out;
  for (const auto& r : rules) out << r.order.value_or("-");
  return out;
}

ScriptList storedScriptsOf(Database& db) {
  ScriptList out;
  for (const auto& s : test::runSync(db.scriptsDao().query().get())) out << s;
  return out;
}

}  // namespace

TEST(RuleCollections, RefusedWriteRollsBackReportsOnceAndEndsEqualToTheDatabase) {
  CollectionsDbFixture f;
  auto sub = f.c.listen(profileRulesProvider(f.profileId), [](const auto&, const auto&) {});
  auto& rules = f.c.notifier(profileRulesProvider(f.profileId));
  f.settle(rules);

  rules.put(matchRule(1, "DIRECT"));
  ASSERT_EQ(rules.value().size(), 1);
  EXPECT_EQ(rules.value()[0].order, "a0");  // shown at once, keyed when the list was empty
  f.settle(rules);

  // Records the size at each notification, because the rollback may come too soon for a check made
  // after the put. The first entry has to be 2: the stored rule plus the refused one.
  std::vector<qsizetype> shownSizes;
  auto sizes = f.c.listen(profileRulesProvider(f.profileId),
                          [&](const auto&, const auto&) { shownSizes.push_back(rules.value().size()); });
  rules.put(matchRule(2, "refused"));
  // Shown at once (the refusal may already have rolled it back when the database answered
  // before put returned).
  ASSERT_FALSE(shownSizes.empty());
  EXPECT_EQ(shownSizes.front(), 2);
  f.settle(rules);
  // One refused write gives exactly one banner; the rollback and the read-back that follow must
  // not report it again.
  EXPECT_EQ(f.banners, 1);
  EXPECT_EQ(rules.value(), f.storedRules());
  ASSERT_EQ(rules.value().size(), 1);

  // A refused batch writes none of its rules; the list is the database's afterwards.
  rules.putAll({matchRule(3, "A"), matchRule(4, "B"), matchRule(5, "refused")});
  f.settle(rules);
  // Three rules in one batch count as a single failure, so the total goes from 1 to 2.
  EXPECT_EQ(f.banners, 2);
  EXPECT_EQ(rules.value(), f.storedRules());
  rules.put(matchRule(6, "C"));  // a new rule goes first
  f.settle(rules);
  EXPECT_EQ(rules.value(), f.storedRules());
  QList<qint64> ids;
  for (const auto& r : f.storedRules()) ids << r.id;
  // Rules 3 and 4 were acceptable by themselves; their absence shows that the refusal of rule 5
  // took the whole batch with it.
  EXPECT_EQ(ids, (QList<qint64>{6, 1}));
}

TEST(RuleCollections, KeysFollowTheMovesAndInsertions) {
  CollectionsDbFixture f;
  auto sub = f.c.listen(profileRulesProvider(f.profileId), [](const auto&, const auto&) {});
  auto& rules = f.c.notifier(profileRulesProvider(f.profileId));
  f.settle(rules);
  // Rules coming with keys of their own (an import's) are stored under the new keys.
  Rule first = matchRule(1, "A");
  // "zz" would sort after the other two rules if it were kept, but setAll numbers by position, so
  // this rule gets "a0".
  first.order = QStringLiteral("zz");
  rules.setAll({first, matchRule(2, "B"), matchRule(3, "C")});
  EXPECT_EQ(keysOfRules(rules.value()), (QStringList{"a0", "a1", "a2"}));
  f.settle(rules);
  EXPECT_EQ(keysOfRules(f.storedRules()), (QStringList{"a0", "a1", "a2"}));
  EXPECT_EQ(rules.value(), f.storedRules());

  // New rules go in front in the order given, making the ids 4, 5, 1, 2, 3. Both need keys below
  // "a0", and 4's must stay below 5's.
  rules.putAll({matchRule(4, "D"), matchRule(5, "E")});
  const auto keys = keysOfRules(rules.value());
  EXPECT_LT(keys[0], keys[1]);
  EXPECT_LT(keys[1], QString("a0"));

  rules.order(0, 4);  // to the last position: after the former last key
  EXPECT_GT(rules.value()[4].order.value(), QString("a2"));
  EXPECT_EQ(rules.value()[4].id, 4);

  // Rule 7 goes after rule 3 and needs a key between "a2" and the key rule 4 got from the move. No
  // rule has id 99, so rule 8 is dropped while the other insertion still happens.
  rules.insertAfterEach({{3, matchRule(7, "F")}, {99, matchRule(8, "G")}});
  f.settle(rules);
  EXPECT_EQ(rules.value(), f.storedRules());
  QList<qint64> ids;
  for (const auto& r : rules.value()) ids << r.id;
  EXPECT_EQ(ids, (QList<qint64>{5, 1, 2, 3, 7, 4}));

  // Nothing matching: nothing shown or written.
  const auto before = rules.value();
  rules.insertAfterEach({{99, matchRule(9, "H")}});
  // Checked without settling, so a write that was queued and quickly finished could not go
  // unnoticed.
  EXPECT_EQ(rules.pendingWrites(), 0);
  EXPECT_EQ(rules.value(), before);
}

TEST(RuleCollections, RulesAddedBeforeTheListLoadedStillGoFirst) {
  CollectionsDbFixture f;
  auto storedGlobal = [&] {
    QList<qint64> ids;
    for (const auto& r : test::runSync(f.db.rulesDao().queryGlobalRules().get())) ids << r.id;
    return ids;
  };
  {
    Container earlier{{databaseProvider.overrideWithValue(&f.db)}};
    auto sub = earlier.listen(globalRulesProvider, [](const auto&, const auto&) {});
    auto& global = earlier.notifier(globalRulesProvider);
    f.settle(global);
    Rule stored = Rule::parse("DST-PORT,853,REJECT", 21);
    stored.order.reset();
    global.put(stored);
    f.settle(global);
  }
  // A new session (its own connection, so nothing is at hand yet) adds before its first read
  // of the list came back: the list it holds is empty, yet the stored rule must stay behind
  // the new ones.
  Database session{f.dir.filePath("database.sqlite")};
  Container later{{databaseProvider.overrideWithValue(&session)}};
  auto sub = later.listen(globalRulesProvider, [](const auto&, const auto&) {});
  auto& global = later.notifier(globalRulesProvider);
  // Confirms the premise: if the stored rule had been loaded by now, the test would no longer
  // cover additions made before the first read.
  ASSERT_TRUE(global.value().isEmpty());
  global.putAll({matchRule(22, "A"), matchRule(23, "B")});
  Rule single = matchRule(24, "C");
  global.put(single);
  f.settle(global);
  // The batch puts 22 and 23 ahead of 21 in their given order, then the single put goes ahead of
  // both. Keys worked out from the empty list alone could collide with the key rule 21 already
  // has.
  EXPECT_EQ(storedGlobal(), (QList<qint64>{24, 22, 23, 21}));
  QList<qint64> shown;
  for (const auto& r : global.value()) shown << r.id;
  EXPECT_EQ(shown, storedGlobal()) << "the read-back shows the stored order";
  EXPECT_EQ(f.banners, 0);
}

TEST(RuleCollections, ReplaceAllKeepsIdsDeletesTheRestAndStoresTheOrder) {
  CollectionsDbFixture f;
  auto sub = f.c.listen(globalRulesProvider, [](const auto&, const auto&) {});
  auto& global = f.c.notifier(globalRulesProvider);
  f.settle(global);
  global.putAll({matchRule(31, "A"), matchRule(32, "B"), matchRule(33, "C")});
  f.settle(global);
  auto sub2 = f.c.listen(profileDisabledRuleIdsProvider(f.profileId), [](const auto&, const auto&) {});
  auto& disabled = f.c.notifier(profileDisabledRuleIdsProvider(f.profileId));
  // Both a rule that will be deleted (32) and one that will be kept (31) are switched off, so the
  // replacement has to tell them apart.
  disabled.put(32);
  disabled.put(31);
  f.settle(disabled);
  // Positions 2 and 0 hold rules 33 and 31, so the new list is 33, 34, 31 and rule 32 is the one
  // left out.
  global.replaceAll({global.value()[2], matchRule(34, "D"), global.value()[0]});
  f.settle(global);
  f.settle(disabled);
  QList<qint64> stored;
  for (const auto& r : test::runSync(f.db.rulesDao().queryGlobalRules().get())) stored << r.id;
  EXPECT_EQ(stored, (QList<qint64>{33, 34, 31}));
  // The test makes no call on the disabled ids after the replacement, so the loss of 32 has to
  // reach this collection by itself.
  EXPECT_EQ(disabled.value(), RuleIdList{31}) << "a kept rule keeps its switch-off; a deleted one loses it";
  EXPECT_EQ(f.banners, 0);
}

TEST(RuleCollections, DisabledIdsWriteEvenWhenAlreadyOff) {
  CollectionsDbFixture f;
  auto sub = f.c.listen(profileDisabledRuleIdsProvider(f.profileId), [](const auto&, const auto&) {});
  auto& global = f.c.notifier(globalRulesProvider);
  auto gsub = f.c.listen(globalRulesProvider, [](const auto&, const auto&) {});
  global.put(matchRule(11, "DIRECT"));
  f.settle(global);
  auto& disabled = f.c.notifier(profileDisabledRuleIdsProvider(f.profileId));
  disabled.put(11);
  // Switching off the same rule twice must show the id once, and the repeated write must not be
  // refused as a duplicate; the banner count at the end checks that.
  disabled.put(11);
  EXPECT_EQ(disabled.value(), RuleIdList{11});
  f.settle(disabled);
  EXPECT_EQ(disabled.value(), RuleIdList{11});
  disabled.del(11);
  f.settle(disabled);
  EXPECT_TRUE(disabled.value().isEmpty());
  EXPECT_EQ(f.banners, 0);
}

TEST(ProxyGroupCollections, RenameReachesMembersRulesDialersOverridesAndSelectionsInOneTransaction) {
  CollectionsDbFixture f;
  // The profile selects P in group A and shows A as its current group.
  Profile p = f.storedProfile();
  // The map goes from group name to selected proxy, so renaming the group has to move the entry to
  // a new key and keep "P" as its value.
  p.selectedMap = {{"A", "P"}};
  p.currentGroupName = "A";
  test::runSync(f.db.profilesDao().put(toCompanion(p)));
  auto& profiles = f.c.notifier(profilesProvider);
  // The row was changed directly through the DAO, so the in-memory profile list is given that
  // version here; the last check of the test reads the selection from this list.
  profiles.reorder({f.storedProfile()});

  auto gsub = f.c.listen(proxyGroupsProvider(f.profileId), [](const auto&, const auto&) {});
  auto dsub = f.c.listen(proxyDialersProvider(f.profileId), [](const auto&, const auto&) {});
  auto rsub = f.c.listen(profileRulesProvider(f.profileId), [](const auto&, const auto&) {});
  auto& groups = f.c.notifier(proxyGroupsProvider(f.profileId));
  auto& dialers = f.c.notifier(proxyDialersProvider(f.profileId));
  auto& rules = f.c.notifier(profileRulesProvider(f.profileId));
  f.storeProxies({50});
  f.settle(groups);
  EXPECT_TRUE(groups.put(groupNamed(1, "A", {"P"})));
  // New groups go to the end, unlike rules, so B gets a key after A's "a0".
  EXPECT_TRUE(groups.put(groupNamed(2, "B", {"A", "DIRECT"})));
  EXPECT_EQ(groups.value()[0].order, "a0");
  EXPECT_GT(groups.value()[1].order.value(), QString("a0"));
  dialers.set(50, QString("A"));
  rules.put(matchRule(1, "A"));
  f.settle(groups);
  f.settle(dialers);
  f.settle(rules);

  // A name clash is turned down before anything is queued: put returns false and no write is
  // pending.
  EXPECT_FALSE(groups.put(groupNamed(1, "B", {"P"})));  // the name is another group's
  EXPECT_EQ(groups.pendingWrites(), 0);

  // Keeping id 1 while changing the name is what makes this put a rename and not a new group.
  ProxyGroup renamed = groups.value()[0];  // as the editor holds it: with its key
  renamed.name = "C";
  EXPECT_TRUE(groups.put(renamed));
  EXPECT_EQ(groups.value()[1].proxies, (QStringList{"C", "DIRECT"}));  // at once
  f.settle(groups);
  f.settle(dialers);
  f.settle(rules);
  EXPECT_EQ(f.banners, 0);
  EXPECT_EQ(groups.value(), f.storedGroups());
  EXPECT_EQ(f.storedGroups()[1].proxies, (QStringList{"C", "DIRECT"}));
  EXPECT_EQ(f.storedRules()[0].ruleTarget, "C");
  EXPECT_EQ(rules.value(), f.storedRules());
  // The dial link is stored by target name, so without the rename it would still point at a group
  // "A" that no longer exists.
  EXPECT_EQ(f.storedDialers().value(50), "C");
  EXPECT_EQ(dialers.value(), f.storedDialers());
  const Profile stored = f.storedProfile();
  EXPECT_EQ(stored.selectedMap.value("C"), "P");
  // The old key has to go too; adding "C" beside "A" would leave a selection for a group that is
  // gone.
  EXPECT_FALSE(stored.selectedMap.contains("A"));
  EXPECT_EQ(stored.currentGroupName, "C");
  EXPECT_EQ(getProfile(f.c.read(profilesProvider), f.profileId)->selectedMap, stored.selectedMap);
}

TEST(ProxyGroupCollections, RefusedRenameLeavesNoHalfWrittenRows) {
  CollectionsDbFixture f;
  auto gsub = f.c.listen(proxyGroupsProvider(f.profileId), [](const auto&, const auto&) {});
  auto& groups = f.c.notifier(proxyGroupsProvider(f.profileId));
  auto& rules = f.c.notifier(profileRulesProvider(f.profileId));
  auto rsub = f.c.listen(profileRulesProvider(f.profileId), [](const auto&, const auto&) {});
  f.settle(groups);
  groups.put(groupNamed(1, "A", {"DIRECT"}));
  groups.put(groupNamed(2, "B", {"A"}));
  rules.put(matchRule(1, "A"));
  f.settle(groups);
  f.settle(rules);
  const auto groupsBefore = f.storedGroups();

  // The rule target update is refused: group rows, members and the rule stay as they were.
  EXPECT_TRUE(groups.put(groupNamed(1, "refused", {"DIRECT"})));
  f.settle(groups);
  EXPECT_EQ(f.banners, 1);
  EXPECT_EQ(f.storedGroups(), groupsBefore);
  EXPECT_EQ(groups.value(), groupsBefore);
  // The rule still names "A", matching the restored group. A partly kept rename would leave it
  // pointing at a name without a group.
  EXPECT_EQ(f.storedRules()[0].ruleTarget, "A");
}

TEST(ProxyGroupCollections, SetAllDelAllAndDialerRemoval) {
  CollectionsDbFixture f;
  auto gsub = f.c.listen(proxyGroupsProvider(f.profileId), [](const auto&, const auto&) {});
  auto csub = f.c.listen(profileGroupsCountProvider(f.profileId), [](const auto&, const auto&) {});
  auto& groups = f.c.notifier(proxyGroupsProvider(f.profileId));
  f.settle(groups);
  groups.setAll({groupNamed(1, "A", {}), groupNamed(2, "B", {}), groupNamed(3, "C", {})});
  f.settle(groups);
  EXPECT_EQ(groups.value(), f.storedGroups());
  EXPECT_EQ(f.storedGroups()[2].order, "a2");
  EXPECT_EQ(f.c.read(profileGroupsCountProvider(f.profileId)).valueOrNull(), 3);
  groups.delAll({2});
  // Not settled after the deletion, so the move works on the shown list A, C and turns it into C,
  // A while the deletion may still be on its way.
  groups.order(0, 1);
  f.settle(groups);
  EXPECT_EQ(groups.value(), f.storedGroups());
  EXPECT_EQ(f.storedGroups()[0].name, "C");
  EXPECT_EQ(f.c.read(profileGroupsCountProvider(f.profileId)).valueOrNull(), 2);

  f.storeProxies({1, 2});
  auto dsub = f.c.listen(proxyDialersProvider(f.profileId), [](const auto&, const auto&) {});
  auto& dialers = f.c.notifier(proxyDialersProvider(f.profileId));
  dialers.setAll({{1, "A"}, {2, "C"}});
  // An empty target removes the link of proxy 1 and leaves the link of proxy 2 alone.
  dialers.set(1, std::nullopt);
  f.settle(dialers);
  EXPECT_EQ(dialers.value(), (DialerMap{{2, "C"}}));
  EXPECT_EQ(f.storedDialers(), dialers.value());
}

TEST(ResourceCollections, ScriptsOrderDeleteAndRefusal) {
  CollectionsDbFixture f;
  auto sub = f.c.listen(scriptsProvider, [](const auto&, const auto&) {});
  auto& scripts = f.c.notifier(scriptsProvider);
  f.settle(scripts);
  for (int i = 0; i < 3; ++i) {
    Script s = Script::create(QString("s%1").arg(i));
    s.order = i;
    scripts.put(s);
  }
  f.settle(scripts);
  const auto a = scripts.value()[0];
  const auto b = scripts.value()[1];
  const auto c = scripts.value()[2];
  // Moves the first script to the last position and renumbers: a, b, c becomes b, c, a, with a's
  // order now 2.
  scripts.order(0, 2);
  EXPECT_EQ((QList<qint64>{scripts.value()[0].id, scripts.value()[1].id, scripts.value()[2].id}),
            (QList<qint64>{b.id, c.id, a.id}));
  EXPECT_EQ(scripts.value()[2].order, 2);
  scripts.del(12345);  // not there: nothing
  // The single pending write is the move's; deleting an unknown id must not add another.
  EXPECT_EQ(scripts.pendingWrites(), 1);
  // Put while the move is still pending, so undoing this refusal must leave the earlier move in
  // place; script a is still last at the end.
  scripts.put(Script::create("refused"));
  f.settle(scripts);
  EXPECT_EQ(f.banners, 1);
  EXPECT_EQ(scripts.value(), storedScriptsOf(f.db));
  ASSERT_EQ(scripts.value().size(), 3);
  EXPECT_EQ(scripts.value()[2].id, a.id);
}

// Without a hook of its own (the program installs none) a refused write is shown in the
// global state's error banner, with the localised text.
TEST(ResourceCollections, RefusedWriteShowsTheErrorBannerOfTheGlobalState) {
  CollectionsDbFixture f;
  // The expected banner text is compared word for word, so the English strings have to be loaded
  // first.
  AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  // Takes out the counting hook the fixture installed, so the failure goes to the default banner.
  setOptimisticFailureBanner(nullptr);
  QList<std::pair<QString, bool>> shown;
  GlobalState::instance().setDialogs({.showBanner = [&](const QString& text, bool error) { shown.push_back({text, error}); }});
  auto sub = f.c.listen(scriptsProvider, [](const auto&, const auto&) {});
  auto& scripts = f.c.notifier(scriptsProvider);
  f.settle(scripts);
  scripts.put(Script::create("refused"));
  f.settle(scripts);
  // Reset before the assertions, since a failing ASSERT leaves the test at once and the global
  // state would keep a callback into the local list.
  GlobalState::instance().setDialogs({});
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].first, QStringLiteral("Failed to save the change; it has been rolled back"));
  EXPECT_TRUE(shown[0].second);
  EXPECT_TRUE(scripts.value().isEmpty());
}

TEST(ResourceCollections, MitmFirstRenumbersAndCustomProxiesAppendAfterTheLastKey) {
  CollectionsDbFixture f;
  auto sub = f.c.listen(mitmModulesProvider, [](const auto&, const auto&) {});
  auto& modules = f.c.notifier(mitmModulesProvider);
  f.settle(modules);
  MitmModule m1;
  m1.id = 1;
  m1.name = "one";
  MitmModule m2 = m1;
  m2.id = 2;
  modules.put(m1);
  modules.put(m2);
  MitmModule top = m1;
  top.id = 3;
  // The true flag puts the module first. Modules are ordered by whole numbers, so the two already
  // there move from 0 and 1 to 1 and 2.
  modules.put(top, true);
  f.settle(modules);
  QList<qint64> ids;
  QList<int> orders;
  for (const auto& m : modules.value()) {
    ids << m.id;
    orders << m.order.value_or(-1);
  }
  EXPECT_EQ(ids, (QList<qint64>{3, 1, 2}));
  EXPECT_EQ(orders, (QList<int>{0, 1, 2}));

  auto psub = f.c.listen(customProxiesProvider, [](const auto&, const auto&) {});
  auto& proxies = f.c.notifier(customProxiesProvider);
  f.settle(proxies);
  CustomProxy p;
  p.id = 1;
  p.definition = Json::parse(R"({"name":"P","type":"http","server":"a","port":1})");
  CustomProxy q = p;
  q.id = 2;
  q.definition["name"] = "Q";
  proxies.putAll({p});
  // An empty batch adds nothing: the next one still starts right after the first proxy's key.
  proxies.putAll({});
  proxies.putAll({q, p});
  const auto list = proxies.value();
  // Proxy 1 is given twice, so until the write is read back the list shows P, Q, P, each with a
  // key after the one before it.
  ASSERT_EQ(list.size(), 3);
  EXPECT_LT(list[0].order.value(), list[1].order.value());
  EXPECT_LT(list[1].order.value(), list[2].order.value());
  f.settle(proxies);
  EXPECT_EQ(f.banners, 0);
  EXPECT_EQ(proxies.value().size(), 2);  // the database keeps one row per id
}
