/*
 * Defines the two page change animations, with names equal to the enumerators.
 */
#pragma once
#include "base/enum_table.h"

namespace veldra {

// Page change animation.
enum class TabAnimation { slide, fade };

template <>
struct EnumNames<TabAnimation> {
  static constexpr std::array<std::pair<TabAnimation, std::string_view>, 2> table{{
      {TabAnimation::slide, "slide"},
      {TabAnimation::fade, "fade"},
  }};
};

}  // namespace veldra
