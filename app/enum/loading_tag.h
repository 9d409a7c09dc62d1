#pragma once
#include "base/enum_table.h"

namespace veldra {

// Loading flags.
enum class LoadingTag { profiles, proxies, scripts, checkUpdate, mitm };

template <>
struct EnumNames<LoadingTag> {
  static constexpr std::array<std::pair<LoadingTag, std::string_view>, 5> table{{
      {LoadingTag::profiles, "profiles"},
      {LoadingTag::proxies, "proxies"},
      {LoadingTag::scripts, "scripts"},
      {LoadingTag::checkUpdate, "checkUpdate"},
      {LoadingTag::mitm, "mitm"},
  }};
};

}  // namespace veldra
