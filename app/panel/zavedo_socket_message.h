#pragma once
// The reading of one message of the panel's services socket (untrusted text from the
// network), apart from the services' state so that it is checked on its own.

#include <QString>

#include <variant>

namespace veldra {

inline constexpr int kZAvedoMaxTaskText = 8192;
inline constexpr qint64 kZAvedoTaskClockSkewSeconds = 300;

// A message of the services socket as read: a ping, a task (its id, up to 128 characters,
// and its action, stated at a time within five minutes of `nowSeconds`), or nothing to act on.
struct ZAvedoSocketPing {
  bool operator==(const ZAvedoSocketPing&) const = default;
};
struct ZAvedoSocketTask {
  QString id;
  QString action;
  bool operator==(const ZAvedoSocketTask&) const = default;
};
using ZAvedoSocketMessage = std::variant<std::monostate, ZAvedoSocketPing, ZAvedoSocketTask>;
ZAvedoSocketMessage readZAvedoSocketMessage(const QString& text, qint64 nowSeconds);

}  // namespace veldra
