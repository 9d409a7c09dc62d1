#pragma once
// Reading rules shared by the records that come from the core: numbers of any JSON kind
// truncated toward zero, ISO 8601 date-times, and the matching writers.

#include <QDateTime>
#include <QMap>

#include <optional>

#include "base/json.h"

namespace veldra {

// Any JSON number, truncated toward zero; JsonError (empty path) for anything else.
qint64 truncatedInt(const Json& value);

// Missing or null gives `fallback`; a number is truncated; anything else fails at `key`.
qint64 optInt(const JsonIn& in, const char* key, qint64 fallback = 0);
// Missing or null fails; a number is truncated.
qint64 reqInt(const JsonIn& in, const char* key);
// Missing or null gives none.
std::optional<qint64> maybeInt(const JsonIn& in, const char* key);

// ISO 8601 text; anything else (or text that does not parse) fails.
QDateTime parseIsoDateTime(const Json& value);
QDateTime reqDateTime(const JsonIn& in, const char* key);
std::optional<QDateTime> maybeDateTime(const JsonIn& in, const char* key);
// ISO 8601 with milliseconds; UTC times end in "Z", zoned ones carry their offset,
// local ones carry no designator.
QString isoDateTime(const QDateTime& value);
Json dateTimeJson(const std::optional<QDateTime>& value);

// A map from text to text (object of strings).
QMap<QString, QString> readStringMap(const Json& value);
Json writeStringMap(const QMap<QString, QString>& map);

}  // namespace veldra
