/*
 * Checks the two value records that describe a profile set-up, SetupState and
 * MakeRealProfileState: their defaults, their equality and their text form. Equality is the
 * central rule: lists compare in order, maps compare by entries whatever their order, and a change
 * to any of the tested inputs must make two states differ. The tests copy a filled state, change
 * one thing and compare it with the untouched one. The text form is checked for masking of
 * passwords, tokens and other secrets.
 */
#include <gtest/gtest.h>

#include <functional>

#include "models/setup_state.h"

namespace veldra {
namespace {

Rule rule(const char* text, qint64 id) { return Rule::parse(QString::fromUtf8(text), id); }

// Builds a filled state for the equality and text tests. Every call gives a new, equal value, and
// the text test relies on profile id 7, the dialer for proxy 5 and the password in the proxy
// definition.
SetupState customState() {
  SetupState s;
  s.profileId = 7;
  s.profileLastUpdateDate = 1700000000000;
  s.profileType = ProfileType::custom;
  s.rules = {rule("DOMAIN,a.example,Proxy", 1), rule("MATCH,DIRECT", 2)};
  s.clashProviders = {ClashProvider{.id = 3, .label = QStringLiteral("ads")}};
  // Work goes in before Home; the equality test inserts them the other way round to show that the
  // order has no effect.
  s.profileProviders.insert(QStringLiteral("Work"), 11);
  s.profileProviders.insert(QStringLiteral("Home"), 12);
  CustomProxy proxy;
  proxy.id = 5;
  proxy.definition = Json{{"name", "hk"}, {"type", "ss"}, {"password", "hunter2"}};
  s.appProxies = {proxy};
  // The key 5 is the id of the proxy above, so the entry ties that proxy to its dialer.
  s.proxyDialers = {{5, QStringLiteral("relay")}};
  return s;
}

TEST(SetupState, NoProfileDefaultsAreEmptyAndEqual) {
  const SetupState a;
  EXPECT_FALSE(a.profileId);
  EXPECT_EQ(a.profileType, ProfileType::file);
  EXPECT_EQ(a.extendType, ExtendType::standard);
  EXPECT_TRUE(a.rules.isEmpty() && a.addedRules.isEmpty() && a.appProxies.isEmpty() && a.mitmModules.isEmpty());
  EXPECT_TRUE(a.profileProviders.empty() && a.proxyDialers.empty());
  EXPECT_EQ(a, SetupState());
}

TEST(SetupState, EqualityByValueListsInOrderMapsByEntries) {
  const SetupState base = customState();
  SetupState copy = base;
  EXPECT_EQ(copy, base);

  SetupState reordered = base;  // same map entries, built the other way round
  reordered.profileProviders = {};
  reordered.profileProviders.insert(QStringLiteral("Home"), 12);
  reordered.profileProviders.insert(QStringLiteral("Work"), 11);
  EXPECT_EQ(reordered, base);

  SetupState swapped = base;
  // Both rules are still there, but their order has changed, and for a list that alone makes the
  // states differ.
  swapped.rules = {base.rules[1], base.rules[0]};
  EXPECT_NE(swapped, base);

  // Every input that feeds a set-up makes the state differ.
  std::vector<std::function<void(SetupState&)>> changes = {
      [](SetupState& s) { s.profileLastUpdateDate = 1700000000001; },
      [](SetupState& s) { s.proxyDialers[5] = QStringLiteral("other"); },
      [](SetupState& s) { s.clashProviders[0].url = QStringLiteral("https://example.com/a.yaml"); },
      [](SetupState& s) { s.rules[0].ruleTarget = QStringLiteral("DIRECT"); },
      [](SetupState& s) { s.overrides.dnsOverrideKeys.insert(DnsOverrideKey::nameserver); },
      [](SetupState& s) { s.appProxies[0].definition["password"] = "other"; },
      [](SetupState& s) { s.script = Script{.id = 1}; },
      [](SetupState& s) { s.matchTarget = QStringLiteral("Proxy"); },
      [](SetupState& s) { s.mitmModules = {MitmModuleSource{.text = QStringLiteral("m")}}; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // Each change starts from a new copy of base, so an earlier change cannot hide one that
    // equality overlooks. The index in the message tells which entry of the list failed.
    SetupState changed = base;
    changes[i](changed);
    EXPECT_NE(changed, base) << "change " << i;
  }
}

TEST(MakeRealProfileState, CopiesEqualAndMappingsCompareByEntries) {
  MakeRealProfileState a;
  a.profilesPath = QStringLiteral("/p");
  a.profileId = 7;
  a.rawConfig = Json{{"mode", "rule"}, {"proxies", Json::array({Json{{"name", "a"}, {"type", "ss"}}})}};
  a.injectedRuleProviders = Json{{"ads", Json{{"type", "http"}}}, {"cn", Json{{"type", "file"}}}};
  a.rules = {rule("MATCH,DIRECT", 1)};
  a.mitmModules = {MitmModuleSource{.text = QStringLiteral("m"), .argumentValues = {{QStringLiteral("k"), QStringLiteral("v")}}}};
  MakeRealProfileState b = a;
  EXPECT_EQ(a, b);

  // The same keys are built in another order, in the configuration and in the injected providers,
  // and the states must still be equal.
  b.rawConfig = Json{{"proxies", a.rawConfig["proxies"]}, {"mode", "rule"}};
  b.injectedRuleProviders = Json{{"cn", Json{{"type", "file"}}}, {"ads", Json{{"type", "http"}}}};
  EXPECT_EQ(a, b);

  b.rawConfig["proxies"].push_back(Json{{"name", "b"}});
  EXPECT_NE(a, b);
  // Resetting b before each change means the next inequality can come only from that one change.
  b = a;
  // A changed value under an existing argument name must count, not just a different set of names.
  b.mitmModules[0].argumentValues[QStringLiteral("k")] = QStringLiteral("w");
  EXPECT_NE(a, b);
  b = a;
  b.authentication = {QStringLiteral("u:p")};
  EXPECT_NE(a, b);
  b = a;
  b.mitmMerger = nullptr;  // another merger compiles differently
  EXPECT_NE(a, b);
  EXPECT_EQ(MakeRealProfileState(), MakeRealProfileState());
}

TEST(SetupStateRecords, TextFormsMaskSecrets) {
  // The same secret text is planted in the credentials, a proxy definition, a provider URL, the
  // patch configuration and a module argument, so one search of the printed text finds a leak from
  // any of them.
  MakeRealProfileState m;
  m.profileId = 7;
  m.authentication = {QStringLiteral("alice:hunter2")};
  m.rawConfig = Json{{"proxies", Json::array({Json{{"name", "a"}, {"password", "hunter2"}}})}};
  m.injectedProxyProviders = Json{{"p", Json{{"url", "https://example.com/sub?token=hunter2"}}}};
  m.realPatchConfig.secret = QStringLiteral("hunter2");
  m.mitmModules = {MitmModuleSource{.text = QStringLiteral("x"), .argumentValues = {{QStringLiteral("token"), QStringLiteral("hunter2")}}}};
  const QString text = m.toString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("MakeRealProfileState(profilesPath: , profileId: 7,"))) << text.toStdString();
  // The user name stays readable for diagnosis, and the part after the colon is masked.
  EXPECT_TRUE(text.contains(QStringLiteral("authentication: [alice:***]"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("hunter2"))) << text.toStdString();

  const QString module = m.mitmModules[0].toString();
  // A module prints the names of its arguments without their values.
  EXPECT_TRUE(module.contains(QStringLiteral("argumentValues: [token]"))) << module.toStdString();
  EXPECT_FALSE(module.contains(QStringLiteral("hunter2")));

  const QString setup = customState().toString();
  EXPECT_TRUE(setup.contains(QStringLiteral("profileId: 7"))) << setup.toStdString();
  EXPECT_TRUE(setup.contains(QStringLiteral("proxyDialers: [5 -> relay]"))) << setup.toStdString();
  // The proxy definition built by customState holds this password, so the set-up's text must mask
  // it or leave it out.
  EXPECT_FALSE(setup.contains(QStringLiteral("hunter2"))) << setup.toStdString();
}

}  // namespace
}  // namespace veldra
