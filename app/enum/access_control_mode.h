#pragma once
#include "base/enum_table.h"

namespace veldra {

// Access-control list mode.
enum class AccessControlMode { acceptSelected, rejectSelected };

template <>
struct EnumNames<AccessControlMode> {
  static constexpr std::array<std::pair<AccessControlMode, std::string_view>, 2> table{{
      {AccessControlMode::acceptSelected, "acceptSelected"},
      {AccessControlMode::rejectSelected, "rejectSelected"},
  }};
};

}  // namespace veldra
