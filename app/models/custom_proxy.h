#pragma once
// A user-defined proxy kept as the core's own definition map, and the dialer link through
// which a custom profile makes it dial out.

#include <QList>
#include <QString>

#include <optional>

#include "base/json.h"
#include "enum/proxy_field.h"

namespace veldra {

struct CustomProxy {
  qint64 id = 0;
  Json definition = Json::object();
  std::optional<QString> order;
  QList<ProxyField> emptyOptions;  // a set: no duplicates, compared by members

  // Definitions compare maps by entries whatever the key order, lists in order.
  bool operator==(const CustomProxy& other) const;

  QString name() const;
  QString type() const;
  std::optional<QString> server() const;
  std::optional<qint64> port() const;
  // The credential and identity fields of this proxy type.
  QList<ProxyField> fields() const;
  // Those fields that identify an account.
  QList<ProxyField> accountKeys() const;
  // Follows `path` into the definition, keys matched without regard to case.
  std::optional<Json> valueAt(const QStringList& path) const;
  std::optional<Json> valueOf(ProxyField field) const;

  Json toJson() const;
  QString toString() const;
};

struct ProxyDialer {
  qint64 profileId = 0;
  qint64 proxyId = 0;
  QString target;
  bool operator==(const ProxyDialer&) const = default;
  QString toString() const;
};

// Map equality by entries regardless of key order, lists element by element.
bool jsonDeepEquals(const Json& a, const Json& b);

}  // namespace veldra
