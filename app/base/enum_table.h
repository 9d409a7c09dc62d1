#pragma once
// Enumerations with wire names: each `enum class` gets one EnumNames specialisation
// listing every value with its wire name, in index order. Everything else (lookup both
// ways, the strict error text, JSON) derives from that one table.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace veldra {

template <typename E>
struct EnumNames;  // static constexpr std::array<std::pair<E, std::string_view>, N> table

template <typename E>
concept WireEnum = std::is_enum_v<E> && requires { EnumNames<E>::table; };

template <WireEnum E>
constexpr std::string_view wireName(E value) {
  for (const auto& [v, name] : EnumNames<E>::table) {
    if (v == value) return name;
  }
  return {};
}

template <WireEnum E>
QString wireNameQ(E value) {
  const auto n = wireName(value);
  return QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size()));
}

template <WireEnum E>
constexpr std::optional<E> enumFromWire(std::string_view text) {
  for (const auto& [v, name] : EnumNames<E>::table) {
    if (name == text) return v;
  }
  return std::nullopt;
}

template <WireEnum E>
std::optional<E> enumFromWire(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return enumFromWire<E>(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

template <WireEnum E>
E enumFromWireOr(const QString& text, E fallback) {
  return enumFromWire<E>(text).value_or(fallback);
}

template <WireEnum E>
QStringList enumWireNames() {
  QStringList out;
  for (const auto& [v, name] : EnumNames<E>::table) {
    out.push_back(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  }
  return out;
}

// Optional members of an EnumNames specialisation:
//   names    - the values' identifiers where they differ from the wire names (index order);
//   aliases  - older or alternative wire texts accepted when reading (text -> value);
//   fallback - the value that any unreadable input gives; an enumeration with a
//              fallback never fails a read.
template <typename E>
concept EnumWithNames = WireEnum<E> && requires { EnumNames<E>::names; };
template <typename E>
concept EnumWithAliases = WireEnum<E> && requires { EnumNames<E>::aliases; };
template <typename E>
concept EnumWithFallback = WireEnum<E> && requires { EnumNames<E>::fallback; };

// "`text` is not one of the supported values: a, b, c" as std::invalid_argument.
template <WireEnum E>
E enumFromWireStrict(const QString& text) {
  if (auto v = enumFromWire<E>(text)) return *v;
  const QString message =
      "`" + text + "` is not one of the supported values: " + enumWireNames<E>().join(QStringLiteral(", "));
  throw std::invalid_argument(message.toStdString());
}

template <WireEnum E>
constexpr std::size_t enumIndex(E value) {
  const auto& t = EnumNames<E>::table;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].first == value) return i;
  }
  return 0;
}

// The value's identifier ("URLTest"); the wire name where the table gives no other.
template <WireEnum E>
constexpr std::string_view enumName(E value) {
  if constexpr (EnumWithNames<E>) {
    return EnumNames<E>::names[enumIndex(value)];
  } else {
    return wireName(value);
  }
}

template <WireEnum E>
QString enumNameQ(E value) {
  const auto n = enumName(value);
  return QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size()));
}

template <WireEnum E>
std::optional<E> enumFromName(const QString& text) {
  for (const auto& [v, name] : EnumNames<E>::table) {
    if (QString::fromUtf8(enumName(v).data(), static_cast<qsizetype>(enumName(v).size())) == text) return v;
  }
  return std::nullopt;
}

// A wire name, else an alias; nothing when neither matches.
template <WireEnum E>
std::optional<E> enumFromWireOrAlias(const QString& text) {
  if (auto v = enumFromWire<E>(text)) return v;
  if constexpr (EnumWithAliases<E>) {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view t(utf8.constData(), static_cast<size_t>(utf8.size()));
    for (const auto& [alias, v] : EnumNames<E>::aliases) {
      if (alias == t) return v;
    }
  }
  return std::nullopt;
}

// Reading of an enumeration that has a fallback: wire name, alias, else the fallback.
template <EnumWithFallback E>
E enumFromWireLenient(const QString& text) {
  return enumFromWireOrAlias<E>(text).value_or(EnumNames<E>::fallback);
}

}  // namespace veldra
