#include "state/providers/group_views.h"

#include "base/text_form.h"
#include "base/text_utils.h"
#include "enum/page_label.h"
#include "enum/query_tag.h"
#include "models/proxy_sorting.h"
#include "state/providers/core_params.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra::state {

QString DelayKey::toString() const {
  return proxyName + QLatin1Char(',') + testUrl.value_or(QStringLiteral("null"));
}

namespace {

Groups watchFilteredGroups(Ref& ref) {
  const QString text = ref.watch(queryProvider(QueryTag::proxies));
  return ref.watch(filterGroupsStateProvider(text)).value;
}

ProxyCardType watchCardType(Ref& ref) {
  return ref.watch(select(proxiesStyleSettingProvider, [](const ProxiesStyleProps& s) { return s.cardType; }));
}

// The lookup URL of a delay key and the proxy it resolves to.
std::pair<QString, QString> watchLookup(Ref& ref, const DelayKey& key) {
  const QString base = ref.watch(realTestUrlProvider(key.testUrl));
  const SelectedProxyState state = ref.watch(realSelectedProxyStateProvider(key.proxyName));
  return {takeFirstValid(state.testUrl, {base}), state.proxyName};
}

}  // namespace

const Provider<GroupsState> currentGroupsStateProvider("currentGroupsStateProvider", Lifespan::autoDispose, [](Ref& ref) {
  const Mode mode = ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) { return p.mode; }));
  return groupsStateFor(ref.watch(groupsProvider), mode);
});

const Family<QString, Provider<GroupsState>> filterGroupsStateProvider(
    "filterGroupsStateProvider", [](QString name, const QString& text) {
      return std::make_unique<Provider<GroupsState>>(std::move(name), Lifespan::autoDispose, [text](Ref& ref) {
        return filterGroupsState(ref.watch(currentGroupsStateProvider), text);
      });
    });

const Provider<ProxiesListState> proxiesListStateProvider("proxiesListStateProvider", Lifespan::autoDispose, [](Ref& ref) {
  ProxiesListState state;
  state.groups = watchFilteredGroups(ref);
  state.currentUnfoldSet = ref.watch(unfoldSetProvider);
  state.proxyCardType = watchCardType(ref);
  return state;
});

const Provider<ProxiesTabState> proxiesTabStateProvider("proxiesTabStateProvider", Lifespan::autoDispose, [](Ref& ref) {
  ProxiesTabState state;
  state.groups = watchFilteredGroups(ref);
  state.currentGroupName = ref.watch(select(currentProfileProvider, [](const std::optional<Profile>& p) {
    return p ? p->currentGroupName : std::nullopt;
  }));
  state.proxyCardType = watchCardType(ref);
  return state;
});

const Provider<ProxiesTabControllerState> proxiesTabControllerStateProvider(
    "proxiesTabControllerStateProvider", Lifespan::autoDispose,
    [](Ref& ref) { return ref.watch(select(proxiesTabStateProvider, &ProxiesTabControllerState::of)); });

const Provider<bool> currentGroupDelayTestingProvider("currentGroupDelayTestingProvider", Lifespan::autoDispose, [](Ref& ref) {
  const auto name = ref.watch(
      select(proxiesTabControllerStateProvider, [](const ProxiesTabControllerState& s) { return s.currentGroupName; }));
  if (!name) return false;
  return ref.watch(select(delayTestingGroupsProvider, [n = *name](const QSet<QString>& s) { return s.contains(n); }));
});

const Provider<NeedUpdateGroups> needUpdateGroupsProvider("needUpdateGroupsProvider", Lifespan::autoDispose, [](Ref& ref) {
  NeedUpdateGroups need;
  need.isProxies = ref.watch(select(currentPageLabelProvider, [](PageLabel l) { return l == PageLabel::proxies; }));
  need.sortNum = ref.watch(sortNumProvider);
  need.sortType = ref.watch(select(proxiesStyleSettingProvider, [](const ProxiesStyleProps& s) { return s.sortType; }));
  return need;
});

