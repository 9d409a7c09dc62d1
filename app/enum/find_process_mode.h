#pragma once
#include "base/enum_table.h"

namespace veldra {

// Process lookup of the core; any unknown value reads as off.
enum class FindProcessMode { always, off, strict };

template <>
struct EnumNames<FindProcessMode> {
  static constexpr std::array<std::pair<FindProcessMode, std::string_view>, 3> table{{
      {FindProcessMode::always, "always"},
      {FindProcessMode::off, "off"},
      {FindProcessMode::strict, "strict"},
  }};
  static constexpr FindProcessMode fallback = FindProcessMode::off;
};

}  // namespace veldra
