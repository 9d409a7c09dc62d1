#include "state/providers/location_permissions.h"

#include "base/common_print.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra::state {

const Provider<WifiSsidManager*> wifiSsidManagerProvider("wifiSsidManagerProvider", Lifespan::keepAlive,
                                                         [](Ref&) { return &wifiSsidManager(); });

const NotifierProvider<LocationPermissions> locationPermissionsProvider("locationPermissionsProvider",
                                                                        Lifespan::keepAlive);
const NotifierProvider<DesktopWindowVisible> desktopWindowVisibleProvider("desktopWindowVisibleProvider",
                                                                          Lifespan::keepAlive);

QCoro::Task<void> LocationPermissions::refresh() {
  if (!mounted()) co_return;
  if (ref().read(safeModeProvider)) co_return;
  WifiSsidManager* manager = ref().read(wifiSsidManagerProvider);
  const LifeWatch alive = lifetime_.watch();
  const quint64 asked = ++asked_;
  std::optional<WifiSsidPermission> answer;
  try {
    answer = co_await manager->checkPermission();
  } catch (const std::exception& e) {
    if (alive) logWarning("checkPermission error " + compactError(e));
    co_return;
  }
  if (!alive || !mounted()) co_return;
  // An answer to an older question that comes after a newer one's is out of date: a start-up
  // check answering "denied" late must not undo the "granted" of a resume's check.
  if (asked < answered_) co_return;
  answered_ = asked;
  if (*answer == WifiSsidPermission::granted || state() != WifiSsidPermission::permanentlyDenied) setState(*answer);
  if (ref().read(excludeSSIDsProvider).isEmpty()) {
    autoRequested_ = false;
    co_return;
  }
  if (*answer != WifiSsidPermission::denied || autoRequested_) co_return;
  try {
    const std::optional<WifiSsidPermission> asked = co_await request();
    if (alive) autoRequested_ = asked.has_value();
  } catch (const PlatformChannelException& e) {
    if (alive) logWarning("requestPermission error " + compactError(e));
  }
}

QCoro::Task<std::optional<WifiSsidPermission>> LocationPermissions::request() {
  if (requesting_) co_return std::nullopt;
  requesting_ = true;
  WifiSsidManager* manager = ref().read(wifiSsidManagerProvider);
  const LifeWatch alive = lifetime_.watch();
  const quint64 asked = ++asked_;
  try {
    const WifiSsidPermission answer = co_await manager->requestPermission();
    if (alive) {
      requesting_ = false;
      if (asked >= answered_) {
        answered_ = asked;
        setState(answer);
      }
    }
    co_return answer;
  } catch (...) {
    if (alive) requesting_ = false;
    throw;
  }
}

}  // namespace veldra::state
