#pragma once
// The TUN device settings: `Tun`, the application-wide switch (enable, device, stack, and
// route lists, MTU and congestion controller kept from older versions), and `ProfileTun`,
// the fine options laid over a profile for the keys of a `TunOverrideKey` set.

#include <QString>
#include <QStringList>

#include <vector>

#include "base/json_fwd.h"
#include "models/override_keys.h"
#include "models/settings_containers.h"
#include "models/shared_enums.h"

namespace veldra {

// <= 0 -> 9000; 1..1279 -> 1280; above 65535 -> 65535.
qint64 clampTunMtu(qint64 value);

struct Tun {
  bool enable = false;
  QString device = QStringLiteral("VELDRA");
  TunStack stack = TunStack::mips;
  QStringList routeAddress;
  qint64 mtu = 9000;
  QString congestionController = QStringLiteral("cubic");
  QStringList routeExcludeAddress;

  bool operator==(const Tun&) const = default;

  static Tun fromJson(const Json& json);
  // Null gives the default; otherwise salvaged under "tun config".
  static Tun safeFormJson(const Json& json);
  Json toJson() const;
  // {"enable", "device", "stack", "auto-route": true}: what reaches the core and the live update.
  Json coreJson() const;
  QString toString() const;
};

struct ProfileTun {
  qint64 mtu = 9000;
  QString congestionController = QStringLiteral("cubic");
  bool strictRoute = false;
  QStringList routeAddress;
  QStringList routeExcludeAddress;
  QStringList dnsHijack{QStringLiteral("any:53")};
  qint64 udpTimeout = 300;
  bool disableIcmpForwarding = false;
  bool gso = false;
  QStringList includeInterface;
  QStringList excludeInterface;
  std::vector<qint64> includeUid;
  std::vector<qint64> excludeUid;
  std::vector<qint64> excludeSrcPort;
  std::vector<qint64> excludeDstPort;

  bool operator==(const ProfileTun&) const = default;

  static ProfileTun fromJson(const Json& json);
  // Salvaged under "tun override".
  static ProfileTun safeFromJson(const Json& json);
  Json toJson() const;
  // The selected fields, in key order; empty texts and lists are left out.
  Json overrideJson(const KeySet<TunOverrideKey>& keys) const;
  QString toString() const;
};

}  // namespace veldra
