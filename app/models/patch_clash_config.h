#pragma once
// The user's patch over the core configuration: ports, mode, switches, TUN, DNS and their
// override sections, geo data, controller and MITM. Stored under "patchClashConfig".

#include <QString>
#include <QStringList>

#include <optional>

#include "base/enum_table.h"
#include "base/json.h"
#include "models/core_messages.h"
#include "models/dns.h"
#include "models/mitm.h"
#include "models/override_keys.h"
#include "models/settings_json.h"
#include "models/shared_enums.h"
#include "models/tun.h"
#include "models/update_params.h"

namespace veldra {

enum class InterfaceNameMode { clear, follow, custom };
template <>
struct EnumNames<InterfaceNameMode> {
  static constexpr std::array<std::pair<InterfaceNameMode, std::string_view>, 3> table{{
      {InterfaceNameMode::clear, "clear"},
      {InterfaceNameMode::follow, "follow"},
      {InterfaceNameMode::custom, "custom"},
  }};
};



QString defaultTestUrl();
// Keyed by the resources' text keys, in the order mmdb, asn, geoip, geosite.
StringMap defaultGeoXUrl();

struct PatchClashConfig {
  qint64 mixedPort = 7890;
  qint64 socksPort = 0;
  qint64 port = 0;
  qint64 redirPort = 0;
  qint64 tproxyPort = 0;
  Mode mode = Mode::rule;
  bool allowLan = false;
  LogLevel logLevel = LogLevel::error;
  bool ipv6 = false;
  FindProcessMode findProcessMode = FindProcessMode::off;
  InterfaceNameMode interfaceNameMode = InterfaceNameMode::clear;
  QString interfaceName;
  qint64 keepAliveInterval = 30;
  qint64 keepAliveIdle = 15;
  bool disableKeepAlive = false;
  qint64 routingMark = 0;
  bool unifiedDelay = true;
  bool tcpConcurrent = true;
  Tun tun;
  Dns dns;
  KeySet<DnsOverrideKey> dnsOverrideKeys;
  ProfileTun tunOverride;
  KeySet<TunOverrideKey> tunOverrideKeys;
  StringMap geoXUrl = defaultGeoXUrl();
  GeodataLoader geodataLoader = GeodataLoader::memconservative;
  std::optional<QString> globalUa;
  ExternalControllerStatus externalController = ExternalControllerStatus::close;
  // The external controller's access secret; sealed at rest by the settings save.
  QString secret;
  StringMap hosts;
  bool geoAutoUpdate = false;
  qint64 geoUpdateInterval = 24;
  QString testUrl = defaultTestUrl();
  KeySet<GeneralOverrideKey> generalOverrideKeys;
  Mitm mitm;

  // Out of line: inlined, copies, moves and comparisons were KBs of code in every user.
  PatchClashConfig();
  PatchClashConfig(const PatchClashConfig&);
  PatchClashConfig(PatchClashConfig&&) noexcept;
  PatchClashConfig& operator=(const PatchClashConfig&);
  PatchClashConfig& operator=(PatchClashConfig&&) noexcept;
  ~PatchClashConfig();
  bool operator==(const PatchClashConfig&) const;

  // Upgrades the legacy keys (DNS, TUN, general) on a copy, then reads strictly.
  static PatchClashConfig fromJson(const Json& json);
  Json toJson() const;
  // Secret masked.
  QString toString() const;

  // ---- views -------------------------------------------------------------------------
  UpdateParams toUpdateParams(const QStringList& authentication, const CoreOptions& options) const;
  // Every live-updatable field back at its default.
  PatchClashConfig setupOnly() const;
  // The selected general switches (never the test URL) as top-level core keys.
  Json generalOverrideJson() const;
  // Closed controller: no secret; open controller without one: a fresh 32-character secret.
  PatchClashConfig ensureControllerSecret() const;
};

// The legacy-key upgrades, exposed for tests; each returns a changed copy or the input.
Json withLegacyDnsOverrideKeys(const Json& json);
Json withLegacyTunOverride(const Json& json);
Json withLegacyGeneralOverrideKeys(const Json& json);

}  // namespace veldra
