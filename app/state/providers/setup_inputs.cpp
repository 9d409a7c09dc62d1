#include "state/providers/setup_inputs.h"

#include "state/collections/profiles.h"
#include "state/providers/core_params.h"
#include "state/providers/settings.h"
#include "state/providers/setup_state_read.h"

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

const Provider<std::shared_ptr<SetupStateCache>> setupStateCacheProvider(
    "setupStateCacheProvider", Lifespan::keepAlive, [](Ref&) { return newSetupStateCache(); });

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
