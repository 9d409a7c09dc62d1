#pragma once
// The operating system's side of the Wi-Fi name channel. Qt-free platform unit: Windows asks
// the WLAN service (which answers only with the location permission), Linux asks
// NetworkManager over D-Bus.

#include <optional>
#include <string>

namespace veldra {

struct WifiSsidReading {
  bool serviceAvailable = false;  // false: nothing to ask (no NetworkManager, no WLAN service)
  std::optional<std::string> ssid;  // UTF-8; none when not on Wi-Fi
  std::string problem;  // why the service could not be asked
};

// `busAddress`: the D-Bus to ask on Linux, empty for the system bus; unused on Windows.
WifiSsidReading readCurrentWifiSsid(const std::string& busAddress);

// Permission codes of the channel: 0 granted, 1 denied, 2 permanently denied.
int readWifiPermissionCode();
int requestWifiPermissionCode();

}  // namespace veldra
