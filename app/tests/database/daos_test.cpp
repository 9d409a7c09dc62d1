/*
 * Exercises the data access objects for profiles, rules, custom proxies, dialers and proxy groups
 * against a temporary SQLite file. Writes go through the objects, often queued in a Batch and then
 * executed, while the stored form is checked over a separate raw connection. That second path
 * shows sealing, NULL and JSON as they lie in the file, which a plain round trip would hide. Rows
 * are also planted as raw SQL to test how reads treat data the objects did not write.
 */
#include "base/local_config_encryption.h"
#include "database/daos.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::runSync;

class FixedKey : public ConfigKeyLoader {
 public:
  // The key is the same at each call, so a value sealed through one database object can be opened
  // through another on the same file.
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x07'); }
};

// An omitted order is stored as no order, which puts the profile after those that have one. The
// map and set are filled so that a round trip covers them too.
RawProfile profile(std::int64_t id, std::optional<std::int64_t> order = std::nullopt) {
  RawProfile p;
  p.id = id;
  p.type = ProfileType::custom;
  p.label = QStringLiteral("p%1").arg(id);
  p.order = order;
  p.selectedMap = {{"G", "a"}};
  p.unfoldSet = {"G"};
  return p;
}

RawRule rule(std::int64_t id, QString target) {
  RawRule r;
  r.id = id;
  r.ruleAction = RuleAction::DOMAIN_SUFFIX;
  r.content = QStringLiteral("r%1.com").arg(id);
  r.ruleTarget = std::move(target);
  return r;
}

TEST(DatabaseRules, ResavingAListKeepsTheDisabledMarksOfRulesThatStay) {
  DbFile file;
  LocalConfigEncryption encryption(std::make_shared<FixedKey>());
  Database db(file.path(), &encryption);
  runSync(db.profilesDao().put(profile(1)));
  Batch first;
  // The rules carry no order of their own; their position in the list decides it.
  db.rulesDao().setProfileRulesWithBatch(1, first, {rule(10, "a"), rule(11, "b"), rule(12, "c")});
  runSync(db.execute(std::move(first)));
  runSync(db.rulesDao().putDisabled(1, 11));
  runSync(db.rulesDao().putDisabled(1, 11));  // already stored: still one row
  runSync(db.rulesDao().putDisabled(1, 12));

  Batch again;  // 12 removed, 13 new, 11 edited and moved first
  db.rulesDao().setProfileRulesWithBatch(1, again, {rule(11, "changed"), rule(10, "a"), rule(13, "d")});
  runSync(db.execute(std::move(again)));

  // The rows come back in the order of the second list, 11, 10, 13, rather than by id or by first
  // insertion.
  std::vector<std::int64_t> ids;
  for (const auto& r : runSync(db.rulesDao().queryProfileRules(1).get())) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{11, 10, 13}));
  // The mark belongs to the rule's id, so editing and moving 11 keeps it, while the mark of 12
  // went with its rule.
  EXPECT_EQ(runSync(db.rulesDao().queryDisabledRuleIds(1).get()), std::vector<std::int64_t>{11});
  ids.clear();
  // Added rules are the profile's rules without the disabled ones: 11 drops out of 11, 10, 13.
  for (const auto& r : runSync(db.rulesDao().queryAddedRules(1).get())) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{10, 13}));
  // The new name comes before the old one. Only rule 11 points at the old name, hence one changed
  // row.
  EXPECT_EQ(runSync(db.rulesDao().renameRuleTarget(1, "z", "changed")), 1);
  // The result holds just the asked names that are in use, by profile: z from rule 11 and a from
  // rule 10. Target d was not asked for and none matches no rule.
  EXPECT_EQ(runSync(db.rulesDao().targetsNaming({"z", "a", "none"})),
            (std::map<std::int64_t, QSet<QString>>{{1, {"z", "a"}}}));
}

