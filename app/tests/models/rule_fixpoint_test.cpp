#include <gtest/gtest.h>

#include "models/rule.h"

namespace veldra {
namespace {

// Printing a parsed line and parsing it again gives the same rule: the printed text is a
// fixpoint, so a rule keeps its id when the list is decoded again.
TEST(RuleFixpoint, PrintAfterParseIsStable) {
  struct Case {
    const char* line;
    const char* printed;
  };
  const Case cases[] = {
      {"AND,((DOMAIN,lan,,", "AND,((DOMAIN,lan,,"},
      {"AND,((DOMAIN,lan),(NETWORK,udp)),Proxy", "AND,((DOMAIN,lan),(NETWORK,udp)),Proxy"},
      {"OR,x,", "OR,x,"},
      {"NOT,,T", "NOT,T"},
      {"DOMAIN,,T", "DOMAIN,,T"},
      {"DOMAIN,x,,no-resolve", "DOMAIN,x"},
      {"IP-CIDR,10.0.0.0/8,,no-resolve", "IP-CIDR,10.0.0.0/8,,no-resolve"},
      {"IP-CIDR,,,src", "IP-CIDR,,,src"},
      {"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"},
      {"MATCH,,x", "MATCH"},
      {"DOMAIN-SUFFIX,a.com", "DOMAIN-SUFFIX,a.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Rule rule = Rule::parse(QString::fromUtf8(c.line), 0);
    EXPECT_EQ(rule.rawValue(), QString::fromUtf8(c.printed));
    const Rule again = Rule::parse(rule.rawValue(), 0);
    EXPECT_EQ(again.ruleAction, rule.ruleAction);
    EXPECT_EQ(again.payload(), rule.payload());
    EXPECT_EQ(again.target(), rule.target());
    EXPECT_EQ(again.rawValue(), rule.rawValue());
  }
}

}  // namespace
}  // namespace veldra
