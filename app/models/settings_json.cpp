/*
 * Turns JSON numbers, number lists, port lists and string maps into the field types of the
 * settings records, and writes integer lists and string maps back. The value readers throw
 * JsonError with an empty or local path; the wrappers that take a key run them through readMember,
 * which puts the member's name in front, so the caller learns where the bad value sits. Missing
 * and null count as the same thing for those wrappers, while a present value of the wrong type
 * fails.
 */
#include "models/settings_json.h"

#include <cmath>
#include <limits>

namespace veldra {

qint64 numberAsInt(const Json& value) {
  if (value.is_number_unsigned()) {
    // Unsigned values are tested first because is_number_integer() is true for them too, and a
    // plain get<qint64>() would turn 2^63 into a negative number instead of failing.
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
      throw JsonError({}, QStringLiteral("number %1 out of range").arg(u));
    }
    return static_cast<qint64>(u);
  }
  if (value.is_number_integer()) return value.get<qint64>();
  if (value.is_number_float()) {
    const double d = std::trunc(value.get<double>());
    // Casting a double outside the 64-bit range is undefined, so the bounds stay a little inside
    // it (about 9.22e18). NaN and infinity fail as well; -2.7 has already become -2 here.
    if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) {
      throw JsonError({}, QStringLiteral("number %1 out of range").arg(value.get<double>()));
    }
    return static_cast<qint64>(d);
  }
  throw JsonError({}, "expected a number, found " + jsonTypeName(value));
}

qint64 optNumberInt(const JsonIn& in, const char* key, qint64 fallback) {
  const Json* v = in.find(key);
  if (v == nullptr || v->is_null()) return fallback;
  return readMember(key, *v, numberAsInt);
}

std::optional<qint64> maybeNumberInt(const JsonIn& in, const char* key) {
  const Json* v = in.find(key);
  if (v == nullptr || v->is_null()) return std::nullopt;
  return readMember(key, *v, numberAsInt);
}

std::vector<qint64> numberIntList(const Json& value) {
  if (!value.is_array()) throw JsonError({}, "expected a list, found " + jsonTypeName(value));
  std::vector<qint64> out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    try {
      out.push_back(numberAsInt(value[i]));
    } catch (const JsonError& e) {
      // The index joins the path, so a bad third element is reported at [2] beneath the key that
      // readMember adds.
      throw e.within(QStringLiteral("[%1]").arg(i));
    }
  }
  return out;
}

std::vector<qint64> optNumberIntList(const JsonIn& in, const char* key) {
  const Json* v = in.find(key);
  if (v == nullptr || v->is_null()) return {};
  return readMember(key, *v, numberIntList);
}

QStringList portListFromJson(const Json* value) {
  if (value == nullptr || value->is_null()) return {};
  if (!value->is_array()) throw JsonError({}, "expected a list, found " + jsonTypeName(*value));
  QStringList out;
  for (const auto& item : *value) {
    if (item.is_string()) {
      out.push_back(QString::fromStdString(item.get_ref<const std::string&>()));
    } else if (item.is_number_integer() || item.is_number_unsigned()) {
      out.push_back(QString::fromStdString(item.dump()));
    } else if (item.is_number_float()) {
      const double d = item.get<double>();
      // A whole float below 1e15 is written as an integer, so 443.0 gives "443"; 80.5 stays
      // "80.5".
      out.push_back(d == std::trunc(d) && std::fabs(d) < 1e15 ? QString::number(static_cast<qint64>(d))
                                                              : QString::number(d));
    } else {
      // Booleans, nulls and nested values keep their JSON text, so one odd element does not fail
      // the list.
      out.push_back(QString::fromStdString(item.dump()));
    }
  }
  return out;
}

Json intListJson(const std::vector<qint64>& list) {
  Json out = Json::array();
  for (qint64 v : list) out.push_back(v);
  return out;
}

StringMap stringMapFromJson(const Json& value) {
  if (!value.is_object()) throw JsonError({}, "expected an object, found " + jsonTypeName(value));
  StringMap out;
  for (const auto& [k, v] : value.items()) {
    if (!v.is_string()) {
      throw JsonError(QString::fromStdString(k), "expected a string, found " + jsonTypeName(v));
    }
    out.insert(QString::fromStdString(k), QString::fromStdString(v.get_ref<const std::string&>()));
  }
  return out;
}

Json stringMapJson(const StringMap& map) {
  Json out = Json::object();
  for (const auto& [k, v] : map) out[k.toStdString()] = v.toStdString();
  return out;
}

}  // namespace veldra
