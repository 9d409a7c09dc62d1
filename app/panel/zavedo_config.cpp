/*
 * Reads and validates the client configuration, opens and seals its encrypted envelope, and builds
 * the panel's URLs. Text from readBuiltInZAvedoConfiguration goes to decodeZAvedoAssetConfig,
 * which unwraps a sealed payload and hands the document to ZAvedoConfig::fromJson;
 * applyZAvedoServerOverride can then replace the server. parseZAvedoClientSettings translates the
 * document's outer keys into internal ones, and those without a member of their own live in the
 * `extensions` JSON, read through extension(). Content that breaks the rules is reported as
 * ZAvedoFormatError. A configuration is handled as a value: withServer returns a changed copy.
 */
#include "panel/zavedo_config.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cmath>
#include <memory>

#include "base/app_path.h"
#include "base/async.h"
#include "base/file_utils.h"
#include "panel/zavedo_failure.h"

#ifndef VELDRA_PANEL_ASSET_KEY
#error "VELDRA_PANEL_ASSET_KEY must be set by the build"
#endif

namespace veldra {
namespace {

// Being noreturn, it lets a function such as decryptZAvedoPayload end on a call to it without a
// return.
[[noreturn]] void formatError(const char* text) { throw ZAvedoFormatError(QString::fromLatin1(text)); }

// Needs a JSON string; for another type the JSON library throws its own error, not
// ZAvedoFormatError, so callers test is_string first.
QString textOf(const Json& j) { return fromStd(j.get<std::string>()); }

bool isShareLink(const QString& s) {
  static const char* const schemes[] = {"ss", "ssr", "vmess", "vless", "trojan", "hysteria", "hysteria2", "hy2", "tuic", "anytls"};
  for (const char* scheme : schemes) {
    if (s.startsWith(QString::fromLatin1(scheme) + QStringLiteral("://"))) return true;
  }
  return false;
}

// Walks objects and arrays to their full depth, so a refused key is also found inside nested
// options of a node.
bool safeFields(const Json& value) {
  static const char* const banned[] = {"dialer-proxy", "interface-name", "routing-mark", "certificate", "private-key",
                                       "ca", "ca-file", "client-cert", "client-key"};
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      for (const char* b : banned) {
        if (it.key() == b) return false;
      }
      // The key may be present only as a real false; true, 0 or the text "false" makes the node
      // refused.
      if (it.key() == "skip-cert-verify" && !(it.value().is_boolean() && !it.value().get<bool>())) return false;
      if (!safeFields(it.value())) return false;
    }
  } else if (value.is_array()) {
    for (const auto& e : value) {
      if (!safeFields(e)) return false;
    }
  }
  return true;
}

// The 2022 ciphers take a Base64 key of fixed length, 16 or 32 bytes, in place of a free password.
// Nodes of another type or cipher return without a check.
void checkShadowsocksKey(const Json& node) {
  if (!node.contains("type") || node["type"] != "ss" || !node.contains("cipher") || !node["cipher"].is_string()) return;
  const std::string cipher = node["cipher"].get<std::string>();
  int length = 0;
  if (cipher == "2022-blake3-aes-128-gcm") length = 16;
  else if (cipher == "2022-blake3-aes-256-gcm" || cipher == "2022-blake3-chacha20-poly1305") length = 32;
  else return;
  const Json password = node.contains("password") ? node["password"] : Json();
  if (!password.is_string() || password.get<std::string>().empty()) formatError("Invalid Shadowsocks 2022 key");
  // A password can hold several keys joined by colons, and each must have the full length. A
  // trailing colon leaves an empty piece and is refused.
  for (const QString& piece : textOf(password).split(QLatin1Char(':'))) {
    const auto decoded = QByteArray::fromBase64Encoding(piece.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || (*decoded).size() != length || piece.isEmpty()) formatError("Invalid Shadowsocks 2022 key");
  }
}

