#pragma once
// The WebDAV backup account of the settings document.

#include <QString>

#include <optional>

#include "base/json.h"

namespace veldra {

struct DAVProps {
  QString uri;
  QString user;
  // Plain in memory; sealed at rest by the settings save.
  QString password;
  QString fileName = QStringLiteral("backup.zip");

  bool operator==(const DAVProps&) const = default;
  static DAVProps fromJson(const Json& json);
  // "password" holds the scrambled "v1." form; the settings save turns it into a sealed value.
  Json toJson() const;
  QString toString() const;
};

// The "v1." scramble of older documents, kept for reading them; the table is a build setting.
QString encodeDavPassword(const QString& password);
QString decodeDavPassword(const std::optional<QString>& stored);

}  // namespace veldra
