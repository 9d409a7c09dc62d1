#pragma once
#include "base/enum_table.h"

namespace veldra {

// IP families a proxy or dialer uses.
enum class IpVersion { dual, ipv4, ipv6, ipv4Prefer, ipv6Prefer };

template <>
struct EnumNames<IpVersion> {
  static constexpr std::array<std::pair<IpVersion, std::string_view>, 5> table{{
      {IpVersion::dual, "dual"},
      {IpVersion::ipv4, "ipv4"},
      {IpVersion::ipv6, "ipv6"},
      {IpVersion::ipv4Prefer, "ipv4-prefer"},
      {IpVersion::ipv6Prefer, "ipv6-prefer"},
  }};
  static constexpr std::array<std::string_view, 5> names{
      "dual", "ipv4", "ipv6", "ipv4Prefer", "ipv6Prefer"};
};

}  // namespace veldra
