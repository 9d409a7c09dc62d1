/*
 * Covers a proxy group in its three forms: the model, its full JSON form and the definition handed
 * to the core or shown for editing. The definition leaves out whatever the group's type does not
 * use, while the JSON form keeps everything and must round-trip. Editing goes from definition to
 * text and back, so options that the text never showed have to be taken from the original group.
 */
#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "base/plain_yaml.h"
#include "models/proxy_group.h"
#include "compile/compile_test_support.h"

namespace veldra {
namespace {

ProxyGroup group(GroupType type) {
  ProxyGroup g;
  g.id = 9;
  g.profileId = 3;
  g.name = "G";
  g.type = type;
  return g;
}

using test::keysOf;

TEST(ProxyGroupTest, DefinitionWritesOnlyTheOptionsOfItsType) {
  // Empty lists and texts are left out, while an explicit false for lazy, disable-udp or hidden is
  // written. default-selected does not belong to url-test, and order and memberLayout stay inside
  // the app.
  ProxyGroup g = group(GroupType::URLTest);
  g.tolerance = 50;
  g.defaultSelected = "A";
  g.proxies = QStringList{"A", "B"};
  g.use = QStringList{};
  g.url = "";
  g.filter = "";
  g.lazy = false;
  g.disableUDP = false;
  g.hidden = false;
  g.includeAllProxies = false;
  g.includeAllProviders = true;
  g.order = "a0";
  g.memberLayout = QStringList{"proxies"};
  EXPECT_EQ(keysOf(g.definition()), (QStringList{"name", "type", "proxies", "lazy", "disable-udp",
                                                 "include-all-providers", "hidden", "tolerance"}));
  EXPECT_EQ(g.definition()["type"], "url-test");
  EXPECT_EQ(g.definition()["lazy"], false);
  // Changing the type only changes what is written; the tolerance stays in the model and would
  // show again for url-test.
  g.type = GroupType::Selector;
  EXPECT_TRUE(g.definition().contains("default-selected"));
  EXPECT_FALSE(g.definition().contains("tolerance"));
  EXPECT_EQ(g.tolerance, 50);

  ProxyGroup lb = group(GroupType::LoadBalance);
  lb.hashKey = "k";
  lb.strategy = LoadBalanceStrategy::roundRobin;
  EXPECT_EQ(lb.definition()["strategy"], "round-robin");
  // The hash key is dropped for round-robin, but written for consistent hashing and when no
  // strategy is set.
  EXPECT_FALSE(lb.definition().contains("hash-key"));
  lb.strategy = LoadBalanceStrategy::consistentHashing;
  EXPECT_EQ(lb.definition()["hash-key"], "k");
  lb.strategy.reset();
  EXPECT_EQ(lb.definition()["hash-key"], "k");
}

TEST(ProxyGroupTest, UsePositions) {
  ProxyGroup g = group(GroupType::Selector);
  g.proxies = QStringList{"a", "b"};
  g.use = QStringList{"p1", "p2", "p3"};
  // With two proxies, position 2 is already the end of the list and is dropped, and -1 is raised
  // to 0. If nothing remains, as with p2 alone below, there is no use-position at all.
  g.usePosition = UsePositions{{{"p1", 0}, {"p2", 2}, {"p3", -1}}};
  EXPECT_EQ(g.effectiveUsePosition(), (UsePositions{{{"p1", 0}, {"p3", 0}}}));
  EXPECT_EQ(g.definition()["use-position"].dump(), R"({"p1":0,"p3":0})");
  g.usePosition = UsePositions{{{"p2", 2}}};
  EXPECT_FALSE(g.effectiveUsePosition());
  EXPECT_FALSE(g.definition().contains("use-position"));

  // Whole numbers count, also as text; "x", 2.5 and true are dropped. The second argument renames
  // providers, so p1 arrives as q1.
  EXPECT_EQ(usePositionOf(Json::parse(R"({"p1":"1","p2":2,"p3":"x","p4":2.5,"p5":true})"), {{"p1", "q1"}}),
            (UsePositions{{{"q1", 1}, {"p2", 2}}}));
  EXPECT_FALSE(usePositionOf(Json::array()));
  // An empty object is an empty set of positions, unlike the array above, which gives no value.
  EXPECT_EQ(usePositionOf(Json::object()), UsePositions{});
}

TEST(ProxyGroupTest, ReadsJson) {
  const ProxyGroup g = ProxyGroup::fromJson(Json::parse(
      R"({"name":"G","type":"load-balance","include-all":true,"include-all-proxies":false,"interval":300.7,
          "strategy":"sticky-sessions","use-position":{"p":1}})"));
  // include-all switches on both options and outweighs the explicit false beside it.
  EXPECT_EQ(g.includeAllProxies, true);
  EXPECT_EQ(g.includeAllProviders, true);
  // The fraction is cut off, not rounded: 300.7 becomes 300.
  EXPECT_EQ(g.interval, 300);
  EXPECT_GT(g.id, 0);
  EXPECT_EQ(g.strategy, LoadBalanceStrategy::stickySessions);
  for (const char* bad : {R"({"type":"select"})", R"({"name":"G","type":"Select"})",
                          R"({"name":"G","type":"select","lazy":"yes"})", R"({"name":"G","type":"select","proxies":[1]})",
                          R"({"name":"G","type":"load-balance","strategy":"random"})"})
    EXPECT_THROW(ProxyGroup::fromJson(Json::parse(bad)), JsonError) << bad;
  // The JSON form round-trips.
  ProxyGroup full = group(GroupType::Fallback);
  full.proxies = QStringList{"a"};
  full.usePosition = UsePositions{{{"p", 0}}};
  full.memberLayout = QStringList{"use", "proxies"};
  full.timeout = 5;
  EXPECT_EQ(ProxyGroup::fromJson(full.toJson()), full);
  // Unset options are written as well, so a new field changes this count.
  EXPECT_EQ(full.toJson().size(), 28u);
}

TEST(ProxyGroupTest, DefinitionYamlEditing) {
  ProxyGroup g = group(GroupType::URLTest);
  g.proxies = QStringList{"a", "b"};
  g.use = QStringList{"p1", "p2"};
  g.usePosition = UsePositions{{{"p1", 1}, {"p2", 9}}};
  g.tolerance = 50;
  g.defaultSelected = "a";
  g.order = "a3";
  g.memberLayout = QStringList{"use"};
  g.url = "http://t";

  ProxyGroup same = g.withDefinitionYaml(g.definitionYaml());
  ProxyGroup expected = g;
  // The text shows only positions that have an effect. p2 at 9 lies beyond the two proxies and is
  // lost, while everything else survives the round trip.
  expected.usePosition = g.effectiveUsePosition();
  EXPECT_EQ(same, expected);

  // The user deleted "url", renamed to a number, set another id and order.
  const ProxyGroup edited = g.withDefinitionYaml("name: 123\ntype: url-test\nproxies: [a, 7]\nid: 5\n");
  EXPECT_EQ(edited.name, "123");
  // The id belongs to the stored group, so the one typed into the text is ignored.
  EXPECT_EQ(edited.id, 9);
  EXPECT_EQ(edited.proxies, (QStringList{"a", "7"}));
  EXPECT_FALSE(edited.url);
  // url-test does show the tolerance, so its absence from the text means that it was deleted.
  EXPECT_FALSE(edited.tolerance);
  EXPECT_EQ(edited.defaultSelected, QString("a"));  // not shown for url-test, so kept
  EXPECT_EQ(edited.memberLayout, QStringList{"use"});
  EXPECT_EQ(edited.order, QString("a3"));
  EXPECT_EQ(edited.profileId, 3);

  // Text that parses but is no map, or lacks the name or type, gives a message for the user.
  // Unknown types, wrong value types and broken YAML keep their own exception types.
  for (const char* bad : {"name: x\n", "- a\n", "type: select\n"})
    EXPECT_THROW(g.withDefinitionYaml(bad), MessageException) << bad;
  EXPECT_THROW(g.withDefinitionYaml("name: x\ntype: Select\n"), JsonError);
  EXPECT_THROW(g.withDefinitionYaml("name: [x\n"), YamlException);
  // order is checked when given, although the definition does not write it.
  EXPECT_THROW(g.withDefinitionYaml("name: x\ntype: select\norder: 5\n"), JsonError);
}

}  // namespace
}  // namespace veldra
