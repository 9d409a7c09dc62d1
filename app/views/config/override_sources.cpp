/*
 * Reads, watches and updates the two places an override can live, going through the state
 * container's providers. Watchers receive a bare signal and read the value again themselves, while
 * updates pass a change function to the notifier that owns the state.
 */
#include "views/config/override_sources.h"

#include "state/collections/profiles.h"
#include "state/providers/current_profile.h"
#include "state/providers/settings.h"

namespace veldra::overridesource {

PatchClashConfig readPatch(state::Container& c) { return c.read(state::patchClashConfigProvider); }

ProfileOverrides readProfileOverrides(state::Container& c, qint64 profileId) {
  const std::optional<Profile> profile = c.read(state::profileProvider(profileId));
  return profile ? profile->overrides : ProfileOverrides{};
}

Subscription watchPatch(state::Container& c, std::function<void()> onChange) {
  // The old and new values are dropped here, so the callback must read the source itself to learn
  // what changed.
  return c.listen(state::patchClashConfigProvider, [onChange](const auto&, const auto&) { onChange(); });
}

Subscription watchProfile(state::Container& c, qint64 profileId, std::function<void()> onChange) {
  return c.listen(state::profileProvider(profileId), [onChange](const auto&, const auto&) { onChange(); });
}

void updatePatch(state::Container& c, const std::function<PatchClashConfig(PatchClashConfig)>& change) {
  // The change is captured by reference and is therefore valid only while this call runs.
  c.notifier(state::patchClashConfigProvider).update([&](PatchClashConfig p) { return change(std::move(p)); });
}

void updateProfileOverrides(state::Container& c, qint64 profileId,
                            const std::function<ProfileOverrides(const ProfileOverrides&)>& change) {
  c.notifier(state::profilesProvider).updateProfile(profileId, [&](const Profile& profile) {
    // Starting from a full copy keeps the rest of the profile; only its overrides are replaced.
    Profile next = profile;
    next.overrides = change(profile.overrides);
    return next;
  });
}

}  // namespace veldra::overridesource
