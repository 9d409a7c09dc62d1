/*
 * Checks the text form of a rule list in both directions. Encoding writes one dashed item per rule
 * and quotes it where needed, while decoding accepts looser text and reports a failure by line
 * number. The decoder also takes the existing rules, so that a line which still means the same
 * rule gets that rule's id back.
 */
#include <gtest/gtest.h>

#include "models/rule_list_codec.h"

namespace veldra {
namespace {

QStringList linesOf(const QList<DecodedRule>& decoded) {
  QStringList out;
  for (const auto& d : decoded) out << QString::number(d.line) + ":" + d.rule.rawValue();
  return out;
}

TEST(RuleListCodecTest, EncodesOneItemPerRule) {
  EXPECT_EQ(encodeRuleList({}), "");
  EXPECT_EQ(encodeRuleList({Rule::parse("DOMAIN-SUFFIX,lan,DIRECT", 0), Rule::parse("MATCH,Proxy", 0)}),
            "- DOMAIN-SUFFIX,lan,DIRECT\n- MATCH,Proxy\n");
}

TEST(RuleListCodecTest, QuotedItemsRoundTrip) {
  Rule colon = Rule::parse("DOMAIN-KEYWORD,a: b,DIRECT", 1);
  Rule hash = Rule::init();
  hash.id = 2;
  hash.ruleAction = RuleAction::DOMAIN_KEYWORD;
  hash.content = "it's #x";
  Rule trailing = Rule::parse("MATCH,a:", 3);
  const QString text = encodeRuleList({colon, hash, trailing});
  // Each rule would be misread as a plain YAML item: a colon and space start a mapping, a space
  // and # start a comment, and a trailing colon makes a key. An apostrophe inside the quotes is
  // doubled.
  EXPECT_EQ(text, "- 'DOMAIN-KEYWORD,a: b,DIRECT'\n- 'DOMAIN-KEYWORD,it''s #x,DIRECT'\n- 'MATCH,a:'\n");
  const auto decoded = decodeRuleList(text, {colon, hash, trailing});
  ASSERT_EQ(decoded.size(), 3);
  EXPECT_EQ(decoded[0].rule, colon);
  EXPECT_EQ(decoded[1].rule, hash);
  EXPECT_EQ(decoded[2].rule, trailing);
}

TEST(RuleListCodecTest, LooseTextAndLineNumbers) {
  const QString text =
      "rules:\n"
      "\n"
      "# a note\n"
      "- domain-suffix , lan , DIRECT # local\n"
      "DOMAIN,a#b,DIRECT\n"
      "RULES \uFF1A\n"
      "  -   \"MATCH,Proxy\"\r\n";
  // Numbers start at 1 and count the skipped header, blank and comment lines. The # in a#b has no
  // space before it, so it stays in the payload.
  EXPECT_EQ(linesOf(decodeRuleList(text, {})),
            (QStringList{"4:DOMAIN-SUFFIX,lan,DIRECT", "5:DOMAIN,a#b,DIRECT", "7:MATCH,Proxy"}));
}

TEST(RuleListCodecTest, BadLinesReportTheirNumber) {
  // Unlike Rule::parse, which takes DOMAIN_SUFFIX for DOMAIN, the decoder refuses an unknown type;
  // the blank line before it counts, giving 3.
  const std::vector<std::pair<QString, int>> cases{
      {"- MATCH,DIRECT\n\n- DOMAIN_SUFFIX,lan,DIRECT\n", 3},
      {"- #DOMAIN,a,DIRECT\n", 1},
      {"- MATCH,A\n- 'MATCH,unterminated\n", 2},
      {"- 42\n", 1},
  };
  for (const auto& [text, line] : cases) {
    SCOPED_TRACE(text.toStdString());
    try {
      decodeRuleList(text, {});
      ADD_FAILURE() << "no failure";
    } catch (const RuleLineException& e) {
      EXPECT_EQ(e.line(), line);
    }
  }
}

TEST(RuleListCodecTest, KeepsIdsOfUnchangedRules) {
  const Rule a = Rule::parse("DOMAIN,a,DIRECT", 11);
  const Rule a2 = Rule::parse("DOMAIN,a,DIRECT", 12);
  const Rule b = Rule::parse("IP-CIDR,10.0.0.0/8,DIRECT,src,no-resolve", 13);
  const Rule c = Rule::parse("MATCH,Proxy", 14);
  const QList<Rule> existing{a, a2, b, c};

  auto ids = [](const QList<DecodedRule>& d) {
    QList<qint64> out;
    for (const auto& e : d) out << e.rule.id;
    return out;
  };
  // Both duplicates come back in order; case, spacing, option order and comments don't matter.
  auto decoded = decodeRuleList("- domain,a,DIRECT\n- DOMAIN , a , DIRECT # x\n"
                                "- ip-cidr,10.0.0.0/8,DIRECT,no-resolve,src\n- MATCH,Proxy\n",
                                existing);
  EXPECT_EQ(ids(decoded), (QList<qint64>{11, 12, 13, 14}));
  // One copy of the duplicate: the first id; a changed target gets a fresh id.
  decoded = decodeRuleList("- DOMAIN,a,DIRECT\n- MATCH,Other\n", existing);
  ASSERT_EQ(decoded.size(), 2);
  EXPECT_EQ(decoded[0].rule.id, 11);
  EXPECT_FALSE(existing.contains(decoded[1].rule));
  // Above the highest id passed in, so it clashes with none of the existing rules.
  EXPECT_GT(decoded[1].rule.id, 14);
  EXPECT_FALSE(decoded[1].rule.order);
}

}  // namespace
}  // namespace veldra
