#pragma once
// The proxy groups as the proxies page, the dashboard, the tray and the hotkeys show them:
// visible groups of the mode, search results, layout states, the stored selections, the
// proxy really in use behind nested groups, and its delay and test phase.

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

#include "enum/delay_test_phase.h"
#include "enum/proxies_sort_type.h"
#include "models/group.h"
#include "models/proxies_view_state.h"
#include "state/container/provider.h"

namespace veldra::state {

struct NeedUpdateGroups {
  bool isProxies = false;
  qint64 sortNum = 0;
  ProxiesSortType sortType = ProxiesSortType::none;
  bool operator==(const NeedUpdateGroups&) const = default;
};

// The key of the delay lookups: a proxy name and the caller's test URL.
struct DelayKey {
  QString proxyName;
  std::optional<QString> testUrl;
  bool operator==(const DelayKey&) const = default;
  QString toString() const;
};
inline size_t qHash(const DelayKey& key, size_t seed = 0) {
  return qHashMulti(seed, key.proxyName, key.testUrl.has_value(), key.testUrl.value_or(QString()));
}

extern const Provider<GroupsState> currentGroupsStateProvider;
extern const Family<QString, Provider<GroupsState>> filterGroupsStateProvider;
extern const Provider<ProxiesListState> proxiesListStateProvider;
extern const Provider<ProxiesTabState> proxiesTabStateProvider;
extern const Provider<ProxiesTabControllerState> proxiesTabControllerStateProvider;
extern const Provider<bool> currentGroupDelayTestingProvider;
extern const Provider<NeedUpdateGroups> needUpdateGroupsProvider;
extern const Provider<SelectedMap> selectedMapProvider;
extern const Provider<QSet<QString>> unfoldSetProvider;
extern const Family<QString, Provider<std::optional<QString>>> proxyNameProvider;
extern const Family<QString, Provider<std::optional<QString>>> selectedProxyNameProvider;
extern const Family<QString, Provider<SelectedProxyState>> realSelectedProxyStateProvider;
extern const Family<std::optional<QString>, Provider<QString>> realTestUrlProvider;
extern const Family<DelayKey, Provider<std::optional<qint64>>> delayProvider;
extern const Family<DelayKey, Provider<std::optional<DelayTestPhase>>> delayTestPhaseProvider;

}  // namespace veldra::state
