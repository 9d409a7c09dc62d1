#pragma once
// The local configuration key: 32 random bytes made once per user and kept in a per-user
// file that only that user can read (Windows: a data-protection blob in user scope; Linux:
// the raw bytes in an owner-only file beside the data). Several processes may create it at
// once: the file is published without replacing, so exactly one wins and the others read
// the winner's key. An existing key file is never replaced or deleted. Qt-free; paths UTF-8.

#include <array>
#include <cstdint>
#include <string>

namespace veldra::runner {

using ConfigKeyBytes = std::array<std::uint8_t, 32>;

enum class ConfigKeyRead { found, missing, unreadable };

inline constexpr char kConfigKeyFileName[] = ".veldra-config-key";
inline constexpr std::size_t kConfigKeyFileMaxSize = 65536;

// The folder that holds the key file; empty when the user's folders cannot be resolved.
std::string configKeyFolder();
// The key file's outcome: found (the key holds its bytes), missing (no file or folder),
// unreadable (anything else: wrong size, foreign owner, readable by others, bad blob).
ConfigKeyRead readConfigKey(const std::string& path, ConfigKeyBytes& key);
// True when `key` holds the user's key, made and stored now if there was none.
bool getOrCreateConfigKey(const std::string& folder, ConfigKeyBytes& key);
// Publishes `bytes` at `path` through a temporary file ("vlk" prefix) in its folder, never
// replacing an existing file. True when the path now holds exactly these bytes.
bool writeFileAtomically(const std::string& path, const std::string& bytes);

// Overwrites memory that held key material (not optimised away).
void wipeBytes(void* data, std::size_t size);

}  // namespace veldra::runner
