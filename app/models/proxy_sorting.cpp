/*
 * Follows nested group selections down to the name they end at, and orders group members by name
 * or by the delay found for that name. Sorting by delay shares one index over all input groups,
 * because a member of one group may itself be another group. The public functions that take plain
 * groups build such an index on each call.
 */
#include "models/proxy_sorting.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "base/text_utils.h"

namespace veldra {

SelectedProxyState getRealSelectedProxyState(const SelectedProxyState& start, const GroupIndex& groups,
                                             const SelectedMap& selectedMap) {
  SelectedProxyState state = start;
  QSet<QString> visited;
  while (true) {
    // Only an empty starting name ends here, and the start state comes back unchanged; an empty
    // member has already returned below.
    if (state.proxyName.isEmpty()) return state;
    // The flag is true for every non-empty name, including one that no group carries.
    SelectedProxyState next{state.proxyName, true, state.testUrl};
    const Group* group = groups.find(state.proxyName);
    if (group == nullptr) return next;
    // A group met twice means the selections form a cycle: stop where it closes.
    if (visited.contains(group->name)) return next;
    visited.insert(group->name);
    const QString member = getCurrentSelectedName(*group, selectedMap.value(group->name));
    if (member.isEmpty()) return next;
    // The URL of the group just left replaces the earlier one, even when it is unset. If Auto
    // tests with URL u1 and selects node1, the result is node1 with u1.
    state = SelectedProxyState{member, true, group->testUrl};
  }
}

SelectedProxyState getRealSelectedProxyState(const SelectedProxyState& state, const Groups& groups,
                                             const SelectedMap& selectedMap) {
  return getRealSelectedProxyState(state, GroupIndex(groups), selectedMap);
}

SelectedProxyState computeRealSelectedProxyState(const QString& proxyName, const Groups& groups,
                                                 const SelectedMap& selectedMap) {
  return getRealSelectedProxyState(SelectedProxyState{proxyName, false, std::nullopt}, groups, selectedMap);
}

namespace {

DelayState delayStateOf(const DelayMap& delayMap, const GroupIndex& groups, const QString& proxyName,
                        const SelectedMap& selectedMap, const QString& testUrl) {
  const auto resolved = getRealSelectedProxyState(SelectedProxyState{proxyName, false, std::nullopt}, groups, selectedMap);
  const QString url = takeFirstValid(resolved.testUrl, {testUrl});
  // A URL without measurements, or a proxy without one under that URL, leaves the delay at 0.
  qint64 delay = 0;
  auto byUrl = delayMap.constFind(url);
  if (byUrl != delayMap.cend()) delay = byUrl->value(resolved.proxyName).value_or(0);
  return DelayState{delay, resolved.group};
}

std::vector<Proxy> sortByDelayIndexed(const GroupIndex& groups, const std::vector<Proxy>& proxies,
                                      const DelayMap& delayMap, const SelectedMap& selectedMap, const QString& testUrl) {
  // Each member is resolved once, not once per comparison.
  QHash<QString, DelayState> states;
  for (const auto& p : proxies) {
    if (!states.contains(p.name)) states.insert(p.name, delayStateOf(delayMap, groups, p.name, selectedMap, testUrl));
  }
  std::vector<Proxy> out = proxies;
  // The stable sort keeps members with equal delay states in their listed order.
  std::stable_sort(out.begin(), out.end(), [&](const Proxy& a, const Proxy& b) {
    return states.value(a.name).compareTo(states.value(b.name)) < 0;
  });
  return out;
}

}  // namespace

DelayState computeProxyDelayState(const DelayMap& delayMap, const Groups& groups, const QString& proxyName,
                                  const SelectedMap& selectedMap, const QString& testUrl) {
  return delayStateOf(delayMap, GroupIndex(groups), proxyName, selectedMap, testUrl);
}

std::vector<Proxy> sortByName(const std::vector<Proxy>& proxies) {
  std::vector<Proxy> out = proxies;
  // UTF-16 code units, no locale rules: upper case before lower case.
  std::stable_sort(out.begin(), out.end(), [](const Proxy& a, const Proxy& b) { return a.name < b.name; });
  return out;
}

Groups computeSort(const QString& defaultTestUrl, const DelayMap& delayMap, const Groups& groups,
                   const SelectedMap& selectedMap, ProxiesSortType sortType) {
  // Without a sort type the groups come back in the order the core listed them.
  if (sortType == ProxiesSortType::none) return groups;
  const GroupIndex index(groups);
  Groups out;
  out.reserve(groups.size());
  for (Group g : groups) {
    if (sortType == ProxiesSortType::name) {
      g.all = sortByName(g.all);
    } else {
      const QString url = takeFirstValid(g.testUrl, {defaultTestUrl});
      // Lookups go through the index over the unsorted input, so reordering this copy does not
      // affect the groups that follow.
      g.all = sortByDelayIndexed(index, g.all, delayMap, selectedMap, url);
    }
    out.push_back(std::move(g));
  }
  return out;
}

// The zero character keeps pairs apart that would otherwise join to the same text, such as "ab"
// with "c" and "a" with "bc".
QString delayTestKey(const QString& testUrl, const QString& proxyName) { return testUrl + QChar(0) + proxyName; }

}  // namespace veldra
