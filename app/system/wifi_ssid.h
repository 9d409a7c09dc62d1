#pragma once
// The Wi-Fi name channel ("wifi_ssid"): the current Wi-Fi network's name and the permission
// the system wants before it tells it.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "base/platform_channel.h"
#include "enum/wifi_ssid_permission.h"

namespace veldra {

// The channel's methods: "checkPermission", "requestPermission", "getSsid"; the reply is
// the method's value (null for none).
class WifiSsidChannel {
 public:
  virtual ~WifiSsidChannel() = default;
  virtual QCoro::Task<Json> invoke(QString method) = 0;
};

// The platform's answers, asked in a worker (D-Bus and WLAN calls block).
class PlatformWifiSsidChannel : public WifiSsidChannel {
 public:
  // `busAddress`: the D-Bus to ask on Linux; empty for the system bus.
  explicit PlatformWifiSsidChannel(QString busAddress = {}) : busAddress_(std::move(busAddress)) {}
  QCoro::Task<Json> invoke(QString method) override;

 private:
  QString busAddress_;
};

class WifiSsidManager {
 public:
  explicit WifiSsidManager(std::shared_ptr<WifiSsidChannel> channel) : channel_(std::move(channel)) {}
  static WifiSsidManager& instance();

  QCoro::Task<WifiSsidPermission> checkPermission();
  QCoro::Task<WifiSsidPermission> requestPermission();
  QCoro::Task<std::optional<QString>> getSsid();

  // 0 granted, 1 or null denied, 2 permanently denied; anything else fails.
  static WifiSsidPermission decodePermission(const Json& reply);

 private:
  std::shared_ptr<WifiSsidChannel> channel_;
};

inline WifiSsidManager& wifiSsidManager() { return WifiSsidManager::instance(); }

}  // namespace veldra
