#pragma once
// Options of a profile used as a proxy provider by a custom profile: health check, name
// filters and an override of every proxy's fields, and their core provider keys.

#include <QString>
#include <QStringList>

#include <optional>

#include "base/json_fwd.h"
#include "models/shared_enums.h"

namespace veldra {

// The default health-check address (a public 204 endpoint).
QString defaultHealthCheckUrl();

struct ProviderHealthCheck {
  std::optional<QString> url;
  std::optional<qint64> interval;
  std::optional<qint64> timeout;
  std::optional<bool> lazy;
  std::optional<QString> expectedStatus;

  bool operator==(const ProviderHealthCheck&) const = default;
  static ProviderHealthCheck fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

struct ProviderOverride {
  std::optional<QString> additionalPrefix;
  std::optional<QString> additionalSuffix;
  std::optional<bool> udp;
  std::optional<bool> skipCertVerify;
  std::optional<IpVersion> ipVersion;

  bool operator==(const ProviderOverride&) const = default;
  static ProviderOverride fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

struct ProxyProviderOptions {
  ProviderHealthCheck healthCheck;
  std::optional<QString> filter;
  std::optional<QString> excludeFilter;
  ProviderOverride proxyOverride;
  std::optional<QStringList> memberLayout;

  bool operator==(const ProxyProviderOptions&) const = default;
  static ProxyProviderOptions fromJson(const Json& json);
  Json toJson() const;
  // The options in the core's provider keys; merged after "type" and "path".
  Json definition() const;
  QString toString() const;
};

}  // namespace veldra
