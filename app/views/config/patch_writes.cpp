/*
 * Runs the caller's change on a by-value patch, then returns ensureControllerSecret() of it as the
 * new state.
 */
#include "views/config/patch_writes.h"

#include "state/providers/settings.h"

namespace veldra {

void updatePatch(state::Container& container, const std::function<void(PatchClashConfig&)>& change) {
  container.notifier(state::patchClashConfigProvider).update([&](PatchClashConfig p) {
    change(p);
    return p.ensureControllerSecret();
  });
}

}  // namespace veldra
