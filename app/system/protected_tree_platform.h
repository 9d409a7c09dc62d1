#pragma once
// Whether a program file lies where only administrators can change it. Qt-free: the helper
// service runs the same check on itself before it serves, so the program and the helper
// never disagree about a folder.

#include <optional>
#include <string>

namespace veldra::platform {

// None when the check itself failed for another reason than a missing answer; a missing
// answer (no runner export, an unreadable path) counts as not protected.
// Linux: the path is absolute and canonical, not directly in "/"; every folder above it is
// owned by root and writable by nobody else, except that a sticky folder of root's may let
// others create entries (they cannot remove or rename root's); the helper's folder and all
// below it (at most 4096 entries) are owned by root and writable by nobody else, and a link
// there is root's own and never followed.
std::optional<bool> protectedHelperLocation(const std::string& path);

}  // namespace veldra::platform
