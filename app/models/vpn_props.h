#pragma once
// VPN (TUN) settings and their per-application access control.

#include <QString>
#include <QStringList>

#include "base/json.h"
#include "models/shared_enums.h"

namespace veldra {

struct AccessControlProps {
  bool enable = false;
  AccessControlMode mode = AccessControlMode::rejectSelected;
  QStringList acceptList;
  QStringList rejectList;
  AccessSortType sort = AccessSortType::none;
  bool isFilterSystemApp = true;
  bool isFilterNonInternetApp = true;

  bool operator==(const AccessControlProps&) const = default;
  static AccessControlProps fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

struct VpnProps {
  bool enable = true;
  bool systemProxy = true;
  bool ipv6 = false;
  bool allowBypass = true;
  bool dnsHijacking = false;
  AccessControlProps accessControlProps;

  bool operator==(const VpnProps&) const = default;
  // Null gives the default.
  static VpnProps fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

}  // namespace veldra
