#include "models/webdav_settings.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringDecoder>

#include "base/text_form.h"
#include "models/settings_json.h"

#ifndef VELDRA_DAV_SCRAMBLE_TABLE
#error "VELDRA_DAV_SCRAMBLE_TABLE (32 hexadecimal digits) must be set by the build"
#endif

namespace veldra {

namespace {

QByteArray scrambleTable() {
  static const QByteArray table = QByteArray::fromHex(QByteArrayLiteral(VELDRA_DAV_SCRAMBLE_TABLE));
  return table;
}

constexpr auto kBase64 = QByteArray::Base64UrlEncoding;

QByteArray xorWith(const QByteArray& data, const QByteArray& salt) {
  const QByteArray table = scrambleTable();
  QByteArray out(data.size(), '\0');
  for (qsizetype i = 0; i < data.size(); ++i) {
    out[i] = static_cast<char>(data[i] ^ salt[i % 16] ^ table[i % 16]);
  }
  return out;
}

}  // namespace

QString encodeDavPassword(const QString& password) {
  if (password.isEmpty()) return {};
  QByteArray salt(16, '\0');
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
  const QByteArray scrambled = xorWith(password.toUtf8(), salt);
  return "v1." + QString::fromLatin1(salt.toBase64(kBase64)) + "." + QString::fromLatin1(scrambled.toBase64(kBase64));
}

QString decodeDavPassword(const std::optional<QString>& stored) {
  if (!stored || stored->isEmpty()) return {};
  const QStringList parts = stored->split('.');
  if (parts.size() != 3 || parts[0] != QLatin1String("v1")) return *stored;
  const auto salt = QByteArray::fromBase64Encoding(parts[1].toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
  const auto data = QByteArray::fromBase64Encoding(parts[2].toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
  if (!salt || !data) return {};
  if (salt.decoded.size() != 16) return {};
  const QByteArray plain = xorWith(data.decoded, salt.decoded);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(plain);
  if (utf8.hasError()) return {};
  return text;
}

DAVProps DAVProps::fromJson(const Json& json) {
  JsonIn in(json);
  DAVProps d;
  d.uri = in.req<QString>("uri");
  d.user = in.req<QString>("user");
  // A damaged stored password never fails the read: it reads as empty.
  const Json* stored = in.find("password");
  d.password = stored != nullptr && stored->is_string()
                   ? decodeDavPassword(QString::fromStdString(stored->get<std::string>()))
                   : QString();
  d.fileName = in.opt<QString>("fileName", QStringLiteral("backup.zip"));
  return d;
}

Json DAVProps::toJson() const {
  Json j = Json::object();
  j["uri"] = uri;
  j["user"] = user;
  j["password"] = encodeDavPassword(password);
  j["fileName"] = fileName;
  return j;
}

QString DAVProps::toString() const {
  return "DAVProps(uri: " + uri + ", user: " + user + ", password: ***, fileName: " + fileName + ")";
}

}  // namespace veldra
