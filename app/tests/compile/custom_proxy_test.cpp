/*
 * Checks how a proxy's JSON definition is read: the values derived from it, the options picked by
 * its type, key lookup that ignores case, equality and text form. The cases build their proxies
 * from a JSON literal and query the model directly, without disk access or a running core. The
 * last test turns to the profile outline and to the names a rule may target, where the target list
 * is computed from the groups and stored before it is queried.
 */
#include <gtest/gtest.h>

#include "models/clash_config.h"
#include "models/custom_proxy.h"

namespace veldra {
namespace {

CustomProxy proxyOf(const char* json) {
  CustomProxy p;
  p.id = 1;
  p.definition = Json::parse(json);
  return p;
}

TEST(CustomProxyTest, DerivedValues) {
  EXPECT_EQ(proxyOf("{}").name(), "");
  EXPECT_EQ(proxyOf(R"({"name":42,"type":7})").name(), "42");
  EXPECT_EQ(proxyOf(R"({"name":42,"type":7})").type(), "7");
  EXPECT_EQ(proxyOf(R"({"port":"8443"})").port(), 8443);
  // Text ports are trimmed and may be hexadecimal: 0x1bb is 256 + 176 + 11 = 443.
  EXPECT_EQ(proxyOf(R"({"port":" 0x1bb "})").port(), 443);
  EXPECT_EQ(proxyOf(R"({"port":443})").port(), 443);
  EXPECT_FALSE(proxyOf(R"({"port":"x"})").port());
  // A fractional number gives no port, even when its value is whole.
  EXPECT_FALSE(proxyOf(R"({"port":443.0})").port());
  EXPECT_FALSE(proxyOf("{}").port());
  // An empty server is still a server; only the missing key gives no value.
  EXPECT_EQ(proxyOf(R"({"server":""})").server(), QString(""));
  EXPECT_FALSE(proxyOf("{}").server());
}

TEST(CustomProxyTest, FieldsByType) {
  using F = ProxyField;
  // Types match by exact case, unlike the option keys below, so "SS" has no known fields.
  EXPECT_TRUE(proxyOf(R"({"type":"SS"})").fields().isEmpty());
  EXPECT_EQ(proxyOf(R"({"type":"ss"})").fields(), (QList<F>{F::cipher, F::password}));
  // The account keys are a subset of the fields: cipher is an option of ss but not part of the
  // account.
  EXPECT_EQ(proxyOf(R"({"type":"ss"})").accountKeys(), QList<F>{F::password});
  EXPECT_EQ(proxyOf(R"({"type":"wireguard"})").accountKeys(), QList<F>{F::privateKey});
  EXPECT_EQ(proxyOf(R"({"type":"tuic"})").accountKeys(), (QList<F>{F::uuid, F::password}));
  EXPECT_EQ(proxyOf(R"({"type":"openvpn"})").accountKeys(), (QList<F>{F::username, F::password}));
  EXPECT_TRUE(proxyOf(R"({"type":""})").fields().isEmpty());
}

TEST(CustomProxyTest, CaseInsensitivePaths) {
  const CustomProxy trojan = proxyOf(R"({"type":"trojan","PASSWORD":"s"})");
  EXPECT_EQ(trojan.valueOf(ProxyField::password), Json("s"));
  // Ignoring case does not bridge spelling: "privateKey" lacks the hyphen of "private-key" and is
  // passed over.
  const CustomProxy wg = proxyOf(R"({"type":"wireguard","privateKey":"no","private-key":"yes"})");
  EXPECT_EQ(wg.valueOf(ProxyField::privateKey), Json("yes"));
  // When two keys differ only in case, the first one wins, unless one has the exact spelling, as
  // "Host" does in the next case.
  const CustomProxy ws = proxyOf(R"({"ws-opts":{"headers":{"HOST":"first","host":"second"}}})");
  EXPECT_EQ(ws.valueOf(ProxyField::wsHost), Json("first"));
  const CustomProxy exact = proxyOf(R"({"ws-opts":{"headers":{"HOST":"first","Host":"exact"}}})");
  EXPECT_EQ(exact.valueOf(ProxyField::wsHost), Json("exact"));
  EXPECT_FALSE(proxyOf(R"({"ws-opts":"text"})").valueOf(ProxyField::wsPath));
  // An empty path yields the whole definition.
  EXPECT_EQ(proxyOf(R"({"a":1})").valueAt({}), Json::parse(R"({"a":1})"));
}

TEST(CustomProxyTest, EqualityAndText) {
  CustomProxy a = proxyOf(R"({"name":"x","opts":{"a":1,"b":[1,2]}})");
  // Object keys and emptyOptions compare without regard to order, while the order inside an array
  // counts: [2,1] differs from [1,2].
  CustomProxy b = proxyOf(R"({"opts":{"b":[1,2],"a":1},"name":"x"})");
  a.emptyOptions = {ProxyField::password, ProxyField::wsPath};
  b.emptyOptions = {ProxyField::wsPath, ProxyField::password};
  EXPECT_EQ(a, b);
  b.definition = Json::parse(R"({"opts":{"b":[2,1],"a":1},"name":"x"})");
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.toString().startsWith("CustomProxy(id: "));
  EXPECT_EQ(a.toJson()["emptyOptions"].dump(), R"(["password","wsPath"])");
  EXPECT_TRUE((ProxyDialer{1, 2, "G"}).toString().startsWith("ProxyDialer(profileId: "));
}

TEST(ClashConfigTest, OutlineAndRuleTargets) {
  EXPECT_EQ(ClashConfig::fromJson(Json::object()), ClashConfig{});
  const ClashConfig c = ClashConfig::fromJson(Json::parse(
      R"({"proxy-providers":{"a":{"x":1},"b":{}},"rules":["MATCH,DIRECT"],"proxies":[{"name":"n","type":"ss"}],
          "proxy-groups":[{"name":"G","type":"select"}],"sub-rules":{"s":[]}})"));
  EXPECT_EQ(c.proxyProviders, (QStringList{"a", "b"}));
  EXPECT_EQ(c.subRules, QStringList{"s"});
  ASSERT_EQ(c.rules.size(), 1);
  // Rule lines carry no id of their own, so reading them assigns one.
  EXPECT_GT(c.rules[0].id, 0);
  EXPECT_THROW(ClashConfig::fromJson(Json::parse(R"({"rules":[1]})")), JsonError);
  EXPECT_THROW(ClashConfig::fromJson(Json::parse(R"({"proxy-providers":[]})")), JsonError);

  ProxyGroup g;
  g.name = "G";
  CustomProfileData data;
  data.proxies = {"p1", "p2"};
  data.proxyGroups = {g};
  data.ruleTargets = CustomProfileData::ruleTargetsFor(data.proxyGroups);
  EXPECT_TRUE(data.isRuleTarget("G"));
  EXPECT_TRUE(data.isRuleTarget("GLOBAL"));
  EXPECT_TRUE(data.isRuleTarget("DIRECT"));
  // p1 is a known proxy, but no group names it yet, so a rule may not target it.
  EXPECT_FALSE(data.isRuleTarget("p1"));
  CustomProfileData named = data;
  // The stored ruleTargets stay as they were, yet p1 becomes a target, so the lookup must also
  // take in the members of the groups. Repeated members count once, in order of first appearance.
  named.proxyGroups[0].proxies = QStringList{"p2", "p1", "p2"};
  EXPECT_EQ(named.namedProxies(), (QStringList{"p2", "p1"}));
  EXPECT_TRUE(named.isRuleTarget("p1"));

  EXPECT_NE(CustomIssue(GroupLoopIssue{{"a", "b"}}), CustomIssue(GroupLoopIssue{{"b", "a"}}));
  EXPECT_EQ(customIssueText(DuplicateNameIssue{"A"}), "CustomIssue.duplicateName(name: A)");
}

}  // namespace
}  // namespace veldra
