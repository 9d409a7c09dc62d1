#pragma once
#include "base/enum_table.h"
#include "base/json_fwd.h"

namespace veldra {

// Icon style of the proxies view. Older documents used standard, icon and none; any other value reads as filled.
enum class ProxiesIconStyle { filled, plain, hidden };

template <>
struct EnumNames<ProxiesIconStyle> {
  static constexpr std::array<std::pair<ProxiesIconStyle, std::string_view>, 3> table{{
      {ProxiesIconStyle::filled, "filled"},
      {ProxiesIconStyle::plain, "plain"},
      {ProxiesIconStyle::hidden, "hidden"},
  }};
  static constexpr std::array<std::pair<std::string_view, ProxiesIconStyle>, 3> aliases{{
      {"standard", ProxiesIconStyle::filled},
      {"icon", ProxiesIconStyle::plain},
      {"none", ProxiesIconStyle::hidden},
  }};
  static constexpr ProxiesIconStyle fallback = ProxiesIconStyle::filled;
};

// Reads any stored value (older names included, anything else the fallback); never fails.
ProxiesIconStyle proxiesIconStyleSafeFromJson(const Json& value);

}  // namespace veldra
