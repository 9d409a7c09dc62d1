// The Wi-Fi name channel: permission codes, and the Linux side against a NetworkManager
// stand-in (python3-dbusmock's template) on a private D-Bus that the test starts.
#include <gtest/gtest.h>

#include "support/network_manager_bus.h"
#include "support/test_support.h"
#include "system/wifi_ssid.h"
#include "system/wifi_ssid_platform.h"

using namespace veldra;
using test::NetworkManagerBus;

namespace {

class ReplyChannel : public WifiSsidChannel {
 public:
  explicit ReplyChannel(Json reply) : reply_(std::move(reply)) {}
  QCoro::Task<Json> invoke(QString) override { co_return Json(reply_); }  // a copy: co_return moves lvalues

 private:
  Json reply_;
};

WifiSsidPermission permissionFor(Json reply) {
  WifiSsidManager manager(std::make_shared<ReplyChannel>(std::move(reply)));
  return test::runSync(manager.checkPermission());
}

TEST(WifiSsidManager, PermissionCodesDecodeAndUnknownCodesFail) {
  EXPECT_EQ(permissionFor(0), WifiSsidPermission::granted);
  EXPECT_EQ(permissionFor(1), WifiSsidPermission::denied);
  EXPECT_EQ(permissionFor(Json()), WifiSsidPermission::denied);
  EXPECT_EQ(permissionFor(2), WifiSsidPermission::permanentlyDenied);
  for (const Json& bad : {Json(3), Json("0"), Json(-1)}) {
    try {
      permissionFor(bad);
      ADD_FAILURE() << bad.dump();
    } catch (const PlatformChannelException& e) {
      EXPECT_EQ(e.code(), "INVALID_PERMISSION_STATE");
      EXPECT_EQ(e.details(), bad);
      EXPECT_TRUE(e.message().contains("Native wifi_ssid returned an invalid permission state."));
    }
  }
  WifiSsidManager none(std::make_shared<ReplyChannel>(Json()));
  EXPECT_EQ(test::runSync(none.getSsid()), std::nullopt);
}

TEST(WifiSsidLinux, ReadsTheConnectedNetworkFromNetworkManager) {
  if (!NetworkManagerBus::mockAvailable()) GTEST_SKIP() << "python3-dbusmock is not installed (scripts/packages.txt)";
  NetworkManagerBus bus;
  ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
  WifiSsidManager manager(std::make_shared<PlatformWifiSsidChannel>(bus.address));

  // No NetworkManager on the bus: no name, and no failure for the caller.
  const WifiSsidReading absent = readCurrentWifiSsid(bus.address.toStdString());
  EXPECT_FALSE(absent.serviceAvailable);
  EXPECT_FALSE(absent.problem.empty());
  EXPECT_EQ(test::runSync(manager.getSsid()), std::nullopt);

  ASSERT_TRUE(bus.startNetworkManager()) << "the NetworkManager stand-in did not come up";
  NetworkManagerBus::Wifi wifi(bus);
  EXPECT_EQ(test::runSync(manager.getSsid()), std::nullopt) << "not connected yet";
  wifi.join(QStringLiteral("Café Net"));
  EXPECT_EQ(test::runSync(manager.getSsid()), QStringLiteral("Café Net"));
  EXPECT_EQ(test::runSync(manager.checkPermission()), WifiSsidPermission::granted) << "no permission needed here";

  // Another network, then the first again: each join is an access point of its own.
  wifi.join(QStringLiteral("Home-WiFi"));
  EXPECT_EQ(test::runSync(manager.getSsid()), QStringLiteral("Home-WiFi"));
  wifi.join(QStringLiteral("Café Net"));
  EXPECT_EQ(test::runSync(manager.getSsid()), QStringLiteral("Café Net"));

  wifi.leave();
  EXPECT_EQ(test::runSync(manager.getSsid()), std::nullopt) << "disconnected";
}

}  // namespace
