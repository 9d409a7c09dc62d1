/*
 * Looks profiles up by id, and derives from them the label map, the extend type and the outbounds
 * a profile contributes. The lookups go through one selecting watch on the profile list, and the
 * extend type builds on the by-id lookup in turn. The outbounds take another path: they are read
 * once and fetched asynchronously from the core, then turned into a config by a task.
 */
#include "state/providers/core_params.h"

#include "compile/background_tasks.h"
#include "state/providers/route_tracker.h"
#include "state/providers/settings.h"

namespace veldra::state {

std::optional<Profile> findProfile(const ProfileList& profiles, std::optional<qint64> id) {
  if (!id) return std::nullopt;
  for (const auto& p : profiles) {
    if (p.id == *id) return p;
  }
  return std::nullopt;
}

namespace {

// Watches only the one profile, so a change to another profile leaves the watcher alone.
std::optional<Profile> watchProfile(Ref& ref, std::optional<qint64> id) {
  return ref.watch(select(profilesProvider, [id](const ProfileList& list) { return findProfile(list, id); }));
}

}  // namespace

const Provider<std::optional<Profile>> currentProfileProvider(
    "currentProfileProvider", Lifespan::autoDispose,
    [](Ref& ref) { return watchProfile(ref, ref.watch(currentProfileIdProvider)); });

const Family<std::optional<qint64>, Provider<std::optional<Profile>>> profileProvider(
    "profileProvider", [](QString name, const std::optional<qint64>& id) {
      return std::make_unique<Provider<std::optional<Profile>>>(std::move(name), Lifespan::autoDispose,
                                                                [id](Ref& ref) { return watchProfile(ref, id); });
    });

namespace {

// Takes the Ref by value because this is a coroutine: its frame keeps its own Ref across the
// awaits. The profile and the controller are read, not watched, so a later change to either does
// not by itself repeat the load.
QCoro::Task<ClashConfig> readClashConfig(Ref ref, qint64 id) {
  const std::optional<Profile> profile = ref.read(profileProvider(id));
  // Only a profile that is found and custom ends here; an id without a profile still goes to the
  // core.
  if (profile && profile->type == ProfileType::custom) co_return ClashConfig{};
  CoreController* controller = ref.read(coreHandlerProvider);
  Json outbounds = co_await controller->getProfileOutbounds(id);
  ClashConfig config = co_await clashConfigTask(std::move(outbounds));
  co_return config;
}

}  // namespace

const Family<qint64, AsyncProvider<ClashConfig>> clashConfigProvider(
    "clashConfigProvider", [](QString name, const qint64& id) {
      return std::make_unique<AsyncProvider<ClashConfig>>(std::move(name), Lifespan::autoDispose,
                                                          [id](Ref& ref) { return readClashConfig(ref, id); });
    });

const Provider<ProfilesState> profilesStateProvider("profilesStateProvider", Lifespan::autoDispose, [](Ref& ref) {
  return ProfilesState{ref.watch(profilesProvider), ref.watch(currentProfileIdProvider)};
});

// The map is built anew on each change of the profile list, so it is compared by value: a change
// that leaves labels and ids as they were yields an equal map.
const Provider<OrderedMap<qint64>> profileProvidersProvider(
    "profileProvidersProvider", Lifespan::autoDispose,
    [](Ref& ref) {
      OrderedMap<qint64> labels;
      for (const auto& p : ref.watch(profilesProvider)) {
        if (p.type == ProfileType::custom) continue;
        labels.insert(p.realLabel(), p.id);
      }
      return labels;
    },
    Equality::value);

const Family<std::optional<qint64>, Provider<ExtendType>> extendTypeProvider(
    "extendTypeProvider", [](QString name, const std::optional<qint64>& id) {
      return std::make_unique<Provider<ExtendType>>(std::move(name), Lifespan::autoDispose, [id](Ref& ref) {
        // An absent id and an unknown one both arrive here as no profile and give the standard
        // type.
        return ref.watch(select(profileProvider(id), [](const std::optional<Profile>& p) {
          return p ? p->extendType : ExtendType::standard;
        }));
      });
    });

}  // namespace veldra::state
