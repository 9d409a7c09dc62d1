#pragma once
// The error reply of a core method: {"code", "message"}.

#include <QString>

#include <nlohmann/json.hpp>

namespace devcore {

using Json = nlohmann::ordered_json;

struct CoreError {
  QString code;
  QString message;
};

inline std::string s(const QString& text) { return text.toStdString(); }
inline QString q(const Json& j) { return j.is_string() ? QString::fromStdString(j.get<std::string>()) : QString(); }

}  // namespace devcore
