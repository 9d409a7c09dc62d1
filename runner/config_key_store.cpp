#include "runner/config_key_store.h"

#include "runner/config_key_platform.h"

namespace veldra::runner {

void wipeBytes(void* data, std::size_t size) {
  volatile auto* p = static_cast<volatile std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

// Shared by both platforms: what a key request does with the file.
bool getOrCreateConfigKey(const std::string& folder, ConfigKeyBytes& key) {
  if (folder.empty()) return false;
  const std::string path = folder + "/" + kConfigKeyFileName;
  switch (readConfigKey(path, key)) {
    case ConfigKeyRead::found: return true;
    case ConfigKeyRead::unreadable: return false;  // left alone: no new key over a damaged one
    case ConfigKeyRead::missing: break;
  }
  std::string blob;
  if (!createKeyFolder(folder)) return false;
  if (!makeProtectedKey(key, blob)) {
    wipeBytes(key.data(), key.size());
    return false;
  }
  const bool written = writeFileAtomically(path, blob);
  wipeBytes(blob.data(), blob.size());
  if (written) return true;
  // Another process may have published its key first: that one is the key.
  return readConfigKey(path, key) == ConfigKeyRead::found;
}

}  // namespace veldra::runner
