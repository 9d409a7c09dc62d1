/*
 * Fills one traffic and expiry record from a response header, stored JSON or the core's report,
 * and derives the expiry date and the used share from it. The header reader skips what it cannot
 * parse and leaves zero there. The derived methods read an expiry or total below 1 as "not given"
 * and return no value.
 */
#include "models/subscription_info.h"

#include <QHash>

#include <algorithm>
#include <cmath>

#include "models/record_json.h"

namespace veldra {

std::optional<QDateTime> SubscriptionInfo::expireDate() const {
  if (expire < 1) return std::nullopt;
  // Beyond the date type's range the value stays in the record but gives no date.
  if (expire > 253402300799LL) return std::nullopt;
  // The bound above also keeps the product in range: 253402300799 * 1000 is about 2.5e14.
  return QDateTime::fromMSecsSinceEpoch(expire * 1000).toLocalTime();
}

std::optional<double> SubscriptionInfo::usage() const {
  if (total < 1) return std::nullopt;
  // Converting before adding avoids integer overflow with huge counters. 30 up and 50 down of 200
  // give 0.4.
  const double used = static_cast<double>(upload) + static_cast<double>(download);
  return std::clamp(used / static_cast<double>(total), 0.0, 1.0);
}

namespace {
std::optional<qint64> headerNumber(const QString& text) {
  bool ok = false;
  // Integers are parsed directly because a double is exact only up to 2^53; the fallback takes
  // forms such as "1.5e3", giving 1500.
  const qint64 i = text.toLongLong(&ok);
  if (ok) return i;
  const double d = text.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  // The constant equals 2^63, one above the largest qint64, hence >= here but < for the lower
  // bound, which itself fits.
  if (d >= 9.2233720368547758e18 || d < -9.2233720368547758e18) return std::nullopt;
  return static_cast<qint64>(std::trunc(d));
}
}  // namespace

SubscriptionInfo SubscriptionInfo::formHString(const std::optional<QString>& header) {
  SubscriptionInfo info;
  if (!header) return info;
  QHash<QString, qint64> values;
  for (const QString& piece : header->split(';')) {
    const auto eq = piece.indexOf('=');
    if (eq < 0) continue;
    const auto number = headerNumber(piece.mid(eq + 1).trimmed());
    if (!number) continue;
    // Names match in any case, and the last of repeated names wins.
    values.insert(piece.left(eq).trimmed().toLower(), *number);
  }
  info.upload = values.value(QStringLiteral("upload"), 0);
  info.download = values.value(QStringLiteral("download"), 0);
  info.total = values.value(QStringLiteral("total"), 0);
  info.expire = values.value(QStringLiteral("expire"), 0);
  return info;
}

SubscriptionInfo SubscriptionInfo::fromJson(const Json& j) {
  JsonIn in(j);
  return {optInt(in, "upload"), optInt(in, "download"), optInt(in, "total"), optInt(in, "expire")};
}

Json SubscriptionInfo::toJson() const {
  Json j = Json::object();
  j["upload"] = upload;
  j["download"] = download;
  j["total"] = total;
  j["expire"] = expire;
  return j;
}

std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  JsonIn in(*value);
  return SubscriptionInfo{optInt(in, "Upload"), optInt(in, "Download"), optInt(in, "Total"), optInt(in, "Expire")};
}

}  // namespace veldra
