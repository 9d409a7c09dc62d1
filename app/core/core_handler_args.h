#pragma once
// Argument and answer helpers of the core handler's operations, shared by its units.
#include "core/core_handler.h"

namespace veldra::corehandler {

inline Json args(std::initializer_list<std::pair<const char*, Json>> entries) {
  Json j = Json::object();
  for (const auto& [key, value] : entries) j[key] = value;
  return j;
}

inline bool castBool(const Json& value) {
  if (!value.is_boolean()) throw CoreResultTypeError("expected a boolean, found " + CoreHandlerInterface::typeText(value));
  return value.get<bool>();
}
inline QString castText(const Json& value) {
  if (!value.is_string()) throw CoreResultTypeError("expected a text, found " + CoreHandlerInterface::typeText(value));
  return QString::fromStdString(value.get<std::string>());
}

}  // namespace veldra::corehandler
