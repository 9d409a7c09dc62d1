/*
 * Answers the Wi-Fi channel's three methods from the platform functions and turns the replies into
 * typed results. WifiSsidManager sends a method name through its channel and decodes the Json that
 * comes back, so another channel can stand in for the platform one. A missing service and a
 * missing network both become null and then nullopt; an unknown method or permission code throws.
 */
#include "system/wifi_ssid.h"

#include "base/async.h"
#include "base/common_print.h"
#include "system/wifi_ssid_platform.h"

namespace veldra {

QCoro::Task<Json> PlatformWifiSsidChannel::invoke(QString method) {
  if (method == QStringLiteral("checkPermission")) co_return Json(readWifiPermissionCode());
  if (method == QStringLiteral("requestPermission")) co_return Json(requestWifiPermissionCode());
  if (method != QStringLiteral("getSsid")) {
    throw PlatformChannelException(QStringLiteral("not_implemented"), "wifi_ssid has no method " + method);
  }
  const std::string address = busAddress_.toStdString();
  // The lambda takes its own copy of the address, so the worker does not touch this object.
  const WifiSsidReading reading = co_await runInWorker([address] { return readCurrentWifiSsid(address); });
  if (!reading.serviceAvailable) {
    // No service to ask means no network name, not a failure of the caller.
    logDebug("Wi-Fi name unavailable: " + QString::fromStdString(reading.problem));
    co_return Json();
  }
  if (!reading.ssid) co_return Json();
  co_return Json(*reading.ssid);
}

WifiSsidManager& WifiSsidManager::instance() {
  // Made at the first call, with the default empty address and so the system bus.
  static WifiSsidManager manager(std::make_shared<PlatformWifiSsidChannel>());
  return manager;
}

WifiSsidPermission WifiSsidManager::decodePermission(const Json& reply) {
  if (reply.is_null()) return WifiSsidPermission::denied;
  // Only the integers 0 to 2 decode: a reply of 3, or the text "0", falls through to the
  // exception, which carries the reply.
  if (reply.is_number_integer()) {
    switch (reply.get<qint64>()) {
      case 0:
        return WifiSsidPermission::granted;
      case 1:
        return WifiSsidPermission::denied;
      case 2:
        return WifiSsidPermission::permanentlyDenied;
      default:
        break;
    }
  }
  throw PlatformChannelException(QStringLiteral("INVALID_PERMISSION_STATE"),
                                 QStringLiteral("Native wifi_ssid returned an invalid permission state."), reply);
}

QCoro::Task<WifiSsidPermission> WifiSsidManager::checkPermission() {
  const Json reply = co_await channel_->invoke(QStringLiteral("checkPermission"));
  co_return decodePermission(reply);
}

QCoro::Task<WifiSsidPermission> WifiSsidManager::requestPermission() {
  const Json reply = co_await channel_->invoke(QStringLiteral("requestPermission"));
  co_return decodePermission(reply);
}

QCoro::Task<std::optional<QString>> WifiSsidManager::getSsid() {
  const Json reply = co_await channel_->invoke(QStringLiteral("getSsid"));
  // Anything but a string, such as the null sent when there is no network, means no name.
  if (!reply.is_string()) co_return std::nullopt;
  co_return QString::fromStdString(reply.get<std::string>());
}

}  // namespace veldra
