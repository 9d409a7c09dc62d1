#include "actions/custom_import_store.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>

#include "base/ids.h"
#include "base/order_keys.h"
#include "state/collections/profiles.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/resources.h"
#include "state/collections/rules.h"

namespace veldra::actions {

namespace {

// The first value is taken from the event loop, outside the container's flush.
template <typename N>
Completion<> watchLoaded(state::Container& c, const state::NotifierProvider<N>& provider, Lifetime& keep) {
  Completion<> loaded;
  keep.add(c.listen(
      provider,
      [loaded](const auto&, const auto& value) {
        if (value.isLoading()) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [loaded]() mutable { loaded.complete(); }, Qt::QueuedConnection);
      },
      true));
  return loaded;
}

}  // namespace

Completion<> watchImportCollection(state::Container& c, ImportCollection which, qint64 profileId, Lifetime& keep) {
  switch (which) {
    case ImportCollection::ruleProviders:
      return watchLoaded(c, state::clashProvidersProvider, keep);
    case ImportCollection::customProxies:
      return watchLoaded(c, state::customProxiesProvider, keep);
    case ImportCollection::proxyGroups:
      return watchLoaded(c, state::proxyGroupsProvider(profileId), keep);
    case ImportCollection::profileRules:
      return watchLoaded(c, state::profileRulesProvider(profileId), keep);
    case ImportCollection::proxyDialers:
      return watchLoaded(c, state::proxyDialersProvider(profileId), keep);
  }
  Q_UNREACHABLE();
  return {};
}

void storeImportCollections(state::Container& c, qint64 profileId, const CustomProfileImport& record) {
  // The shared custom proxies only grow.
  state::CustomProxyList added;
  for (const Json& definition : record.proxies) {
    CustomProxy proxy;
    proxy.id = snowflake().id();
    proxy.definition = definition;
    added << proxy;
  }
  auto& customProxies = c.notifier(state::customProxiesProvider);
  customProxies.putAll(added);
  QHash<QString, qint64> proxyIds;
  for (const CustomProxy& p : customProxies.value()) proxyIds.insert(p.name(), p.id);

  // The profile's groups, rules and dialer links are replaced wholesale.
  QList<ProxyGroup> groups;
  for (ProxyGroup group : record.proxyGroups) {
    group.id = snowflake().id();
    group.profileId = profileId;
    groups << group;
  }
  c.notifier(state::proxyGroupsProvider(profileId)).setAll(groups);

  // Keyed here as the collection keys them, so the stored rows keep the document's order.
  const QStringList ruleKeys = indexing().generateNKeys(int(record.rules.size()));
  QList<Rule> rules;
  for (qsizetype i = 0; i < record.rules.size(); ++i) {
    Rule rule = record.rules[i];
    rule.id = snowflake().id();
    rule.profileId = profileId;
    rule.order = ruleKeys[i];
    rules << rule;
  }
  c.notifier(state::profileRulesProvider(profileId)).setAll(rules);

  state::DialerMap dialers;
  for (const auto& [proxyName, target] : record.dialers) {
    const auto it = proxyIds.constFind(proxyName);
    if (it != proxyIds.constEnd()) dialers.insert(*it, target);
  }
  c.notifier(state::proxyDialersProvider(profileId)).setAll(dialers);

  const ProfileOverrides overrides = record.overrides;
  c.notifier(state::profilesProvider).updateProfile(profileId, [overrides](const Profile& p) {
    Profile next = p;
    next.overrides = overrides;
    return next;
  });
}

}  // namespace veldra::actions