// Reads 443, 443.0 and "443" as the same port and gives nothing for 443.5. The range 1 to 65535 is
// left to the caller.
std::optional<qint64> wholePort(const Json& port) {
  if (port.is_number_integer()) return port.get<qint64>();
  if (port.is_number_float()) {
    const double d = port.get<double>();
    // The size limit comes before the cast because converting a double outside the integer's range
    // is undefined.
    if (std::isfinite(d) && std::floor(d) == d && std::abs(d) < 1e9) return qint64(d);
    return std::nullopt;
  }
  if (port.is_string()) {
    bool ok = false;
    const qint64 n = textOf(port).toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

// Accepts up to 512 printable ASCII characters, counted before trimming, so line breaks and other
// control characters are refused. `key` serves just to name the setting in the error.
QString parseUserAgent(const Json& value, const char* key) {
  if (!value.is_string()) throw ZAvedoFormatError(QStringLiteral("Invalid ") + QString::fromLatin1(key));
  const QString text = textOf(value);
  if (text.size() > 512) throw ZAvedoFormatError(QStringLiteral("Invalid ") + QString::fromLatin1(key));
  for (QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) throw ZAvedoFormatError(QStringLiteral("Invalid ") + QString::fromLatin1(key));
  }
  return text.trimmed();
}

// The settings that fromJson moves into `extensions`. A new result of parseZAvedoClientSettings
// has to be added here to get there; subscriptionFlag, website and telegramGroup are absent
// because they have members of their own.
const char* const kSettingsKeys[] = {"apiUrls", "apiUserAgent", "apiUserAgents", "remoteRefreshMinutes",
                                     "builtInProxy", "supportApi", "updateFeed"};

QUrl parseUrl(const QString& text) {
  QUrl url(text, QUrl::StrictMode);
  // Empty text passes as an empty URL; secureUri refuses it afterwards for lacking a scheme.
  if (!text.isEmpty() && !url.isValid()) throw ZAvedoFormatError(url.errorString().isEmpty() ? QStringLiteral("Invalid address") : url.errorString());
  return url;
}

// Dropping empty pieces means "/api//v1/" gives "api" and "v1", so joined paths get no doubled
// slashes.
QStringList pathSegments(const QString& path) {
  QStringList out;
  for (const QString& s : path.split(QLatin1Char('/'))) {
    if (!s.isEmpty()) out.push_back(s);
  }
  return out;
}

// ---- payload envelope -------------------------------------------------------------

QByteArray base64Strict(const QString& text) {
  // Without the abort option Qt would skip characters that are not Base64 and return damaged bytes
  // instead of failing.
  const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) formatError("Invalid Base64 payload");
  return *decoded;
}

// Frees the context also when formatError throws midway. Allocation can fail, so users test `ctx`
// for null before the first call.
struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// The key is Base64 text for exactly 32 bytes, the key size of AES-256.
QByteArray aesKey(const QString& key) {
  const auto raw = QByteArray::fromBase64Encoding(key.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!raw || (*raw).size() != 32) formatError("Invalid AES-GCM envelope");
  return *raw;
}

// Applying it twice with the same key restores the input, so it serves both sealing and opening.
// The key must not be empty, because its size is the divisor; with a 3-byte key, byte 4 uses key
// byte 1.
QByteArray xorWith(QByteArray bytes, const QByteArray& key) {
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ key[i % key.size()]);
  return bytes;
}

}  // namespace

// ---- built-in proxy ---------------------------------------------------------------

