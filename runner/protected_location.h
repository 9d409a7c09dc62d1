#pragma once
// Whether a helper executable lies in a folder tree that only administrators and the system
// can change: the helper service is installed only from such a place. The program exports
// the check by name ("veldra_protected_helper_location"), answering 1 (protected) or 0.

#include <string>

namespace veldra::runner {

inline constexpr int kProtectedEntryBudget = 4096;

// Linux: the path is absolute and canonical, not directly in "/", every folder above it is
// owned by root and writable by nobody else (a sticky folder may let others create
// entries), and the helper's folder with everything in it (at most 4096 entries) is owned by
// root and writable by nobody else.
bool isProtectedHelperLocation(const std::string& path);

}  // namespace veldra::runner
