#pragma once
#include "base/enum_table.h"

namespace veldra {

// Search query owners.
enum class QueryTag { proxies };

template <>
struct EnumNames<QueryTag> {
  static constexpr std::array<std::pair<QueryTag, std::string_view>, 1> table{{
      {QueryTag::proxies, "proxies"},
  }};
};

}  // namespace veldra
