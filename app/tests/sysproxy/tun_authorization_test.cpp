/*
 * Checks how TUN mode gets its rights, from the request through the explanation dialog and
 * elevation to the core restart, and how TUN is switched off when a step fails. Settings and the
 * authorisation state live in the state container, which the tests read back after each run.
 * requestAdmin() answers whether the caller may go on now: false means the core has to be
 * restarted first through restartCoreAfterAuthorization(), while a failed authorisation answers
 * true with TUN turned off.
 */
#include <gtest/gtest.h>

#include "actions/tun_authorization.h"
#include "core/core_method.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/error_texts.h"
#include "sysproxy/sysproxy_support.h"

namespace veldra {
namespace {

using state::Container;
using test::FakeElevation;
using test::FakeHelper;

// The whole road: state container, the real authorisation over a fake helper and a fake
// elevation, and a core restart that must find the helper answering.
struct TunRoad {
  explicit TunRoad(std::vector<state::Override> overrides = {}) : container(std::move(overrides)) {
    // A launch stands for the finished install: from then on the fake helper reports ready, as the
    // authorisation and the later restart expect to find it. The lambdas here capture this, so a
    // TunRoad must stay where it was built.
    elevation->onLaunch = [this] { helper.state = HelperProbe::ready; };
    // The helper authorisation and the showError hook below write to the same list, so the tests
    // also check the order of messages across both.
    HelperAuthorization::Options options = test::fakeAuthorizationOptions(helper, elevation, &banners);
    // Read at the time of the call, so a test can still change the flag after construction.
    options.installable = [this] { return installable; };
    auth = std::make_shared<HelperAuthorization>(std::move(options));
    TunAuthorization::Hooks hooks;
    hooks.authorizeCore = [this](std::function<QCoro::Task<bool>()> confirm) { return auth->authorizeCore(confirm); };
    hooks.restartCore = [this] { return restart(); };
    hooks.confirmExplanation = [this] { return explain(); };
    hooks.showError = [this](const QString& text) { banners.push_back(text); };
    tun = std::make_unique<TunAuthorization>(container, std::move(hooks));
    // Each road begins with TUN on, so finding it off later means that something turned it off.
    setTun(true);
  }
  QCoro::Task<bool> restart() {
    // Notes whether the helper was ready at the moment of the restart; one entry per restart, so
    // the list shows both how many there were and how each went.
    restartsThroughHelper.push_back(helper.state == HelperProbe::ready);
    co_return true;
  }
  QCoro::Task<bool> explain() {
    ++dialogs;
    // Runs while the dialog counts as open, before the answer is given, so a test can change
    // settings under it.
    if (onDialog) onDialog();
    co_return agree;
  }
  void setTun(bool enable) {
    container.notifier(state::patchClashConfigProvider).update([enable](PatchClashConfig p) {
      p.tun.enable = enable;
      return p;
    });
  }
  bool tunEnabled() { return container.read(state::patchClashConfigProvider).tun.enable; }
  TunAuthorizationState authState() { return container.read(state::authorizedTunEnableProvider); }

