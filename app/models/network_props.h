#pragma once
// Network settings: the system-proxy bypass list, the private-route and DNS switches of
// the compilation, and the inbound proxy authentication.

#include <QString>
#include <QStringList>

#include "base/json.h"

namespace veldra {

// The default system-proxy bypass list: local host names and the private IPv4 ranges.
QStringList defaultBypassDomain();

struct AuthenticationProps {
  bool enable = false;
  QString username;
  // Plain in memory; the settings save seals it, the load opens it.
  QString password;

  bool operator==(const AuthenticationProps&) const = default;
  static AuthenticationProps fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  // {"user:password"} when enabled with a user name, else empty.
  QStringList credentials() const;
};

struct NetworkProps {
  bool systemProxy = true;
  QStringList bypassDomain = defaultBypassDomain();
  bool bypassPrivateRoute = true;
  bool autoSetSystemDns = true;
  bool appendSystemDns = false;
  AuthenticationProps authentication;

  bool operator==(const NetworkProps&) const = default;
  // Null gives the default.
  static NetworkProps fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

}  // namespace veldra
