#pragma once
// The per-user roaming and local application-data folders (Windows known folders).
// Qt-free; UTF-8 paths, empty when the system cannot answer.

#include <string>

namespace veldra::platform {

std::string roamingAppDataFolder();
std::string localAppDataFolder();

}  // namespace veldra::platform