  Container container;
  FakeHelper helper;
  std::shared_ptr<FakeElevation> elevation = std::make_shared<FakeElevation>();
  std::shared_ptr<HelperAuthorization> auth;
  QStringList banners;
  std::vector<bool> restartsThroughHelper;
  int dialogs = 0;
  bool agree = true;
  bool installable = true;
  std::function<void()> onDialog;
  // Declared last and so destroyed first, while the container and the objects its hooks reach
  // still exist.
  std::unique_ptr<TunAuthorization> tun;
};

TEST(TunAuthorization, ReadyHelperAuthorisesWithoutADialog) {
  TunRoad road;
  road.helper.state = HelperProbe::ready;
  EXPECT_TRUE(test::runSync(road.tun->requestAdmin(true)));
  EXPECT_EQ(road.authState(), TunAuthorizationState::authorized);
  EXPECT_EQ(road.dialogs, 0);
  // Authorised once: later requests go on without asking again.
  EXPECT_TRUE(test::runSync(road.tun->requestAdmin(true)));
  // The second request is answered from the stored state; a fresh check would have made this 2.
  EXPECT_EQ(road.helper.probes, 1);
}

TEST(TunAuthorization, WithoutRightsTheHelperIsInstalledAndTheCoreRestartedThroughIt) {
  TunRoad road;
  EXPECT_FALSE(test::runSync(road.tun->requestAdmin(true)));  // restart first
  EXPECT_EQ(road.dialogs, 1);
  ASSERT_EQ(road.elevation->launches.size(), 1u);
  EXPECT_EQ(road.authState(), TunAuthorizationState::authorized);
  EXPECT_TRUE(test::runSync(road.tun->restartCoreAfterAuthorization()));
  EXPECT_EQ(road.restartsThroughHelper, std::vector<bool>{true});
  EXPECT_TRUE(road.tunEnabled());
  EXPECT_TRUE(road.banners.isEmpty());
}

// Each row breaks one step. No dialog is expected where the failure is found before the user is
// asked, as with an unsafe location, and a cancelled dialog shows no banner because the user chose
// it.
TEST(TunAuthorization, FailedAuthorisationTurnsTunOff) {
  struct Case {
    const char* name;
    bool agree;
    bool protectedLocation;
    bool acceptElevation;
    QStringList banners;
    // The defaults describe the usual road, an installable helper that is not ready and one
    // dialog, so a row names these only when it differs.
    bool installable = true;
    HelperProbe helper = HelperProbe::notReady;
    int dialogs = 1;
  };
  // The expected banners are compared as text, so the English texts must be loaded before the rows
  // are built.
  test::loadEnglishTextsForSysproxy();
  const auto l10n = currentAppLocalizations();
  const std::vector<Case> cases{
      {"cancelled", false, true, true, {}},
      {"unsafe location", true, false, true, {l10n.tunRequiresProtectedFolder()}, true, HelperProbe::notReady, 0},
      {"elevation refused", true, true, false, {l10n.tunAuthorizationFailed()}},
      {"manifest missing", true, true, true, {l10n.helperCorruptTip(), l10n.tunAuthorizationFailed()}, true,
       HelperProbe::manifestMissing, 0},
      // Where the helper runs only in the foreground: no explanation and no elevation.
      {"absent and not installable", true, true, true, {l10n.tunAuthorizationFailed()}, false, HelperProbe::notReady, 0},
  };
  for (const auto& c : cases) {
    TunRoad road;
    road.agree = c.agree;
    road.elevation->protectedLocation = c.protectedLocation;
    road.elevation->accept = c.acceptElevation;
    road.installable = c.installable;
    road.helper.state = c.helper;
    EXPECT_TRUE(test::runSync(road.tun->requestAdmin(true))) << c.name;  // goes on without TUN
    EXPECT_FALSE(road.tunEnabled()) << c.name;
    EXPECT_EQ(road.authState(), TunAuthorizationState::none) << c.name;
    EXPECT_EQ(road.banners, c.banners) << c.name;
    EXPECT_EQ(road.dialogs, c.dialogs) << c.name;
    if (!c.installable) EXPECT_TRUE(road.elevation->launches.empty()) << c.name;
    EXPECT_TRUE(road.restartsThroughHelper.empty()) << c.name;
  }
}

// The user still agrees here, since agree stays true, but the setting is looked at again after the
// dialog and no elevation is launched.
TEST(TunAuthorization, TurningTunOffDuringTheDialogCancels) {
  TunRoad road;
  road.onDialog = [&road] { road.setTun(false); };
  EXPECT_TRUE(test::runSync(road.tun->requestAdmin(true)));
  EXPECT_TRUE(road.elevation->launches.empty());
  EXPECT_TRUE(road.banners.isEmpty());
}

TEST(TunAuthorization, SafeModeAndTunOffAskNothing) {
  TunRoad safe({state::safeModeProvider.overrideWithValue(true)});
  EXPECT_TRUE(test::runSync(safe.tun->requestAdmin(true)));
  TunRoad off;
  // TUN is still enabled in this road's settings; the false passed in is enough to skip the check.
  EXPECT_TRUE(test::runSync(off.tun->requestAdmin(false)));
  EXPECT_EQ(safe.helper.probes + off.helper.probes, 0);
  EXPECT_EQ(safe.authState(), TunAuthorizationState::none);
}

TEST(TunAuthorization, FailedRestartForgetsTheAuthorisation) {
  TunRoad road;
  road.helper.state = HelperProbe::ready;
  test::runSync(road.tun->requestAdmin(true));
  // Drops the road's own object before a second one is made over the same container. The
  // authorisation state is read from the container, not from either object.
  road.tun = nullptr;
  TunAuthorization::Hooks hooks;
  hooks.restartCore = []() -> QCoro::Task<bool> {
    throw std::runtime_error("core gone");
    // Never reached, but it makes the lambda a coroutine: the exception is then carried by the
    // task and thrown where it is awaited, not at the call of the hook.
    co_return false;
  };
  TunAuthorization tun(road.container, std::move(hooks));
  EXPECT_THROW(test::runSync(tun.restartCoreAfterAuthorization()), std::runtime_error);
  EXPECT_EQ(road.authState(), TunAuthorizationState::none);
}

TEST(TunAuthorization, TunStartFailureTurnsTunOffOnlyForUnchangedSettings) {
  TunRoad road;
  auto tunFailed = std::make_exception_ptr(CoreMethodException("tun_start_failed", "no device"));
  // Taken before the settings change below, as a caller would note it before starting the core.
  const qint64 noted = road.tun->tunGeneration();
  // The user changed the stack meanwhile: the failure belongs to older settings.
  road.container.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.tun.mtu = 1400;
    return p;
  });
  road.tun->recoverTunStartFailure(tunFailed, noted);
  EXPECT_TRUE(road.tunEnabled());
  // The generation is current this time, but the error code is not the one for a failed TUN start,
  // so TUN stays on.
  road.tun->recoverTunStartFailure(std::make_exception_ptr(CoreMethodException("other", "x")), road.tun->tunGeneration());
  EXPECT_TRUE(road.tunEnabled());
  // The TUN failure is also found inside a combined failure, here as the second part with the
  // first one null. With the current generation this turns TUN off.
  road.tun->recoverTunStartFailure(std::make_exception_ptr(CombinedOperationFailure(nullptr, tunFailed)),
                                   road.tun->tunGeneration());
  EXPECT_FALSE(road.tunEnabled());
}

}  // namespace
}  // namespace veldra
