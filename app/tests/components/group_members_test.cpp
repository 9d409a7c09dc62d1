// The members model: stored member fields read as one ordered list and a list written back
// with the smallest ordering fields that reproduce it.
#include <gtest/gtest.h>

#include "views/profiles/group_members.h"

namespace veldra {
namespace {

GroupMember px(const char* n) { return {MemberKind::proxy, QString::fromUtf8(n)}; }
GroupMember pv(const char* n) { return {MemberKind::provider, QString::fromUtf8(n)}; }
GroupMember fl(const char* n) { return {MemberKind::filter, QString::fromUtf8(n)}; }
GroupMember ex(const char* n) { return {MemberKind::excludeFilter, QString::fromUtf8(n)}; }
// These two stand for a flag and not for a named entry. The model gives them the name "*", and the
// comparisons below include names.
const GroupMember allProxies{MemberKind::allProxies, QStringLiteral("*")};
const GroupMember allProviders{MemberKind::allProviders, QStringLiteral("*")};

UsePositions positions(std::initializer_list<std::pair<const char*, qint64>> list) {
  UsePositions out;
  for (const auto& [k, v] : list) out.insert(QString::fromUtf8(k), v);
  return out;
}

// Only the identity is set. Every member and ordering field is left absent, so a test sees exactly
// what it adds itself.
ProxyGroup named() {
  ProxyGroup g;
  g.id = 7;
  g.name = QStringLiteral("G");
  return g;
}

// Lists are compared as text so that a failure prints both orders in readable form. Providers
// belong to the same run as proxies, and the "(p)" keeps a provider from reading like a proxy of
// the same name.
QString describe(const MemberList& list) {
  QStringList out;
  for (const GroupMember& m : list) out << memberRunName(m.kind) + (m.kind == MemberKind::provider ? "(p)" : "") + ":" + m.name;
  return out.join(QStringLiteral(", "));
}

}  // namespace

TEST(GroupMembersModel, StoredFieldsReadAsOneOrderedList) {
  struct Case {
    const char* name;
    ProxyGroup group;
    MemberList expected;
  };
  // Each case starts from a fresh group, so no change leaks from one case into the next.
  auto with = [](auto change) {
    ProxyGroup g = named();
    change(g);
    return g;
  };
  // Filters are stored as one text split at backticks, and empty parts are dropped: "`a``b`" gives
  // a and b. An include flag counts only when it is true; false reads the same as absent.
  const Case cases[] = {
      {"nothing", named(), {}},
      {"include all proxies is one member", with([](ProxyGroup& g) { g.includeAllProxies = true; }), {allProxies}},
      {"include all false is none", with([](ProxyGroup& g) { g.includeAllProviders = false; }), {}},
      {"empty filter parts dropped", with([](ProxyGroup& g) { g.filter = QStringLiteral("`a``b`"); }), {fl("a"), fl("b")}},
      {"provider without position after the last proxy",
       with([](ProxyGroup& g) {
         g.proxies = QStringList{"A", "B"};
         g.use = QStringList{"P"};
       }),
       {px("A"), px("B"), pv("P")}},
      {"provider before the proxy at its position",
       with([](ProxyGroup& g) {
         g.proxies = QStringList{"A", "B"};
         g.use = QStringList{"P", "Q"};
         // A position is the number of proxies that stand before the provider. Q at 0 comes before
         // A and P at 1 comes before B, which gives Q, A, P, B.
         g.usePosition = positions({{"P", 1}, {"Q", 0}});
       }),
       {pv("Q"), px("A"), pv("P"), px("B")}},
      {"position at or past the proxy count, negative raised to 0",
       with([](ProxyGroup& g) {
         g.proxies = QStringList{"A", "B"};
         g.use = QStringList{"P", "Q"};
         // With two proxies, position 2 puts P after the last one. The negative -4 is treated as
         // 0, so Q comes first.
         g.usePosition = positions({{"P", 2}, {"Q", -4}});
       }),
       {pv("Q"), px("A"), px("B"), pv("P")}},
      {"runs in run order without a layout",
       with([](ProxyGroup& g) {
         // The fields are set in reverse on purpose of the check: the result follows the fixed run
         // order of proxies, all proxies, all providers, filters and exclude filters.
         g.excludeFilter = QStringLiteral("x");
         g.filter = QStringLiteral("f");
         g.includeAllProviders = true;
         g.includeAllProxies = true;
         g.proxies = QStringList{"A"};
       }),
       {px("A"), allProxies, allProviders, fl("f"), ex("x")}},
      {"layout takes from the named runs first",
       with([](ProxyGroup& g) {
         g.proxies = QStringList{"A", "B"};
         g.filter = QStringLiteral("f");
         // Each layout entry takes one member from its run, not the whole run. "proxy" takes A and
         // "filter" takes f; what is left, here B, follows in the usual run order.
         g.memberLayout = QStringList{"proxy", "filter"};
       }),
       {px("A"), fl("f"), px("B")}},
      {"layout entries naming no run or an empty run are skipped",
       with([](ProxyGroup& g) {
         g.proxies = QStringList{"A"};
         g.filter = QStringLiteral("f");
         // "nope" names no run, the second "filter" finds its run used up, and the last two runs
         // are empty. Only the first "filter" takes anything, and A follows as the remainder.
         g.memberLayout = QStringList{"nope", "filter", "filter", "allProxies", "excludeFilter"};
       }),
       {fl("f"), px("A")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(GroupMembers::membersOf(c.group)), describe(c.expected)) << c.name;
  }
}

// Checks both directions: the exact fields written for a list, and that reading them gives the
// same list again. An absent field is expected as absent, so a needless layout or position fails.
TEST(GroupMembersModel, ListsWriteTheSmallestOrderingFieldsAndReadBack) {
  struct Case {
    const char* name;
    MemberList members;
    std::optional<QStringList> proxies, use;
    std::optional<UsePositions> usePosition;
    std::optional<QStringList> layout;
    std::optional<QString> filter, excludeFilter;
    std::optional<bool> allProxies, allProviders;
  };
  // A layout stops as soon as the usual run order yields the rest. For A, f, B it is proxy,
  // filter, since B follows anyway. For A, all providers, P, B the layout is proxy, allProviders:
  // P and B both come from the proxy run, and position 1 puts P between A and B.
  const Case cases[] = {
      {"empty", {}, {}, {}, {}, {}, {}, {}, {}, {}},
      {"grouped needs no layout", {px("A"), px("B"), allProxies, fl("f"), fl("g"), ex("x")},
       QStringList{"A", "B"}, {}, {}, {}, QStringLiteral("f`g"), QStringLiteral("x"), true, {}},
      {"filter dragged above the first proxy", {fl("f"), px("A"), px("B")},
       QStringList{"A", "B"}, {}, {}, QStringList{"filter"}, QStringLiteral("f"), {}, {}, {}},
      {"filter between proxies", {px("A"), fl("f"), px("B")},
       QStringList{"A", "B"}, {}, {}, QStringList{"proxy", "filter"}, QStringLiteral("f"), {}, {}, {}},
      {"provider before the first proxy gets 0", {pv("P"), px("A"), px("B")},
       QStringList{"A", "B"}, QStringList{"P"}, positions({{"P", 0}}), {}, {}, {}, {}, {}},
      {"provider after the last proxy gets none", {px("A"), px("B"), pv("P")},
       QStringList{"A", "B"}, QStringList{"P"}, {}, {}, {}, {}, {}, {}},
      {"providers count as the proxy run in the layout", {px("A"), allProviders, pv("P"), px("B")},
       QStringList{"A", "B"}, QStringList{"P"}, positions({{"P", 1}}), QStringList{"proxy", "allProviders"}, {}, {}, {}, true},
      {"exclude filter first", {ex("x"), fl("f"), allProxies},
       {}, {}, {}, QStringList{"excludeFilter", "filter"}, QStringLiteral("f"), QStringLiteral("x"), true, {}},
  };
  for (const Case& c : cases) {
    const ProxyGroup g = GroupMembers::withMembers(named(), c.members);
    EXPECT_EQ(g.proxies, c.proxies) << c.name;
    EXPECT_EQ(g.use, c.use) << c.name;
    EXPECT_EQ(g.usePosition, c.usePosition) << c.name;
    EXPECT_EQ(g.memberLayout, c.layout) << c.name;
    EXPECT_EQ(g.filter, c.filter) << c.name;
    EXPECT_EQ(g.excludeFilter, c.excludeFilter) << c.name;
    EXPECT_EQ(g.includeAllProxies, c.allProxies) << c.name;
    EXPECT_EQ(g.includeAllProviders, c.allProviders) << c.name;
    // Written lists read back in the same order, also through the stored JSON.
    EXPECT_EQ(describe(GroupMembers::membersOf(g)), describe(c.members)) << c.name;
    // The JSON round trip shows that the ordering fields are stored along with the members;
    // without them the order would be lost on reload.
    EXPECT_EQ(describe(GroupMembers::membersOf(ProxyGroup::fromJson(g.toJson()))), describe(c.members)) << c.name;
  }
}

TEST(GroupMembersModel, RewritesOnlyWhatChanged) {
  ProxyGroup g = named();
  g.proxies = QStringList{"A", "B"};
  g.filter = QStringLiteral("a``b`");  // empty parts: the stored text is kept when the parts are equal
  g.includeAllProxies = true;
  g.use = QStringList{"P"};
  // P has no stored position and so lands after B. This is the starting order for the edits below.
  MemberList list = GroupMembers::membersOf(g);
  ASSERT_EQ(describe(list), describe({px("A"), px("B"), pv("P"), allProxies, fl("a"), fl("b")}));
  // Unchanged list: the value stays equal.
  EXPECT_EQ(GroupMembers::withMembers(g, list), g);
  // Only the proxies' order changes.
  std::swap(list[0], list[1]);
  const ProxyGroup swapped = GroupMembers::withMembers(g, list);
  EXPECT_EQ(swapped.proxies, (QStringList{"B", "A"}));
  // Joining the parts again would give "a`b". The stored text survives because only the proxies
  // were reordered and the filter parts are equal.
  EXPECT_EQ(swapped.filter, g.filter);
  // P still stands after the last proxy, so the swap must not give it a position.
  EXPECT_EQ(swapped.usePosition, g.usePosition);
  EXPECT_EQ(swapped.includeAllProxies, std::optional<bool>(true));
  // Removing every member leaves no member field and no ordering field.
  const ProxyGroup cleared = GroupMembers::withMembers(g, {});
  // A group that never had members. Equality with it shows that clearing leaves nothing behind in
  // any compared field.
  ProxyGroup bare = named();
  EXPECT_EQ(cleared, bare);
  EXPECT_FALSE(cleared.includeAllProxies.has_value());  // absent, not false
}

TEST(GroupMembersModel, ProviderFiltersKeepTheirOrder) {
  ProxyProviderOptions o;
  o.filter = QStringLiteral("f1`f2");
  o.excludeFilter = QStringLiteral("x");
  EXPECT_EQ(describe(ProviderFilters::membersOf(o)), describe({fl("f1"), fl("f2"), ex("x")}));
  // The exclude filter moves between the two filters, an order the usual run order cannot give, so
  // a layout is needed.
  const MemberList moved{fl("f1"), ex("x"), fl("f2")};
  const ProxyProviderOptions written = ProviderFilters::withMembers(o, moved);
  // The layout takes f1 and then x. f2 is left over and follows by itself, so no third entry is
  // written.
  EXPECT_EQ(written.memberLayout, (QStringList{"filter", "excludeFilter"}));
  // f1 and f2 keep their order relative to each other, so the filter text does not change; only
  // the layout records the move.
  EXPECT_EQ(written.filter, o.filter);
  EXPECT_EQ(describe(ProviderFilters::membersOf(ProxyProviderOptions::fromJson(written.toJson()))), describe(moved));
  // Removing all members also removes the layout written before, which leaves options equal to
  // untouched ones.
  EXPECT_EQ(ProviderFilters::withMembers(written, {}), ProxyProviderOptions{});
}

}  // namespace veldra
