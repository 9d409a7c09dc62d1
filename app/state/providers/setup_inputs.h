#pragma once
// Everything one profile setup compiles that comes from the profile record and the database.
// Each evaluation reads the database, unless nothing it read from has been written since the
// last read with the same inputs.

#include <optional>

#include "models/patch_clash_config.h"
#include "models/profile.h"
#include "models/profile_overrides.h"
#include "models/setup_state.h"
#include "state/container/provider.h"

namespace veldra::state {

// The overrides a setup of a profile of that type applies: for a custom profile its own
// (with the application's TUN override beneath), otherwise the application's DNS override
// limited to the keys that reach a subscription profile and its TUN override.
ProfileOverrides setupOverridesOf(const std::optional<Profile>& profile, const PatchClashConfig& patch);

extern const Family<std::optional<qint64>, AsyncProvider<SetupState>> setupStateProvider;

}  // namespace veldra::state