ZAvedoBuiltinProxy ZAvedoBuiltinProxy::parse(const Json& value) {
  // Null gives the default object. A missing mode means "fallback" and missing nodes mean an empty
  // list, but a value of the wrong type throws.
  ZAvedoBuiltinProxy out;
  if (value.is_null()) return out;
  if (!value.is_object()) formatError("Invalid built-in proxy");
  const Json mode = value.contains("mode") ? value["mode"] : Json("fallback");
  const Json nodes = value.contains("nodes") ? value["nodes"] : Json::array();
  if (!mode.is_string() || (mode != "fallback" && mode != "proxy-only" && mode != "direct")) formatError("Invalid built-in proxy");
  if (!nodes.is_array() || nodes.size() > 6) formatError("Invalid built-in proxy");
  for (const Json& node : nodes) {
    if (node.is_string()) {
      const QString link = textOf(node);
      // Refusing line breaks keeps one entry to one link.
      if (link.size() > 32768 || link.contains(QLatin1Char('\r')) || link.contains(QLatin1Char('\n')) || !isShareLink(link)) {
        formatError("Expected a node share link");
      }
    } else if (node.is_object()) {
      checkShadowsocksKey(node);
      // The port is converted for the check alone; the node is stored as it came, so "443" stays
      // text in `nodes`.
      const auto port = node.contains("port") ? wholePort(node["port"]) : std::nullopt;
      const Json type = node.contains("type") ? node["type"] : Json();
      const Json server = node.contains("server") ? node["server"] : Json();
      if (!type.is_string() || !server.is_string() || server.get<std::string>().empty() || !port || *port < 1 ||
          *port > 65535) {
        formatError("Invalid proxy node");
      }
      static const char* const types[] = {"ss", "ssr", "vmess", "vless", "trojan", "snell", "http", "socks5",
                                          "hysteria", "hysteria2", "tuic", "anytls"};
      bool known = false;
      for (const char* t : types) known = known || type == t;
      // The type must be in the list and safeFields must find no refused key at any depth.
      if (!known || !safeFields(node)) formatError("Unsupported proxy fields");
    } else {
      formatError("Invalid proxy node");
    }
  }
  out.mode = textOf(mode);
  out.nodes = nodes;
  // This mode without a node would have nothing to connect through.
  if (out.mode == QLatin1String("proxy-only") && out.nodes.empty()) formatError("Proxy-only mode requires a node");
  return out;
}

// Gives the shape that parse reads, so a stored setting can be parsed again by builtInProxy().
Json ZAvedoBuiltinProxy::toJson() const {
  Json j = Json::object();
  j["mode"] = mode;
  j["nodes"] = nodes;
  return j;
}

// ---- client settings --------------------------------------------------------------

