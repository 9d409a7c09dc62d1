#include "mitm/module_tables.h"

#include <cmath>
#include <limits>

namespace veldra::mitm {

std::optional<QString> rejectAction(const QString& policy) {
  static const std::pair<const char*, const char*> table[] = {
      {"REJECT", "reject"},         {"REJECT-DROP", "reject"},       {"REJECT-NO-DROP", "reject"},
      {"REJECT-TINYGIF", "reject-img"}, {"REJECT-IMG", "reject-img"}, {"REJECT-DICT", "reject-dict"},
      {"REJECT-ARRAY", "reject-array"}, {"REJECT-200", "reject-200"},
  };
  for (const auto& [key, action] : table) {
    if (policy == QLatin1String(key)) return QString::fromLatin1(action);
  }
  return std::nullopt;
}

bool isRejectRewrite(const QString& action) {
  return action == u"reject" || action == u"reject-img" || action == u"reject-dict" || action == u"reject-array" ||
         action == u"reject-200";
}

bool isAcceptedScriptType(const QString& type) {
  return type == u"http-request" || type == u"http-response" || type == u"cron" || type == u"event" ||
         type == u"generic";
}

QString plainText(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.is_number_unsigned()) return QString::number(value.get<quint64>());
  if (value.is_number_integer()) return QString::number(value.get<qint64>());
  if (value.is_number_float()) return QString::fromStdString(value.dump());
  return dumpJsonText(value);
}

QString stashLine(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return dumpJsonText(value);
}

std::optional<Json> numberOf(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const qlonglong i = t.toLongLong(&ok, 10);
  if (ok) return Json(static_cast<qint64>(i));
  const double d = t.toDouble(&ok);
  if (ok && std::isfinite(d)) return Json(d);
  return std::nullopt;
}

}  // namespace veldra::mitm
