#pragma once
// Every write of the system settings to the application-wide patch goes through here, so that
// an open external controller never stands without a secret and a closed one keeps none,
// whichever row made the change.
#include <functional>

#include "models/patch_clash_config.h"
#include "state/container/provider.h"

namespace veldra {

void updatePatch(state::Container& container, const std::function<void(PatchClashConfig&)>& change);

}  // namespace veldra
