#pragma once
// JSON at the edges of the application: nlohmann's JSON with member order kept and exact
// 64-bit integers, its keys compact (base/json_key.h), with QString fields. Records read
// strictly through JsonIn, which names the failing field; tolerant reading sits on top of it
// (tolerant_decoding.h).

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <concepts>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/enum_table.h"
#include "base/json_fwd.h"
#include "base/json_key.h"

namespace veldra {

// A failed strict read. `path` names the field ("proxies[2].name"), `reason` says what
// was wrong with it; what() joins both.
class JsonError : public std::runtime_error {
 public:
  JsonError(QString path, QString reason);
  const QString& path() const noexcept { return path_; }
  const QString& reason() const noexcept { return reason_; }
  // The same failure one level further out: "key" + "." + path.
  JsonError within(const QString& outer) const;

 private:
  QString path_;
  QString reason_;
};

QString jsonTypeName(const Json& value);

// The deepest nesting of lists and mappings read from outside (JSON and YAML alike) and
// written as YAML: readers refuse deeper text, the YAML writer deeper trees, so whatever
// is written reads back and no reader or writer recursion can exhaust the stack.
inline constexpr int kMaxNestingDepth = 256;

// Parses UTF-8 JSON text; malformed text, or text nesting deeper than kMaxNestingDepth,
// fails with JsonError (empty path).
Json parseJson(const QByteArray& text);
Json parseJson(const QString& text);
Json parseJson(const char* begin, const char* end);
// The depth of the deepest list or object of JSON text (strings skipped); stops counting
// once `limit` is passed. Malformed text gives a number too; the parser refuses it later.
int jsonNestingDepth(const char* begin, const char* end, int limit = kMaxNestingDepth);
// Compact UTF-8 text (no spaces, no trailing newline).
QByteArray dumpJson(const Json& value);
QString dumpJsonText(const Json& value);

inline std::string toStd(const QString& s) { return s.toStdString(); }
inline QString fromStd(const std::string& s) { return QString::fromStdString(s); }

// ---- typed conversion of one value -------------------------------------------------

template <typename T>
concept JsonRecord = requires(const Json& j, const T& t) {
  { T::fromJson(j) } -> std::same_as<T>;
  { t.toJson() } -> std::convertible_to<Json>;
};

template <typename T>
struct JsonValue;  // read(json) -> T (throws JsonError with an empty path), write(T) -> Json

template <>
struct JsonValue<QString> {
  static QString read(const Json& j);
  static Json write(const QString& v) { return v.toStdString(); }
};
template <>
struct JsonValue<bool> {
  static bool read(const Json& j);
  static Json write(bool v) { return v; }
};
template <>
struct JsonValue<int> {
  static int read(const Json& j);
  static Json write(int v) { return v; }
};
template <>
struct JsonValue<qint64> {
  static qint64 read(const Json& j);
  static Json write(qint64 v) { return v; }
};
template <>
struct JsonValue<double> {
  static double read(const Json& j);
  static Json write(double v) { return v; }
};
template <>
struct JsonValue<Json> {
  static Json read(const Json& j) { return j; }
  static Json write(const Json& v) { return v; }
};
template <>
struct JsonValue<QStringList> {
  static QStringList read(const Json& j);
  static Json write(const QStringList& v);
};

template <WireEnum E>
struct JsonValue<E> {
  static E read(const Json& j) {
    if constexpr (EnumWithFallback<E>) {
      // These enumerations read any value: an unknown one gives the fallback.
      if (!j.is_string()) return EnumNames<E>::fallback;
      return enumFromWireLenient<E>(QString::fromStdString(j.get<std::string>()));
    }
    if (!j.is_string()) throw JsonError({}, "expected a string, found " + jsonTypeName(j));
    try {
      return enumFromWireStrict<E>(QString::fromStdString(j.get<std::string>()));
    } catch (const std::invalid_argument& e) {
      throw JsonError({}, QString::fromUtf8(e.what()));
    }
  }
  static Json write(E v) { return std::string(wireName(v)); }
};

template <JsonRecord R>
struct JsonValue<R> {
  static R read(const Json& j) { return R::fromJson(j); }
  static Json write(const R& v) { return v.toJson(); }
};

template <typename T>
struct JsonValue<std::vector<T>> {
  static std::vector<T> read(const Json& j) {
    if (!j.is_array()) throw JsonError({}, "expected a list, found " + jsonTypeName(j));
    std::vector<T> out;
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      try {
        out.push_back(JsonValue<T>::read(j[i]));
      } catch (const JsonError& e) {
        throw e.within(QStringLiteral("[%1]").arg(i));
      }
    }
    return out;
  }
  static Json write(const std::vector<T>& v) {
    Json out = Json::array();
    for (const auto& item : v) out.push_back(JsonValue<T>::write(item));
    return out;
  }
};

template <typename T>
struct JsonValue<std::optional<T>> {
  static std::optional<T> read(const Json& j) {
    if (j.is_null()) return std::nullopt;
    return JsonValue<T>::read(j);
  }
  static Json write(const std::optional<T>& v) { return v ? JsonValue<T>::write(*v) : Json(); }
};

template <typename T>
Json toJsonValue(const T& v) {
  return JsonValue<T>::write(v);
}

// ---- strict reader of one object ---------------------------------------------------

class JsonIn {
 public:
  // Fails unless `value` is an object.
  explicit JsonIn(const Json& value);

  const Json& json() const { return object_; }
  bool has(const char* key) const { return object_.contains(key); }
  // The member, or nullptr when it is missing.
  const Json* find(const char* key) const;

  // A required member: missing or null fails.
  template <typename T>
  T req(const char* key) const {
    const Json* v = find(key);
    if (v == nullptr || v->is_null()) throw JsonError(QString::fromUtf8(key), "missing required key");
    return readAt<T>(key, *v);
  }
  // An optional member: missing or null gives `fallback`; a wrong type fails.
  template <typename T>
  T opt(const char* key, T fallback = T{}) const {
    const Json* v = find(key);
    if (v == nullptr || v->is_null()) return fallback;
    return readAt<T>(key, *v);
  }
  // Missing or null gives none.
  template <typename T>
  std::optional<T> maybe(const char* key) const {
    const Json* v = find(key);
    if (v == nullptr || v->is_null()) return std::nullopt;
    return readAt<T>(key, *v);
  }

 private:
  template <typename T>
  static T readAt(const char* key, const Json& v) {
    try {
      return JsonValue<T>::read(v);
    } catch (const JsonError& e) {
      throw e.within(QString::fromUtf8(key));
    }
  }
  const Json& object_;
};

}  // namespace veldra

// `json["key"] = qstring` and `qstring = json.get<QString>()` work directly.
namespace nlohmann {
template <>
struct adl_serializer<QString> {
  template <typename J>
  static void to_json(J& j, const QString& s) { j = s.toStdString(); }
  template <typename J>
  static void from_json(const J& j, QString& s) { s = QString::fromStdString(j.template get<std::string>()); }
};
template <>
struct adl_serializer<QStringList> {
  template <typename J>
  static void to_json(J& j, const QStringList& list) {
    j = J::array();
    for (const auto& s : list) j.push_back(s.toStdString());
  }
  template <typename J>
  static void from_json(const J& j, QStringList& list) {
    list.clear();
    for (const auto& item : j) list.push_back(QString::fromStdString(item.template get<std::string>()));
  }
};
}  // namespace nlohmann
