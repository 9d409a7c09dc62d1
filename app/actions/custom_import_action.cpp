#include "actions/custom_import_action.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>

#include "actions/profiles_action.h"
#include "base/async.h"
#include "base/completion.h"
#include "base/ids.h"
#include "base/order_keys.h"
#include "base/subscription.h"
#include "database/database.h"
#include "state/collections/profiles.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/resources.h"
#include "state/collections/rules.h"
#include "state/guarded_run.h"

namespace veldra::actions {

namespace {

// Keeps a stored collection watched; the completion ends at its first reading, so that writes
// build on what is stored. The first value is taken from the event loop, outside the container's
// flush. Not a coroutine itself: one frame per collection type cost more compile time than the
// rest of the import.
template <typename N>
Completion<> watchLoaded(Container& c, const NotifierProvider<N>& provider, Lifetime& keep) {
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

// A batch item of the import: the label shown on failure and the step that fills the object.
struct ImportLoad {
  QString label;
  std::function<QCoro::Task<void>()> load;
};

}  // namespace

QCoro::Task<void> ProfilesAction::importCustomProfile(qint64 profileId, CustomProfileImport record) {
  Container& c = container();
  auto seamsHold = c.read(profileActionSeamsProvider);
  Lifetime keep;
  const auto& proxiesProvider = state::customProxiesProvider;
  const auto& groupsProvider = state::proxyGroupsProvider(profileId);
  const auto& rulesProvider = state::profileRulesProvider(profileId);
  const auto& dialersProvider = state::proxyDialersProvider(profileId);
  co_await watchLoaded(c, state::clashProvidersProvider, keep).wait();
  co_await watchLoaded(c, proxiesProvider, keep).wait();
  co_await watchLoaded(c, groupsProvider, keep).wait();
  co_await watchLoaded(c, rulesProvider, keep).wait();
  co_await watchLoaded(c, dialersProvider, keep).wait();

  QList<ImportLoad> loads;

  // New profiles, stored at once; their contents follow in the batch.
  for (const CustomImportProvider& source : record.proxyProviders) {
    Profile profile = Profile::normal(source.label, source.url);
    profile.ageSecretKey = source.ageSecretKey;
    putProfile(profile);
    const qint64 id = profile.id;
    const bool remote = !source.url.isEmpty();
    const QByteArray content = source.content.toUtf8();
    loads << ImportLoad{source.label, [this, id, remote, content]() -> QCoro::Task<void> {
                          const std::optional<Profile> stored = storedProfile(id);
                          if (!stored) co_return;
                          if (remote) {
                            auto task = updateProfile(*stored, true);
                            co_await task;
                            co_return;
                          }
                          auto task = saveProfileBytes(*stored, content);
                          const Profile saved = co_await task;
                          container().notifier(state::profilesProvider).put(saved);
                        }};
  }

  // New rule providers.
  for (const CustomImportProvider& source : record.ruleProviders) {
    ClashProvider provider;
    provider.id = snowflake().id();
    provider.label = source.label;
    provider.url = source.url;
    provider.behavior = RuleProviderBehavior::classical;
    provider.format = RuleProviderFormat::yaml;
    c.notifier(state::clashProvidersProvider).put(provider);
    const QByteArray content = source.content.toUtf8();
    loads << ImportLoad{source.label, [seamsHold, provider, content]() -> QCoro::Task<void> {
                          if (!provider.url.isEmpty()) {
                            auto task = seamsHold->updateRuleProvider(provider);
                            co_await task;
                          } else {
                            auto task = seamsHold->putRuleProviderContent(provider, content);
                            co_await task;
                          }
                        }};
  }

  // The shared custom proxies only grow.
  CustomProxyList added;
  for (const Json& definition : record.proxies) {
    CustomProxy proxy;
    proxy.id = snowflake().id();
    proxy.definition = definition;
    added << proxy;
  }
  auto& customProxies = c.notifier(proxiesProvider);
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
  c.notifier(groupsProvider).setAll(groups);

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
  c.notifier(rulesProvider).setAll(rules);

  state::DialerMap dialers;
  for (const auto& [proxyName, target] : record.dialers) {
    const auto it = proxyIds.constFind(proxyName);
    if (it != proxyIds.constEnd()) dialers.insert(*it, target);
  }
  c.notifier(dialersProvider).setAll(dialers);

  const ProfileOverrides overrides = record.overrides;
  c.notifier(state::profilesProvider).updateProfile(profileId, [overrides](const Profile& p) {
    Profile next = p;
    next.overrides = overrides;
    return next;
  });

  // The item lives in this frame while its load runs.
  std::function<QCoro::Task<void>(ImportLoad)> run = [](ImportLoad item) -> QCoro::Task<void> {
    auto task = item.load();
    co_await task;
  };
  std::function<QString(const ImportLoad&)> label = [](const ImportLoad& item) { return item.label; };
  auto batch = state::GlobalState::instance().batchRun<ImportLoad>(loads, std::move(run), std::move(label), std::nullopt);
  co_await batch;
}

}  // namespace veldra::actions
