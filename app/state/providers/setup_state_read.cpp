#include "state/providers/setup_state_read.h"

#include "database/clash_providers_dao.h"
#include "database/custom_proxies_dao.h"
#include "database/proxy_dialers_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"

namespace veldra::state {

namespace {

QList<Rule> rulesOf(const std::vector<RawRule>& rows) {
  QList<Rule> out;
  out.reserve(qsizetype(rows.size()));
  for (const auto& row : rows) out << toRule(row);
  return out;
}

QCoro::Task<SetupState> readSetupState(Database* db, std::optional<qint64> id, std::optional<Profile> profile,
                                       ProfileOverrides overrides, OrderedMap<qint64> labels) {
  SetupState state;
  state.profileId = id;
  state.overrides = std::move(overrides);
  if (profile) {
    state.profileType = profile->type;
    state.extendType = profile->extendType;
    if (profile->lastUpdateDate) state.profileLastUpdateDate = profile->lastUpdateDate->toMSecsSinceEpoch();
  }
  if (!id) co_return state;
  if (!db) throw std::runtime_error("no database");
  if (state.profileType != ProfileType::custom) {
    if (state.extendType == ExtendType::standard) {
      state.addedRules = rulesOf(co_await db->rulesDao().queryAddedRules(*id).get());
      state.matchTarget = profile ? profile->matchTarget : std::nullopt;
    } else if (state.extendType == ExtendType::script && profile && profile->scriptId) {
      const auto scripts = co_await db->scriptsDao().get(*profile->scriptId).get();
      if (!scripts.empty()) state.script = scripts.front();
    }
    co_return state;
  }
  state.rules = rulesOf(co_await db->rulesDao().queryProfileRules(*id).get());
  for (const auto& row : co_await db->proxyGroupsDao().query(*id).get()) state.proxyGroups << toProxyGroup(row);
  for (const auto& row : co_await db->clashProvidersDao().query().get()) state.clashProviders << row;
  for (const auto& row : co_await db->customProxiesDao().query().get()) state.appProxies << toCustomProxy(row);
  for (const auto& row : co_await db->proxyDialersDao().query(*id).get()) state.proxyDialers[row.proxyId] = row.target;
  state.profileProviders = std::move(labels);
  co_return state;
}

}  // namespace

// A large custom profile takes hundreds of milliseconds to read; the last read is kept and
// served again until one of the tables it came from is written (a write during a read makes
// that read count as stale). It is served only while the connection has nothing to do: a
// write already handed to it counts once it ends, and the setup must see it.
struct SetupStateCache {
  Database* db = nullptr;
  Subscription watch;
  quint64 generation = 0;
  std::optional<std::pair<SetupReadKey, SetupState>> entry;
  quint64 entryGeneration = 0;

  void follow(Database* next) {
    if (db == next) return;
    db = next;
    entry.reset();
    ++generation;
    watch = next ? next->onChange({QStringLiteral("rules"), QStringLiteral("disabled_rules"),
                                   QStringLiteral("proxy_groups"), QStringLiteral("clash_providers"),
                                   QStringLiteral("custom_proxies"), QStringLiteral("proxy_dialers"),
                                   QStringLiteral("scripts")},
                                  [this] { ++generation; })
                 : Subscription();
  }
};

std::shared_ptr<SetupStateCache> newSetupStateCache() { return std::make_shared<SetupStateCache>(); }

QCoro::Task<SetupState> readSetupStateCached(std::shared_ptr<SetupStateCache> cache, Database* db, SetupReadKey key) {
  cache->follow(db);
  const bool idle = !db || db->jobsInFlight() == 0;
  if (idle && cache->entry && cache->entryGeneration == cache->generation && cache->entry->first == key) {
    SetupState kept = cache->entry->second;
    co_return kept;
  }
  const quint64 started = cache->generation;
  SetupState state = co_await readSetupState(db, key.id, key.profile, key.overrides, key.labels);
  if (cache->db == db) {
    cache->entry.emplace(std::move(key), state);
    cache->entryGeneration = started;
  }
  co_return state;
}

}  // namespace veldra::state
