#pragma once
// Which real proxy a group member stands for once nested selections are followed, the
// delay it shows, and the order of a group's members.

#include <QString>

#include <vector>

#include "enum/proxies_sort_type.h"
#include "models/group.h"
#include "models/proxies_view_state.h"

namespace veldra {

// Resolves from (name, group false, no test URL).
SelectedProxyState computeRealSelectedProxyState(const QString& proxyName, const Groups& groups,
                                                 const SelectedMap& selectedMap);
// Follows the effective member of each group. A selection cycle stops at the first group
// name met a second time, with the state reached there.
SelectedProxyState getRealSelectedProxyState(const SelectedProxyState& state, const Groups& groups,
                                             const SelectedMap& selectedMap);
SelectedProxyState getRealSelectedProxyState(const SelectedProxyState& state, const GroupIndex& groups,
                                             const SelectedMap& selectedMap);

// `testUrl` is the default test URL when no group on the way names one.
DelayState computeProxyDelayState(const DelayMap& delayMap, const Groups& groups, const QString& proxyName,
                                  const SelectedMap& selectedMap, const QString& testUrl);

// Every group copied with its members in the order of `sortType`; the group order stays.
Groups computeSort(const QString& defaultTestUrl, const DelayMap& delayMap, const Groups& groups,
                   const SelectedMap& selectedMap, ProxiesSortType sortType);

std::vector<Proxy> sortByName(const std::vector<Proxy>& proxies);

// testUrl, U+0000, proxy name.
QString delayTestKey(const QString& testUrl, const QString& proxyName);

}  // namespace veldra
