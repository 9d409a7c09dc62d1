#pragma once
// Derived from the settings, the runtime state and the profiles: the profile lookups, the run
// flags and what a setup or a live update sends to the core. They hold and write nothing.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include "enum/extend_type.h"
#include "models/clash_config.h"
#include "models/core_messages.h"
#include "models/patch_clash_config.h"
#include "models/profile.h"
#include "models/selector_state.h"
#include "models/update_params.h"
#include "state/collections/profiles.h"
#include "state/container/provider.h"
#include "state/providers/current_profile.h"

namespace veldra::state {

extern const Provider<ProfilesState> profilesStateProvider;
// Display label -> id of every profile that is not custom, in the order of the profile list; a
// later equal label wins (at the first one's place).
extern const Provider<OrderedMap<qint64>> profileProvidersProvider;
extern const Family<std::optional<qint64>, Provider<ExtendType>> extendTypeProvider;
// A profile's outbounds as the core reads its stored file; empty for a custom profile.
extern const Family<qint64, AsyncProvider<ClashConfig>> clashConfigProvider;

extern const Provider<bool> isStartProvider;
extern const Provider<bool> suspendProvider;

struct SetupPatch {
  bool appendSystemDns = false;
  bool bypassPrivateRoute = false;
  PatchClashConfig patchConfig;
  bool operator==(const SetupPatch&) const = default;
  QString toString() const;
};

extern const Provider<SetupPatch> setupPatchProvider;
extern const Provider<CoreOptions> coreOptionsProvider;
extern const Provider<UpdateParams> updateParamsProvider;
extern const AsyncProvider<QStringList> vpnRouteAddressProvider;
extern const AsyncProvider<VpnOptions> vpnOptionsProvider;
extern const Provider<ProxyState> proxyStateProvider;

}  // namespace veldra::state
