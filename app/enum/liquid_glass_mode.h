#pragma once
#include "base/enum_table.h"

namespace veldra {

// Glass quality of the application frame.
enum class LiquidGlassMode { none, standard, ultra };

template <>
struct EnumNames<LiquidGlassMode> {
  static constexpr std::array<std::pair<LiquidGlassMode, std::string_view>, 3> table{{
      {LiquidGlassMode::none, "none"},
      {LiquidGlassMode::standard, "standard"},
      {LiquidGlassMode::ultra, "ultra"},
  }};
};

}  // namespace veldra