Json parseZAvedoClientSettings(const Json& map) {
  // The result holds a key only when the document had its source, so fromJson can tell an absent
  // setting from an empty one and apply its defaults.
  Json out = Json::object();
  if (!map.is_object()) formatError("Invalid client settings");
  auto has = [&](const char* key) { return map.contains(key); };
  if (has("RemoteHosts")) {
    const Json& hosts = map["RemoteHosts"];
    if (!hosts.is_array()) formatError("Invalid RemoteHosts");
    QStringList list;
    for (const Json& h : hosts) {
      if (!h.is_string()) formatError("Invalid RemoteHosts");
      const QString t = textOf(h).trimmed();
      // Duplicates are dropped while the order is kept, because fromJson takes the first address
      // as the base URL. The limit below counts what remains: nine entries with one repeated pass
      // as eight.
      if (!t.isEmpty() && !list.contains(t)) list.push_back(t);
    }
    if (list.isEmpty() || list.size() > 8) formatError("Expected 1 to 8 API addresses");
    out["apiUrls"] = list;
  }
  if (has("SubFlag")) {
    const Json& f = map["SubFlag"];
    // An empty flag is allowed and makes subscriptionUri leave the URL's query alone.
    static const QRegularExpression flag(QStringLiteral("^[a-zA-Z0-9_-]{0,64}$"));
    if (!f.is_string() || !flag.match(textOf(f)).hasMatch()) formatError("Invalid SubFlag");
    out["subscriptionFlag"] = f;
  }
  // Copied as it is; fromJson checks its type and that it is an HTTPS address. UpdateFeed below is
  // treated the same way.
  if (has("HomePage")) out["website"] = map["HomePage"];
  if (has("TelegramGroup")) {
    if (!map["TelegramGroup"].is_string()) formatError("Invalid TelegramGroup");
    out["telegramGroup"] = textOf(map["TelegramGroup"]).trimmed();
  }
  if (has("SupportApi")) {
    const Json& s = map["SupportApi"];
    if (!s.is_string()) formatError("SupportApi must be an HTTPS origin");
    const QUrl url(textOf(s).trimmed(), QUrl::StrictMode);
    // Only scheme, host and port may be given. A lone "/" as path is tolerated and removed below,
    // so the stored origin has no trailing slash.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.hasQuery() || url.hasFragment() || !(url.path().isEmpty() || url.path() == QLatin1String("/"))) {
      formatError("SupportApi must be an HTTPS origin");
    }
    out["supportApi"] = url.adjusted(QUrl::RemovePath).toString();
  }
  if (has("UpdateFeed")) out["updateFeed"] = map["UpdateFeed"];
  if (has("UserAgent")) out["apiUserAgent"] = parseUserAgent(map["UserAgent"], "UserAgent");
  {
    Json agents = Json::object();
    const std::pair<const char*, const char*> platforms[] = {
        {"UserAgentAndroid", "android"}, {"UserAgentWindows", "windows"}, {"UserAgentMacOS", "macos"}, {"UserAgentLinux", "linux"}};
    for (const auto& [key, platform] : platforms) {
      if (has(key)) agents[platform] = parseUserAgent(map[key], key);
    }
    // Left out when no platform has its own text, so userAgentForPlatform goes on to the general
    // one.
    if (!agents.empty()) out["apiUserAgents"] = agents;
  }
  if (has("CloudUpdateHours")) {
    const Json& h = map["CloudUpdateHours"];
    if (!h.is_number()) formatError("Invalid CloudUpdateHours");
    const double hours = h.get<double>();
    // The lower bound is 5 minutes written in hours, matching the limits of remoteRefreshInterval.
    if (!std::isfinite(hours) || hours < 0.08333333333333333 || hours > 24) formatError("Invalid CloudUpdateHours");
    // Rounds to the nearest minute: 1.5 hours give 90, and 0.51 hours are 30.6 minutes, stored as
    // 31.
    out["remoteRefreshMinutes"] = qint64(std::floor(hours * 60 + 0.5));
  }
  if (has("BuiltInProxies") || has("BuiltInProxyMode")) {
    Json setting = Json::object();
    // Either key is enough, the other gets its default. The pair goes through parse, so a mode of
    // "proxy-only" without nodes fails here.
    setting["mode"] = has("BuiltInProxyMode") ? map["BuiltInProxyMode"] : Json("fallback");
    setting["nodes"] = has("BuiltInProxies") ? map["BuiltInProxies"] : Json::array();
    out["builtInProxy"] = ZAvedoBuiltinProxy::parse(setting).toJson();
  }
  return out;
}

// ---- configuration ----------------------------------------------------------------

QUrl ZAvedoConfig::secureUri(const QString& text) {
  // Requires https and a host, and refuses user info and fragments. A query is allowed, since
  // subscription addresses may carry one; endpoint() refuses it for the base address itself.
  const QUrl url = parseUrl(text);
  if (url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasFragment()) {
    formatError("HTTPS address required");
  }
  return url;
}

QUrl ZAvedoConfig::endpoint(const QString& path) const {
  // Joins base path, prefix and `path`: a base path of "/panel/", the prefix "/api/v1" and
  // "user/info" give "/panel/api/v1/user/info".
  QUrl base = secureUri(baseUrl.trimmed());
  for (const QString& piece : apiPrefix.split(QLatin1Char('/'))) {
    // Pieces are decoded before the comparison, so "%2e%2e" is refused like "..".
    const QString decoded = QUrl::fromPercentEncoding(piece.toUtf8());
    if (decoded == QLatin1String(".") || decoded == QLatin1String("..")) formatError("Invalid API path");
  }
  const QUrl prefix(apiPrefix, QUrl::StrictMode);
  // The prefix may be nothing but a path. One starting with "//" would be read as naming a host.
  if (!prefix.isValid() || base.hasQuery() || base.hasFragment() || !prefix.authority().isEmpty() || !prefix.scheme().isEmpty() ||
      prefix.hasQuery() || prefix.hasFragment()) {
    formatError("Invalid panel address");
  }
  // The encoded form keeps an escaped slash inside its segment, where decoding would split it in
  // two.
  QStringList segments = pathSegments(base.path(QUrl::FullyEncoded));
  segments += pathSegments(prefix.path(QUrl::FullyEncoded));
  for (const QString& s : segments) {
    if (s == QLatin1String(".") || s == QLatin1String("..")) formatError("Invalid panel address");
  }
  segments += pathSegments(path);
  // The segments are already percent-encoded; setPath's default mode would take each "%" literally
  // and encode it again.
  base.setPath(QStringLiteral("/") + segments.join(QLatin1Char('/')), QUrl::TolerantMode);
  return base;
}

