#include "state/providers/setup_inputs.h"

#include "database/clash_providers_dao.h"
#include "database/custom_proxies_dao.h"
#include "database/proxy_dialers_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"
#include "state/collections/profiles.h"
#include "state/providers/core_params.h"
#include "state/providers/settings.h"

namespace veldra::state {

ProfileOverrides setupOverridesOf(const std::optional<Profile>& profile, const PatchClashConfig& patch) {
  if (profile && profile->type == ProfileType::custom) {
    return profile->overrides.overAppTun(patch.tunOverride, patch.tunOverrideKeys);
  }
  static const KeySet<DnsOverrideKey> kept{
      DnsOverrideKey::listen,          DnsOverrideKey::ipv6,           DnsOverrideKey::preferH3,
      DnsOverrideKey::enhancedMode,    DnsOverrideKey::fakeIpFilter,   DnsOverrideKey::fakeIpFilterMode,
      DnsOverrideKey::defaultNameserver, DnsOverrideKey::nameserver,   DnsOverrideKey::fallback,
      DnsOverrideKey::proxyServerNameserver, DnsOverrideKey::directNameserver};
  ProfileOverrides out;
  out.dns = patch.dns;
  for (DnsOverrideKey key : patch.dnsOverrideKeys) {
    if (kept.contains(key)) out.dnsOverrideKeys.insert(key);
  }
  out.tun = patch.tunOverride;
  out.tunOverrideKeys = patch.tunOverrideKeys;
  return out;
}

namespace {

QList<Rule> rulesOf(const std::vector<RawRule>& rows) {
  QList<Rule> out;
  for (const auto& row : rows) out << toRule(row);
  return out;
}

QCoro::Task<SetupState> readSetupState(Database* db, std::optional<qint64> id, std::optional<Profile> profile,
                                       ProfileOverrides overrides, QMap<QString, qint64> labels) {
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
  for (auto it = labels.cbegin(); it != labels.cend(); ++it) state.profileProviders.insert(it.key(), it.value());
  co_return state;
}

// What one read depended on besides the database's rows.
struct SetupReadKey {
  std::optional<qint64> id;
  std::optional<Profile> profile;
  ProfileOverrides overrides;
  QMap<QString, qint64> labels;
  bool operator==(const SetupReadKey&) const = default;
};

// A large custom profile takes hundreds of milliseconds to read; the last read is kept and
// served again until one of the tables it came from is written (a write during a read makes
// that read count as stale).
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

QCoro::Task<SetupState> readSetupStateCached(std::shared_ptr<SetupStateCache> cache, Database* db, SetupReadKey key) {
  cache->follow(db);
  if (cache->entry && cache->entryGeneration == cache->generation && cache->entry->first == key) {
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

const Provider<std::shared_ptr<SetupStateCache>> setupStateCacheProvider(
    "setupStateCacheProvider", Lifespan::keepAlive, [](Ref&) { return std::make_shared<SetupStateCache>(); });

}  // namespace

const Family<std::optional<qint64>, AsyncProvider<SetupState>> setupStateProvider(
    "setupStateProvider", [](QString name, const std::optional<qint64>& id) {
      return std::make_unique<AsyncProvider<SetupState>>(
          std::move(name), Lifespan::autoDispose, [id](Ref& ref) -> QCoro::Task<SetupState> {
            const auto profile = ref.watch(profileProvider(id));
            const ProfileOverrides overrides = ref.watch(select(
                patchClashConfigProvider, [profile](const PatchClashConfig& p) { return setupOverridesOf(profile, p); }));
            const auto labels = ref.watch(profileProvidersProvider);
            Database* db = ref.read(databaseProvider);
            return readSetupStateCached(ref.read(setupStateCacheProvider), db, SetupReadKey{id, profile, overrides, labels});
          });
    });

}  // namespace veldra::state
