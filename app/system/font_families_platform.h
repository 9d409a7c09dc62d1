#pragma once
// Operating-system side of the installed font families. Qt-free; names are UTF-8.

#include <string>
#include <vector>

namespace veldra::platform {

// The raw family names in the system collection's order, each by its English (United
// States) name, else its first. Throws std::system_error naming the failed step.
std::vector<std::string> systemFontFamilyNames();

}  // namespace veldra::platform
