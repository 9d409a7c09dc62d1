#include "state/providers/core_params.h"

#include "compile/background_tasks.h"
#include "state/providers/route_tracker.h"

#include <stdexcept>

#include "base/completion.h"
#include "base/text_form.h"
#include "models/tun_routes.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra::state {

std::optional<Profile> findProfile(const ProfileList& profiles, std::optional<qint64> id) {
  if (!id) return std::nullopt;
  for (const auto& p : profiles) {
    if (p.id == *id) return p;
  }
  return std::nullopt;
}

namespace {

// Watches only the one profile, so a change to another profile leaves the watcher alone.
std::optional<Profile> watchProfile(Ref& ref, std::optional<qint64> id) {
  return ref.watch(select(profilesProvider, [id](const ProfileList& list) { return findProfile(list, id); }));
}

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

const Provider<std::optional<Profile>> currentProfileProvider(
    "currentProfileProvider", Lifespan::autoDispose,
    [](Ref& ref) { return watchProfile(ref, ref.watch(currentProfileIdProvider)); });

const Family<std::optional<qint64>, Provider<std::optional<Profile>>> profileProvider(
    "profileProvider", [](QString name, const std::optional<qint64>& id) {
      return std::make_unique<Provider<std::optional<Profile>>>(std::move(name), Lifespan::autoDispose,
                                                                [id](Ref& ref) { return watchProfile(ref, id); });
    });

namespace {

QCoro::Task<ClashConfig> readClashConfig(Ref ref, qint64 id) {
  const std::optional<Profile> profile = ref.read(profileProvider(id));
  if (profile && profile->type == ProfileType::custom) co_return ClashConfig{};
  CoreController* controller = ref.read(coreHandlerProvider);
  Json outbounds = co_await controller->getProfileOutbounds(id);
  ClashConfig config = co_await clashConfigTask(std::move(outbounds));
  co_return config;
}

}  // namespace

const Family<qint64, AsyncProvider<ClashConfig>> clashConfigProvider(
    "clashConfigProvider", [](QString name, const qint64& id) {
      return std::make_unique<AsyncProvider<ClashConfig>>(std::move(name), Lifespan::autoDispose,
                                                          [id](Ref& ref) { return readClashConfig(ref, id); });
    });

const Provider<ProfilesState> profilesStateProvider("profilesStateProvider", Lifespan::autoDispose, [](Ref& ref) {
  return ProfilesState{ref.watch(profilesProvider), ref.watch(currentProfileIdProvider)};
});

const Provider<QMap<QString, qint64>> profileProvidersProvider(
    "profileProvidersProvider", Lifespan::autoDispose,
    [](Ref& ref) {
      QMap<QString, qint64> labels;
      for (const auto& p : ref.watch(profilesProvider)) {
        if (p.type == ProfileType::custom) continue;
        labels.insert(p.realLabel(), p.id);
      }
      return labels;
    },
    Equality::value);

const Family<std::optional<qint64>, Provider<ExtendType>> extendTypeProvider(
    "extendTypeProvider", [](QString name, const std::optional<qint64>& id) {
      return std::make_unique<Provider<ExtendType>>(std::move(name), Lifespan::autoDispose, [id](Ref& ref) {
        return ref.watch(select(profileProvider(id), [](const std::optional<Profile>& p) {
          return p ? p->extendType : ExtendType::standard;
        }));
      });
    });

const Provider<bool> isStartProvider("isStartProvider", Lifespan::autoDispose, [](Ref& ref) { return watchRunning(ref); });

const Provider<bool> suspendProvider("suspendProvider", Lifespan::autoDispose, [](Ref& ref) {
  const auto ssid = ref.watch(currentSSIDProvider);
  const auto excluded = ref.watch(excludeSSIDsProvider);
  return ssid.has_value() && excluded.contains(*ssid);
});

const Provider<SetupPatch> setupPatchProvider("setupPatchProvider", Lifespan::autoDispose, [](Ref& ref) {
  SetupPatch patch;
  patch.appendSystemDns = ref.watch(select(networkSettingProvider, [](const NetworkProps& n) { return n.appendSystemDns; }));
  patch.bypassPrivateRoute =
      ref.watch(select(networkSettingProvider, [](const NetworkProps& n) { return n.bypassPrivateRoute; }));
  patch.patchConfig = ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) { return p.setupOnly(); }));
  return patch;
});

const Provider<CoreOptions> coreOptionsProvider("coreOptionsProvider", Lifespan::autoDispose, [](Ref& ref) {
  CoreOptions options;
  options.testUrl = ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) { return p.testUrl; }));
  // The MITM capture feature is off in this build, so its flag is not watched.
  options.mitmCapture = false;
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
      co_return co_await tunVpnRouteAddress(std::move(routes), bypass);
    });

const AsyncProvider<VpnOptions> vpnOptionsProvider(
    "vpnOptionsProvider", Lifespan::keepAlive, [](Ref& ref) -> QCoro::Task<VpnOptions> {
      const auto bypassDomain = ref.watch(select(networkSettingProvider, [](const NetworkProps& n) {
                                  return n.bypassDomain;
                                }));
      const bool authenticated = ref.watch(select(networkSettingProvider, [](const NetworkProps& n) {
        return !n.authentication.credentials().isEmpty();
      }));
      const qint64 mixedPort = ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) { return p.mixedPort; }));
      const Tun tun = ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) { return p.tun; }));
      const VpnProps vpn = ref.watch(vpnSettingProvider);
      const bool unifiedVpn = ref.watch(unifiedVpnControlProvider);
      const bool safeMode = ref.watch(safeModeProvider);
      const AsyncValue<QStringList> routes = ref.watch(vpnRouteAddressProvider);
      VpnOptions options;
      options.enable = (unifiedVpn || vpn.enable) && !safeMode;
      options.port = mixedPort;
      options.ipv6 = vpn.ipv6;
      options.dnsHijacking = vpn.dnsHijacking;
      options.accessControlProps = vpn.accessControlProps;
      options.allowBypass = vpn.allowBypass;
      options.systemProxy = vpn.systemProxy && !authenticated && !safeMode;
      options.bypassDomain = bypassDomain;
      options.stack = wireNameQ(tun.stack);
      options.mtu = tun.mtu;
      options.congestionController = tun.congestionController;
      if (routes.isLoading()) {
        // Waits for the subtraction: its result rebuilds this provider, which drops this run.
        Completion<void> superseded;
        ref.onDispose([superseded]() mutable { superseded.complete(); });
        co_await superseded.wait();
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
  const bool tunEnable =
      unified && ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) { return p.tun.enable; }));
  const bool safeMode = ref.watch(safeModeProvider);
  return ProxyState::of(running, suspended, tunEnable, selector, mixedPort, safeMode, unified);
});

}  // namespace veldra::state
