#pragma once
#include "base/enum_table.h"

namespace veldra {

// Sort order of group members in the proxies view.
enum class ProxiesSortType { none, delay, name };

template <>
struct EnumNames<ProxiesSortType> {
  static constexpr std::array<std::pair<ProxiesSortType, std::string_view>, 3> table{{
      {ProxiesSortType::none, "none"},
      {ProxiesSortType::delay, "delay"},
      {ProxiesSortType::name, "name"},
  }};
};

}  // namespace veldra
