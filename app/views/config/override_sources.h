#pragma once
// The two sources of an override (the application-wide patch and a profile's overrides), read,
// watched and written through the container in one unit: typed in the section template, every
// section's unit compiled the container's listener and notifier code again.
#include <functional>

#include "lifetime/lifetime.h"
#include "models/patch_clash_config.h"
#include "models/profile_overrides.h"
#include "state/container/provider.h"

namespace veldra::overridesource {

PatchClashConfig readPatch(state::Container& c);
// A profile that is gone reads as no overrides.
ProfileOverrides readProfileOverrides(state::Container& c, qint64 profileId);
Subscription watchPatch(state::Container& c, std::function<void()> onChange);
Subscription watchProfile(state::Container& c, qint64 profileId, std::function<void()> onChange);
void updatePatch(state::Container& c, const std::function<PatchClashConfig(PatchClashConfig)>& change);
void updateProfileOverrides(state::Container& c, qint64 profileId,
                            const std::function<ProfileOverrides(const ProfileOverrides&)>& change);

}  // namespace veldra::overridesource
