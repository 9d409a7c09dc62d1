#pragma once
// The settings document: every setting of the application, stored as one JSON text under
// the preference key "config" and read once at start.

#include <QStringList>

#include <optional>
#include <vector>

#include "base/json.h"
#include "models/app_setting_props.h"
#include "models/hot_key_action.h"
#include "models/webdav_settings.h"
#include "models/network_props.h"
#include "models/patch_clash_config.h"
#include "models/theme_props.h"
#include "models/vpn_props.h"

namespace veldra {

std::vector<HotKeyAction> defaultHotKeyActions();

struct Config {
  std::optional<qint64> currentProfileId;
  std::vector<HotKeyAction> hotKeyActions = defaultHotKeyActions();
  AppSettingProps appSettingProps;
  std::optional<DAVProps> davProps;
  NetworkProps networkProps;
  VpnProps vpnProps;
  ThemeProps themeProps;
  ProxiesStyleProps proxiesStyleProps;
  WindowProps windowProps;
  PatchClashConfig patchClashConfig;
  QStringList excludeSSIDs;

  bool operator==(const Config&) const = default;

  // None gives the default document; a map goes to the tolerant reader.
  static Config realFromJson(const std::optional<Json>& json);
  // Tolerant: damaged values are dropped (salvage label "config") and take their defaults.
  static Config fromJson(const Json& json);
  // The three upgrades and the field reader; fails on the first damaged value.
  static Config strictFromJson(const Json& json);
  // The eleven keys in order, secrets in their in-memory form (sealed only by the save).
  Json toJson() const;
  // Secrets masked.
  QString toString() const;
};

// The upgrades of older documents: a changed copy, or none when the document stays as it is.
std::optional<Json> withLegacyRouteMode(const Json& json);
std::optional<Json> withLegacyTestUrl(const Json& json);
Config withLegacyOverrideDns(Config config, const Json& raw);

}  // namespace veldra
