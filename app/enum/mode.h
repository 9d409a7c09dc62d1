#pragma once
#include "base/enum_table.h"

namespace veldra {

// Outbound mode of the core.
enum class Mode { rule, global, direct };

template <>
struct EnumNames<Mode> {
  static constexpr std::array<std::pair<Mode, std::string_view>, 3> table{{
      {Mode::rule, "rule"},
      {Mode::global, "global"},
      {Mode::direct, "direct"},
  }};
};

}  // namespace veldra
