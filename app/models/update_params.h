#pragma once
// The live update message "config.update" built from the settings patch, and the VPN
// options in force. Both are written only; nothing reads them back.

#include <QString>
#include <QStringList>

#include <optional>

#include "base/json.h"
#include "models/core_messages.h"
#include "models/settings_json.h"
#include "models/shared_enums.h"
#include "models/tun.h"
#include "models/vpn_props.h"

namespace veldra {

struct UpdateParams {
  Tun tun;
  qint64 mixedPort = 7890;
  bool allowLan = false;
  FindProcessMode findProcessMode = FindProcessMode::off;
  Mode mode = Mode::rule;
  LogLevel logLevel = LogLevel::error;
  std::optional<bool> ipv6;
  std::optional<bool> tcpConcurrent;
  ExternalControllerStatus externalController = ExternalControllerStatus::close;
  QString secret;
  std::optional<bool> unifiedDelay;
  QStringList authentication;
  bool geoAutoUpdate = false;
  qint64 geoUpdateInterval = 24;
  StringMap geoXUrl;
  CoreOptions options;

  bool operator==(const UpdateParams&) const = default;
  // The 16 keys, always, in order; "tun" is the TUN core object.
  Json toJson() const;
  // Secrets masked.
  QString toString() const;
};

struct VpnOptions {
  bool enable = false;
  qint64 port = 7890;
  bool ipv6 = false;
  bool dnsHijacking = false;
  AccessControlProps accessControlProps;
  bool allowBypass = true;
  bool systemProxy = true;
  QStringList bypassDomain;
  QString stack;
  QStringList routeAddress;
  qint64 mtu = 9000;
  std::optional<QString> congestionController;

  bool operator==(const VpnOptions&) const = default;
  // The 12 camelCase keys, always.
  Json toJson() const;
};

}  // namespace veldra
