#pragma once
#include "base/enum_table.h"

namespace veldra {

// Layout class of the window width.
enum class ViewMode { mobile, laptop, desktop };

template <>
struct EnumNames<ViewMode> {
  static constexpr std::array<std::pair<ViewMode, std::string_view>, 3> table{{
      {ViewMode::mobile, "mobile"},
      {ViewMode::laptop, "laptop"},
      {ViewMode::desktop, "desktop"},
  }};
};

}  // namespace veldra
