/*
 * Gathers settings and runtime state into the values handed to the core, the VPN and the system
 * proxy. Most providers are synchronous and select single fields, so that an unrelated setting
 * does not rebuild them. The core options feed the update parameters, and the route subtraction
 * feeds the VPN options. Those last two are coroutines that register their watches before they
 * first suspend, so a change during the wait still reaches them.
 */
#include "state/providers/core_params.h"

#include <stdexcept>

#include "base/completion.h"
#include "base/text_form.h"
#include "compile/background_tasks.h"
#include "models/tun_routes.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

// The run flags and what a setup or a live update sends to the core; the profile lookups are
// in core_params.cpp (one unit for both compiled slowly).

namespace veldra::state {

namespace {

// Reduces the run time to whether there is one: while the core keeps running, a new value such as
// 5 after 4 still selects true and leaves the watchers alone.
bool watchRunning(Ref& ref) {
  return ref.watch(select(runTimeProvider, [](const std::optional<qint64>& t) { return t.has_value(); }));
}

}  // namespace

QString SetupPatch::toString() const {
  return TextForm("SetupPatch")
      .field("appendSystemDns", appendSystemDns)
      .field("bypassPrivateRoute", bypassPrivateRoute)
      .field("patchConfig", patchConfig.toString())
      .str();
}

const Provider<bool> isStartProvider("isStartProvider", Lifespan::autoDispose, [](Ref& ref) { return watchRunning(ref); });

const Provider<bool> suspendProvider("suspendProvider", Lifespan::autoDispose, [](Ref& ref) {
  const auto ssid = ref.watch(currentSSIDProvider);
  const auto excluded = ref.watch(excludeSSIDsProvider);
  // Without a known SSID the answer is false, whatever the list holds; the check also guards the
  // dereference after it.
  return ssid.has_value() && excluded.contains(*ssid);
});

const Provider<SetupPatch> setupPatchProvider("setupPatchProvider", Lifespan::autoDispose, [](Ref& ref) {
  SetupPatch patch;
  patch.appendSystemDns = ref.watch(select(networkSettingProvider, [](const NetworkProps& n) { return n.appendSystemDns; }));
  patch.bypassPrivateRoute =
      ref.watch(select(networkSettingProvider, [](const NetworkProps& n) { return n.bypassPrivateRoute; }));
  // Selects the setupOnly() form rather than the whole config, so a patch change that leaves that
  // form equal does not produce a new setup.
  patch.patchConfig = ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) { return p.setupOnly(); }));
  return patch;
});

const Provider<CoreOptions> coreOptionsProvider("coreOptionsProvider", Lifespan::autoDispose, [](Ref& ref) {
  CoreOptions options;
  options.testUrl = ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) { return p.testUrl; }));
  // The MITM capture feature is off in this build, so its flag is not watched.
  options.mitmCapture = false;
  // The setting says whether to check certificates and the option says whether to skip the check,
  // hence the negation: checkCertificate true gives skipCertVerify false.
  options.skipCertVerify =
      !ref.watch(select(appSettingProvider, [](const AppSettingProps& s) { return s.checkCertificate; }));
  options.delayTestTimeout =
      ref.watch(select(appSettingProvider, [](const AppSettingProps& s) { return s.delayTestTimeout; }));
  return options;
});

const Provider<UpdateParams> updateParamsProvider("updateParamsProvider", Lifespan::autoDispose, [](Ref& ref) {
  const QStringList credentials = ref.watch(
      select(networkSettingProvider, [](const NetworkProps& n) { return n.authentication.credentials(); }));
  const CoreOptions options = ref.watch(coreOptionsProvider);
  // The selector builds the complete parameters, so a config change that yields equal parameters
  // is not passed on. Credentials and options are captured by value; a change to either reruns the
  // provider through its own watch above and makes a new selector.
  return ref.watch(select(patchClashConfigProvider, [credentials, options](const PatchClashConfig& p) {
    return p.toUpdateParams(credentials, options);
  }));
});

