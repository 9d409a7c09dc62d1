#pragma once
// The platform half of the configuration-key store (config_key_store_{linux,win}.cpp).

#include <string>

#include "runner/config_key_store.h"

namespace veldra::runner {

// Creates the folder with its missing parents (owner-only where the platform has modes).
bool createKeyFolder(const std::string& folder);
// Fills `key` from the system's random source and gives the bytes the file stores.
bool makeProtectedKey(ConfigKeyBytes& key, std::string& blob);

}  // namespace veldra::runner
