// What the tray's items and the global hot keys run in the program: the delay test of the
// groups on view, and a profile update pass whose failure reaches the user.
#include <gtest/gtest.h>

#include "actions/actions_test_support.h"
#include "actions/system_action.h"
#include "shell/app_host.h"
#include "state/collections/profiles.h"
#include "state/providers/runtime_providers.h"

using namespace veldra;
using namespace veldra::test;

// Each test builds an ActionsRig, takes the hooks that shell::desktopActionHooks makes from
// rig.c(), asserts that the hook is set before calling it, and then looks for the effect outside
// the hook. The delay test and the profile update are polled with spinUntil because their results
// may arrive after the call returns, while the window toggle is checked at once.
TEST(DesktopActionHooks, DelayTestTestsEveryProxyOfTheGroupsOnView) {
  ActionsRig rig;
  rig.addCustomProfile();
  Group group;
  group.name = QStringLiteral("G");
  group.testUrl = QStringLiteral("http://t/x");
  group.hidden = false;  // shown in rule mode
  for (const char* name : {"n1", "n2"}) group.all.push_back(Proxy{QString::fromLatin1(name), QStringLiteral("Socks5")});
  rig.c().notifier(state::groupsProvider).setState(Groups{group});
  // Echoing the name and URL of each request keeps the answers for n1 and n2 apart, so both can be
  // stored under the one test URL.
  rig.scripted.answer = [](CoreMethod m, const Json& args) -> Json {
    if (m == CoreMethod::proxyTestDelay) return Json{{"name", args["proxy-name"]}, {"url", args["test-url"]}, {"value", 7}};
    return ScriptedCore::defaultAnswer(m);
  };
  const manager::DesktopActionHooks hooks = shell::desktopActionHooks(rig.c());
  ASSERT_TRUE(hooks.delayTestGroups);
  hooks.delayTestGroups();
  EXPECT_TRUE(spinUntil([&] { return rig.scripted.count(CoreMethod::proxyTestDelay) == 2; }));
  // The count above proves only that two requests went out; this waits until both answers are in
  // the state.
  EXPECT_TRUE(spinUntil([&] { return rig.c().read(state::delayDataSourceProvider).value("http://t/x").size() == 2; }));
}

TEST(DesktopActionHooks, AFailedProfileUpdatePassIsShown) {
  ActionsRig rig;
  // A loopback address keeps the failing download on this machine.
  Profile broken = Profile::normal(QStringLiteral("sub"), QStringLiteral("http://127.0.0.1:1/sub.yaml"));
  rig.c().notifier(state::profilesProvider).put(broken);
  // Lets the profile's pending write finish before the update pass starts.
  ASSERT_TRUE(spinUntil([&] { return rig.c().notifier(state::profilesProvider).pendingWrites() == 0; }));
  const manager::DesktopActionHooks hooks = shell::desktopActionHooks(rig.c());
  ASSERT_TRUE(hooks.updateProfiles);
  hooks.updateProfiles();
  EXPECT_TRUE(spinUntil([&] { return !rig.banners.isEmpty(); }, 20000));
}

TEST(DesktopActionHooks, TheViewKeyTogglesTheWindowOnlyWhenThereIsOne) {
  for (const bool window : {false, true}) {
    // Declared before the rig, which is given its address, so it is destroyed after the rig.
    actions::SystemHooks system;
    int toggled = 0;
    system.hasWindow = [window] { return window; };
    system.toggleVisible = [&toggled] { ++toggled; };
    ActionsRig rig({actions::systemHooksProvider.overrideWithValue(&system)});
    const manager::DesktopActionHooks hooks = shell::desktopActionHooks(rig.c());
    ASSERT_TRUE(hooks.toggleVisible);
    hooks.toggleVisible();
    EXPECT_EQ(toggled, window ? 1 : 0) << window;
  }
}
