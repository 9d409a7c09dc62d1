/*
 * Switches the desktop's proxy setting to a local port and back through one DesktopProxyStore. The
 * first start captures the store's value before applying the new one, and a successful stop writes
 * it back and forgets it. The public methods take the mutex, while store() expects it to be held
 * already.
 */
#include "system/desktop_system_proxy.h"

namespace veldra {

DesktopSystemProxy::DesktopSystemProxy(std::vector<std::unique_ptr<platform::DesktopProxyStore>> stores)
    : stores_(std::move(stores)) {}

DesktopSystemProxy& DesktopSystemProxy::instance() {
  static DesktopSystemProxy proxy(platform::desktopProxyStores({}));
  return proxy;
}

platform::DesktopProxyStore* DesktopSystemProxy::store() {
  if (!detected_) {
    // Set before the search, so finding no store is remembered too.
    detected_ = true;
    for (auto& s : stores_) {
      if (s->present()) {
        store_ = s.get();
        break;
      }
    }
  }
  return store_;
}

std::string DesktopSystemProxy::storeName() {
  std::lock_guard lock(mutex_);
  return store_ ? store_->name() : std::string();
}

DesktopProxyResult DesktopSystemProxy::start(int port, const std::vector<std::string>& bypass) {
  std::lock_guard lock(mutex_);
  auto* s = store();
  if (!s) return DesktopProxyResult::unavailable;
  // Only the value found before our first change is kept: a port change while set must
  // not make our own value the one restored later.
  if (!saved_) {
    saved_ = s->capture();
    if (!saved_) return DesktopProxyResult::failed;
  }
  // A failed apply keeps saved_, so stop can still restore.
  return s->apply({port, bypass}) ? DesktopProxyResult::done : DesktopProxyResult::failed;
}

DesktopProxyResult DesktopSystemProxy::stop() {
  std::lock_guard lock(mutex_);
  auto* s = store();
  if (!s) return DesktopProxyResult::unavailable;
  if (!saved_) return DesktopProxyResult::done;
  // The snapshot survives a failed restore, which lets a later stop try again.
  if (!s->restore(*saved_)) return DesktopProxyResult::failed;
  saved_.reset();
  return DesktopProxyResult::done;
}

}  // namespace veldra
