/*
 * Checks how a rule moves between its text line, its fields and its JSON form. parse fills the
 * fields, rawValue prints them, and several tests run one after the other to see whether the same
 * rule comes back. The payload checks set the fields directly, since parse could split or alter
 * the value first. The last tests cover the sort key a rule receives and the target chosen from
 * several MATCH lines.
 */
#include <gtest/gtest.h>

#include "base/order_keys.h"
#include "l10n/app_localizations.h"
#include "models/rule.h"

namespace veldra {
namespace {

// One line and the rule expected from it. An empty payload or target means the field is absent,
// and printed is the normalised line, which can differ from the input.
struct ParseCase {
  const char* line;
  RuleAction type;
  std::optional<QString> payload;
  std::optional<QString> target;
  bool src;
  bool noResolve;
  const char* printed;
};

TEST(RuleTest, ParseAndPrintTable) {
  // A line without a type falls back to an empty DOMAIN rule to DIRECT, while an unknown type such
  // as DOMAIN_SUFFIX becomes DOMAIN but keeps its payload and target. Commas inside brackets or
  // braces do not split fields, so a{1,3} stays whole. Options are case-sensitive: No-Resolve is
  // ignored. For DOMAIN, no-resolve sets the flag but is left out of the printed line, and src is
  // printed before no-resolve whatever the input order.
  const std::vector<ParseCase> cases{
      {"", RuleAction::DOMAIN, {}, "DIRECT", false, false, "DOMAIN,,DIRECT"},
      {",lan,PROXY", RuleAction::DOMAIN, {}, "DIRECT", false, false, "DOMAIN,,DIRECT"},
      {"domain-suffix,lan,Proxy", RuleAction::DOMAIN_SUFFIX, "lan", "Proxy", false, false, "DOMAIN-SUFFIX,lan,Proxy"},
      {"DOMAIN_SUFFIX,lan,Proxy", RuleAction::DOMAIN, "lan", "Proxy", false, false, "DOMAIN,lan,Proxy"},
      {"MATCH,DIRECT", RuleAction::MATCH, {}, "DIRECT", false, false, "MATCH,DIRECT"},
      {"MATCH", RuleAction::MATCH, {}, {}, false, false, "MATCH"},
      {"AND,((DOMAIN,lan), (NETWORK,udp)),DIRECT", RuleAction::AND, "((DOMAIN,lan),(NETWORK,udp))", "DIRECT", false,
       false, "AND,((DOMAIN,lan),(NETWORK,udp)),DIRECT"},
      {"SUB-RULE,(NETWORK,tcp),inner", RuleAction::SUB_RULE, "(NETWORK,tcp)", "inner", false, false,
       "SUB-RULE,(NETWORK,tcp),inner"},
      {"RULE-SET,cn,DIRECT,no-resolve,src", RuleAction::RULE_SET, "cn", "DIRECT", true, true,
       "RULE-SET,cn,DIRECT,src,no-resolve"},
      {"DOMAIN-REGEX,^a{1,3}$,DIRECT", RuleAction::DOMAIN_REGEX, "^a{1,3}$", "DIRECT", false, false,
       "DOMAIN-REGEX,^a{1,3}$,DIRECT"},
      {"DOMAIN,lan,DIRECT,no-resolve", RuleAction::DOMAIN, "lan", "DIRECT", false, true, "DOMAIN,lan,DIRECT"},
      {"IP-CIDR,10.0.0.0/8,DIRECT,No-Resolve", RuleAction::IP_CIDR, "10.0.0.0/8", "DIRECT", false, false,
       "IP-CIDR,10.0.0.0/8,DIRECT"},
      {"  ip-cidr , 10.0.0.0/8 , DIRECT , no-resolve ", RuleAction::IP_CIDR, "10.0.0.0/8", "DIRECT", false, true,
       "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Rule r = Rule::parse(QString::fromUtf8(c.line), 7);
    EXPECT_EQ(r.id, 7);
    EXPECT_EQ(r.ruleAction, c.type);
    EXPECT_EQ(r.payload(), c.payload);
    EXPECT_EQ(r.target(), c.target);
    EXPECT_EQ(r.src, c.src);
    EXPECT_EQ(r.noResolve, c.noResolve);
    EXPECT_EQ(r.rawValue(), QString::fromUtf8(c.printed));
    EXPECT_FALSE(r.profileId);
    EXPECT_FALSE(r.order);
  }
  // Payload and target land in the fields of their type.
  const Rule set = Rule::parse("RULE-SET,cn,DIRECT", 0);
  EXPECT_EQ(set.ruleProvider, QString("cn"));
  EXPECT_FALSE(set.content);
  const Rule sub = Rule::parse("SUB-RULE,(NETWORK,tcp),inner", 0);
  EXPECT_EQ(sub.subRule, QString("inner"));
  EXPECT_FALSE(sub.ruleTarget);
}

TEST(RuleTest, FreshIdsUnlessGiven) {
  const Rule a = Rule::parse("MATCH,DIRECT");
  const Rule b = Rule::parse("MATCH,DIRECT");
  // Without an id argument parse makes one up, so two equal lines still give distinct rules.
  EXPECT_GT(a.id, 0);
  EXPECT_NE(a.id, b.id);
  const Rule blank = Rule::init();
  EXPECT_EQ(blank.id, -1);
  // The empty payload keeps its place, so the printed line reads back as the same rule.
  EXPECT_EQ(blank.rawValue(), "DOMAIN,,DIRECT");
}

TEST(RuleTest, PayloadChecks) {
  QStringList many;
  // Builds 29 numbers to probe the limit: all 29 joined are refused, and mid(1) drops the first,
  // leaving 28, which pass.
  for (int i = 0; i < 29; ++i) many << QString::number(i + 1);
  // Port payloads are checked for form: a reversed range, 70000, hex and a leading plus all pass,
  // but an open or double range does not. DSCP has a bound as well: 64 parses and gives dscpRange,
  // x does not parse and gives numberRange.
  const std::vector<std::tuple<RuleAction, QString, std::optional<RulePayloadError>>> cases{
      {RuleAction::DST_PORT, "80/443", {}},
      {RuleAction::DST_PORT, "80,443", {}},
      {RuleAction::DST_PORT, "[80] / 8000-9000", {}},
      {RuleAction::DST_PORT, "9000-8000", {}},
      {RuleAction::DST_PORT, "70000", {}},
      {RuleAction::DST_PORT, "0x50/+443", {}},
      {RuleAction::DST_PORT, "*", RulePayloadError::numberRange},
      {RuleAction::DST_PORT, "80-90-100", RulePayloadError::numberRange},
      {RuleAction::DST_PORT, "80-", RulePayloadError::numberRange},
      {RuleAction::DST_PORT, "-5", RulePayloadError::numberRange},
      {RuleAction::DST_PORT, ",", RulePayloadError::numberRange},
      {RuleAction::DST_PORT, many.join('/'), RulePayloadError::numberRange},
      {RuleAction::DST_PORT, many.mid(1).join('/'), {}},
      {RuleAction::UID, "abc", RulePayloadError::numberRange},
      {RuleAction::SRC_PORT, "1-x", RulePayloadError::numberRange},
      {RuleAction::DSCP, "0-63", {}},
      {RuleAction::DSCP, "10/64", RulePayloadError::dscpRange},
      {RuleAction::DSCP, "x", RulePayloadError::numberRange},
      {RuleAction::NETWORK, "TCP", {}},
      {RuleAction::NETWORK, "icmp", RulePayloadError::network},
      {RuleAction::NETWORK, "", {}},
      {RuleAction::DOMAIN, "*", {}},
  };
  for (const auto& [type, payload, expected] : cases) {
    SCOPED_TRACE(payload.toStdString());
    Rule r = Rule::init();
    r.ruleAction = type;
    r.content = payload;
    EXPECT_EQ(r.payloadError(), expected);
  }
}

// What an editor stores must come back from its line as the same rule: a comma inside a
// one-field payload is refused, a comma between numbers is printed as "/".
TEST(RuleTest, CommaInPayloadReadsBackOrIsRefused) {
  struct Case {
    RuleAction type;
    QString content;
    bool refused;
    QString printed;  // when accepted
  };
  const std::vector<Case> cases{
      {RuleAction::DOMAIN_SUFFIX, "example.com,REJECT", true, {}},
      {RuleAction::DOMAIN, "a.com,", true, {}},
      {RuleAction::IP_CIDR, "10.0.0.0/8,no-resolve", true, {}},
      {RuleAction::NETWORK, "tcp,udp", true, {}},
      {RuleAction::DST_PORT, "80,443", false, "DST-PORT,80/443,DIRECT"},
      {RuleAction::SRC_PORT, "80, 8000-9000", false, "SRC-PORT,80/ 8000-9000,DIRECT"},
      {RuleAction::UID, "1000,1001", false, "UID,1000/1001,DIRECT"},
      {RuleAction::IN_PORT, "7890", false, "IN-PORT,7890,DIRECT"},
      {RuleAction::DSCP, "4,8", false, "DSCP,4/8,DIRECT"},
      {RuleAction::DOMAIN_REGEX, "^a{1,3}$", false, "DOMAIN-REGEX,^a{1,3}$,DIRECT"},
      {RuleAction::AND, "((DOMAIN,a),(NETWORK,udp))", false, "AND,((DOMAIN,a),(NETWORK,udp)),DIRECT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.toStdString());
    Rule r = Rule::init();
    r.ruleAction = c.type;
    r.content = c.content;
    EXPECT_EQ(r.payloadCommaRefused(), c.refused);
    if (c.refused) {
      EXPECT_EQ(rulePayloadIssueText(r, AppLocalizations()), QString("Content cannot contain a comma"));
      continue;
    }
    EXPECT_EQ(r.rawValue(), c.printed);
    const Rule back = Rule::parse(r.rawValue(), 0);
    EXPECT_EQ(back.ruleTarget, QString("DIRECT"));
    EXPECT_EQ(back.ruleAction, c.type);
    // Compared as ranges because the text changes on the way: 80,443 is stored, printed as 80/443
    // and read back in that form, which means the same two ports.
    EXPECT_EQ(parseRuleRanges(*back.content), parseRuleRanges(c.content));
  }
  Rule set = Rule::init();
  set.ruleAction = RuleAction::RULE_SET;
  // A rule set's name sits in ruleProvider instead of content, and the comma check must cover it
  // too.
  set.ruleProvider = QStringLiteral("cn,REJECT");
  EXPECT_TRUE(set.payloadCommaRefused());
}

TEST(RuleTest, LinesThatDropAFieldDoNotReadBack) {
  // DST-PORT,80,443,DIRECT is read as port 80 with target 443, and DIRECT is lost, hence false.
  // No-Resolve is lost as well, since its letter case makes it no known option. A trailing comma
  // adds an empty field, which is no loss.
  const std::vector<std::pair<const char*, bool>> cases{
      {"DOMAIN-SUFFIX,example.com,DIRECT", true},
      {"DOMAIN-SUFFIX,example.com,REJECT,DIRECT", false},
      {"DST-PORT,80,443,DIRECT", false},
      {"DST-PORT,80/443,DIRECT", true},
      {"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve,src", true},
      {"DOMAIN,a.com,DIRECT,no-resolve", true},  // an option the type does not print is no lost field
      {"DOMAIN,a.com,DIRECT,", true},
      {"IP-CIDR,10.0.0.0/8,DIRECT,No-Resolve", false},
      {"MATCH,DIRECT", true},
      {"MATCH,DIRECT,REJECT", false},
      {"DOMAIN-REGEX,^a{1,3}$,DIRECT", true},
      {"AND,((DOMAIN,a),(NETWORK,udp)),DIRECT", true},
  };
  for (const auto& [line, readsBack] : cases) EXPECT_EQ(ruleLineReadsBack(QString::fromUtf8(line)), readsBack) << line;
}

TEST(RuleTest, SearchFieldsAndJson) {
  const Rule r = Rule::parse("DOMAIN-SUFFIX,lan,DIRECT", 5);
  EXPECT_EQ(r.searchFields(), (QStringList{"DOMAIN_SUFFIX", "DOMAIN-SUFFIX,lan,DIRECT"}));
  const Json j = r.toJson();
  // Absent fields are written as null, and the type by its underscore name, not as it is printed
  // in a line.
  EXPECT_EQ(j.dump(),
            R"({"id":5,"ruleAction":"DOMAIN_SUFFIX","content":"lan","ruleTarget":"DIRECT","ruleProvider":null,)"
            R"("subRule":null,"noResolve":false,"src":false,"order":null})");
}

TEST(RuleTest, AutoOrder) {
  Rule r = Rule::parse("MATCH,DIRECT", 0);
  EXPECT_EQ(r.autoOrder(std::nullopt).order, indexing().generateKeyBetween(std::nullopt, std::nullopt));
  const auto before = r.autoOrder(QString("a5")).order;
  ASSERT_TRUE(before);
  EXPECT_LT(*before, QString("a5"));
  // An order that is present but empty counts as none, so a key is generated. A non-empty one such
  // as b1 below is kept, even though it sorts after a5.
  r.order = QString();
  EXPECT_TRUE(r.autoOrder(QString("a5")).order);
  r.order = QString("b1");
  EXPECT_EQ(r.autoOrder(QString("a5")).order, QString("b1"));
  Rule bad = Rule::parse("MATCH,DIRECT", 0);
  EXPECT_ANY_THROW(bad.autoOrder(QString("!!")));
}

TEST(RuleTest, LastMatchTarget) {
  // The bare MATCH at the end has no target and is passed over, so C wins, not A.
  EXPECT_EQ(lastMatchTarget({"MATCH,A", "DOMAIN,x,B", "MATCH,C", "MATCH"}), QString("C"));
  EXPECT_EQ(lastMatchTarget({"DOMAIN,x,B"}), std::nullopt);
}

}  // namespace
}  // namespace veldra
