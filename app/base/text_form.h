/*
 * Turns values into readable text through the toText overloads, which call each other for
 * optionals and lists, and gathers them into one record line with TextForm. Calls to field and
 * secret chain, and parts appear in call order.
 */
#pragma once
// The text form of value records: "Type(field: value, other: value)". Secrets are
// written as "***" (or empty when unset) so a record can be logged or shown safely.

#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>
#include <vector>

#include "base/enum_table.h"

namespace veldra {

inline QString toText(const QString& v) { return v; }
// Without this overload a string literal would convert to bool and print as "true".
inline QString toText(const char* v) { return QString::fromUtf8(v); }
inline QString toText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
template <typename T>
  requires std::is_arithmetic_v<T> && (!std::is_same_v<T, bool>)
QString toText(T v) {
  // Doubles keep six significant digits: 1234567.0 gives "1.23457e+06".
  return QString::number(v);
}
template <WireEnum E>
QString toText(E v) {
  return wireNameQ(v);
}
template <typename T>
  requires requires(const T& t) { { t.toString() } -> std::convertible_to<QString>; }
QString toText(const T& v) {
  return v.toString();
}
template <typename T>
QString toText(const std::optional<T>& v) {
  return v ? toText(*v) : QStringLiteral("null");
}
inline QString toText(const QStringList& v) { return "[" + v.join(QStringLiteral(", ")) + "]"; }
template <typename T>
QString toText(const std::vector<T>& v) {
  // Elements 1 and 2 give "[1, 2]"; an empty vector gives "[]".
  QStringList parts;
  for (const auto& item : v) parts.push_back(toText(item));
  return toText(parts);
}

class TextForm {
 public:
  explicit TextForm(QString type) : type_(std::move(type)) {}

  // The value is written in full, so anything confidential must go through secret instead.
  template <typename T>
  TextForm& field(const char* name, const T& value) {
    parts_.push_back(QString::fromUtf8(name) + ": " + toText(value));
    return *this;
  }
  // A secret: "***" when set, empty when not.
  TextForm& secret(const char* name, const QString& value) {
    parts_.push_back(QString::fromUtf8(name) + ": " + (value.isEmpty() ? QString() : QStringLiteral("***")));
    return *this;
  }
  // Keeps three states apart: no value prints "null", an empty string prints nothing, other text
  // prints "***".
  TextForm& secret(const char* name, const std::optional<QString>& value) {
    return value ? secret(name, *value) : field(name, QStringLiteral("null"));
  }

  QString str() const { return type_ + "(" + parts_.join(QStringLiteral(", ")) + ")"; }
  operator QString() const { return str(); }

 private:
  QString type_;
  QStringList parts_;
};

}  // namespace veldra
