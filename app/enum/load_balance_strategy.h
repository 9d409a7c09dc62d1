#pragma once
#include "base/enum_table.h"

namespace veldra {

// Member choice of a load-balance group.
enum class LoadBalanceStrategy { consistentHashing, roundRobin, stickySessions };

template <>
struct EnumNames<LoadBalanceStrategy> {
  static constexpr std::array<std::pair<LoadBalanceStrategy, std::string_view>, 3> table{{
      {LoadBalanceStrategy::consistentHashing, "consistent-hashing"},
      {LoadBalanceStrategy::roundRobin, "round-robin"},
      {LoadBalanceStrategy::stickySessions, "sticky-sessions"},
  }};
  static constexpr std::array<std::string_view, 3> names{
      "consistentHashing", "roundRobin", "stickySessions"};
};

}  // namespace veldra
