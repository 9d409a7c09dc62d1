#pragma once
#include "base/enum_table.h"

namespace veldra {

// Connection state of the core.
enum class CoreStatus { connecting, connected, disconnected };

template <>
struct EnumNames<CoreStatus> {
  static constexpr std::array<std::pair<CoreStatus, std::string_view>, 3> table{{
      {CoreStatus::connecting, "connecting"},
      {CoreStatus::connected, "connected"},
      {CoreStatus::disconnected, "disconnected"},
  }};
};

}  // namespace veldra
