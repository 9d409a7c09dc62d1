/*
 * Derives the group records that the proxies page watches. Groups are first narrowed by outbound
 * mode and stripped of their selections; the result can then be narrowed again by search text.
 * Each function builds a new value from a const input, so callers can compare old and new records
 * by value.
 */
#include "models/proxies_view_state.h"

#include <QStringList>

#include <algorithm>

#include "base/search.h"

namespace veldra {

ProxiesTabControllerState ProxiesTabControllerState::of(const ProxiesTabState& tab) {
  ProxiesTabControllerState s;
  for (const auto& g : tab.groups) s.groupNames.push_back(g.name);
  s.currentGroupName = tab.currentGroupName;
  return s;
}

Groups withoutCurrentMembers(const Groups& groups) {
  Groups out;
  out.reserve(groups.size());
  for (Group g : groups) {
    g.now = QString();
    for (auto& member : g.all) member.now = QString();
    out.push_back(std::move(g));
  }
  return out;
}

GroupsState groupsStateFor(const Groups& groups, Mode mode) {
  switch (mode) {
    case Mode::direct: return {};
    case Mode::global: return {withoutCurrentMembers(groups)};
    case Mode::rule: break;
  }
  Groups shown;
  for (const auto& g : groups) {
    if (g.hidden == false) shown.push_back(g);
  }
  return {withoutCurrentMembers(shown)};
}

GroupsState filterGroupsState(const GroupsState& state, const QString& searchText) {
  const SearchQuery query(searchText);
  if (!query.isNotEmpty()) return state;
  GroupsState out;
  // Read through the shared list, so that the proxies' cached search texts are the ones kept
  // for the next keystroke.
  std::vector<char> hit;
  for (const Group& g : std::as_const(state.value)) {
    hit.assign(g.all.size(), 0);
    std::size_t matched = 0;
    // The assignment inside the sum stores each member's result while counting: hits of 1, 0, 1
    // give a matched of 2, the exact size reserved for the kept members below.
    for (std::size_t i = 0; i < g.all.size(); ++i) matched += (hit[i] = query.matchesText(g.all[i].searchText()));
    if (matched == 0) continue;
    Group shown = g;
    // When all members match, the copied group already holds the right list and no second one is
    // built.
    if (matched != g.all.size()) {
      std::vector<Proxy> kept;
      kept.reserve(matched);
      for (std::size_t i = 0; i < g.all.size(); ++i) {
        if (hit[i]) kept.push_back(g.all[i]);
      }
      shown.all = std::move(kept);
    }
    out.value.push_back(std::move(shown));
  }
  return out;
}

}  // namespace veldra