ZAvedoConfig ZAvedoConfig::withServer(const QString& server, const QString& prefix) const {
  ZAvedoConfig c = *this;
  c.baseUrl = server.trimmed();
  c.apiPrefix = prefix.trimmed();
  // A different server starts with empty extensions, so the former one's proxy, user agents and
  // alternative addresses do not carry over. Changing just the prefix keeps them. The address is
  // not checked here but in endpoint().
  if (server.trimmed() != baseUrl.trimmed()) c.extensions = Json::object();
  return c;
}

QUrl ZAvedoConfig::subscriptionUri(const QString& url) const {
  QUrl uri = secureUri(url);
  if (!subscriptionFlag.isEmpty()) {
    QUrlQuery q(uri);
    // A flag already in the address is removed first, so the parameter appears once, with the
    // configured value.
    q.removeAllQueryItems(QStringLiteral("flag"));
    q.addQueryItem(QStringLiteral("flag"), subscriptionFlag);
    uri.setQuery(q);
  }
  return uri;
}

std::chrono::minutes ZAvedoConfig::remoteRefreshInterval() const {
  const Json m = extension("remoteRefreshMinutes");
  qint64 minutes = m.is_number() ? qint64(m.get<double>()) : 180;
  // Without a number the interval is 180 minutes. Values outside 5 minutes to one day are pulled
  // to the nearer limit: 3 becomes 5, 5000 becomes 1440.
  return std::chrono::minutes(std::clamp<qint64>(minutes, 5, 1440));
}

QString ZAvedoConfig::userAgentForPlatform() const {
  const Json agents = extension("apiUserAgents");
  // An empty text counts as not set and falls through to the general user agent, which may itself
  // be empty.
  if (agents.is_object() && agents.contains("windows") && agents["windows"].is_string() &&
      !agents["windows"].get<std::string>().empty()) {
    return textOf(agents["windows"]);
  }
  return extensionText("apiUserAgent");
}

// Null stands for a missing key, so callers test the type of the result and need no separate
// lookup.
Json ZAvedoConfig::extension(const char* key) const {
  return extensions.is_object() && extensions.contains(key) ? extensions[key] : Json();
}

QString ZAvedoConfig::extensionText(const char* key) const {
  const Json v = extension(key);
  return v.is_string() ? textOf(v) : QString();
}

// Parses afresh on each call, so it can throw ZAvedoFormatError if `extensions` holds an invalid
// setting; a missing one gives the default.
ZAvedoBuiltinProxy ZAvedoConfig::builtInProxy() const { return ZAvedoBuiltinProxy::parse(extension("builtInProxy")); }