TEST(DatabaseProfiles, IdentityIsStoredSealedAndClearOnesAreResealed) {
  DbFile file;
  LocalConfigEncryption encryption(std::make_shared<FixedKey>());
  Database db(file.path(), &encryption);
  auto p = profile(1);
  p.ageSecretKey = "AGE-SECRET-KEY-1ABC";
  runSync(db.profilesDao().put(p));
  auto empty = profile(2);
  empty.ageSecretKey = "";
  runSync(db.profilesDao().put(empty));

  // Reading the column over a raw connection shows the stored text itself; the object would return
  // it already opened.
  const QString stored = file.one("SELECT age_secret_key FROM profiles WHERE id = 1");
  EXPECT_FALSE(stored.contains("AGE-SECRET-KEY"));
  // The sealed bytes are kept as Base64 text, so they must be decoded before the check for the
  // encrypted form.
  EXPECT_TRUE(LocalConfigEncryption::isEncrypted(QByteArray::fromBase64(stored.toLatin1())));
  EXPECT_EQ(file.one("SELECT age_secret_key FROM profiles WHERE id = 2"), "NULL");
  EXPECT_EQ(runSync(db.profilesDao().get(1))->ageSecretKey, p.ageSecretKey);

  // Written in clear by an earlier version: read as it is, sealed on request.
  runSync(db.run([](Session& s) { s.exec("UPDATE profiles SET age_secret_key = 'AGE-SECRET-KEY-1OLD' WHERE id = 2"); }));
  EXPECT_EQ(runSync(db.profilesDao().get(2))->ageSecretKey, QString("AGE-SECRET-KEY-1OLD"));
  // The count covers only what was changed: profile 1 is already sealed and is left out.
  EXPECT_EQ(runSync(db.profilesDao().resealClearIdentities()), 1);
  EXPECT_FALSE(file.one("SELECT age_secret_key FROM profiles WHERE id = 2").contains("AGE"));
  EXPECT_EQ(runSync(db.profilesDao().get(2))->ageSecretKey, QString("AGE-SECRET-KEY-1OLD"));
  // A second pass finds nothing in clear, so running it repeatedly is harmless to sealed values.
  EXPECT_EQ(runSync(db.profilesDao().resealClearIdentities()), 0);
  runSync(db.run([](Session& s) { s.exec("UPDATE profiles SET age_secret_key = 'AGE-SECRET-KEY-1AGAIN' WHERE id = 2"); }));
  {
    // Nothing asks for resealing here: opening the database with a key does it by itself.
    Database reopened(file.path(), &encryption);
    runSync(reopened.open());
  }
  EXPECT_FALSE(file.one("SELECT age_secret_key FROM profiles WHERE id = 2").contains("AGE"));

  // Without the local key an identity is refused rather than stored in clear.
  Database keyless(file.path());
  auto q = profile(3);
  q.ageSecretKey = "AGE-SECRET-KEY-1NEW";
  EXPECT_THROW(runSync(keyless.profilesDao().put(q)), DatabaseException);
  // The refused put leaves no partial row behind.
  EXPECT_FALSE(runSync(keyless.profilesDao().get(3)).has_value());
}

TEST(DatabaseProfiles, ListOrderAndRoundTrip) {
  DbFile file;
  Database db(file.path());
  // Inserted out of order on purpose. Those with an order come first, 9 (1) then 5 (2); those
  // without follow by id, 1 then 3.
  for (auto [id, order] : std::vector<std::pair<int, std::optional<std::int64_t>>>{{5, 2}, {3, std::nullopt}, {9, 1}, {1, std::nullopt}})
    runSync(db.profilesDao().put(profile(id, order)));
  auto rows = runSync(db.profilesDao().query().get());
  std::vector<std::int64_t> ids;
  for (const auto& r : rows) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{9, 5, 1, 3}));
  // The SQL ordering and both compare overloads must agree, or a list sorted in memory would
  // differ from the same list read back.
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                             [](const RawProfile& a, const RawProfile& b) { return ProfilesDao::compare(a, b); }));
  std::vector<Profile> records;
  for (const auto& r : rows) records.push_back(toProfile(r));
  EXPECT_TRUE(std::is_sorted(records.begin(), records.end(),
                             [](const Profile& a, const Profile& b) { return ProfilesDao::compare(a, b); }));
  // The comparison is strict: a record never precedes itself, as the standard sorting algorithms
  // require. Index 2 is profile 1, which has no order.
  EXPECT_FALSE(ProfilesDao::compare(records[2], records[2]));
  EXPECT_EQ(rows[0], profile(9, 1));
  EXPECT_EQ(runSync(db.profilesDao().customIds()).size(), 4u);
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

TEST(DatabaseCustomProxies, CredentialsAreSealedAndUnreadableRowsSkipped) {
  DbFile file;
  LocalConfigEncryption encryption(std::make_shared<FixedKey>());
  Database db(file.path(), &encryption);
  RawCustomProxy proxy;
  proxy.id = 1;
  // The password inside the nested object must be sealed as well as the top-level one, while the
  // name stays readable.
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
  // The capture starts before the read, because the skipped row is reported during the query.
  test::LogCapture log;
  const auto rows = runSync(db.customProxiesDao().query().get());
  ASSERT_EQ(rows.size(), 2u);
  // An unset list was stored as [], so it reads back as an empty list and no longer as unset. The
  // expected value is adjusted to match.
  proxy.emptyOptions = QStringList{};
  EXPECT_EQ(rows[0], proxy);
  // A password already stored in clear is returned as it is.
  EXPECT_EQ(rows[1].definition["password"], "clear");
  // Row 3 holds an array where an object is needed. It alone is left out; the other two still come
  // back.
  EXPECT_TRUE(log.contains("Skipped unreadable custom_proxies row: definition: expected a JSON object"));
}

