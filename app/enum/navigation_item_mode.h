#pragma once
#include "base/enum_table.h"

namespace veldra {

// Where a navigation item shows.
enum class NavigationItemMode { mobile, desktop };

template <>
struct EnumNames<NavigationItemMode> {
  static constexpr std::array<std::pair<NavigationItemMode, std::string_view>, 2> table{{
      {NavigationItemMode::mobile, "mobile"},
      {NavigationItemMode::desktop, "desktop"},
  }};
};

}  // namespace veldra