ZAvedoConfig ZAvedoConfig::fromJson(const Json& document) {
  if (!document.is_object()) formatError("Invalid client configuration");
  const Json settings = parseZAvedoClientSettings(document);
  Json extensions = Json::object();
  if (document.contains("extensions")) {
    if (!document["extensions"].is_object()) formatError("Invalid extensions");
    extensions = document["extensions"];
  }
  // The document's own `extensions` may contain these names. Erasing them first ensures that such
  // a setting comes only from the checked result of parseZAvedoClientSettings.
  for (const char* key : kSettingsKeys) extensions.erase(key);
  for (const char* key : kSettingsKeys) {
    if (settings.contains(key)) extensions[key] = settings[key];
  }
  // Records whether the document listed API addresses itself.
  extensions["replaceApiUrls"] = settings.contains("apiUrls");

  ZAvedoConfig c;
  // Missing and null give the fallback, another type throws, and an empty text is kept as empty.
  auto text = [&](const Json& from, const char* key, const QString& fallback) -> QString {
    if (!from.contains(key) || from[key].is_null()) return fallback;
    if (!from[key].is_string()) throw ZAvedoFormatError(QStringLiteral("Invalid ") + QString::fromLatin1(key));
    return textOf(from[key]);
  };
  c.name = text(document, "name", QStringLiteral("My Client"));
  // Index 0 exists whenever the key does, since an empty address list was refused. Without a list
  // the base URL stays empty, and endpoint() throws until a server is set.
  c.baseUrl = settings.contains("apiUrls") ? textOf(settings["apiUrls"][0]) : QString();
  c.apiPrefix = text(document, "apiPrefix", QStringLiteral("/api/v1"));
  c.subscriptionFlag = text(settings, "subscriptionFlag", QStringLiteral("clash"));
  c.website = text(settings, "website", QString());
  c.telegramGroup = text(settings, "telegramGroup", QString());
  if (document.contains("allowServerChange")) {
    if (!document["allowServerChange"].is_boolean()) formatError("Invalid allowServerChange");
    c.allowServerChange = document["allowServerChange"].get<bool>();
  }
  c.extensions = extensions;
  // Called just for its exception; the returned URL is not needed.
  if (!c.website.isEmpty()) secureUri(c.website);
  if (!c.telegramGroup.isEmpty()) secureUri(c.telegramGroup);
  if (settings.contains("updateFeed")) {
    if (!settings["updateFeed"].is_string()) formatError("Invalid UpdateFeed");
    if (!textOf(settings["updateFeed"]).isEmpty()) secureUri(textOf(settings["updateFeed"]));
  }
  if (settings.contains("apiUrls")) {
    // Builds a trial URL from each address and the prefix, so a bad combination fails while
    // loading and not at the first request.
    for (const Json& u : settings["apiUrls"]) c.withServer(textOf(u), c.apiPrefix).endpoint(QString());
  }
  return c;
}

// ---- payload envelope -------------------------------------------------------------

QString decryptZAvedoPayload(const QString& payload, const QString& mode, const QString& key) {
  // Plain text returns before the key test, so it needs no key.
  if (mode == QLatin1String("plain")) return payload;
  if (key.isEmpty()) formatError("Missing decryption key");
  const QByteArray data = base64Strict(payload);
  if (mode == QLatin1String("aes-gcm")) {
    const QByteArray k = aesKey(key);
    // The envelope is a 12-byte nonce, the ciphertext and a 16-byte tag. 28 bytes is thus the
    // minimum and means an empty text; 40 bytes hold 12 of ciphertext.
    if (data.size() < 28) formatError("Invalid AES-GCM envelope");
    const int cipherLen = int(data.size() - 28);
    QByteArray plain(cipherLen, Qt::Uninitialized);
    CipherCtx c;
    int len = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    // The order matters: cipher first, then the nonce length, then key and nonce, then the data,
    // and the tag before the final call. The chain stops at the first step that fails.
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(k.constData()), bytes) != 1 ||
        (cipherLen > 0 && EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, bytes + 12, cipherLen) != 1) ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char*>(bytes + 12 + cipherLen)) != 1) {
      formatError("Invalid AES-GCM envelope");
    }
    int tail = 0;
    // The tag is compared only here, so `plain` must not be used before this succeeds. A wrong key
    // or altered data ends in this error.
    if (EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &tail) != 1) {
      throw ZAvedoFormatError(QStringLiteral("AES-GCM authentication failed"));
    }
    return QString::fromUtf8(plain);
  }
  // This mode uses the key text's UTF-8 bytes directly, while aes-gcm expects the key in Base64.
  if (mode == QLatin1String("orange-xor")) return QString::fromUtf8(xorWith(data, key.toUtf8()));
  formatError("Unknown encryption mode");
}

