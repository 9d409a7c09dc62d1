#pragma once
#include "base/enum_table.h"

namespace veldra {

// Spacing of the proxies view.
enum class ProxiesLayout { loose, standard, tight };

template <>
struct EnumNames<ProxiesLayout> {
  static constexpr std::array<std::pair<ProxiesLayout, std::string_view>, 3> table{{
      {ProxiesLayout::loose, "loose"},
      {ProxiesLayout::standard, "standard"},
      {ProxiesLayout::tight, "tight"},
  }};
};

}  // namespace veldra
