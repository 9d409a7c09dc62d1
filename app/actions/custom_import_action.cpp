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
#include "database/clash_providers_dao.h"
#include "database/custom_proxies_dao.h"
#include "database/database.h"
#include "database/proxy_groups_dao.h"
#include "l10n/app_localizations.h"
#include "state/collections/profiles.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/resources.h"
#include "state/collections/rules.h"
#include "state/guarded_run.h"
#include "system/error_texts.h"

namespace veldra::actions {

QString customImportMessage(const CustomImportException& error) {
  const AppLocalizations l10n = currentAppLocalizations();
  switch (error.issue) {
    case CustomImportIssue::unreadable:
      return l10n.importConfigInvalid();
    case CustomImportIssue::ruleType:
      return l10n.failedItem(error.item, l10n.ruleTextInvalid());
    case CustomImportIssue::entry:
      return l10n.failedItem(error.item, error.detail);
  }
  return l10n.importConfigInvalid();
}

namespace {

// Keeps a stored collection watched, and waits for its first reading, so that writes build
// on what is stored. The first value is taken from the event loop, outside the container's
// flush.
template <typename N>
QCoro::Task<void> keepLoaded(Container& c, const NotifierProvider<N>& provider, Lifetime& keep) {
  Completion<> loaded;
  keep.add(c.listen(
      provider,
      [loaded](const auto&, const auto& value) {
        if (value.isLoading()) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [loaded]() mutable { loaded.complete(); }, Qt::QueuedConnection);
      },
      true));
  co_await loaded.wait();
}

// A batch item of the import: the label shown on failure and the step that fills the object.
struct ImportLoad {
  QString label;
  std::function<QCoro::Task<void>()> load;
};

}  // namespace

QCoro::Task<CustomProfileImport> ProfilesAction::readCustomImport(qint64 profileId, QByteArray bytes) {
  Container& c = container();
  Database* db = c.read(state::databaseProvider);
  const state::ProfileList profiles = c.read(state::profilesProvider);
  auto providersTask = db->clashProvidersDao().query().get();
  auto proxiesTask = db->customProxiesDao().query().get();
  auto groupNamesTask = db->proxyGroupsDao().names(profileId);
  const std::vector<ClashProvider> providers = co_await providersTask;
  const std::vector<RawCustomProxy> proxies = co_await proxiesTask;
  const QSet<QString> groupNames = co_await groupNamesTask;

  CustomImportRequest request;
  CustomImportApp& app = request.app;
  app.groupNames = groupNames;
  for (const Profile& p : profiles) {
    app.profileLabels << p.label << p.realLabel();
    if (p.type == ProfileType::url) app.profileSources << qMakePair(ProviderSource(p.ageSecretKey, p.url), p.realLabel());
  }
  for (const RawCustomProxy& row : proxies) app.proxies << toCustomProxy(row).definition;
  for (const ClashProvider& p : providers) {
    app.ruleProviderLabels << p.label;
    if (!p.url.isEmpty()) app.ruleProviderSources << qMakePair(ProviderSource(QString(), p.url), p.label);
  }
  request.bytes = std::move(bytes);

  try {
    auto read = [request] { return readCustomProfileImport(request); };
    CustomProfileImport result = co_await runInWorker(std::move(read));
    co_return result;
  } catch (const CustomImportException& e) {
    throw MessageException(customImportMessage(e));
  }
}

QCoro::Task<void> ProfilesAction::importCustomProfile(qint64 profileId, CustomProfileImport record) {
  Container& c = container();
  auto seamsHold = c.read(profileActionSeamsProvider);
  Lifetime keep;
  const auto& proxiesProvider = state::customProxiesProvider;
  const auto& groupsProvider = state::proxyGroupsProvider(profileId);
  const auto& rulesProvider = state::profileRulesProvider(profileId);
  const auto& dialersProvider = state::proxyDialersProvider(profileId);
  co_await keepLoaded(c, state::clashProvidersProvider, keep);
  co_await keepLoaded(c, proxiesProvider, keep);
  co_await keepLoaded(c, groupsProvider, keep);
  co_await keepLoaded(c, rulesProvider, keep);
  co_await keepLoaded(c, dialersProvider, keep);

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