const Provider<SelectedMap> selectedMapProvider(
    "selectedMapProvider", Lifespan::autoDispose,
    [](Ref& ref) {
      return ref.watch(select(currentProfileProvider,
                              [](const std::optional<Profile>& p) { return p ? p->selectedMap : SelectedMap{}; }));
    },
    Equality::value);

const Provider<QSet<QString>> unfoldSetProvider(
    "unfoldSetProvider", Lifespan::autoDispose,
    [](Ref& ref) {
      const auto list = ref.watch(select(currentProfileProvider, [](const std::optional<Profile>& p) {
        return SelectValue<QSet<QString>>{p ? QSet<QString>(p->unfoldSet.begin(), p->unfoldSet.end()) : QSet<QString>{}};
      }));
      return list.value;
    },
    Equality::value);

const Family<QString, Provider<std::optional<QString>>> proxyNameProvider(
    "proxyNameProvider", [](QString name, const QString& groupName) {
      return std::make_unique<Provider<std::optional<QString>>>(std::move(name), Lifespan::autoDispose, [groupName](Ref& ref) {
        return ref.watch(select(selectedMapProvider, [groupName](const SelectedMap& m) -> std::optional<QString> {
          auto it = m.constFind(groupName);
          if (it == m.cend()) return std::nullopt;
          return *it;
        }));
      });
    });

const Family<QString, Provider<std::optional<QString>>> selectedProxyNameProvider(
    "selectedProxyNameProvider", [](QString name, const QString& groupName) {
      return std::make_unique<Provider<std::optional<QString>>>(std::move(name), Lifespan::autoDispose, [groupName](Ref& ref) {
        const QString proposed = ref.watch(proxyNameProvider(groupName)).value_or(QString());
        const auto group = ref.watch(select(groupsProvider, [groupName](const Groups& g) { return getGroup(g, groupName); }));
        if (!group) return std::optional<QString>();
        return std::optional<QString>(getCurrentSelectedName(*group, proposed));
      });
    });

// The chain of selections stops at a group met a second time, so a selection cycle
// resolves instead of looping.
const Family<QString, Provider<SelectedProxyState>> realSelectedProxyStateProvider(
    "realSelectedProxyStateProvider", [](QString name, const QString& proxyName) {
      return std::make_unique<Provider<SelectedProxyState>>(std::move(name), Lifespan::autoDispose, [proxyName](Ref& ref) {
        return computeRealSelectedProxyState(proxyName, ref.watch(groupsProvider), ref.watch(selectedMapProvider));
      });
    });

const Family<std::optional<QString>, Provider<QString>> realTestUrlProvider(
    "realTestUrlProvider", [](QString name, const std::optional<QString>& testUrl) {
      return std::make_unique<Provider<QString>>(std::move(name), Lifespan::autoDispose, [testUrl](Ref& ref) {
        const QString global = ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) { return p.testUrl; }));
        return takeFirstValid(testUrl, {global});
      });
    });

const Family<DelayKey, Provider<std::optional<qint64>>> delayProvider("delayProvider", [](QString name, const DelayKey& key) {
  return std::make_unique<Provider<std::optional<qint64>>>(std::move(name), Lifespan::autoDispose, [key](Ref& ref) {
    const auto [url, proxy] = watchLookup(ref, key);
    return ref.watch(select(delayDataSourceProvider, [url, proxy](const DelayMap& m) -> std::optional<qint64> {
      auto byUrl = m.constFind(url);
      if (byUrl == m.cend()) return std::nullopt;
      return byUrl->value(proxy);
    }));
  });
});

const Family<DelayKey, Provider<std::optional<DelayTestPhase>>> delayTestPhaseProvider(
    "delayTestPhaseProvider", [](QString name, const DelayKey& key) {
      return std::make_unique<Provider<std::optional<DelayTestPhase>>>(std::move(name), Lifespan::autoDispose, [key](Ref& ref) {
        const auto [url, proxy] = watchLookup(ref, key);
        const QString testKey = delayTestKey(url, proxy);
        return ref.watch(select(pendingDelayTestsProvider, [testKey](const PendingPhases& m) -> std::optional<DelayTestPhase> {
          auto it = m.constFind(testKey);
          if (it == m.cend()) return std::nullopt;
          return *it;
        }));
      });
    });

}  // namespace veldra::state
