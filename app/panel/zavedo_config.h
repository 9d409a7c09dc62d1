#pragma once
// The panel client configuration: which panel the client serves and how to reach it, read
// from the built-in asset (optionally sealed in the payload envelope) and refreshed from
// remote documents; the client-settings schema both share; the built-in proxy setting.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

#include "base/json.h"
#include "panel/zavedo_failure.h"

namespace veldra {

// Proxy nodes the client may reach the panel through. Only nodes that cannot redirect the
// application's own traffic or weaken certificate checks pass `parse`.
struct ZAvedoBuiltinProxy {
  QString mode = QStringLiteral("fallback");  // "fallback", "proxy-only" or "direct"
  Json nodes = Json::array();
  bool operator==(const ZAvedoBuiltinProxy&) const = default;

  static ZAvedoBuiltinProxy parse(const Json& value);
  bool enabled() const { return mode != QLatin1String("direct") && !nodes.empty(); }
  Json toJson() const;
};

// The camelCase settings of a client-settings object (asset top level or remote document);
// the first invalid key fails with its ZAvedoFormatError.
Json parseZAvedoClientSettings(const Json& map);

class ZAvedoConfig {
 public:
  QString name = QStringLiteral("My Client");
  QString baseUrl;
  QString apiPrefix = QStringLiteral("/api/v1");
  QString subscriptionFlag = QStringLiteral("clash");
  QString website;
  QString telegramGroup;
  bool allowServerChange = true;
  Json extensions = Json::object();
  bool operator==(const ZAvedoConfig&) const = default;

  static ZAvedoConfig fromJson(const Json& document);
  // https, a host, no user information, no fragment; else "HTTPS address required".
  static QUrl secureUri(const QString& text);

  QUrl endpoint(const QString& path) const;
  QString identity() const { return endpoint(QString()).toString(QUrl::FullyEncoded); }
  ZAvedoConfig withServer(const QString& server, const QString& prefix) const;
  QUrl subscriptionUri(const QString& url) const;
  bool isConfigured() const { return !baseUrl.trimmed().isEmpty(); }
  std::chrono::minutes remoteRefreshInterval() const;
  QString userAgentForPlatform() const;

  // An extension value, null when absent.
  Json extension(const char* key) const;
  // The extension as text when it is a non-empty text.
  QString extensionText(const char* key) const;
  ZAvedoBuiltinProxy builtInProxy() const;
};

// Opens a payload: "plain" as it is, "aes-gcm" (Base64 nonce | ciphertext | tag under a
// Base64 32-byte key) or "orange-xor" (Base64 of the text XORed with the key's bytes).
QString decryptZAvedoPayload(const QString& payload, const QString& mode, const QString& key);
// The inverse, for the build tooling and tests.
QString sealZAvedoPayload(const QString& plain, const QString& mode, const QString& key);

// The asset key: a build setting (the asset is public, the key only makes it opaque).
QString zavedoAssetKey();
// The built-in asset's text ("data/assets/data/client.json" beside the program), read in a
// worker; throws FileSystemException when it cannot be read.
QCoro::Task<QString> readBuiltInZAvedoConfiguration();
// Reads the asset text (plain document or {"encryption": "aes-gcm", "payload"}).
ZAvedoConfig decodeZAvedoAssetConfig(const QString& text, const QString& assetKey = zavedoAssetKey());
// The local server override ("zavedo.server"): moves the client when allowed.
ZAvedoConfig applyZAvedoServerOverride(const ZAvedoConfig& config, const std::optional<QString>& preference);

}  // namespace veldra
