#pragma once
#include "base/enum_table.h"
#include "base/json_fwd.h"

namespace veldra {

// Proxy card size. Older documents used expand, shrink and min; any other value reads as standard.
enum class ProxyCardType { loose, standard, compact };

template <>
struct EnumNames<ProxyCardType> {
  static constexpr std::array<std::pair<ProxyCardType, std::string_view>, 3> table{{
      {ProxyCardType::loose, "loose"},
      {ProxyCardType::standard, "standard"},
      {ProxyCardType::compact, "compact"},
  }};
  static constexpr std::array<std::pair<std::string_view, ProxyCardType>, 3> aliases{{
      {"expand", ProxyCardType::loose},
      {"shrink", ProxyCardType::standard},
      {"min", ProxyCardType::compact},
  }};
  static constexpr ProxyCardType fallback = ProxyCardType::standard;
};

// Reads any stored value (older names included, anything else the fallback); never fails.
ProxyCardType proxyCardTypeSafeFromJson(const Json& value);

}  // namespace veldra
