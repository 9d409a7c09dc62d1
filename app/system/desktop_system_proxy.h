#pragma once
// The native side of the system proxy: picks the desktop's settings store once, keeps what
// it held before our first change and puts exactly that back on stop. Blocking: callers run
// it in a worker, one call at a time.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "system/desktop_proxy_platform.h"

namespace veldra {

enum class DesktopProxyResult { done, failed, unavailable };

class DesktopSystemProxy {
 public:
  explicit DesktopSystemProxy(std::vector<std::unique_ptr<platform::DesktopProxyStore>> stores);
  // The platform's stores, for the process.
  static DesktopSystemProxy& instance();

  // `unavailable`: the desktop has no store we know; nothing was touched.
  DesktopProxyResult start(int port, const std::vector<std::string>& bypass);
  // Restores what the first start found; `done` when there was nothing of ours to undo.
  DesktopProxyResult stop();
  // The chosen store's name, empty before the first call or when there is none.
  std::string storeName();

 private:
  platform::DesktopProxyStore* store();

  std::mutex mutex_;
  std::vector<std::unique_ptr<platform::DesktopProxyStore>> stores_;
  platform::DesktopProxyStore* store_ = nullptr;
  bool detected_ = false;
  std::optional<platform::ProxySnapshot> saved_;
};

}  // namespace veldra
