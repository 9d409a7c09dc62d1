// Group loops and dial loops of a custom profile.

#include <gtest/gtest.h>

#include "compile/custom_loops.h"
#include "support/test_support.h"

using namespace veldra;

namespace {

// Builds a group whose id is derived from its name, so groups of different names get ids of their
// own and a copy keeps the id of its source.
ProxyGroup loopTestGroup(const QString& name, QStringList members, bool includeAll = false) {
  ProxyGroup g;
  g.id = qHash(name);
  g.name = name;
  g.proxies = std::move(members);
  // Set just when asked for, so the other groups keep the field's default.
  if (includeAll) g.includeAllProxies = true;
  return g;
}

}  // namespace

TEST(CustomLoops, GroupLoopsAndTheirPaths) {
  const QList<ProxyGroup> groups{loopTestGroup("A", {"B", "P"}), loopTestGroup("B", {"A"}),
                                 loopTestGroup("S", {"S"}), loopTestGroup("C", {"A", "DIRECT"})};
  const auto byName = MembersByName::of(groups);
  // C leads into the loop but nothing leads back to it, so it is not on one. P and DIRECT are not
  // groups and end the search.
  EXPECT_EQ(namesOnLoops(byName), (QSet<QString>{"A", "B", "S"}));
  // A path starts and ends with the same name, so a group that lists itself gives "S, S".
  EXPECT_EQ(loopFrom("A", byName), (QStringList{"A", "B", "A"}));
  EXPECT_EQ(loopFrom("S", byName), (QStringList{"S", "S"}));
  EXPECT_EQ(loopFrom("C", byName), std::nullopt);
  // An edited group replaces its stored version (same id).
  ProxyGroup edited = groups[1];
  edited.proxies = QStringList{"DIRECT"};
  EXPECT_EQ(proxyGroupLoop(edited, groups), std::nullopt);
  EXPECT_EQ(proxyGroupLoop(groups[0], groups), (QStringList{"A", "B", "A"}));
}

TEST(CustomLoops, DialLoopCases) {
  struct Case {
    const char* what;
    QList<ProxyGroup> groups;
    DialLinks dialers;
    QSet<QString> looping;
    QHash<QString, QList<DialerLoopIssue>> issues;
  };
  // An issue is filed under the group that is dialed, so loops whose targets are proxies ("self
  // dial", "two proxies") mark the proxies and leave the groups clear. A proxy listed by no group
  // is never reported, even when it dials itself. In the include-all row G lists nothing, yet
  // takes P in because H lists it.
  const QList<Case> cases{
      {"self dial", {loopTestGroup("G", {"P"})}, {{"P", "P"}}, {"P"}, {}},
      {"through its own group", {loopTestGroup("G", {"P"})}, {{"P", "G"}}, {"P"}, {{"G", {DialerLoopIssue{"P", "G"}}}}},
      {"include-all group takes the proxy in",
       {loopTestGroup("G", {}, true), loopTestGroup("H", {"P"})},
       {{"P", "G"}},
       {"P"},
       {{"G", {DialerLoopIssue{"P", "G"}}}}},
      {"proxy no group lists", {loopTestGroup("G", {"Q"})}, {{"P", "P"}}, {}, {}},
      {"two proxies through each other",
       {loopTestGroup("G", {"P", "Q"})},
       {{"P", "Q"}, {"Q", "P"}},
       {"P", "Q"},
       {}},
      {"chain without a loop", {loopTestGroup("G", {"P", "Q"}), loopTestGroup("H", {"Q"})}, {{"P", "H"}}, {}, {}},
  };
  for (const auto& c : cases) {
    const DialLoops loops(c.groups, c.dialers);
    EXPECT_EQ(loops.loopingProxies, c.looping) << c.what;
    EXPECT_EQ(loops.groupIssues, c.issues) << c.what;
  }
}

TEST(CustomLoops, ProspectiveDialTargets) {
  const QList<ProxyGroup> groups{loopTestGroup("G", {"P", "Q"}), loopTestGroup("H", {"Q"})};
  // The arguments ask what would happen if P dialed through the first name. The answer is the set
  // of names on the way back to P, empty when there is none.
  EXPECT_EQ(dialerLoop("G", groups, {}, "P"), (QSet<QString>{"G"}));
  EXPECT_TRUE(dialerLoop("H", groups, {}, "P").isEmpty());
  EXPECT_EQ(dialerLoop("P", groups, {}, "P"), (QSet<QString>{"P"}));
  // Q already dials through P: P through H closes H -> Q -> P.
  EXPECT_EQ(dialerLoop("H", groups, {{"Q", "P"}}, "P"), (QSet<QString>{"H", "Q"}));
  // A proxy no group lists: never a loop.
  EXPECT_TRUE(dialerLoop("G", groups, {}, "X").isEmpty());
}

TEST(CustomLoops, PayloadDropsLoopingDialersWithAWarning) {
  auto proxy = [](qint64 id, const char* name) {
    CustomProxy p;
    p.id = id;
    // Each definition starts with an outdated dialer, to show that the separate id-to-target map
    // decides.
    p.definition = Json::object({{"name", name}, {"type", "http"}, {"dialer-proxy", "old"}});
    return p;
  };
  const QList<ProxyGroup> groups{loopTestGroup("G", {"P", "Q", "R"})};
  // Has to exist before the payload is built, or the warnings would be missed.
  test::LogCapture log;
  const auto out = appProxiesPayload({proxy(1, "P"), proxy(2, "Q"), proxy(3, "R"), proxy(4, "unused")},
                                     {{1, "Q"}, {2, "P"}, {3, "DIRECT"}}, groups);
  // "unused" is listed by no group and is left out.
  ASSERT_EQ(out.size(), 3);
  // P and Q dial through each other, so both lose their dialer, and the outdated "old" must not
  // survive in its place.
  EXPECT_FALSE(out[0].contains("dialer-proxy"));
  EXPECT_FALSE(out[1].contains("dialer-proxy"));
  EXPECT_EQ(out[2]["dialer-proxy"], "DIRECT");
  EXPECT_EQ(log.lines().filter("Dropped the dialer of").size(), 2);
}
