/*
 * Walks a fixed table of paths through a settings document and swaps the string at each one
 * between its usable form and Base64 of encrypted bytes. Sealing and opening both take the
 * document by value, edit it in place through pointers into it and return it when the coroutine
 * ends. Both skip absent, non-string and empty values, and both tell sealed from clear text by the
 * same test, so sealing a sealed document changes nothing.
 */
#include "models/config_secrets.h"

#include <array>

#include "base/common_print.h"
#include "models/hot_key_action.h"
#include "models/webdav_settings.h"

namespace veldra {

namespace {

struct SecretPath {
  std::array<const char*, 3> keys;
  // How many entries of keys are in use; the walk stops there, so the nullptr padding is never
  // looked up.
  int depth;
  const char* label;
  bool scrambled;  // the WebDAV password's in-memory JSON form is the "v1." scramble
};

constexpr SecretPath kSecrets[] = {
    {{"patchClashConfig", "secret", nullptr}, 2, "controller secret", false},
    {{"networkProps", "authentication", "password"}, 3, "proxy authentication password", false},
    {{"davProps", "password", nullptr}, 2, "WebDAV password", true},
};

// The string at the path, or nullptr when the document has none there.
Json* secretAt(Json& document, const SecretPath& path) {
  Json* node = &document;
  for (int i = 0; i < path.depth; ++i) {
    if (!node->is_object()) return nullptr;
    auto it = node->find(path.keys[i]);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  return node->is_string() ? node : nullptr;
}

QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

std::optional<QByteArray> sealedBytes(const QString& stored) {
  if (stored.isEmpty()) return std::nullopt;
  // Aborting on errors matters: by default Qt skips characters outside the alphabet, so an
  // ordinary password could decode to something.
  const auto decoded =
      QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || !LocalConfigEncryption::isEncrypted(decoded.decoded)) return std::nullopt;
  return decoded.decoded;
}

}  // namespace

bool isSealedSecret(const QString& stored) {
  for (QChar c : stored) {
    if (c.unicode() > 0x7f) return false;
  }
  return sealedBytes(stored).has_value();
}

QCoro::Task<Json> sealConfigSecrets(Json document, LocalConfigEncryption& encryption) {
  for (const auto& path : kSecrets) {
    Json* value = secretAt(document, path);
    if (value == nullptr) continue;
    const QString stored = text(*value);
    if (stored.isEmpty() || isSealedSecret(stored)) continue;
    const QString plain = path.scrambled ? decodeDavPassword(stored) : stored;
    // Unscrambling can reveal text that is empty or already sealed. It is stored as it is, because
    // a second seal would need two opens to undo.
    if (plain.isEmpty() || isSealedSecret(plain)) {
      *value = plain.toStdString();
      continue;
    }
    const QByteArray sealed = co_await encryption.seal(plain.toUtf8());
    *value = sealed.toBase64().toStdString();
  }
  co_return document;
}

QCoro::Task<OpenedConfig> openConfigSecrets(Json document, LocalConfigEncryption& encryption) {
  OpenedConfig out;
  for (const auto& path : kSecrets) {
    Json* value = secretAt(document, path);
    if (value == nullptr) continue;
    const QString stored = text(*value);
    if (stored.isEmpty()) continue;
    if (!isSealedSecret(stored)) {
      out.hadClearSecrets = true;
      continue;
    }
    std::optional<QString> plain;
    try {
      // The dereference is valid because isSealedSecret has just accepted the same text.
      const QByteArray opened = co_await encryption.open(*sealedBytes(stored));
      plain = QString::fromUtf8(opened);
    } catch (...) {
      logWarning(QStringLiteral("Could not open the stored %1: %2")
                     .arg(QLatin1String(path.label), compactError(std::current_exception())));
    }
    if (!plain) continue;
    *value = (path.scrambled ? encodeDavPassword(*plain) : *plain).toStdString();
  }
  // Moved only after the loop, since value points into document.
  out.document = std::move(document);
  co_return out;
}

}  // namespace veldra
