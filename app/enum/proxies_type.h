#pragma once
#include "base/enum_table.h"

namespace veldra {

// Proxies view kind.
enum class ProxiesType { tab, list };

template <>
struct EnumNames<ProxiesType> {
  static constexpr std::array<std::pair<ProxiesType, std::string_view>, 2> table{{
      {ProxiesType::tab, "tab"},
      {ProxiesType::list, "list"},
  }};
};

}  // namespace veldra
