// On demand: a listed Wi-Fi network pauses the proxy and leaving it resumes it, with the network's
// name read from NetworkManager's stand-in on a private bus.
#include <gtest/gtest.h>

#include <QPointer>

#include "actions/actions_test_support.h"
#include "components/components_test_support.h"
#include "components/system_settings_runs_support.h"
#include "manager/connectivity_manager.h"
#include "state/providers/location_permissions.h"
#include "support/network_manager_bus.h"
#include "system/wifi_ssid.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/providers/settings.h"
#include "views/config/on_demand_view.h"

using namespace veldra;

namespace system_settings_runs {

using namespace veldra::state;
using namespace veldra::actions;

// The platform's connectivity reports, sent by the test.
class ReportedLinks : public manager::ConnectivityMonitor {
 public:
  Subscription subscribe(std::function<void(manager::ConnectivityResults)> onReport) override {
    listener = std::move(onReport);
    return Subscription([this] { listener = nullptr; });
  }
  void report(manager::ConnectivityResults r) {
    if (listener) listener(r);
  }
  std::function<void(manager::ConnectivityResults)> listener;
};

}  // namespace system_settings_runs

using namespace system_settings_runs;

// On demand: the current network's name added through the list's add dialog pauses the proxy
// once the machine is on that network, and leaving it resumes the proxy. The name is read from
// NetworkManager's stand-in on a private bus, as the desktop integration reads it.
TEST(SystemSettingsOnDemand, JoiningAListedNetworkPausesTheProxyAndLeavingResumesIt) {
  if (!test::NetworkManagerBus::mockAvailable()) GTEST_SKIP() << "python3-dbusmock is not installed (scripts/packages.txt)";
  AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  test::NetworkManagerBus bus;
  ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
  ASSERT_TRUE(bus.startNetworkManager()) << "the NetworkManager stand-in did not come up";
  test::NetworkManagerBus::Wifi network(bus);
  network.join(QStringLiteral("Cafe-Guest"));
  WifiSsidManager wifi(std::make_shared<PlatformWifiSsidChannel>(bus.address));
  state::Container c({state::wifiSsidManagerProvider.overrideWithValue(&wifi)});
  ReportedLinks links;
  manager::ConnectivityManager connectivity(c, {}, nullptr, &links);
  links.report({manager::ConnectivityResult::wifi});
  QCoreApplication::processEvents();
  EXPECT_FALSE(c.read(state::suspendProvider));

  QPointer<OnDemandView> view;
  auto app = system_settings_runs::lightProgramFrame([&](QWidget* parent) {
    view = new OnDemandView(c, parent);
    return view.data();
  });
  ASSERT_TRUE(test::spinUntil([&] { return view != nullptr; }));
  view->handleAddOrEdit(std::nullopt);
  orvia::InputDialog* dialog = openDialog(app.get());
  ASSERT_NE(dialog, nullptr);
  dialog->field()->setText(QStringLiteral("Home-WiFi"));
  dialog->submit();
  ASSERT_TRUE(test::spinUntil([&] { return c.read(state::excludeSSIDsProvider) == QStringList{QStringLiteral("Home-WiFi")}; }));
  ASSERT_TRUE(test::spinUntil([&] { return c.read(state::currentSSIDProvider) == std::optional<QString>(QStringLiteral("Cafe-Guest")); }))
      << "a listed network makes the name worth reading";
  EXPECT_FALSE(c.read(state::suspendProvider)) << "another network: the proxy runs";

  network.join(QStringLiteral("Home-WiFi"));
  links.report({manager::ConnectivityResult::wifi});
  ASSERT_TRUE(test::spinUntil([&] { return c.read(state::suspendProvider); })) << "on the listed network the proxy pauses";

  network.join(QStringLiteral("Cafe-Guest"));
  links.report({manager::ConnectivityResult::wifi});
  ASSERT_TRUE(test::spinUntil([&] { return !c.read(state::suspendProvider); })) << "leaving it resumes the proxy";
  network.join(QStringLiteral("Home-WiFi"));
  links.report({manager::ConnectivityResult::ethernet});
  ASSERT_TRUE(test::spinUntil([&] { return !c.read(state::currentSSIDProvider).has_value(); }));
  EXPECT_FALSE(c.read(state::suspendProvider)) << "off Wi-Fi nothing pauses";
}
