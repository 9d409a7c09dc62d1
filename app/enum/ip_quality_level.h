#pragma once
#include "base/enum_table.h"

namespace veldra {

// IP-quality rating shown to the user.
enum class IpQualityLevel { good, normal, risky };

template <>
struct EnumNames<IpQualityLevel> {
  static constexpr std::array<std::pair<IpQualityLevel, std::string_view>, 3> table{{
      {IpQualityLevel::good, "good"},
      {IpQualityLevel::normal, "normal"},
      {IpQualityLevel::risky, "risky"},
  }};
};

}  // namespace veldra
