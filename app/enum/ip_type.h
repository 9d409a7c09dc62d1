#pragma once
#include "base/enum_table.h"

namespace veldra {

// Network type of an IP-quality record.
enum class IpType { residential, mobile, business, hosting };

template <>
struct EnumNames<IpType> {
  static constexpr std::array<std::pair<IpType, std::string_view>, 4> table{{
      {IpType::residential, "residential"},
      {IpType::mobile, "mobile"},
      {IpType::business, "business"},
      {IpType::hosting, "hosting"},
  }};
};

}  // namespace veldra
