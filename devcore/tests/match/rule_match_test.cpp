#include <gtest/gtest.h>

#include "rule_match.h"

namespace veldra::devcore {
namespace {

TEST(DevCoreRuleMatch, FirstMatchingRuleWinsByType) {
  const QStringList rules{
      "DOMAIN,exact.example,A",
      "DOMAIN-SUFFIX,example.org,B",
      "DOMAIN-KEYWORD,tube,C",
      "IP-CIDR,10.0.0.0/8,D,no-resolve",
      "IP-CIDR,192.168.0.0/16,E",
      "IP-CIDR6,2001:db8::/32,F,no-resolve",
      "DST-PORT,8000-8100/9443,G",
      "RULE-SET,ads,REJECT",                          // not matched by this core
      "AND,((DOMAIN,x.test),(NETWORK,tcp)),REJECT",   // nor this
      "MATCH,Final",
  };
  const struct {
    ConnectionFacts facts;
    const char* rule;
    const char* payload;
    const char* target;
  } cases[] = {
      {{"exact.example", "1.1.1.1", 443}, "DOMAIN", "exact.example", "A"},
      {{"sub.exact.example", "1.1.1.1", 443}, "Match", "", "Final"},     // DOMAIN is exact
      {{"EXAMPLE.org", "1.1.1.1", 443}, "DOMAIN-SUFFIX", "example.org", "B"},
      {{"a.b.example.org.", "1.1.1.1", 443}, "DOMAIN-SUFFIX", "example.org", "B"},
      {{"badexample.org", "1.1.1.1", 443}, "Match", "", "Final"},        // not a label boundary
      {{"www.youtube.com", "1.1.1.1", 443}, "DOMAIN-KEYWORD", "tube", "C"},
      {{"10.1.2.3", "10.1.2.3", 443}, "IP-CIDR", "10.0.0.0/8", "D"},
      {{"intranet.test", "10.1.2.3", 443}, "Match", "", "Final"},        // no-resolve: names skip it
      {{"printer.test", "192.168.1.5", 443}, "IP-CIDR", "192.168.0.0/16", "E"},  // resolved
      {{"::ffff:192.168.1.5", "::ffff:192.168.1.5", 443}, "IP-CIDR", "192.168.0.0/16", "E"},
      {{"2001:db8::1", "2001:db8::1", 443}, "IP-CIDR6", "2001:db8::/32", "F"},
      {{"x.test", "1.1.1.1", 8080}, "DST-PORT", "8000-8100/9443", "G"},
      {{"x.test", "1.1.1.1", 9443}, "DST-PORT", "8000-8100/9443", "G"},
      {{"x.test", "1.1.1.1", 8101}, "Match", "", "Final"},
      {{"192.168.1.5", "", 443}, "IP-CIDR", "192.168.0.0/16", "E"},     // a literal needs no lookup
  };
  for (const auto& c : cases) {
    const RuleHit hit = matchRules(rules, c.facts);
    EXPECT_EQ(hit.rule, c.rule) << c.facts.host.toStdString();
    EXPECT_EQ(hit.payload, c.payload) << c.facts.host.toStdString();
    EXPECT_EQ(hit.target, c.target) << c.facts.host.toStdString();
  }
}

TEST(DevCoreRuleMatch, SourceRulesMalformedLinesAndNoCatchAll) {
  const QStringList rules{
      "DOMAIN-SUFFIX",                  // no payload
      "DOMAIN-SUFFIX,,X",               // empty payload
      "IP-CIDR,not-a-cidr,X",
      "DST-PORT,http,X",
      "IP-CIDR,127.0.0.0/8,Local,src",  // matches the source
      "SRC-PORT,40000-40010,Ports",
      " domain-suffix , lower.test , Lower ",
  };
  ConnectionFacts local{"far.test", "203.0.113.1", 80, "127.0.0.1", 5000};
  EXPECT_EQ(matchRules(rules, local).target, "Local");
  ConnectionFacts ports{"far.test", "203.0.113.1", 80, "192.0.2.1", 40005};
  EXPECT_EQ(matchRules(rules, ports).target, "Ports");
  ConnectionFacts lower{"a.lower.test", "203.0.113.1", 80, "192.0.2.1", 1};
  const RuleHit trimmed = matchRules(rules, lower);
  EXPECT_EQ(trimmed.rule, "DOMAIN-SUFFIX");
  EXPECT_EQ(trimmed.payload, "lower.test");
  EXPECT_EQ(trimmed.target, "Lower");
  // Nothing matches and there is no MATCH line: the catch-all goes direct.
  ConnectionFacts none{"other.test", "203.0.113.1", 80, "192.0.2.1", 1};
  const RuleHit fallback = matchRules(rules, none);
  EXPECT_EQ(fallback.rule, "Match");
  EXPECT_EQ(fallback.payload, "");
  EXPECT_EQ(fallback.target, "DIRECT");
}

}  // namespace
}  // namespace veldra::devcore
