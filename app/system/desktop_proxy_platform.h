#pragma once
// The operating system's own proxy setting: read what is there, point it at a local port,
// put the earlier value back. Qt-free so the Windows side compile-checks with MinGW.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veldra::platform {

// What a settings store held before we changed it, as (key, value) texts in the store's own
// notation, so that restoring writes back exactly what was read.
using ProxySnapshot = std::vector<std::pair<std::string, std::string>>;

struct ProxyTarget {
  int port = 0;
  std::vector<std::string> bypass;  // already in the store's form
};

class DesktopProxyStore {
 public:
  virtual ~DesktopProxyStore() = default;
  virtual std::string name() const = 0;
  // Whether this store exists on the machine (its tools and schema are there).
  virtual bool present() = 0;
  // None when the current value cannot be read.
  virtual std::optional<ProxySnapshot> capture() = 0;
  virtual bool apply(const ProxyTarget& target) = 0;
  virtual bool restore(const ProxySnapshot& snapshot) = 0;
};

// The stores of this platform, most preferred first. `childEnvironment` ("NAME=value"
// entries) is added to the environment of the settings tools started on the way; the
// Windows store starts none and ignores it.
std::vector<std::unique_ptr<DesktopProxyStore>> desktopProxyStores(const std::vector<std::string>& childEnvironment);

}  // namespace veldra::platform
