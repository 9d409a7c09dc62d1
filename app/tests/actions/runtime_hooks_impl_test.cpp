// The runtime hooks the entry installs: TUN generation from the authorisation, the proxy
// actions behind the group-name and delay-test hooks.

#include <gtest/gtest.h>

#include "actions/proxies_action.h"
#include "actions/runtime_hooks_impl.h"
#include "actions_test_support.h"

using namespace veldra;
using namespace veldra::test;

TEST(RuntimeHooksImpl, ReachTheTunAuthorisationAndTheProxyActions) {
  ActionsRig rig;
  Profile profile = rig.addCustomProfile();
  std::shared_ptr<RuntimeHooksImpl> hooks = makeRuntimeHooks(rig.c(), TunAuthorization::Hooks{});
  ASSERT_NE(hooks->tunAuthorization(), nullptr);

  const int before = hooks->tunGeneration();
  rig.c().notifier(patchClashConfigProvider).update([](PatchClashConfig p) {
    p.tun.enable = !p.tun.enable;
    return p;
  });
  EXPECT_NE(hooks->tunGeneration(), before);

  hooks->updateCurrentGroupName(QStringLiteral("Streaming"));
  EXPECT_EQ(rig.c().read(currentProfileProvider)->currentGroupName, std::optional<QString>("Streaming"));

  rig.c().notifier(pendingDelayTestsProvider).apply({QStringLiteral("k")}, {QStringLiteral("k")});
  ASSERT_FALSE(rig.c().read(pendingDelayTestsProvider).isEmpty());
  hooks->cancelDelayTests();
  EXPECT_TRUE(rig.c().read(pendingDelayTestsProvider).isEmpty());
  hooks->tunAuthorization()->dispose();
  spinUntil([&] { return rig.c().notifier(profilesProvider).pendingWrites() == 0; });
  EXPECT_EQ(profile.id, rig.c().read(currentProfileProvider)->id);
}

TEST(RuntimeHooksImpl, WithoutAuthorisationTheSafeDefaultsApply) {
  ActionsRig rig;
  RuntimeHooksImpl hooks(rig.c(), nullptr);
  EXPECT_TRUE(runSync(hooks.requestAdmin(true)));
  EXPECT_FALSE(runSync(hooks.restartCoreAfterAuthorization()));
  EXPECT_EQ(hooks.tunGeneration(), 0);
}
