// Reading a custom profile's import: the application's names and sources read from the store,
// the document read in a worker. Apart from the import's writes (custom_import_action.cpp), whose
// coroutines with these were over a unit's worth of compile time.
#include "actions/custom_import_action.h"

#include "actions/profiles_action.h"
#include "base/async.h"
#include "database/clash_providers_dao.h"
#include "database/custom_proxies_dao.h"
#include "database/database.h"
#include "database/proxy_groups_dao.h"
#include "l10n/app_localizations.h"
#include "state/collections/profiles.h"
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

}  // namespace veldra::actions
