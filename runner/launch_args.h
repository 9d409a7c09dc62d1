#pragma once
// The launch's arguments as the application receives them: UTF-8 texts, the program name
// left out; an argument that is not valid text becomes an empty string in its place.

#include <string>
#include <vector>

namespace veldra::runner {

inline constexpr char kClearStaleProxySwitch[] = "--clear-stale-proxy";

// Linux: from main's argv (the bytes must be UTF-8).
std::vector<std::string> argumentsFromArgv(int argc, const char* const* argv);
// Windows: the process command line split by the shell's rules; empty when it cannot be.
std::vector<std::string> commandLineArgumentsUtf8();
// Exactly the switch, at any position.
bool asksToClearStaleProxy(const std::vector<std::string>& arguments);

}  // namespace veldra::runner
