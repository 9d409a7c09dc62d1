/*
 * Stores rules and profiles in a database file through the data access objects, then checks them
 * by typed queries or by raw SQL on the same file, which goes around the row conversion. Single
 * writes are calls of their own, while lists are gathered in a Batch that does its work once it is
 * executed. Profiles are stored before the rules that name them, because the kind of profile
 * decides whether a rule counts in provider lookups. A rule without a profile id is global. The
 * later checks in a test build on the rows left by the earlier ones, so the order of steps
 * matters.
 */
#include "database/profiles_dao.h"
#include "database/rules_dao.h"
#include "db_fixture.h"

namespace veldra {
namespace {

using test::DbFile;
using test::FixedKey;
using test::profileRow;
using test::runSync;

// Sets just the id, type and label; the other fields keep the defaults of RawProfile. The type is
// what the provider test varies.
RawProfile storedProfile(std::int64_t id, ProfileType type) {
  RawProfile p;
  p.id = id;
  p.type = type;
  p.label = QStringLiteral("p%1").arg(id);
  return p;
}

// The profile id is set after parsing because the rule line itself carries none; std::nullopt
// makes the rule global.
Rule ruleLine(std::int64_t id, std::optional<std::int64_t> profileId, const QString& line) {
  Rule r = Rule::parse(line, id);
  r.profileId = profileId;
  return r;
}

// The content follows from the id, so rule 7 holds r7.com. Profile and order stay unset unless the
// test fills them.
RawRule rule(std::int64_t id, QString target) {
  RawRule r;
  r.id = id;
  r.ruleAction = RuleAction::DOMAIN_SUFFIX;
  r.content = QStringLiteral("r%1.com").arg(id);
  r.ruleTarget = std::move(target);
  return r;
}

TEST(RulesDaoPut, ARuleKeepsItsOwnProfileUnlessAnotherIsGiven) {
  DbFile file;
  Database db(file.path());
  runSync(db.profilesDao().put(storedProfile(1, ProfileType::custom)));
  runSync(db.profilesDao().put(storedProfile(2, ProfileType::custom)));
  RawRule own = rule(7, "DIRECT");
  own.profileId = 1;
  runSync(db.rulesDao().putRule(own));
  RawRule moved = rule(8, "DIRECT");
  moved.profileId = 1;
  // The second argument wins over the profile id in the row: 8 was built for profile 1 and must
  // land in profile 2.
  runSync(db.rulesDao().putRule(moved, 2));
  runSync(db.rulesDao().putRule(rule(9, "DIRECT")));
  // Joining text with NULL gives NULL in SQLite, hence the ifnull for the global rule.
  EXPECT_EQ(file.column("SELECT id || ':' || ifnull(profile_id, 'global') FROM rules ORDER BY id"),
            (QStringList{"7:1", "8:2", "9:global"}));
  EXPECT_TRUE(runSync(db.rulesDao().queryGlobalRules().get()).size() == 1);
}

// Every column kind of a rule row reads back as written (NULLs, empty and non-ASCII text,
// flags), and a row that does not read (an unknown type name, bytes where text belongs) is
// skipped while the rest are listed.
TEST(RulesDaoRead, RowsReadBackAsWrittenAndUnreadableRowsAreSkipped) {
  DbFile file;
  Database db(file.path());
  runSync(db.profilesDao().put(storedProfile(1, ProfileType::custom)));
  std::vector<RawRule> written;
  {
    RawRule r = rule(1, QStringLiteral("Gruppe \u00e9\u00e8 \U0001F600"));
    r.content = QStringLiteral("b\u00fccher.example");
    r.noResolve = true;
    written.push_back(r);
  }
  {
    RawRule r = rule(2, QString());
    r.ruleAction = RuleAction::RULE_SET;
    r.content = std::nullopt;
    // Present but empty text must not come back as NULL: an optional holding "" is not equal to
    // std::nullopt.
    r.ruleTarget = QStringLiteral("");
    r.ruleProvider = QStringLiteral("ads");
    r.src = true;
    written.push_back(r);
  }
  {
    RawRule r = rule(3, QStringLiteral("DIRECT"));
    r.ruleAction = RuleAction::SUB_RULE;
    r.content = QStringLiteral("(AND,((DOMAIN,a.com),(NETWORK,udp)))");
    r.subRule = QStringLiteral("inner");
    r.ruleTarget = std::nullopt;
    written.push_back(r);
  }
  for (int id = 4; id <= 6; ++id) written.push_back(rule(id, QStringLiteral("T%1").arg(id)));
  for (std::size_t i = 0; i < written.size(); ++i) {
    written[i].profileId = 1;
    // Keys a0 to a5 rise with the index, so the rows have a defined order that matches the vector
    // compared below.
    written[i].order = QStringLiteral("a%1").arg(i);
    runSync(db.rulesDao().putRule(written[i]));
  }
  EXPECT_EQ(runSync(db.rulesDao().queryProfileRules(1).get()), written);

  // Both edits go around the typed writes, which could not produce such rows. SQLite stores a blob
  // in a TEXT column unconverted, so the reader really meets bytes there.
  file.raw({"UPDATE rules SET rule_action = 'NO_SUCH_TYPE' WHERE id = 4",
            "UPDATE rules SET content = x'6869' WHERE id = 5"});
  // Capturing starts before the query, since the warnings are logged while the rows are read.
  test::LogCapture log;
  // Ids 4 and 5 sit at indexes 3 and 4, so 0, 1, 2 and 5 remain, still in order.
  const std::vector<RawRule> expected{written[0], written[1], written[2], written[5]};
  EXPECT_EQ(runSync(db.rulesDao().queryProfileRules(1).get()), expected);
  EXPECT_TRUE(log.contains("Skipped unreadable rules row: rule_action: `NO_SUCH_TYPE` is not a known name"));
  EXPECT_TRUE(log.contains("Skipped unreadable rules row: content: expected text"));
}

TEST(RulesDaoProviders, RenameAndUseOfARuleProviderCountOnlyCustomProfilesOwnRules) {
  DbFile file;
  Database db(file.path());
  runSync(db.profilesDao().put(storedProfile(1, ProfileType::custom)));
  runSync(db.profilesDao().put(storedProfile(2, ProfileType::url)));
  // Rules 10 and 11 name P in a custom profile, once as a plain rule set and once inside a logic
  // rule. 13 has P only as the start of a domain. 20 and 21 belong to a url profile, and 30 and 31
  // are global.
  const std::vector<Rule> rules = {
      ruleLine(10, 1, "RULE-SET,P,DIRECT"),
      ruleLine(11, 1, "AND,((RULE-SET,P),(DOMAIN,x.com)),G"),
      ruleLine(12, 1, "AND,((RULE-SET,Px),(DOMAIN,y.com)),G"),  // the pattern matches, the name does not
      ruleLine(13, 1, "DOMAIN,P.example,G"),
      ruleLine(20, 2, "RULE-SET,P,DIRECT"),
      ruleLine(30, std::nullopt, "RULE-SET,P,DIRECT"),
      ruleLine(31, std::nullopt, "RULE-SET,OnlyGlobal,DIRECT"),
      ruleLine(21, 2, "OR,((RULE-SET,OnlyOther)),DIRECT"),
  };
  std::vector<RawRule> rows;
  for (const auto& r : rules) rows.push_back(toCompanion(r));
  Batch batch;
  db.rulesDao().putAllWithBatch(batch, rows, {});
  runSync(db.execute(std::move(batch)));

  EXPECT_EQ(runSync(db.rulesDao().profileIdsUsingRuleProvider("P")), QSet<std::int64_t>{1});
  // The sole user of this name is global rule 31, and below it OnlyOther is used just by rule 21
  // of the url profile, so neither yields a profile.
  EXPECT_TRUE(runSync(db.rulesDao().profileIdsUsingRuleProvider("OnlyGlobal")).isEmpty());
  EXPECT_TRUE(runSync(db.rulesDao().profileIdsUsingRuleProvider("OnlyOther")).isEmpty());
  // An empty set of profiles means none, not all: no row changes although P is in use.
  EXPECT_EQ(runSync(db.rulesDao().renameRuleProvider({}, "Q", "P")), 0);

  // The count is of rows really changed: 10 through its provider column and 11 through its
  // content. Rule 12 is not counted.
  EXPECT_EQ(runSync(db.rulesDao().renameRuleProvider({1}, "Q", "P")), 2);
  const QStringList after = file.column(
      "SELECT id || ' ' || ifnull(rule_provider, '-') || ' ' || ifnull(content, '-') FROM rules ORDER BY id");
  EXPECT_EQ(after, (QStringList{"10 Q -", "11 - ((RULE-SET,Q),(DOMAIN,x.com))", "12 - ((RULE-SET,Px),(DOMAIN,y.com))",
                                "13 - P.example", "20 P -", "21 - ((RULE-SET,OnlyOther))", "30 P -",
                                "31 OnlyGlobal -"}));
  // Rules 20 and 30 still name P, but they lie outside the custom profiles, so P counts as unused.
  EXPECT_TRUE(runSync(db.rulesDao().profileIdsUsingRuleProvider("P")).isEmpty());
  EXPECT_EQ(runSync(db.rulesDao().profileIdsUsingRuleProvider("Q")), QSet<std::int64_t>{1});

  // The Session forms join the caller's transaction: a later failure undoes the renames.
  auto renameAll = [](Session& s) {
    EXPECT_EQ(RulesDao::renameRuleProvider(s, {1}, "Z", "Q"), 2);
    // Rules 11, 12 and 13 have the target G, which makes three; rule 10 goes to DIRECT.
    EXPECT_EQ(RulesDao::renameRuleTarget(s, 1, "H", "G"), 3);
    throw DatabaseException("a later step failed");
  };
  EXPECT_THROW(runSync(db.transaction(renameAll)), DatabaseException);
  EXPECT_EQ(runSync(db.rulesDao().profileIdsUsingRuleProvider("Q")), QSet<std::int64_t>{1});
  EXPECT_EQ(file.one("SELECT COUNT(*) FROM rules WHERE rule_target = 'G'"), "3");

  // Rows and records convert field by field; the given profile id wins.
  const auto stored = runSync(db.rulesDao().queryProfileRules(1).get());
  ASSERT_EQ(stored.size(), 4u);
  // The provider was renamed and the order comes from the stored row, so those two are carried
  // over; all other fields must equal the parsed record.
  Rule expected = rules[0];
  expected.ruleProvider = "Q";
  expected.order = stored[0].order;
  EXPECT_EQ(toRule(stored[0]), expected);
  // rules[5] is global rule 30: it takes profile 2 when one is given and stays global otherwise.
  EXPECT_EQ(toCompanion(rules[5], 2).profileId, 2);
  EXPECT_EQ(toCompanion(rules[5]).profileId, std::nullopt);
}

TEST(DatabaseRules, ResavingAListKeepsTheDisabledMarksOfRulesThatStay) {
  DbFile file;
  // Declared before the database that gets its address, so it is destroyed after it.
  LocalConfigEncryption encryption(std::make_shared<FixedKey>());
  Database db(file.path(), &encryption);
  runSync(db.profilesDao().put(profileRow(1)));
  Batch first;
  db.rulesDao().setProfileRulesWithBatch(1, first, {rule(10, "a"), rule(11, "b"), rule(12, "c")});
  runSync(db.execute(std::move(first)));
  runSync(db.rulesDao().putDisabled(1, 11));
  runSync(db.rulesDao().putDisabled(1, 11));  // already stored: still one row
  runSync(db.rulesDao().putDisabled(1, 12));

  Batch again;  // 12 removed, 13 new, 11 edited and moved first
  // Rule 11 keeps its id but gets a new target, so the mark has to follow the id and not the
  // content.
  db.rulesDao().setProfileRulesWithBatch(1, again, {rule(11, "changed"), rule(10, "a"), rule(13, "d")});
  runSync(db.execute(std::move(again)));

  std::vector<std::int64_t> ids;
  for (const auto& r : runSync(db.rulesDao().queryProfileRules(1).get())) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{11, 10, 13}));
  // The mark of 12 went with its rule; 11 appears once despite being put twice.
  EXPECT_EQ(runSync(db.rulesDao().queryDisabledRuleIds(1).get()), std::vector<std::int64_t>{11});
  ids.clear();
  for (const auto& r : runSync(db.rulesDao().queryAddedRules(1).get())) ids.push_back(r.id);
  // The disabled rule 11 is left out here, although the full list above still has it.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{10, 13}));
  EXPECT_EQ(runSync(db.rulesDao().renameRuleTarget(1, "z", "changed")), 1);
  // Only the asked names that occur as targets come back: z from the disabled rule 11 and a from
  // rule 10. The target d was not asked for, and nothing uses none.
  EXPECT_EQ(runSync(db.rulesDao().targetsNaming({"z", "a", "none"})),
            (std::map<std::int64_t, QSet<QString>>{{1, {"z", "a"}}}));
}

}  // namespace
}  // namespace veldra
