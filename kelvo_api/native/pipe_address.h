#pragma once
// The logical pipe address "\\.\pipe\NAME" maps to a Unix-domain socket NAME inside an
// owner-only runtime folder of the current user. Other addresses that are absolute paths
// are used as they stand.

#include <string>

namespace kelvo::native {

// The folder for this user's pipes (created 0700 when missing); throws when it exists
// but is not a folder owned by this user and closed to others.
std::string pipeRuntimeDir();
std::string pipeSocketPath(const std::string& address);

}  // namespace kelvo::native
