#pragma once
#include "base/enum_table.h"

namespace veldra {

// How a standard profile is extended.
enum class ExtendType { standard, script };

template <>
struct EnumNames<ExtendType> {
  static constexpr std::array<std::pair<ExtendType, std::string_view>, 2> table{{
      {ExtendType::standard, "standard"},
      {ExtendType::script, "script"},
  }};
};

}  // namespace veldra
