#pragma once
// The location permission the Wi-Fi name needs (asked for once by itself as soon as excluded
// networks are configured) and whether the main window can be seen.

#include <optional>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "enum/wifi_ssid_permission.h"
#include "state/container/provider.h"
#include "system/wifi_ssid.h"

namespace veldra::state {

// The Wi-Fi name channel's manager; tests put their own in its place.
extern const Provider<WifiSsidManager*> wifiSsidManagerProvider;

class LocationPermissions : public Notifier<WifiSsidPermission> {
 public:
  WifiSsidPermission build() override { return WifiSsidPermission::denied; }
  QCoro::Task<void> refresh();
  // None when a request is already in flight.
  QCoro::Task<std::optional<WifiSsidPermission>> request();

  bool autoRequested() const { return autoRequested_; }

 private:
  bool requesting_ = false;
  bool autoRequested_ = false;
  // Numbers of the questions to the platform: the last one asked, and the one whose answer
  // the state holds (answers to older questions are dropped).
  quint64 asked_ = 0;
  quint64 answered_ = 0;
  Lifetime lifetime_;  // last: its watches end first
};

extern const NotifierProvider<LocationPermissions> locationPermissionsProvider;

// Written by the window layer: visible and not minimised.
struct DesktopWindowVisible : Notifier<bool> {
  bool build() override { return false; }
  void set(bool visible) { setState(visible); }
};
extern const NotifierProvider<DesktopWindowVisible> desktopWindowVisibleProvider;

}  // namespace veldra::state
