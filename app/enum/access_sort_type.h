#pragma once
#include "base/enum_table.h"

namespace veldra {

// Sort order of the access-control list.
enum class AccessSortType { none, name, time };

template <>
struct EnumNames<AccessSortType> {
  static constexpr std::array<std::pair<AccessSortType, std::string_view>, 3> table{{
      {AccessSortType::none, "none"},
      {AccessSortType::name, "name"},
      {AccessSortType::time, "time"},
  }};
};

}  // namespace veldra
