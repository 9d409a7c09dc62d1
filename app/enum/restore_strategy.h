#pragma once
#include "base/enum_table.h"

namespace veldra {

// How a WebDAV restore treats existing data.
enum class RestoreStrategy { compatible, override };

template <>
struct EnumNames<RestoreStrategy> {
  static constexpr std::array<std::pair<RestoreStrategy, std::string_view>, 2> table{{
      {RestoreStrategy::compatible, "compatible"},
      {RestoreStrategy::override, "override"},
  }};
};

}  // namespace veldra
