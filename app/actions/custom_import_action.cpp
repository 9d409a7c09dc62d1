#include "actions/custom_import_action.h"

#include "actions/custom_import_store.h"
#include "actions/profiles_action.h"
#include "base/async.h"
#include "base/completion.h"
#include "base/ids.h"
#include "lifetime/lifetime.h"
#include "database/database.h"
#include "state/collections/profiles.h"
#include "state/collections/resources.h"
#include "state/guarded_run.h"

namespace veldra::actions {

namespace {

// A batch item of the import: the label shown on failure and the step that fills the object.
struct ImportLoad {
  QString label;
  std::function<QCoro::Task<void>()> load;
};

// Read in this order before the writes, so that they build on what is stored.
constexpr ImportCollection kWatchedFirst[] = {ImportCollection::ruleProviders, ImportCollection::customProxies,
                                              ImportCollection::proxyGroups, ImportCollection::profileRules,
                                              ImportCollection::proxyDialers};

}  // namespace

QCoro::Task<void> ProfilesAction::importCustomProfile(qint64 profileId, CustomProfileImport record) {
  Container& c = container();
  auto seamsHold = c.read(profileActionSeamsProvider);
  Lifetime keep;
  for (const ImportCollection which : kWatchedFirst) co_await watchImportCollection(c, which, profileId, keep).wait();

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

  storeImportCollections(c, profileId, record);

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