TEST(DatabaseCustomProxies, DialersPerProfile) {
  DbFile file;
  Database db(file.path());
  // Dialer rows refer to a profile, so the profiles have to exist first.
  for (int id : {1, 2}) runSync(db.profilesDao().put(profile(id)));
  Batch proxies;
  RawCustomProxy a, b;
  a.id = 10;
  b.id = 11;
  runSync(db.customProxiesDao().putAllWithBatch(proxies, {a, b}));
  runSync(db.execute(std::move(proxies)));
  Batch dialers;
  // Each pair is a proxy id and a target; the profile comes from the first argument.
  db.proxyDialersDao().setProfileDialersWithBatch(1, dialers, {{10, "A"}, {11, "A"}});
  db.proxyDialersDao().setProfileDialersWithBatch(2, dialers, {{10, "C"}});
  runSync(db.execute(std::move(dialers)));
  // Profile 2 names only C, so it has no entry at all rather than an empty set.
  EXPECT_EQ(runSync(db.proxyDialersDao().targetsNaming({"A", "B"})),
            (std::map<std::int64_t, QSet<QString>>{{1, {"A"}}}));
  EXPECT_TRUE(runSync(db.proxyDialersDao().targetsNaming({})).empty());
  // Both dialers of profile 1 pointed at A, so two rows change.
  EXPECT_EQ(runSync(db.proxyDialersDao().renameTarget(1, "New", "A")), 2);
  runSync(db.proxyDialersDao().set(2, 11, QString("G")));
  // Setting the same dialer twice still leaves a single row.
  runSync(db.proxyDialersDao().set(2, 11, QString("G")));
  // Passing no target removes the dialer, which leaves only proxy 11 for profile 2.
  runSync(db.proxyDialersDao().set(2, 10, std::nullopt));
  const auto rows = runSync(db.proxyDialersDao().query(2).get());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (RawProxyDialer{2, 11, "G"}));
  Batch clear;
  // The list replaces what the profile had, so an empty one clears its dialers.
  db.proxyDialersDao().setProfileDialersWithBatch(1, clear, {});
  runSync(db.execute(std::move(clear)));
  EXPECT_TRUE(runSync(db.proxyDialersDao().query(1).get()).empty());
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

TEST(DatabaseProxyGroups, ListsKeepNullAndDamagedOptionsFallBack) {
  DbFile file;
  Database db(file.path());
  for (int id : {1, 2}) runSync(db.profilesDao().put(profile(id)));
  RawProxyGroup g;
  g.id = 5;
  g.name = "G";
  g.proxies = QStringList{"a", "b"};
  g.definition = R"({"timeout":5000})";
  g.order = "b";
  RawProxyGroup h = g;
  h.id = 6;
  h.name = "H";
  // Unset differs from an empty list and must reach the file as NULL, not as [].
  h.proxies.reset();
  h.order.reset();
  Batch batch;
  // The group without an order key is passed first, yet is read back last: here the key decides,
  // not the position in the list.
  db.proxyGroupsDao().setProfileGroupsWithBatch(1, batch, {h, g});
  runSync(db.execute(std::move(batch)));
  EXPECT_EQ(file.one("SELECT ifnull(proxies, 'NULL') FROM proxy_groups WHERE id = 6"), "NULL");
  file.raw({"INSERT INTO proxy_groups (id, profile_id, name, type, use, definition) VALUES (7, 2, 'X', 'select', "
            "'oops', 'oops')"});
  test::LogCapture log;
  auto rows = runSync(db.proxyGroupsDao().query(1).get());
  ASSERT_EQ(rows.size(), 2u);
  // The profile id was never set on the group; it was taken from the argument when the batch was
  // filled.
  g.profileId = 1;
  EXPECT_EQ(rows[0], g);  // keyed groups first, NULL keys last
  EXPECT_EQ(rows[1].id, 6);
  rows = runSync(db.proxyGroupsDao().query(2).get());
  ASSERT_EQ(rows.size(), 1u);
  // Unlike an unreadable custom proxy, the damaged group is kept: each option that fails to parse
  // falls back to its own empty value.
  EXPECT_EQ(rows[0].use, QStringList{});
  EXPECT_EQ(rows[0].definition, "{}");
  EXPECT_TRUE(log.contains("Discarded damaged proxy group options and restored defaults: "));
  // The argument is the profile to leave out, so only the name from profile 2 is returned.
  EXPECT_EQ(runSync(db.proxyGroupsDao().names(1)), QSet<QString>{"X"});
  EXPECT_EQ(runSync(db.proxyGroupsDao().profileGroupsCount(1).get()), std::vector<std::int64_t>{2});
  // Deletion goes by group id across profiles: 5 belongs to profile 1 and 7 to profile 2.
  runSync(db.proxyGroupsDao().delAll({5, 7}));
  EXPECT_EQ(runSync(db.proxyGroupsDao().names()), QSet<QString>{"H"});
}

}  // namespace
}  // namespace veldra