const AsyncProvider<QStringList> vpnRouteAddressProvider(
    "vpnRouteAddressProvider", Lifespan::keepAlive, [](Ref& ref) -> QCoro::Task<QStringList> {
      // Only the two route lists matter; any other TUN field leaves the subtraction alone.
      Tun routes = ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) {
        Tun t;
        t.routeAddress = p.tun.routeAddress;
        t.routeExcludeAddress = p.tun.routeExcludeAddress;
        return t;
      }));
      const bool bypass =
          ref.watch(select(networkSettingProvider, [](const NetworkProps& n) { return n.bypassPrivateRoute; }));
      // The inputs are watched before this await, so a change to the routes or the bypass flag
      // while the task runs is already a registered dependency.
      co_return co_await tunVpnRouteAddress(std::move(routes), bypass);
    });

const AsyncProvider<VpnOptions> vpnOptionsProvider(
    "vpnOptionsProvider", Lifespan::keepAlive, [](Ref& ref) -> QCoro::Task<VpnOptions> {
      const auto bypassDomain = ref.watch(select(networkSettingProvider, [](const NetworkProps& n) {
                                  return n.bypassDomain;
                                }));
      // Selects only whether credentials exist: replacing one set with another leaves the VPN
      // options alone, while adding the first or removing the last rebuilds them.
      const bool authenticated = ref.watch(select(networkSettingProvider, [](const NetworkProps& n) {
        return !n.authentication.credentials().isEmpty();
      }));
      const qint64 mixedPort = ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) { return p.mixedPort; }));
      const Tun tun = ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) { return p.tun; }));
      const VpnProps vpn = ref.watch(vpnSettingProvider);
      const bool unifiedVpn = ref.watch(unifiedVpnControlProvider);
      const bool safeMode = ref.watch(safeModeProvider);
      // Taken as an AsyncValue rather than awaited, so that loading, failure and result can be
      // told apart below.
      const AsyncValue<QStringList> routes = ref.watch(vpnRouteAddressProvider);
      VpnOptions options;
      // Safe mode overrides both switches: unified control on with vpn.enable off gives true, but
      // the same pair in safe mode gives false.
      options.enable = (unifiedVpn || vpn.enable) && !safeMode;
      options.port = mixedPort;
      options.ipv6 = vpn.ipv6;
      options.dnsHijacking = vpn.dnsHijacking;
      options.accessControlProps = vpn.accessControlProps;
      options.allowBypass = vpn.allowBypass;
      // The system proxy is left out as soon as credentials are set, even when the setting is on,
      // and also in safe mode.
      options.systemProxy = vpn.systemProxy && !authenticated && !safeMode;
      options.bypassDomain = bypassDomain;
      options.stack = wireNameQ(tun.stack);
      options.mtu = tun.mtu;
      options.congestionController = tun.congestionController;
      if (routes.isLoading()) {
        // Waits for the subtraction: its result rebuilds this provider, which drops this run.
        Completion<void> superseded;
        // Disposal completes the wait, so the suspended coroutine resumes and ends instead of
        // staying suspended. The callback must be registered before the await below.
        ref.onDispose([superseded]() mutable { superseded.complete(); });
        co_await superseded.wait();
        // Ends the superseded run without a value, so options that lack their route addresses are
        // never returned.
        throw std::runtime_error("superseded");
      }
      options.routeAddress = routes.requireValue();  // a failed subtraction fails the options
      co_return options;
    });

const Provider<ProxyState> proxyStateProvider("proxyStateProvider", Lifespan::autoDispose, [](Ref& ref) {
  const bool suspended = ref.watch(suspendProvider);
  const bool running = watchRunning(ref);
  const auto selector = ref.watch(select(networkSettingProvider, [](const NetworkProps& n) {
    return SystemProxySelectorState{n.systemProxy, n.bypassDomain};
  }));
  const qint64 mixedPort = ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) { return p.mixedPort; }));
  const bool unified = ref.watch(unifiedProxyControlProvider);
  // The TUN flag is watched only under unified control, as the && stops before the watch
  // otherwise. With unified control off, toggling TUN does not rebuild this state; switching
  // control on reruns the provider and adds the dependency.
  const bool tunEnable =
      unified && ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) { return p.tun.enable; }));
  const bool safeMode = ref.watch(safeModeProvider);
  return ProxyState::of(running, suspended, tunEnable, selector, mixedPort, safeMode, unified);
});

}  // namespace veldra::state