// The counterpart of decryptZAvedoPayload: the same mode and key open the result. Modes and key
// rules must stay equal in both.
QString sealZAvedoPayload(const QString& plain, const QString& mode, const QString& key) {
  if (mode == QLatin1String("plain")) return plain;
  if (key.isEmpty()) formatError("Missing decryption key");
  if (mode == QLatin1String("orange-xor")) return QString::fromLatin1(xorWith(plain.toUtf8(), key.toUtf8()).toBase64());
  if (mode != QLatin1String("aes-gcm")) formatError("Unknown encryption mode");
  const QByteArray k = aesKey(key);
  const QByteArray text = plain.toUtf8();
  // Same layout as on opening: nonce, ciphertext, tag. GCM output is as long as its input, so the
  // size is known beforehand.
  QByteArray out(12 + text.size() + 16, Qt::Uninitialized);
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  RAND_bytes(o, 12);
  CipherCtx c;
  int len = 0;
  int tail = 0;
  // Same sequence as on opening, but the tag is fetched last, as it exists only after the final
  // call.
  if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
      EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(k.constData()), o) != 1 ||
      (!text.isEmpty() && EVP_EncryptUpdate(c.ctx, o + 12, &len, reinterpret_cast<const unsigned char*>(text.constData()), int(text.size())) != 1) ||
      EVP_EncryptFinal_ex(c.ctx, o + 12 + len, &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, 16, o + 12 + text.size()) != 1) {
    formatError("Invalid AES-GCM envelope");
  }
  return QString::fromLatin1(out.toBase64());
}

// The macro has to expand to a string literal, which QStringLiteral requires.
QString zavedoAssetKey() { return QStringLiteral(VELDRA_PANEL_ASSET_KEY); }

QCoro::Task<QString> readBuiltInZAvedoConfiguration() {
  const QString path = appPath().executableDirPath() + QStringLiteral("/data/assets/data/client.json");
  // The file is read in the worker, so the caller's thread does not wait on the disk. The lambda
  // holds its own copy of the path.
  co_return co_await runInWorker([path] {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      throw FileSystemException(QStringLiteral("the panel's built-in configuration cannot be read"), path);
    }
    return QString::fromUtf8(file.readAll());
  });
}

ZAvedoConfig decodeZAvedoAssetConfig(const QString& text, const QString& assetKey) {
  Json doc = parseJson(text);
  if (!doc.is_object()) formatError("Invalid client asset");
  // The presence of this key decides whether the asset is sealed. A plain document goes straight
  // to fromJson, and `assetKey` is not used.
  if (doc.contains("encryption")) {
    if (doc["encryption"] != "aes-gcm" || !doc.contains("payload") || !doc["payload"].is_string()) {
      formatError("Invalid encrypted client asset");
    }
    // The opened document replaces the outer one completely, so other outer fields are ignored. It
    // is not unwrapped a second time.
    doc = parseJson(decryptZAvedoPayload(textOf(doc["payload"]), QStringLiteral("aes-gcm"), assetKey));
    if (!doc.is_object()) formatError("Invalid client asset");
  }
  return ZAvedoConfig::fromJson(doc);
}

ZAvedoConfig applyZAvedoServerOverride(const ZAvedoConfig& config, const std::optional<QString>& preference) {
  // A stored override has no effect, and is not even parsed, when the configuration forbids
  // changing the server.
  if (!config.allowServerChange || !preference) return config;
  const Json o = parseJson(*preference);
  if (!o.is_object() || !o.contains("baseUrl") || !o["baseUrl"].is_string() || !o.contains("apiPrefix") ||
      !o["apiPrefix"].is_string()) {
    formatError("Invalid server override");
  }
  // Naming the same server again keeps the extensions, as withServer clears them only for a
  // different address.
  return config.withServer(textOf(o["baseUrl"]), textOf(o["apiPrefix"]));
}

}  // namespace veldra
