/*
 * Reads and writes the numbers, date-times and string maps that records keep as JSON. The value
 * readers throw errors that carry no key; the keyed readers catch these and add their key through
 * within(), so the error tells where in the record it arose. For numbers and dates an absent key
 * and a null are the same: the required reader throws and the optional one gives no value.
 */
#include "models/record_json.h"

#include <QMap>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace veldra {

qint64 truncatedInt(const Json& value) {
  if (value.is_number_integer() || value.is_number_unsigned()) return JsonValue<qint64>::read(value);
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // The limits are 2^63 and -2^63. The upper one is excluded because the largest qint64, 2^63 -
    // 1, has no exact double, and casting a value outside the range is undefined.
    if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18) {
      throw JsonError({}, QStringLiteral("number %1 out of range").arg(d));
    }
    return static_cast<qint64>(std::trunc(d));
  }
  throw JsonError({}, "expected a number, found " + jsonTypeName(value));
}

// The fallback stands in only for an absent or null key; a value of the wrong kind still throws.
qint64 optInt(const JsonIn& in, const char* key, qint64 fallback) {
  return maybeInt(in, key).value_or(fallback);
}

qint64 reqInt(const JsonIn& in, const char* key) {
  const Json* v = in.find(key);
  if (v == nullptr || v->is_null()) throw JsonError(QString::fromUtf8(key), "missing required key");
  try {
    return truncatedInt(*v);
  } catch (const JsonError& e) {
    throw e.within(QString::fromUtf8(key));
  }
}

std::optional<qint64> maybeInt(const JsonIn& in, const char* key) {
  const Json* v = in.find(key);
  if (v == nullptr || v->is_null()) return std::nullopt;
  try {
    return truncatedInt(*v);
  } catch (const JsonError& e) {
    throw e.within(QString::fromUtf8(key));
  }
}

namespace {

// The ISO 8601 forms Qt does not read: the basic form without separators (20240506T070809),
// a year with a sign or more than four digits, a comma before the fraction, a zone of hours
// alone or written without a colon.
QDateTime parseIsoForms(const QString& text) {
  // The year takes up to six digits but gives some back when month and day need them, so 20240506
  // splits into 2024, 05 and 06. Groups 4 to 7 are the time, 8 the whole zone, 9 its sign, 10 and
  // 11 its hours and minutes.
  static const QRegularExpression form(QStringLiteral(
      "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
      "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
  const QRegularExpressionMatch m = form.match(text);
  if (!m.hasMatch()) return {};
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  // Brings the fraction to milliseconds: "5" becomes 500, and "123456" is cut to 123 without
  // rounding.
  const QString fraction = m.captured(7).left(3).leftJustified(3, u'0');
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                   m.captured(7).isEmpty() ? 0 : fraction.toInt());
  // The pattern only counts digits, so month 13 or minute 75 is refused here. Time parts left out
  // read as 0, which makes a bare date midnight.
  if (!date.isValid() || !time.isValid()) return {};
  if (m.captured(8).isEmpty()) return QDateTime(date, time, Qt::LocalTime);
  if (m.captured(9).isEmpty()) return QDateTime(date, time, Qt::UTC);
  // The offset is in seconds: -05:30 gives (5 * 60 + 30) * 60 = 19800, then negated.
  const int offset = (m.captured(10).toInt() * 60 + m.captured(11).toInt()) * 60;
  return QDateTime(date, time, QTimeZone(m.captured(9) == QLatin1String("-") ? -offset : offset));
}

}  // namespace

QDateTime parseIsoDateTime(const Json& value) {
  const QString text = JsonValue<QString>::read(value);
  QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
  if (!dt.isValid()) {
    // Qt takes a space between date and time only with ISODate; accept it as well.
    QString t = text.trimmed();
    if (t.size() > 10 && t[10] == ' ') t[10] = 'T';
    dt = QDateTime::fromString(t, Qt::ISODateWithMs);
  }
  // Tried last, so text that Qt can read keeps Qt's reading.
  if (!dt.isValid()) dt = parseIsoForms(text.trimmed());
  if (!dt.isValid()) throw JsonError({}, "`" + text + "` is not an ISO 8601 date-time");
  return dt;
}

QDateTime reqDateTime(const JsonIn& in, const char* key) {
  const Json* v = in.find(key);
  if (v == nullptr || v->is_null()) throw JsonError(QString::fromUtf8(key), "missing required key");
  try {
    return parseIsoDateTime(*v);
  } catch (const JsonError& e) {
    throw e.within(QString::fromUtf8(key));
  }
}

std::optional<QDateTime> maybeDateTime(const JsonIn& in, const char* key) {
  const Json* v = in.find(key);
  if (v == nullptr || v->is_null()) return std::nullopt;
  try {
    return parseIsoDateTime(*v);
  } catch (const JsonError& e) {
    throw e.within(QString::fromUtf8(key));
  }
}

// Qt writes no zone for local time, so such a value is read back as local time wherever it is
// loaded.
QString isoDateTime(const QDateTime& value) { return value.toString(Qt::ISODateWithMs); }

Json dateTimeJson(const std::optional<QDateTime>& value) {
  return value ? Json(isoDateTime(*value).toStdString()) : Json();
}

QMap<QString, QString> readStringMap(const Json& value) {
  if (!value.is_object()) throw JsonError({}, "expected an object, found " + jsonTypeName(value));
  QMap<QString, QString> out;
  for (auto it = value.begin(); it != value.end(); ++it) {
    try {
      out.insert(QString::fromStdString(it.key()), JsonValue<QString>::read(it.value()));
    } catch (const JsonError& e) {
      throw e.within(QString::fromStdString(it.key()));
    }
  }
  return out;
}

Json writeStringMap(const QMap<QString, QString>& map) {
  Json out = Json::object();
  for (auto it = map.cbegin(); it != map.cend(); ++it) out[it.key().toStdString()] = it.value().toStdString();
  return out;
}

}  // namespace veldra
