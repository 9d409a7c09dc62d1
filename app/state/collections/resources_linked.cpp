/*
 * Stores rule providers and custom proxies, both edited by building the next list and giving
 * optimistic() a step that persists it. A provider edit that keeps its label is a single batch,
 * while a changed label is routed through Profiles::rewriteCustom, because rules and profile
 * overrides refer to providers by label. Custom proxies are appended with order keys generated
 * after the last one in use.
 */
#include "state/collections/resources.h"

#include <algorithm>
#include <vector>

#include "base/order_keys.h"
#include "database/clash_providers_dao.h"
#include "database/custom_proxies_dao.h"
#include "database/profiles_dao.h"
#include "database/rules_dao.h"
#include "models/references.h"
#include "state/collections/record_lists.h"

// Rule providers and custom proxies (the other resource collections are in resources.cpp and
// mitm_modules.cpp: one unit for all of them compiled slowly).

namespace veldra::state {

namespace {

CustomProxyList proxiesOfRows(std::vector<RawCustomProxy> rows) {
  CustomProxyList out;
  out.reserve(qsizetype(rows.size()));
  for (const auto& row : rows) out << toCustomProxy(row);
  return out;
}

}  // namespace

// --- rule providers

Stream<ClashProviderList> ClashProviders::changes(Database* db) {
  return watched<ClashProvider>(db->clashProvidersDao().query(), listOfRecords<ClashProvider>);
}
std::function<QCoro::Task<ClashProviderList>()> ClashProviders::oneShot(Database* db) {
  return readOnce<ClashProvider>(db->clashProvidersDao().query(), listOfRecords<ClashProvider>);
}

// oldLabel is set when the list holds this id under another label. A new provider or an unchanged
// label leaves it empty and takes the short path.
void ClashProviders::put(const ClashProvider& provider) {
  const ClashProviderList current = value();
  std::optional<QString> oldLabel;
  for (const auto& p : current)
    if (p.id == provider.id && p.label != provider.label) oldLabel = p.label;
  // Held by shared pointer because the steps are stored in std::function, which copies its target:
  // the copies then refer to this one batch, and const captures don't prevent running it.
  auto batch = std::make_shared<Batch>();
  db()->clashProvidersDao().putAllWithBatch(*batch, {provider});
  Persist persist;
  if (!oldLabel) {
    persist = [db = db(), batch]() -> QCoro::Task<void> { co_await db->execute(*batch); };
  } else {
    Profiles* profiles = &ref().notifier(profilesProvider);
    persist = [profiles, batch, newLabel = provider.label, old = *oldLabel]() -> QCoro::Task<void> {
      std::function<ProfileRewrites(Session&)> body = [batch, newLabel, old](Session& s) {
        // The ids are read inside the transaction, so they reflect the custom profiles present
        // when the step runs, not when the edit was made.
        const auto ids = ProfilesDao::customIds(s);
        RulesDao::renameRuleProvider(s, ids, newLabel, old);
        // The provider's row is written through the same session as the rule changes, so the new
        // label and the rules that use it are committed together or not at all.
        batch->runIn(s);
        const Renames renames{{old, newLabel}};
        ProfileRewrites rewrites;
        for (auto id : ids) {
          // Stored rules were handled above through the session; what remains is the profile's
          // overrides. Renaming "ads" to "block" gives each custom profile the same function,
          // which returns a copy with that label replaced in its overrides.
          rewrites[id] = [renames](const Profile& p) {
            Profile renamed = p;
            renamed.overrides = renamedRuleSets(p.overrides, renames);
            return renamed;
          };
        }
        return rewrites;
      };
      auto task = profiles->rewriteCustom(std::move(body));
      co_await task;
    };
  }
  optimistic(putById(current, provider), std::move(persist));
}

// --- custom proxies

Stream<CustomProxyList> CustomProxies::changes(Database* db) {
  return watched<RawCustomProxy>(db->customProxiesDao().query(), proxiesOfRows);
}
std::function<QCoro::Task<CustomProxyList>()> CustomProxies::oneShot(Database* db) {
  return readOnce<RawCustomProxy>(db->customProxiesDao().query(), proxiesOfRows);
}

void CustomProxies::putAll(const CustomProxyList& proxies) {
  if (proxies.isEmpty()) return;
  const CustomProxyList current = value();
  std::optional<QString> last;
  // Searches from the end for the last proxy that has a key, passing over unkeyed ones. If there
  // is none, `last` stays empty and the new keys have no lower bound.
  for (auto it = current.crbegin(); it != current.crend(); ++it) {
    if (it->order) {
      last = it->order;
      break;
    }
  }
  // The keys are made together so that they follow one another: with a last key of a1 and two
  // proxies, both keys sort after a1 and the first proxy's sorts before the second's. They replace
  // any order the proxies came with.
  const QStringList keys = indexing().generateNKeysBetween(last, std::nullopt, int(proxies.size()));
  CustomProxyList list = current;
  std::vector<RawCustomProxy> rows;
  for (qsizetype i = 0; i < proxies.size(); ++i) {
    CustomProxy p = proxies[i];
    p.order = keys[i];
    list << p;
    rows.push_back(toCompanion(p));
  }
  Persist persist = [db = db(), rows = std::move(rows)]() -> QCoro::Task<void> {
    Batch batch;
    auto sealing = db->customProxiesDao().putAllWithBatch(batch, rows);
    // Filling the batch is itself asynchronous, so it has to finish before execute() takes the
    // batch. The batch is a local of the coroutine and stays alive across both waits.
    co_await sealing;
    co_await db->execute(std::move(batch));
  };
  optimistic(std::move(list), std::move(persist));
}

const NotifierProvider<ClashProviders> clashProvidersProvider("clashProvidersProvider", Lifespan::autoDispose);
const NotifierProvider<CustomProxies> customProxiesProvider("customProxiesProvider", Lifespan::autoDispose);

}  // namespace veldra::state
