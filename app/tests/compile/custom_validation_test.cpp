// The checks of a custom profile's groups, rules, dial links and overrides.

#include <gtest/gtest.h>

#include "compile/custom_validation.h"

using namespace veldra;

namespace {

// The members go into proxies, so even an empty list is set rather than absent; a test that needs
// it absent has to reset it.
ProxyGroup validationGroup(qint64 id, const QString& name, QStringList members) {
  ProxyGroup g;
  g.id = id;
  g.name = name;
  g.proxies = std::move(members);
  return g;
}

CustomProfileData validationData(QList<ProxyGroup> groups) {
  CustomProfileData d;
  d.proxyGroups = std::move(groups);
  // Reads d.proxyGroups because groups has been moved from; the targets must be computed after the
  // groups are in place.
  d.ruleTargets = CustomProfileData::ruleTargetsFor(d.proxyGroups);
  // "Lonely" is a known proxy that no group lists, which sets it apart from P and Q in the rule
  // and dialer checks.
  d.proxies = {"P", "Q", "Lonely"};
  d.proxyProviders = {"sub"};
  d.ruleProviders = {"ads"};
  return d;
}

}  // namespace

TEST(CustomValidation, GroupIssueCases) {
  const auto data = validationData({validationGroup(1, "A", {"B", "P"}), validationGroup(2, "B", {"A"}),
                                    validationGroup(3, "GLOBAL", {"P"}), validationGroup(4, "DIRECT", {"P"}),
                                    validationGroup(5, "D", {"Q"}), validationGroup(6, "D", {"Q"}),
                                    validationGroup(7, "E", {"GLOBAL", "nope"})});
  // The reported path starts and ends with the checked group: A lists B, and B lists A again.
  EXPECT_EQ(proxyGroupIssues(data.proxyGroups[0], data), (QList<CustomIssue>{GroupLoopIssue{{"A", "B", "A"}}}));
  EXPECT_TRUE(proxyGroupIssues(data.proxyGroups[2], data).isEmpty());  // GLOBAL is allowed for groups
  EXPECT_EQ(proxyGroupIssues(data.proxyGroups[3], data), (QList<CustomIssue>{ReservedNameIssue{"DIRECT"}}));
  EXPECT_EQ(proxyGroupIssues(data.proxyGroups[4], data), (QList<CustomIssue>{DuplicateNameIssue{"D"}}));
  EXPECT_EQ(proxyGroupIssues(data.proxyGroups[6], data),
            (QList<CustomIssue>{MissingProxiesIssue{{"nope"}}}));  // a group here is named GLOBAL

  // This group is not among those in data, as with an unsaved edit. The issues come in a fixed
  // order, and the fallback "A" is refused although a group has that name.
  ProxyGroup edited = validationGroup(8, "", {});
  edited.use = QStringList{"gone"};
  edited.emptyFallback = "A";
  EXPECT_EQ(proxyGroupIssues(edited, data),
            (QList<CustomIssue>{EmptyNameIssue{}, MissingProvidersIssue{{"gone"}}, InvalidEmptyFallbackIssue{"A"}}));
  ProxyGroup allProviders = validationGroup(9, "F", {});
  // Without a proxies list, includeAllProviders alone does not count as a source, even though data
  // lists a provider.
  allProviders.proxies.reset();
  allProviders.includeAllProviders = true;
  EXPECT_EQ(proxyGroupIssues(allProviders, data), (QList<CustomIssue>{NoProxySourceIssue{}}));
}

TEST(CustomValidation, RuleAndDialIssues) {
  auto data = validationData({validationGroup(1, "G", {"P", "Q"})});
  struct Case {
    const char* line;
    QList<CustomIssue> issues;
  };
  // Targets are groups, built-in names or proxies that a group lists. P passes through its
  // membership in G, while "Lonely" is reported missing.
  const QList<Case> cases{
      {"MATCH,GLOBAL", {}},
      {"MATCH,G", {}},
      {"DOMAIN,a.com,Lonely", {MissingTargetIssue{"Lonely"}}},
      {"RULE-SET,ads,P", {}},
      {"RULE-SET,missing,P", {MissingRuleSetIssue{"missing"}}},
      {"SUB-RULE,(DOMAIN,a.com),sub1", {MissingSubRuleIssue{"sub1"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(customRuleIssues(Rule::parse(c.line, 0), data), c.issues) << c.line;

  // A member GLOBAL is missing while a rule may target it.
  EXPECT_EQ(proxyGroupIssues(validationGroup(2, "H", {"GLOBAL"}), data),
            (QList<CustomIssue>{MissingProxiesIssue{{"GLOBAL"}}}));
  EXPECT_EQ(proxyDialerIssues("P", QString("Lonely"), data), (QList<CustomIssue>{MissingDialerIssue{"Lonely"}}));
  // P would dial through G, and G may pick P again, which closes the loop.
  EXPECT_EQ(proxyDialerIssues("P", QString("G"), data), (QList<CustomIssue>{DialerLoopIssue{"P", "G"}}));
  EXPECT_TRUE(proxyDialerIssues("P", QString("DIRECT"), data).isEmpty());

  // The stored link makes the loop visible from both ends: below it is reported under the proxy's
  // id 10 and under the id 1 of group G.
  data.dialers = {{"P", "G"}};
  CustomCheckRequest request{data, {}, {"x", "y", "P"}, QString("nope"), {Rule::parse("MATCH,none", 0)}};
  CustomProxy p;
  p.id = 10;
  p.definition = Json::object({{"name", "P"}});
  request.dialed = {p};
  const auto issues = collectIssues(request);
  EXPECT_EQ(issues.dialers.value(10), (QList<CustomIssue>{DialerLoopIssue{"P", "G"}}));
  EXPECT_EQ(issues.proxyGroups.value(1), (QList<CustomIssue>{DialerLoopIssue{"P", "G"}}));
  // P is known, so only x and y are reported, together in one issue.
  EXPECT_EQ(issues.dns, (QList<CustomIssue>{MissingProxiesIssue{{"x", "y"}}}));
  EXPECT_EQ(issues.ntp, (QList<CustomIssue>{MissingDialerIssue{"nope"}}));
  EXPECT_EQ(issues.rules.size(), 1);
  EXPECT_EQ(groupWorkOf(data), 3);
}
