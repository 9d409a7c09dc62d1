#pragma once
// The counts the shell shows for an applied configuration, from the compile's counts.

#include "compile/profile_compile.h"
#include "state/global_state.h"

namespace veldra::actions {

inline state::AppliedCounts appliedCountsOf(const ConfigCounts& c) { return {c.groups, c.proxies, c.rules}; }

}  // namespace veldra::actions
