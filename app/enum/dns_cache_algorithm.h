#pragma once
#include "base/enum_table.h"

namespace veldra {

// Cache of the DNS section.
enum class DnsCacheAlgorithm { lru, arc };

template <>
struct EnumNames<DnsCacheAlgorithm> {
  static constexpr std::array<std::pair<DnsCacheAlgorithm, std::string_view>, 2> table{{
      {DnsCacheAlgorithm::lru, "lru"},
      {DnsCacheAlgorithm::arc, "arc"},
  }};
};

}  // namespace veldra
